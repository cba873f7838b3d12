// The settings window.
#include "settings/avisora_config.h"

#include "platform/geometry.h"
#include "platform/artwork.h"
#include "platform/color_grid.h"
#include "platform/grad_btn.h"
#include "platform/memo.h"
#include "platform/message_box.h"
#include "platform/sound.h"
#include "settings/avisora_configdados.h"
#include "settings/som_do_alarme.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <functional>

namespace avisora {

namespace {

constexpr QSize kCliente{312, 315}; // the window's client area

const QString kNenhum = QStringLiteral("(Nenhum)");

// The one settings window whose grid shows what LeConfiguracoes loads.
TformConfig *g_janelaDaGrade = nullptr;

// The boxes of the table were made for a narrower bitmap font. Where the text does not
// fit its box in our font, the font steps down a pixel at a time (to 9 at the least),
// so the box stays as the table gives it and no word is cut off.
QFont fonteQueCabe(QFont fonte, const std::function<bool(const QFontMetrics &)> &cabe)
{
    while (fonte.pixelSize() > 9 && !cabe(QFontMetrics(fonte)))
        fonte.setPixelSize(fonte.pixelSize() - 1);
    return fonte;
}

QString pastaDeSons(const QString &pastaPrograma)
{
    return pastaPrograma + QStringLiteral("sons") + QDir::separator();
}

// Whether the sound folder is there; when it is not and avisa, the notice says so.
bool confereSons(const QString &pasta, QWidget *owner, bool avisa)
{
    const bool existe = QFileInfo(pasta).isDir();
    if (!existe && avisa)
        MessageBox::notice(owner, QStringLiteral("A pasta de sons \"%1\" não existe.")
                                      .arg(QDir::toNativeSeparators(QDir::cleanPath(pasta))));
    return existe;
}

} // namespace

TformConfig::TformConfig(QWidget *owner, Carga carga) : Form(owner)
{
    criaControles();

    // The program's folder, its sounds and the grid that shows the stored colours.
    PastaPrograma = avisora::PastaPrograma();
    apontaListaDeSons(carga == Carga::LeAgora);
    g_janelaDaGrade = this;
    MostraCoresNaGrade = [](int texto, int fundo) {
        if (g_janelaDaGrade)
            g_janelaDaGrade->mostraCores(texto, fundo);
    };
    if (carga == Carga::LeAgora)
        LeConfiguracoes();
    else
        mostraCores(IdxTexto, IdxFundo);
}

void TformConfig::LeNaPartida()
{
    confereSons(pastaDeSons(avisora::PastaPrograma()), nullptr, true);
    LeConfiguracoes();
}

TformConfig::~TformConfig()
{
    if (g_janelaDaGrade == this) {
        g_janelaDaGrade = nullptr;
        MostraCoresNaGrade = nullptr;
    }
}

void TformConfig::criaControles()
{
    setObjectName(QStringLiteral("formConfig"));
    setWindowTitle(QStringLiteral("Configurações"));
    setClientSize(kCliente.width(), kCliente.height());
    setMinimizeButton(true);
    setCentered(true);
    setFont(Artwork::sansSerif(11));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(Artwork::settings(kCliente));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    QPalette branco = Panel1->palette();
    branco.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(branco);
    Panel1->setAutoFillBackground(true);

    Label1 = new QLabel(QStringLiteral("Cores do lembrete:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));

    colorGrid = new ColorGrid(Panel1);
    colorGrid->setObjectName(QStringLiteral("ColorGrid"));
    connect(colorGrid, &ColorGrid::changed, this, &TformConfig::ColorGridChange);

    Label2 = new QLabel(QStringLiteral("Para trocar a cor de fundo do lembrete, clique sobre o quadro "
                                       "à esquerda com o botão direito do mouse."),
                        Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    MemoExemplo = new Memo(Panel1);
    MemoExemplo->setObjectName(QStringLiteral("MemoExemplo"));
    MemoExemplo->setReadOnly(true);
    MemoExemplo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MemoExemplo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MemoExemplo->setStoredText(QStringLiteral("Exemplo de como os \r\nlembretes serão \r\nexibidos."));

    Label3 = new QLabel(QStringLiteral("Som do lembrete:"), Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));

    ComboSom = new QComboBox(Panel1);
    ComboSom->setObjectName(QStringLiteral("ComboSom"));
    ComboSom->setEditable(true);
    ComboSom->setInsertPolicy(QComboBox::NoInsert);
    ComboSom->setCompleter(nullptr); // the typed text stays exactly as typed
    // A pick from the list and typing are the user's changes; setting the text in
    // code raises neither signal.
    connect(ComboSom, &QComboBox::activated, this, &TformConfig::ComboSomChange);
    connect(ComboSom->lineEdit(), &QLineEdit::textEdited, this, &TformConfig::ComboSomEdit);
    LabelSomTocado = new QLabel(Panel1);
    LabelSomTocado->setObjectName(QStringLiteral("LabelSomTocado"));
    LabelSomTocado->hide();

    // Each label names the control under it; the sample memo reads as what it is.
    Label1->setBuddy(colorGrid);
    Label3->setBuddy(ComboSom);
    MemoExemplo->setAccessibleName(QStringLiteral("Exemplo"));

    buttonOuvir = new GradBtn(QStringLiteral("Ouvir"), Panel1);
    buttonOuvir->setObjectName(QStringLiteral("buttonOuvir"));
    connect(buttonOuvir, &QPushButton::clicked, this, &TformConfig::Button2Click);

    buttonProcurar = new GradBtn(QStringLiteral("Procurar"), Panel1);
    buttonProcurar->setObjectName(QStringLiteral("buttonProcurar"));
    connect(buttonProcurar, &QPushButton::clicked, this, &TformConfig::Button1Click);

    buttonOk = new GradBtn(QStringLiteral("&OK"), this);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    connect(buttonOk, &QPushButton::clicked, this, &TformConfig::buttonOkClick);

    buttonCancelar = new GradBtn(QStringLiteral("Cancelar"), this);
    buttonCancelar->setObjectName(QStringLiteral("buttonCancelar"));
    connect(buttonCancelar, &QPushButton::clicked, this, &TformConfig::GradBtn3Click);

    buttonSincronizacao = new GradBtn(QStringLiteral("Sincronização…"), this);
    buttonSincronizacao->setObjectName(QStringLiteral("buttonSincronizacao"));
    buttonSincronizacao->hide();
    connect(buttonSincronizacao, &QPushButton::clicked, this, [this] {
        if (m_abreSincronizacao)
            m_abreSincronizacao();
    });

    FileListBox = new QListWidget(this);
    FileListBox->setObjectName(QStringLiteral("FileListBox"));
    FileListBox->hide();

    // Place and size: inside Panel1 unless marked "window"; a width of 0 leaves a label
    // at its own size.
    applyPlaces({
        // control          left  top  width height
        {Image1,                0,    0,  312,  315}, // window
        {Panel1,               36,   56,  274,  225}, // window
        {Label1,                6,    4,  149,   15},
        {colorGrid,             5,   20,  152,  136},
        {Label2,              159,   20,  110,   71},
        {MemoExemplo,         158,   94,  111,   63},
        {Label3,                6,  159,    0,    0},
        {ComboSom,              7,  173,  264,   21},
        {LabelSomTocado,        7,  201,  113,   16},
        {buttonOuvir,         122,  197,   73,   22},
        {buttonProcurar,      197,  197,   73,   22},
        {buttonOk,            158,  285,   73,   24}, // window
        {buttonCancelar,      233,  285,   73,   24}, // window
        {buttonSincronizacao,   6,  285,  110,   24}, // window
        {FileListBox,          29,  289,  145,   25}, // window, hidden
    });
    ComboSom->resize(ComboSom->width(), ComboSom->sizeHint().height()); // its height from the font

    // Texts that do not fit their place in our font get a smaller one (fonteQueCabe).
    Label2->setFont(fonteQueCabe(Label2->font(), [this](const QFontMetrics &m) {
        const QRect caixa(QPoint(0, 0), Label2->size());
        return m.boundingRect(caixa, Qt::TextWordWrap, Label2->text()).height() <= caixa.height();
    }));
    MemoExemplo->setFont(fonteQueCabe(MemoExemplo->font(), [this](const QFontMetrics &m) {
        const qreal largura = MemoExemplo->contentsRect().width() - 2 * MemoExemplo->document()->documentMargin();
        for (const QString &linha : MemoExemplo->toPlainText().split(QLatin1Char('\n')))
            if (m.horizontalAdvance(linha.trimmed()) > largura)
                return false;
        return true;
    }));
}

void TformConfig::apontaListaDeSons(bool avisa)
{
    m_pastaSons = pastaDeSons(PastaPrograma);
    m_pastaSonsOk = confereSons(m_pastaSons, this, avisa);
}

void TformConfig::leListaDeSons()
{
    if (m_listaLida)
        return;
    m_listaLida = true;
    if (!m_pastaSonsOk)
        return;
    // Every file of any extension; no folders, no hidden or system files.
    const QStringList nomes =
        QDir(m_pastaSons).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    FileListBox->addItems(nomes);
}

void TformConfig::mostraCores(int texto, int fundo)
{
    colorGrid->setTextIndex(texto);
    colorGrid->setBackgroundIndex(fundo);
    // The sample also takes the colours when neither index changed.
    ColorGridChange();
}

QString TformConfig::textoDoSom(const QString &som) const
{
    const qsizetype corte = std::max(som.lastIndexOf(QLatin1Char('/')), som.lastIndexOf(QDir::separator()));
    if (corte >= 0 && som.left(corte + 1).compare(pastaDeSons(PastaPrograma), Qt::CaseInsensitive) == 0)
        return som.mid(corte + 1);
    return som;
}

void TformConfig::setAbreSincronizacao(std::function<void()> abre)
{
    m_abreSincronizacao = std::move(abre);
    buttonSincronizacao->setVisible(bool(m_abreSincronizacao));
}

void TformConfig::FormShow()
{
    leListaDeSons();
    ComboSom->clear();
    for (int i = 0; i < FileListBox->count(); ++i)
        ComboSom->addItem(FileListBox->item(i)->text());
    ComboSom->insertItem(0, kNenhum);
    ComboSom->setCurrentIndex(-1);
    ComboSom->setEditText(textoDoSom(SomLembrete));
    mostraSomTocado();
}

void TformConfig::mostraSomTocado()
{
    const QString tocado = SomATocar();
    if (SomLembrete.isEmpty() || tocado == SomLembrete || tocado.isEmpty()) {
        LabelSomTocado->hide();
        return;
    }
    LabelSomTocado->setText(QStringLiteral("Toca: %1").arg(QFileInfo(tocado).fileName()));
    LabelSomTocado->setToolTip(QStringLiteral("O arquivo %1 não existe mais; o alarme toca o som padrão, %2.")
                                   .arg(QDir::toNativeSeparators(SomLembrete), QDir::toNativeSeparators(tocado)));
    LabelSomTocado->show();
}

void TformConfig::FormClose()
{
    LeConfiguracoes();
}

void TformConfig::ColorGridChange()
{
    MemoExemplo->setColors(CorDaPaleta(colorGrid->backgroundIndex()), CorDaPaleta(colorGrid->textIndex()));
    IdxTexto = colorGrid->textIndex();
    IdxFundo = colorGrid->backgroundIndex();
}

void TformConfig::ComboSomChange(int item)
{
    if (item > 0)
        SomLembrete = pastaDeSons(PastaPrograma) + ComboSom->itemText(item);
    else if (item == 0)
        SomLembrete.clear();
    else
        SomLembrete = ComboSom->currentText();
    mostraSomTocado();
}

void TformConfig::ComboSomEdit(const QString &text)
{
    SomLembrete = text;
    mostraSomTocado();
}

void TformConfig::Button2Click()
{
    // What the alarm would play: the chosen sound, or the default one where it is gone.
    const QString som = SomATocar();
    if (!som.isEmpty())
        SoundPlayer::play(som);
}

void TformConfig::Button1Click()
{
    const QString escolhido =
        FileDialog::getOpenFileName(this, QStringLiteral("Procura som"), PastaPrograma + QStringLiteral("sons"),
                                    QStringLiteral("Som Wave|*.WAV"), QStringLiteral("WAV"));
    if (escolhido.isEmpty())
        return;
    SomLembrete = QDir::toNativeSeparators(escolhido);
    ComboSom->setCurrentIndex(-1);
    ComboSom->setEditText(textoDoSom(SomLembrete));
    mostraSomTocado();
}

void TformConfig::buttonOkClick()
{
    GravaConfiguracoes();
    setModalResult(ModalResult::Ok);
}

void TformConfig::GradBtn3Click()
{
    setModalResult(ModalResult::Cancel);
}

} // namespace avisora
