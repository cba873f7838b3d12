// The converter window: locating the 1.x data and the conversion run.
#include "converter/conversor_main.h"

#include "legacy/legacy_location.h"
#include "legacy/legacy_conversion.h"
#include "platform/geometry.h"
#include "platform/artwork.h"
#include "platform/db_controls.h"
#include "platform/core/errors.h"
#include "platform/grad_btn.h"
#include "platform/memo.h"
#include "platform/message_box.h"
#include "store/avisora_dados.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace avisora {

// The window's one instance; the destructor clears it only while it still points at that window.
TformConversor *formConversor = nullptr;

namespace {

// Client width and height: they set both the window size and the size of the background picture.
constexpr int kLargura = 400;
constexpr int kAltura = 164;

} // namespace

QString TformConversor::textoTitulo()
{
    return QStringLiteral("Converter dados do Avisora 1.x");
}

QString TformConversor::textoEncontrado()
{
    return QStringLiteral("Clique em \"Iniciar Conversão\" os dados do Avisora 1.x serão convertidos "
                          "imediatamente para que você possa utilizar o Avisora 99 sem perder nenhum "
                          "lembrete já cadastrado.");
}

QString TformConversor::textoNaoEncontrado()
{
    return QStringLiteral("Não foi possível localizar uma versão anterior do Avisora. Clique em \"Iniciar "
                          "Conversão\" para procurar os arquivos de sua versão anterior, ou clique em "
                          "\"Sair\", caso não tenha nenhuma versão mais antiga do Avisora instalada.");
}

QString TformConversor::textoAguarde()
{
    return QStringLiteral("Aguarde... Convertendo dados");
}

QString TformConversor::textoAindaNaoEncontrado()
{
    return QStringLiteral("Não foi possível converter os dados da versão anterior. Clique em \"Iniciar "
                          "Conversão\" para tentar novamente, ou em \"Sair\", caso não tenha uma versão "
                          "anterior do Avisora instalada.");
}

QString TformConversor::textoSucesso()
{
    return QStringLiteral("Conversão de dados concluída");
}

QString TformConversor::textoErro()
{
    return QStringLiteral("Erro na conversão de dados.");
}

// Lists only the names passed in, joined with commas; the limit shown is kMaxTexto, the same 1023
// as the memo's maximum length.
QString TformConversor::textoCortados(const QStringList &arquivos)
{
    return QStringLiteral("Os textos destes lembretes passavam de %1 caracteres e foram guardados só até aí: %2.")
        .arg(kMaxTexto)
        .arg(arquivos.join(QStringLiteral(", ")));
}

// One skipped record per line, below the heading sentence.
QString TformConversor::textoPassados(const QStringList &registros)
{
    return QStringLiteral("Estes registros do Avisora 1.x não puderam ser lidos e ficaram de fora; os demais foram convertidos:\n%1")
        .arg(registros.join(u'\n'));
}

QString TformConversor::textoJaCadastrados(int quantos)
{
    // The singular text is used only for exactly 1; any other count, 0 included, takes the plural
    // text. ConverteDados calls this only when the count is above 0.
    return quantos == 1 ? QStringLiteral("1 lembrete já estava cadastrado com a mesma data, hora e texto e não foi repetido.")
                        : QStringLiteral("%1 lembretes já estavam cadastrados com a mesma data, hora e texto e não foram repetidos.").arg(quantos);
}

QString TformConversor::textoProduto()
{
    return QStringLiteral("Avisora 99");
}

QString TformConversor::textoDialogo()
{
    return QStringLiteral("Procurar dados do Avisora 1.x");
}

QString TformConversor::filtroDialogo()
{
    return QStringLiteral("Dados do Avisora|Reminder.dat");
}

