// The settings window, driven through its real widgets offscreen.
//
// Each test has its own registry file and its own program folder (through the
// DefinePastaPrograma hook) holding a "sons" folder of a few files.
#include "platform/color_grid.h"
#include "platform/grad_btn.h"
#include "platform/memo.h"
#include "platform/message_box.h"
#include "platform/sound.h"
#include "settings/avisora_config.h"
#include "settings/avisora_configdados.h"
#include "tests/support/core/test_alias.h"
#include "tests/support/test_main.h"

#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace avisora;

namespace {

// Top-level keys of the JSON registry file: the main key holds the sound under "Som", the colour
// subkey holds the two palette indices.
const QString kPrincipal = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0");
const QString kCores = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0\\Cores");

// Writes a small file so the sound folder has entries to list; a file that cannot be opened fails
// the running test with its path.
void criaArquivo(const QString &path, const QByteArray &content = "RIFF")
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(content);
}

// The registry file of the running test (AVISORA_REGISTRY, set by the fixture).
QString arquivoDoRegistro()
{
    return qEnvironmentVariable("AVISORA_REGISTRY");
}

// Rewrites the whole registry file (Truncate), so each call drops anything the window stored
// before it; text and background are palette indices.
void escreveRegistro(const QString &som, int texto, int fundo)
{
    QJsonObject raiz;
    raiz.insert(kPrincipal, QJsonObject{{"Som", som}});
    raiz.insert(kCores, QJsonObject{{"IdxTexto", texto}, {"IdxFundo", fundo}});
    QFile f(arquivoDoRegistro());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(raiz).toJson());
}

// A missing or unreadable file reads as an empty object, so valorGuardado then gives an undefined
// value rather than failing.
QJsonObject leRegistro()
{
    QFile f(arquivoDoRegistro());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

QJsonValue valorGuardado(const QString &chave, const QString &nome)
{
    return leRegistro().value(chave).toObject().value(nome);
}

// Item texts in list order, for comparing the whole drop-down in one QCOMPARE.
QStringList itens(const QComboBox *combo)
{
    QStringList lista;
    for (int i = 0; i < combo->count(); ++i)
        lista << combo->itemText(i);
    return lista;
}

} // namespace

class TestConfigWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layout();
    void creationLoadsIntoGrid();
    void soundList();
    void soundText_data();
    void soundText();
    void pickFromList_data();
    void pickFromList();
    void typedPath();
    void pickNoneThenOk();
    void fileAddedLaterNotListed();
    void browseKeepsFileWhereItIs();
    void browseCancelled();
    void listen();
    void missingSoundPlaysTheDefault();
    void gridMouse();
    void gridRightOnTextCell();
    void gridDrag();
    void everyCellShowsOnThePanel();
    void gridFromTheKeyboard();
    void gridCellsNamedByColour();
    void okStoresAndResolvesColours();
    void undo_data();
    void undo();
    void missingSoundsFolder();
    void madeLaterOnTheStartsLoad_data();
    void madeLaterOnTheStartsLoad();

private:
    TformConfig *criaJanela();
    // Controls are looked up by object name on each call, so they always belong to the current
    // window.
    ColorGrid *grade() const { return m_janela->findChild<ColorGrid *>("ColorGrid"); }
    QComboBox *combo() const { return m_janela->findChild<QComboBox *>("ComboSom"); }
    Memo *exemplo() const { return m_janela->findChild<Memo *>("MemoExemplo"); }
    GradBtn *botao(const char *nome) const { return m_janela->findChild<GradBtn *>(nome); }
    void clicaCelula(int celula, Qt::MouseButton botao);
    void escolheItem(int item);
    // The sound folder with a trailing separator, so a file name can be appended directly.
    QString sons() const { return PastaPrograma() + "sons" + QDir::separator(); }

    std::unique_ptr<test::TestAlias> m_alias;
    std::unique_ptr<QTemporaryDir> m_programa;
    std::unique_ptr<TformConfig> m_janela;
};

// Every test starts from a fresh temporary program folder whose "sons" folder holds five files,
// one with an upper-case extension, one text file and one hidden, plus a subfolder, so the listing
// rules can be checked.
void TestConfigWindow::init()
{
    m_alias = std::make_unique<test::TestAlias>();
    m_programa = std::make_unique<QTemporaryDir>();
    QVERIFY(m_programa->isValid());
    // Points PastaPrograma at the temporary folder, so sons() and the window both resolve the
    // sound folder inside it.
    DefinePastaPrograma(m_programa->path());
    QDir(m_programa->path()).mkdir("sons");
    for (const char *nome : {"Musica 1.wav", "b.wav", "leia.txt", "Alarme.WAV", ".oculto.wav"})
        criaArquivo(sons() + nome);
    QDir(sons()).mkdir("pasta");
    // Clears the recorded message boxes so each test counts only its own.
    MessageBox::clearShown();
}