TformConversor::TformConversor(QWidget *owner) : Form(owner)
{
    setObjectName(QStringLiteral("formConversor"));
    setWindowTitle(textoTitulo());
    setClientSize(kLargura, kAltura);
    setMinimizeButton(false);
    setInterceptMinimize(false);
    setCentered(true);
    // The background picture is made at the client size, so it matches the label and button places
    // set in placeControls.
    setBackground(Artwork::converter(QSize(kLargura, kAltura)));

    // The data source starts with no data set (nullptr) and is owned by the window; the hidden
    // memo is bound to it in createControls.
    m_dataLembretes = new DataSource(nullptr, this);
    m_dataLembretes->setObjectName(QStringLiteral("dataLembretes"));
    createControls();
    placeControls();
    // Runs after the controls exist, because it writes the label text.
    FormCreate();
}

TformConversor::~TformConversor()
{
    // Unhooks the memo from the data source and the data set from the source before Qt deletes the
    // child widgets.
    DBMemoLembrete->setDataSource(nullptr);
    m_dataLembretes->setDataSet(nullptr);
    if (formConversor == this)
        formConversor = nullptr;
}

void TformConversor::createControls()
{
    labelInstrucoes = new QLabel(this);
    labelInstrucoes->setObjectName(QStringLiteral("labelInstrucoes"));
    labelInstrucoes->setTextFormat(Qt::PlainText);
    labelInstrucoes->setWordWrap(true);
    labelInstrucoes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labelInstrucoes->setAutoFillBackground(false); // transparent over the background picture
    labelInstrucoes->setFont(Artwork::arial(11, true)); // 11 px: the window's small bold instructions
    // The run disables the window; the label still reads as normal text meanwhile.
    QPalette paleta = labelInstrucoes->palette();
    // The disabled text colour copies the active one, so the label keeps its look while
    // setEnabled(false) is in force during the run.
    paleta.setColor(QPalette::Disabled, QPalette::WindowText, paleta.color(QPalette::Active, QPalette::WindowText));
    labelInstrucoes->setPalette(paleta);

    // Created first: the first in tab order.
    GradBtn2 = new GradBtn(QStringLiteral("&Iniciar Conversão"), this);
    GradBtn2->setObjectName(QStringLiteral("GradBtn2"));
    connect(GradBtn2, &QPushButton::clicked, this, &TformConversor::GradBtn2Click);
    GradBtn1 = new GradBtn(QStringLiteral("Sai&r"), this);
    GradBtn1->setObjectName(QStringLiteral("GradBtn1"));
    connect(GradBtn1, &QPushButton::clicked, this, &TformConversor::GradBtn1Click);
    // Makes "Iniciar Conversão" come before "Sair" in tab order, although "Sair" sits to its left
    // on screen.
    QWidget::setTabOrder(GradBtn2, GradBtn1);

    DBMemoLembrete = new DBMemo(this);
    DBMemoLembrete->setObjectName(QStringLiteral("DBMemoLembrete"));
    DBMemoLembrete->setDataSource(m_dataLembretes);
    DBMemoLembrete->setDataField(QStringLiteral("Lembrete"));
    DBMemoLembrete->setVisible(false);
    DBMemoLembrete->setMaxLength(1023); // follows the cursor: a longer row is never laid out whole
    DBMemoLembrete->setFocusPolicy(Qt::NoFocus);

    GradBtn2->setFocus();
}

void TformConversor::placeControls()
{
    // Place and size of every control.
    applyPlaces({
        // control          left  top  width height
        {labelInstrucoes,      44,   66,  349,   58},
        {GradBtn2,            290,  134,   97,   23},
        {GradBtn1,            186,  134,   97,   23},
    });
}

// Decides which instruction text the window opens with.
void TformConversor::FormCreate()
{
    DadosEncontrados = LocalizaDados();
    labelInstrucoes->setText(DadosEncontrados ? textoEncontrado() : textoNaoEncontrado());
}

bool TformConversor::LocalizaDados()
{
    // Every candidate is written into ArquivoDados before its check. If none is found, the fixed
    // path is left there, and GradBtn2Click checks it again after a cancelled dialog.
    ArquivoDados.clear();
    for (const QString &programas : legacy::programFilesFolders()) {
        ArquivoDados = legacy::dataFileBelow(programas);
        const QString achado = legacy::findFileNoCase(ArquivoDados);
        // The first program-files folder that holds the file wins; the fixed place is tried only
        // after all of them.
        if (!achado.isEmpty()) {
            // findFileNoCase may return a spelling that differs in case from the candidate, so the
            // found path replaces it.
            ArquivoDados = achado;
            return true;
        }
    }
    ArquivoDados = legacy::fixedDataFile();
    const QString achado = legacy::findFileNoCase(ArquivoDados);
    if (achado.isEmpty())
        return false;
    ArquivoDados = achado;
    return true;
}

void TformConversor::GradBtn2Click()
{
    // Ignores clicks that arrive while ConverteDados is running, including those handled inside
    // its processEvents call.
    if (m_convertendo)
        return;
    if (!DadosEncontrados) {
        // An empty folder lets the dialog start where the platform starts it.
        const QString escolhido = FileDialog::getOpenFileName(this, textoDialogo(), QString(),
                                                              filtroDialogo(), QStringLiteral("DAT"));
        if (!escolhido.isEmpty())
            ArquivoDados = escolhido;
        // Also after a cancel, on the path held before.
        const QString achado = legacy::findFileNoCase(ArquivoDados);
        // The dialog's answer is trusted only after findFileNoCase finds it. Example: the user
        // cancels, ArquivoDados still holds the fixed path, and the check repeats on it.
        DadosEncontrados = !achado.isEmpty();
        if (DadosEncontrados)
            ArquivoDados = achado;
    }
    if (DadosEncontrados) {
        ConverteDados();
        return;
    }
    MessageBox::notice(this, textoAindaNaoEncontrado(), textoProduto());
    // Leaves the flag false, so the next click opens the dialog again.
    DadosEncontrados = false;
}

void TformConversor::GradBtn1Click()
{
    close();
}

void TformConversor::ConverteDados()
{
    labelInstrucoes->setText(textoAguarde());
    // Disabled before the pending events are handled, so that a click already queued
    // cannot start a second run inside this one.
    m_convertendo = true;
    setEnabled(false);
    // Lets the "Aguarde" label repaint before the blocking conversion starts.
    QCoreApplication::processEvents();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Blocks until the whole conversion is done; texts longer than kMaxTexto are cut to it.
    const legacy::ConversionReport feito = legacy::convertLegacyData(ArquivoDados, kMaxTexto);
    // The window is enabled again before the message boxes open.
    setEnabled(true);
    QApplication::restoreOverrideCursor();

    // Success depends only on an empty error. Skipped, repeated or cut records still count as
    // success and get their own boxes after it.
    const bool sucesso = feito.error.isEmpty();
    MessageBox::notice(this, sucesso ? textoSucesso() : textoErro(), textoProduto());
    if (!feito.skipped.isEmpty())
        MessageBox::notice(this, textoPassados(feito.skipped), textoProduto());
    if (feito.alreadyStored > 0)
        MessageBox::notice(this, textoJaCadastrados(feito.alreadyStored), textoProduto());
    if (!feito.cut.isEmpty())
        MessageBox::notice(this, textoCortados(feito.cut), textoProduto());
    if (!sucesso) {
        // What failed, in the standard error box, as any error of a handler.
        if (Application *app = Application::instance())
            app->showException(feito.error);
        else
            MessageBox::notice(this, feito.error);
    }
    // Must be cleared before close(), or FormCloseQuery would refuse the close.
    m_convertendo = false;
    close();
}

bool TformConversor::FormCloseQuery()
{
    // Refuses every close, the close box included, while a run is in progress.
    return !m_convertendo; // no close box during the run
}

void TformConversor::FormClose()
{
    // The program entry ends the program on this signal.
    emit fechado();
}

} // namespace avisora

// The header's moc in this object (the library's sources are globbed).
#include "moc_conversor_main.cpp"