void TestConfigWindow::cleanup()
{
    // The window is destroyed first, while the program folder it was built on is still defined and
    // present.
    m_janela.reset();
    DefinePastaPrograma({});
    m_programa.reset();
    m_alias.reset();
}

TformConfig *TestConfigWindow::criaJanela()
{
    // Replaces any earlier window; the constructor itself loads the settings, so a test writes the
    // registry before calling this, as creationLoadsIntoGrid relies on.
    m_janela = std::make_unique<TformConfig>();
    return m_janela.get();
}

void TestConfigWindow::clicaCelula(int celula, Qt::MouseButton botao)
{
    // Clicks the centre of the cell, whose rectangle is in the grid's own coordinates.
    QTest::mouseClick(grade(), botao, {}, grade()->cellRect(celula).center());
}

// Picks an item from the drop-down list as the user does.
void TestConfigWindow::escolheItem(int item)
{
    QComboBox *c = combo();
    // The popup opens asynchronously, so its visibility is waited for before the item's rectangle
    // is read, and the click lands on the view's viewport as a real click would.
    c->showPopup();
    QAbstractItemView *lista = c->view();
    QTRY_VERIFY(lista->isVisible());
    const QRect r = lista->visualRect(lista->model()->index(item, 0));
    QVERIFY(r.isValid());
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, r.center());
    // The popup closing shows the click was taken as a choice.
    QTRY_VERIFY(!lista->isVisible());
}

void TestConfigWindow::layout()
{
    criaJanela();
    m_janela->show();
    QCOMPARE(m_janela->windowTitle(), QString("Configurações"));
    QCOMPARE(m_janela->size(), QSize(312, 315));

    struct Lugar {
        const char *nome;
        QRect lugar;
    };
    // Expected geometries, each relative to the widget's parent.
    const Lugar tabela[] = {
        {"Panel1", {36, 56, 274, 225}},      {"Label1", {6, 4, 149, 15}},
        {"ColorGrid", {5, 20, 152, 136}},    {"Label2", {159, 20, 110, 71}},
        {"MemoExemplo", {158, 94, 111, 63}}, {"buttonOuvir", {122, 197, 73, 22}},
        {"buttonProcurar", {197, 197, 73, 22}}, {"buttonOk", {158, 285, 73, 24}},
        {"buttonCancelar", {233, 285, 73, 24}}, {"FileListBox", {29, 289, 145, 25}},
    };
    for (const Lugar &l : tabela) {
        auto *w = m_janela->findChild<QWidget *>(l.nome);
        QVERIFY2(w, l.nome);
        QCOMPARE(w->geometry(), l.lugar);
    }
    QCOMPARE(m_janela->findChild<QWidget *>("Label3")->pos(), QPoint(6, 159));
    QCOMPARE(combo()->pos(), QPoint(7, 173));
    QCOMPARE(combo()->width(), 264);
    QVERIFY(combo()->isEditable());
    QVERIFY(m_janela->findChild<QWidget *>("FileListBox")->isHidden());

    QCOMPARE(botao("buttonOk")->text(), QString("&OK"));
    QCOMPARE(botao("buttonCancelar")->text(), QString("Cancelar"));
    QCOMPARE(botao("buttonOuvir")->text(), QString("Ouvir"));
    QCOMPARE(botao("buttonProcurar")->text(), QString("Procurar"));
    QCOMPARE(m_janela->findChild<QLabel *>("Label1")->text(), QString("Cores do lembrete:"));
    QCOMPARE(m_janela->findChild<QLabel *>("Label3")->text(), QString("Som do lembrete:"));
    // The word-wrapped hint fits its box whole, and the sample keeps its three lines.
    auto *label2 = m_janela->findChild<QLabel *>("Label2");
    QVERIFY(label2->text().endsWith("com o botão direito do mouse."));
    // The height the label's text needs when wrapped to the label's width must not exceed the
    // label's height, so no line is cut off.
    QVERIFY(QFontMetrics(label2->font())
                .boundingRect(QRect(0, 0, label2->width(), 1000), Qt::TextWordWrap, label2->text())
                .height() <= label2->height());
    QCOMPARE(exemplo()->lines().count(), 3);
    QVERIFY(exemplo()->isReadOnly());
    // storedText keeps the CR LF breaks as written, while lines() counts the three lines shown.
    QCOMPARE(exemplo()->storedText(), QString("Exemplo de como os \r\nlembretes serão \r\nexibidos."));

    // The grid: a Tab stop, 76 x 17 cells in two columns, the store's palette.
    QCOMPARE(grade()->focusPolicy(), Qt::StrongFocus);
    // Cells go row by row, two per row, 76 by 17 pixels: cell 5 is row 2, column 1, at (76, 34);
    // cell 15 is row 7, column 1, at (76, 119).
    QCOMPARE(grade()->cellRect(0), QRect(0, 0, 76, 17));
    QCOMPARE(grade()->cellRect(5), QRect(76, 34, 76, 17));
    QCOMPARE(grade()->cellRect(15), QRect(76, 119, 76, 17));
    // The grid's colours must match the palette the settings use to turn indices into colours.
    for (int i = 0; i < ColorGrid::kCells; ++i)
        QCOMPARE(ColorGrid::standardColor(i), CorDaPaleta(i));
}

void TestConfigWindow::creationLoadsIntoGrid()
{
    // Indices 4 and 15 resolve to (0,0,128) text on white, checked in the grid, in the global
    // colours and in the sample's palette.
    escreveRegistro("", 4, 15);
    criaJanela();
    QCOMPARE(grade()->textIndex(), 4);
    QCOMPARE(grade()->backgroundIndex(), 15);
    QCOMPARE(grade()->labelOf(4), QString("Texto"));
    QCOMPARE(grade()->labelOf(15), QString("Fundo"));
    QCOMPARE(grade()->labelOf(0), QString());
    QCOMPARE(IdxTexto, 4);
    QCOMPARE(IdxFundo, 15);
    QCOMPARE(CorTexto, QColor(0, 0, 128));
    QCOMPARE(CorFundo, QColor(255, 255, 255));
    QCOMPARE(exemplo()->palette().color(QPalette::Text), QColor(0, 0, 128));
    QCOMPARE(exemplo()->palette().color(QPalette::Base), QColor(255, 255, 255));

    // Defaults on a first run, also painted into the sample although grid index 0 stays.
    m_janela.reset();
    // With no registry file the defaults apply: text index 0 and background index 11, painted
    // black on (255,255,0).
    QFile::remove(arquivoDoRegistro());
    criaJanela();
    QCOMPARE(grade()->textIndex(), 0);
    QCOMPARE(grade()->backgroundIndex(), 11);
    QCOMPARE(exemplo()->palette().color(QPalette::Text), QColor(0, 0, 0));
    QCOMPARE(exemplo()->palette().color(QPalette::Base), QColor(255, 255, 0));
}

void TestConfigWindow::soundList()
{
    criaJanela();
    // The list is built when the window is first shown, so show comes before reading the items.
    m_janela->show();
    // "(Nenhum)" first, then every file sorted without regard to case; no hidden
    // file, no folder.
    QCOMPARE(itens(combo()),
             (QStringList{"(Nenhum)", "Alarme.WAV", "b.wav", "leia.txt", "Musica 1.wav"}));
}

void TestConfigWindow::soundText_data()
{
    QTest::addColumn<QString>("som"); // "<sons>" stands for the sound folder
    QTest::addColumn<QString>("texto");
    const QString outra = QDir::toNativeSeparators("/outra/pasta/sino.wav");
    QTest::newRow("sem som: texto vazio") << "" << "";
    QTest::newRow("na pasta de sons") << "<sons>Musica 1.wav" << "Musica 1.wav";
    // The sound folder's name in another letter case still shortens to the file name, so the
    // folder comparison ignores case; the name keeps its own case.
    QTest::newRow("pasta de sons em outra caixa") << "<SONS>musica 1.wav" << "musica 1.wav";
    QTest::newRow("em outra pasta: caminho inteiro") << outra << outra;
    // Only files directly in the sound folder are shortened; one in a subfolder keeps the full
    // path.
    QTest::newRow("numa subpasta de sons: caminho inteiro") << "<sons>pasta/x.wav" << "<sons>pasta/x.wav";
    QTest::newRow("um nome sem pasta") << "sino.wav" << "sino.wav";
}

void TestConfigWindow::soundText()
{
    QFETCH(QString, som);
    QFETCH(QString, texto);
    // Replaces the markers with the real sound folder in both columns and converts to native
    // separators, so the expected text matches what the window shows.
    auto troca = [this](QString s) {
        const QString pasta = PastaPrograma();
        s.replace("<sons>", pasta + "sons" + QDir::separator());
        s.replace("<SONS>", pasta + "SONS" + QDir::separator());
        return QDir::toNativeSeparators(s);
    };
    escreveRegistro(troca(som), 0, 11);
    criaJanela();
    m_janela->show();
    QCOMPARE(combo()->currentText(), troca(texto));
    QCOMPARE(combo()->currentIndex(), -1); // the text selects no item
    QCOMPARE(combo()->itemText(0), QString("(Nenhum)"));
    QCOMPARE(SomLembrete, troca(som));     // showing changes nothing
}

void TestConfigWindow::pickFromList_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("som"); // relative to the sound folder
    // Item indices follow the sorted list from soundList, with "(Nenhum)" at 0: 1 is "Alarme.WAV",
    // 3 "leia.txt", 4 "Musica 1.wav".
    QTest::newRow("Musica 1.wav") << 4 << "Musica 1.wav";
    QTest::newRow("Alarme.WAV") << 1 << "Alarme.WAV";
    QTest::newRow("um texto da pasta também") << 3 << "leia.txt";
}

void TestConfigWindow::pickFromList()
{
    QFETCH(int, item);
    QFETCH(QString, som);
    escreveRegistro("", 0, 11);
    criaJanela();
    m_janela->show();
    escolheItem(item);
    // The choice keeps the full path in SomLembrete while the box shows only the name.
    QCOMPARE(SomLembrete, sons() + som);
    QCOMPARE(combo()->currentText(), som);
    // Not stored until "&OK".
    QCOMPARE(valorGuardado(kPrincipal, "Som").toString(), QString());
}

void TestConfigWindow::typedPath()
{
    escreveRegistro(SomPadrao(), 0, 11);
    criaJanela();
    m_janela->show();
    QLineEdit *linha = combo()->lineEdit();
    linha->selectAll();
    QTest::keyClicks(linha, "Musica");
    QCOMPARE(SomLembrete, QString("Musica")); // exactly as typed, unchecked
    linha->selectAll();
    // keyClicks replaces the selection, so the leading space is typed into the text and kept in
    // SomLembrete.
    QTest::keyClicks(linha, " /nao/existe.mp3");
    QCOMPARE(SomLembrete, QString(" /nao/existe.mp3"));
    QCOMPARE(combo()->currentText(), QString(" /nao/existe.mp3"));
}

void TestConfigWindow::pickNoneThenOk()
{
    escreveRegistro(SomPadrao(), 0, 11);
    criaJanela();
    m_janela->show();
    escolheItem(0);
    QCOMPARE(SomLembrete, QString());
    QTest::mouseClick(botao("buttonOk"), Qt::LeftButton);
    QTRY_VERIFY(!m_janela->isVisible());
    QCOMPARE(m_janela->modalResult(), Form::ModalResult::Ok);
    // Stored as an empty string, not as a missing value, so "no sound" is an explicit setting.
    QCOMPARE(valorGuardado(kPrincipal, "Som"), QJsonValue(QString()));
    QCOMPARE(SomLembrete, QString()); // reloaded at the close: silent from now on

    m_janela->show(); // the next showing: empty text, "(Nenhum)" still listed first
    QCOMPARE(combo()->currentText(), QString());
    QCOMPARE(combo()->itemText(0), QString("(Nenhum)"));
}

void TestConfigWindow::fileAddedLaterNotListed()
{
    criaJanela();
    // The window exists but has not been shown, so this file is still picked up by the first
    // listing.
    criaArquivo(sons() + "antes.wav"); // added before the first showing: listed
    m_janela->show();
    QVERIFY(itens(combo()).contains("antes.wav"));
    m_janela->close();

    criaArquivo(sons() + "depois.wav");
    QFile::remove(sons() + "b.wav");
    m_janela->show();
    const QStringList lista = itens(combo());
    QVERIFY(!lista.contains("depois.wav"));
    QVERIFY(lista.contains("b.wav"));
    // Six items: "(Nenhum)", the four visible files from init and "antes.wav"; the deleted "b.wav"
    // stays listed because the list is not rebuilt.
    QCOMPARE(lista.count(), 6);
}

void TestConfigWindow::browseKeepsFileWhereItIs()
{
    QTemporaryDir audio;
    const QString sino = QDir::toNativeSeparators(audio.filePath("bell.wav"));
    criaArquivo(sino);
    escreveRegistro(SomPadrao(), 0, 11);
    criaJanela();
    m_janela->show();
    const QStringList sonsAntes = QDir(sons()).entryList(QDir::Files);

    // The next file dialog returns this path without showing; lastRequest then holds its title,
    // starting folder and filter.
    FileDialog::setNextAnswer(sino);
    QTest::mouseClick(botao("buttonProcurar"), Qt::LeftButton);
    QCOMPARE(FileDialog::lastRequest(),
             (QStringList{"Procura som", PastaPrograma() + "sons", "Som Wave|*.WAV"}));
    QCOMPARE(SomLembrete, sino);
    QCOMPARE(combo()->currentText(), sino);
    QCOMPARE(QDir(sons()).entryList(QDir::Files), sonsAntes); // nothing copied
    QVERIFY(QFile::exists(sino));

    // A file picked inside the sound folder shows by its name.
    FileDialog::setNextAnswer(sons() + "b.wav");
    QTest::mouseClick(botao("buttonProcurar"), Qt::LeftButton);
    QCOMPARE(SomLembrete, sons() + "b.wav");
    QCOMPARE(combo()->currentText(), QString("b.wav"));
}

void TestConfigWindow::browseCancelled()
{
    escreveRegistro(SomPadrao(), 0, 11);
    criaJanela();
    m_janela->show();
    // An empty answer is a cancelled dialog, which leaves the sound as it was; the default sound
    // shows as "Musica 1.wav", so it lies in the sound folder.
    FileDialog::setNextAnswer(QString());
    QTest::mouseClick(botao("buttonProcurar"), Qt::LeftButton);
    QCOMPARE(SomLembrete, SomPadrao());
    QCOMPARE(combo()->currentText(), QString("Musica 1.wav"));
}

// A chosen sound whose file is gone: the window keeps showing the choice, says beside
// it which sound plays instead (the default one), and "Ouvir" plays that; a sound that
// exists says nothing more.
void TestConfigWindow::missingSoundPlaysTheDefault()
{
    // A path in the temporary folder made unique by the process id, so it names no existing file.
    const QString ausente = QDir::toNativeSeparators(QDir(QDir::tempPath()).filePath(
        QStringLiteral("avisora-instalacao-antiga-%1/sons/Sino.wav").arg(QCoreApplication::applicationPid())));
    escreveRegistro(ausente, 0, 11);
    criaJanela();
    m_janela->show();
    QLabel *tocado = m_janela->findChild<QLabel *>("LabelSomTocado");
    QVERIFY(tocado);
    QCOMPARE(combo()->currentText(), ausente);
    QVERIFY(tocado->isVisible());
    // The note names the default sound by its file name, while the tooltip holds both full paths.
    QCOMPARE(tocado->text(), QString("Toca: Musica 1.wav"));
    QVERIFY(tocado->toolTip().contains(ausente));
    QVERIFY(tocado->toolTip().contains(SomPadrao()));
    // The note must cover neither the listen button nor the drop-down, and its text must fit its
    // width.
    QVERIFY(!tocado->geometry().intersects(botao("buttonOuvir")->geometry()));
    QVERIFY(!tocado->geometry().intersects(combo()->geometry()));
    QVERIFY(QFontMetrics(tocado->font()).horizontalAdvance(tocado->text()) <= tocado->width());
    const int antes = SoundPlayer::startCount();
    QTest::mouseClick(botao("buttonOuvir"), Qt::LeftButton);
    QCOMPARE(SoundPlayer::startCount(), antes + 1);
    QCOMPARE(SoundPlayer::lastPath(), SomPadrao());

    escolheItem(2); // "b.wav", which exists
    // Choosing an existing file removes the note and stores that file's full path.
    QVERIFY(!tocado->isVisible());
    QCOMPARE(SomLembrete, sons() + "b.wav");
}

void TestConfigWindow::listen()
{
    escreveRegistro(SomPadrao(), 0, 11);
    criaJanela();
    m_janela->show();
    // startCount counts play requests, so the difference shows whether this click played anything.
    const int antes = SoundPlayer::startCount();
    QTest::mouseClick(botao("buttonOuvir"), Qt::LeftButton);
    QCOMPARE(SoundPlayer::startCount(), antes + 1);
    QCOMPARE(SoundPlayer::lastPath(), SomPadrao());

    // No sound at all: nothing plays, nothing shows. (A path that names no file plays
    // the default sound: missingSoundPlaysTheDefault.)
    SomLembrete.clear();
    QTest::mouseClick(botao("buttonOuvir"), Qt::LeftButton);
    QCOMPARE(SoundPlayer::startCount(), antes + 1);
    // An empty sound raises no message box either.
    QVERIFY(MessageBox::shown().isEmpty());
}

// Every cell, the white one on the white panel among them, is told apart from the
// panel by a border of another colour all around it.
void TestConfigWindow::everyCellShowsOnThePanel()
{
    criaJanela();
    m_janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_janela.get()));
    // The grid is rendered to an image and six points on each cell's border, its corners and two
    // edge midpoints, are sampled; each must differ from the panel colour.
    const QImage grid = grade()->grab().toImage();
    const QColor panel = grade()->parentWidget()->palette().color(QPalette::Window);
    // The panel behind the grid is white, so the white cell is covered by the same check.
    QCOMPARE(panel, QColor(Qt::white));
    for (int i = 0; i < ColorGrid::kCells; ++i) {
        const QRect cell = grade()->cellRect(i);
        for (const QPoint &edge : {cell.topLeft(), cell.topRight(), cell.bottomLeft(), cell.bottomRight(),
                                   QPoint(cell.center().x(), cell.top()), QPoint(cell.left(), cell.center().y())})
            QVERIFY2(QColor(grid.pixel(edge)) != panel, qPrintable(QStringLiteral("célula %1").arg(i)));
    }
}

// Tab reaches the grid; the arrows move its cursor from the text cell, Space picks the
// text colour and F the background colour, and the sample shows both.
void TestConfigWindow::gridFromTheKeyboard()
{
    escreveRegistro(QString(), 0, 11);
    criaJanela();
    m_janela->show();
    QVERIFY(QTest::qWaitForWindowActive(m_janela.get()));
    QVERIFY(grade()->focusPolicy() & Qt::TabFocus);
    grade()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(grade()->hasFocus());
    // The keyboard cursor starts on the text cell, index 0.
    QCOMPARE(grade()->cursorIndex(), 0);
    QTest::keyClick(grade(), Qt::Key_Right);
    QTest::keyClick(grade(), Qt::Key_Down);
    QTest::keyClick(grade(), Qt::Key_Down);
    // Right moves one column and Down one row of two cells: 0, then 1, 3, 5.
    QCOMPARE(grade()->cursorIndex(), 5);
    QTest::keyClick(grade(), Qt::Key_Space);
    QCOMPARE(IdxTexto, 5);
    QTest::keyClick(grade(), Qt::Key_Left);
    QTest::keyClick(grade(), Qt::Key_Left); // the first column's edge: stays
    // Left from 5 reaches 4; the second Left stays at 4, where F makes it the background.
    QTest::keyClick(grade(), Qt::Key_F);
    QCOMPARE(IdxFundo, 4);
    QCOMPARE(exemplo()->palette().color(QPalette::Text), ColorGrid::standardColor(5));
    QCOMPARE(exemplo()->palette().color(QPalette::Base), ColorGrid::standardColor(4));
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(grade(), Qt::Key_Down);
    // From 4, Down steps through 6, 8, 10, 12 and 14; the further presses find no row below 14.
    QCOMPARE(grade()->cursorIndex(), 14); // the last row's edge: stays
}

// A screen reader reads the grid by its label, and each cell by its colour and choice.
void TestConfigWindow::gridCellsNamedByColour()
{
    escreveRegistro(QString(), 9, 15);
    criaJanela();
    m_janela->show();
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(grade());
    QVERIFY(grid);
    QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("Cores do lembrete:"));
    // One accessible child per cell, indexed like the cells.
    QCOMPARE(grid->childCount(), ColorGrid::kCells);
    QCOMPARE(grid->child(0)->text(QAccessible::Name), QStringLiteral("Preto"));
    // Chosen cells add their role to the colour name: index 9 is the text colour and 15 the
    // background, as written at the start of the test.
    QCOMPARE(grid->child(9)->text(QAccessible::Name), QStringLiteral("Vermelho, texto"));
    QCOMPARE(grid->child(15)->text(QAccessible::Name), QStringLiteral("Branco, fundo"));
    QCOMPARE(grid->child(15)->role(), QAccessible::ListItem);
    QCOMPARE(grid->indexOfChild(grid->child(4)), 4);
    // A drop-down reads its current item; its label is told as the label relation.
    QAccessibleInterface *som = QAccessible::queryAccessibleInterface(combo());
    const auto labels = som->relations(QAccessible::Label);
    QVERIFY(!labels.isEmpty());
    QCOMPARE(labels.first().first->text(QAccessible::Name), QStringLiteral("Som do lembrete:"));
}

void TestConfigWindow::gridMouse()
{
    escreveRegistro("", 0, 11);
    criaJanela();
    m_janela->show();
    // The spy counts changed signals, one for each click that alters an index.
    QSignalSpy mudou(grade(), &ColorGrid::changed);
    clicaCelula(4, Qt::LeftButton);
    clicaCelula(15, Qt::RightButton);
    QCOMPARE(mudou.count(), 2);
    QCOMPARE(IdxTexto, 4);
    QCOMPARE(IdxFundo, 15);
    QCOMPARE(exemplo()->palette().color(QPalette::Text), QColor(0, 0, 128));
    QCOMPARE(exemplo()->palette().color(QPalette::Base), QColor(255, 255, 255));
    // Other windows keep the loaded colours until "&OK".
    QCOMPARE(CorTexto, QColor(0, 0, 0));
    QCOMPARE(CorFundo, QColor(255, 255, 0));

    clicaCelula(6, Qt::MiddleButton); // any button but the left: background
    QCOMPARE(IdxFundo, 6);
    clicaCelula(6, Qt::MiddleButton); // no change, no notification
    // The first two clicks and the first middle click make 3; the repeat on cell 6 adds none.
    QCOMPARE(mudou.count(), 3);

    // The label colour is the cell's, component by component inverted at 128.
    QCOMPARE(ColorGrid::labelColor(QColor(0, 0, 128)), QColor(255, 255, 0));
    QCOMPARE(ColorGrid::labelColor(QColor(192, 192, 192)), QColor(0, 0, 0));
    QCOMPARE(ColorGrid::labelColor(QColor(127, 128, 255)), QColor(255, 0, 0));
}

void TestConfigWindow::gridRightOnTextCell()
{
    escreveRegistro("", 9, 11);
    criaJanela();
    m_janela->show();
    // A right click on the current text cell makes it the background too; the cell reads
    // "Texto/Fundo" and cell 11 loses its label.
    clicaCelula(9, Qt::RightButton);
    QCOMPARE(grade()->labelOf(9), QString("Texto/Fundo"));
    QCOMPARE(grade()->labelOf(11), QString());
    QCOMPARE(IdxTexto, 9);
    QCOMPARE(IdxFundo, 9);
    // The sample text is now invisible: red on red.
    QCOMPARE(exemplo()->palette().color(QPalette::Text), exemplo()->palette().color(QPalette::Base));
}

void TestConfigWindow::gridDrag()
{
    escreveRegistro("", 0, 11);
    criaJanela();
    m_janela->show();
    ColorGrid *g = grade();
    QList<int> textos;
    connect(g, &ColorGrid::changed, this, [&] { textos << g->textIndex(); });

    // Moves are built by hand so each carries the given held buttons.
    auto move = [g](int celula, Qt::MouseButtons botoes) {
        const QPoint p = g->cellRect(celula).center();
        QMouseEvent e(QEvent::MouseMove, p, g->mapToGlobal(p), Qt::NoButton, botoes, Qt::NoModifier);
        QApplication::sendEvent(g, &e);
    };
    // Left button down on cell 1, dragged down the right column to cell 7.
    QTest::mousePress(g, Qt::LeftButton, {}, g->cellRect(1).center());
    for (int celula : {3, 5, 7})
        move(celula, Qt::LeftButton);
    QTest::mouseRelease(g, Qt::LeftButton, {}, g->cellRect(7).center());
    // The press picks cell 1 and each cell entered while the left button is held becomes the text
    // colour, one changed signal each, giving 1, 3, 5, 7.
    QCOMPARE(textos, (QList<int>{1, 3, 5, 7}));
    QCOMPARE(IdxTexto, 7);
    QCOMPARE(IdxFundo, 11);

    // Moving without a button carries nothing.
    move(0, Qt::NoButton);
    QCOMPARE(IdxTexto, 7);

    // The right button drags the background; leaving the grid keeps the last cell.
    QTest::mousePress(g, Qt::RightButton, {}, g->cellRect(14).center());
    move(12, Qt::RightButton);
    QMouseEvent fora(QEvent::MouseMove, QPoint(400, 400), g->mapToGlobal(QPoint(400, 400)), Qt::NoButton,
                     Qt::RightButton, Qt::NoModifier);
    // A move outside the grid with the right button held leaves the background at the last cell
    // inside, 12.
    QApplication::sendEvent(g, &fora);
    QTest::mouseRelease(g, Qt::RightButton, {}, QPoint(400, 400));
    QCOMPARE(IdxFundo, 12);
    QCOMPARE(IdxTexto, 7);
}

void TestConfigWindow::okStoresAndResolvesColours()
{
    escreveRegistro(SomPadrao(), 0, 11);
    criaJanela();
    // Shown modally, as the main window does.
    QTimer::singleShot(0, this, [this] {
        clicaCelula(4, Qt::LeftButton);
        clicaCelula(15, Qt::RightButton);
        QTest::mouseClick(botao("buttonOk"), Qt::LeftButton);
    });
    QCOMPARE(m_janela->showModal(), Form::ModalResult::Ok);
    QCOMPARE(valorGuardado(kCores, "IdxTexto"), QJsonValue(4));
    QCOMPARE(valorGuardado(kCores, "IdxFundo"), QJsonValue(15));
    QCOMPARE(valorGuardado(kPrincipal, "Som"), QJsonValue(SomPadrao()));
    // OK writes both indices and the sound, and resolves the global colours from the new indices.
    QCOMPARE(CorTexto, QColor(0, 0, 128));
    QCOMPARE(CorFundo, QColor(255, 255, 255));
}

void TestConfigWindow::undo_data()
{
    QTest::addColumn<bool>("caixaDeFechar");
    QTest::newRow("Cancelar") << false;
    QTest::newRow("caixa de fechar") << true;
}

void TestConfigWindow::undo()
{
    QFETCH(bool, caixaDeFechar);
    // Indices 2 and 7 with the default sound are the stored values that each way of undoing must
    // return to.
    escreveRegistro(SomPadrao(), 2, 7);
    // The registry as written before the window, to check at the end that nothing was stored.
    const QJsonObject guardado = leRegistro();
    criaJanela();
    m_janela->show();
    clicaCelula(4, Qt::LeftButton);
    clicaCelula(15, Qt::RightButton);
    // Text 4, background 15 and no sound are chosen, then undone by either way of closing.
    escolheItem(0);
    QCOMPARE(SomLembrete, QString());

    if (caixaDeFechar)
        m_janela->close();
    else
        QTest::mouseClick(botao("buttonCancelar"), Qt::LeftButton);
    QTRY_VERIFY(!m_janela->isVisible());
    // The modal result is checked for the Cancel button only.
    if (!caixaDeFechar)
        QCOMPARE(m_janela->modalResult(), Form::ModalResult::Cancel);

    QCOMPARE(IdxTexto, 2);
    QCOMPARE(IdxFundo, 7);
    QCOMPARE(SomLembrete, SomPadrao());
    QCOMPARE(grade()->textIndex(), 2);
    QCOMPARE(grade()->backgroundIndex(), 7);
    // Indices 2 and 7 are back, so the global colours resolve to (0,128,0) and (192,192,192)
    // again.
    QCOMPARE(CorTexto, QColor(0, 128, 0));
    QCOMPARE(CorFundo, QColor(192, 192, 192));
    QCOMPARE(leRegistro(), guardado);

    m_janela->show();
    // The next showing reads the restored default sound, named by its file.
    QCOMPARE(combo()->currentText(), QString("Musica 1.wav"));
}

void TestConfigWindow::missingSoundsFolder()
{
    // Removes the sound folder before the window exists, so its constructor meets the missing
    // folder.
    QDir(sons()).removeRecursively();
    escreveRegistro("", 4, 15);
    // The next message box is answered with true without user input.
    MessageBox::setNextAnswer(true);
    criaJanela();
    QCOMPARE(MessageBox::shown().count(), 1);
    const QString texto = MessageBox::shown().first().text;
    // The warning names the missing folder with native separators.
    QVERIFY2(texto.contains(QDir::toNativeSeparators(PastaPrograma() + "sons")), qPrintable(texto));
    // The settings are loaded all the same.
    QCOMPARE(IdxTexto, 4);
    QCOMPARE(IdxFundo, 15);
    m_janela->show();
    QCOMPARE(itens(combo()), QStringList{"(Nenhum)"});
    // A folder made later is not read in this run.
    QDir(m_programa->path()).mkdir("sons");
    criaArquivo(sons() + "Musica 1.wav");
    m_janela->close();
    m_janela->show();
    QCOMPARE(itens(combo()), QStringList{"(Nenhum)"});
    // The count stays 1: reopening the window neither reads the new folder nor warns again.
    QCOMPARE(MessageBox::shown().count(), 1);
}

void TestConfigWindow::madeLaterOnTheStartsLoad_data()
{
    QTest::addColumn<bool>("comSons");
    QTest::newRow("com a pasta de sons") << true;
    QTest::newRow("sem a pasta de sons: o aviso vem na partida") << false;
}

// The resident program loads the settings at start and makes the window when it is
// first asked for: the window shows what the start loaded (not what the registry
// holds by then), and says nothing the start has said.
void TestConfigWindow::madeLaterOnTheStartsLoad()
{
    QFETCH(bool, comSons);
    if (!comSons)
        QDir(sons()).removeRecursively();
    escreveRegistro("", 4, 15);
    MessageBox::setAnswerHook([](const MessageBox::Shown &) { return true; });
    // LeNaPartida loads the settings as at program start; with no sound folder the warning is
    // shown there.
    TformConfig::LeNaPartida();
    QCOMPARE(MessageBox::shown().count(), comSons ? 0 : 1);
    QCOMPARE(IdxTexto, 4);
    QCOMPARE(IdxFundo, 15);
    QCOMPARE(CorTexto, QColor(0, 0, 128));

    escreveRegistro("", 7, 2); // another program's change, not read until a close
    // Carga::JaFeita builds the window from what was already loaded: no registry read and no
    // second warning, so the grid shows 4 and 15, not 7 and 2.
    m_janela = std::make_unique<TformConfig>(nullptr, TformConfig::Carga::JaFeita);
    QCOMPARE(MessageBox::shown().count(), comSons ? 0 : 1);
    QCOMPARE(grade()->textIndex(), 4);
    QCOMPARE(grade()->backgroundIndex(), 15);
    QCOMPARE(exemplo()->palette().color(QPalette::Text), QColor(0, 0, 128));
    m_janela->show();
    // Five items with the folder, "(Nenhum)" and the four visible files; only "(Nenhum)" without
    // it.
    QCOMPARE(itens(combo()).size(), comSons ? 5 : 1);
    m_janela->close(); // every close reloads
    QCOMPARE(IdxTexto, 7);
    QCOMPARE(grade()->textIndex(), 7);
    // The answer hook is cleared so it answers no message boxes in later tests.
    MessageBox::setAnswerHook({});
}

AVISORA_TEST_MAIN(TestConfigWindow)
#include "tst_config_window.moc"
