// The settings store: loading with its fallbacks, first-run defaults, saving.
#include "settings/avisora_configdados.h"
#include "tests/support/core/test_alias.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace avisora;

namespace {

// Path of the main key as it appears in the registry file; the empty-sound test reads the stored
// Som through it.
const QString kPrincipal = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0");
const QString kCores = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0\\Cores");
// Stands for SomPadrao() in the tables below.
const QString kPadrao = QStringLiteral("<padrão>");

// Parses JSON text into an object; text that does not parse, or whose top value is not an object,
// gives an empty object, so a mistake in a table row shows up as a failed comparison.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The registry file of the running test (AVISORA_REGISTRY, set by the fixture).
QString arquivoDoRegistro()
{
    return qEnvironmentVariable("AVISORA_REGISTRY");
}

// Truncates and rewrites the whole registry file, so it holds exactly the given keys and nothing
// left over from an earlier row or test.
void escreveRegistro(const QJsonObject &conteudo)
{
    QFile f(arquivoDoRegistro());
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(f.errorString()));
    f.write(QJsonDocument(conteudo).toJson());
}

QJsonObject leRegistro()
{
    QFile f(arquivoDoRegistro());
    // A missing file reads as an empty object, which is what the row without a registry file
    // records as its state before the load.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The default sound path depends on the temporary program folder chosen in init, so the tables use
// the marker and this swaps in the real path at run time.
QString semMarcas(QString s)
{
    return s.replace(kPadrao, SomPadrao());
}

// The same inside JSON text, where the path's backslashes (Windows) are escaped.
QString semMarcasJson(QString s)
{
    // Inside a JSON string a lone backslash would start an escape sequence, so each one in the
    // path is doubled before the text is parsed: a path a\b is written a\\b.
    return s.replace(kPadrao, QString(SomPadrao()).replace(QLatin1Char('\\'), QStringLiteral("\\\\")));
}

} // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void palette_data();
    void palette();
    void defaultSound();

    void load_data();
    void load();
    void loadShowsIndicesInGrid();
    void save();
    void saveEmptySound();
    void unwritableRegistry();

private:
    std::unique_ptr<test::TestAlias> m_alias;
    // One folder for the whole test object, made once when it is built; init points the program
    // folder at it, so SomPadrao lies under it in every test function.
    QTemporaryDir m_programa;
    // Each (texto, fundo) pair the grid hook received, in call order; the unwritable-registry test
    // reads its last entry.
    QList<QPair<int, int>> m_grade;
};

void TestSettingsStore::init()
{
    // A fresh alias for each test function, released again in cleanup.
    m_alias = std::make_unique<test::TestAlias>();
    QVERIFY(m_programa.isValid());
    DefinePastaPrograma(m_programa.path());
    // The shared settings globals are reset so a value left by one test function cannot make the
    // next one pass; (0, 0, 0) is also what palette index 0 gives.
    SomLembrete.clear();
    IdxTexto = IdxFundo = 0;
    CorTexto = CorFundo = QColor(0, 0, 0);
    m_grade.clear();
    // The hook captures this, so cleanup has to clear it before the test object goes away.
    MostraCoresNaGrade = [this](int texto, int fundo) { m_grade.append({texto, fundo}); };
}

void TestSettingsStore::cleanup()
{
    // Cleared first, while the object the lambda captures is still whole; an empty folder then
    // brings back the application's own folder, as defaultSound checks.
    MostraCoresNaGrade = nullptr;
    DefinePastaPrograma({});
    m_alias.reset();
}

void TestSettingsStore::palette_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("cor");
    // Sixteen palette colours in index order, matched one to one with the names below.
    const QList<QColor> cores = {
        {0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},   {0, 0, 128},   {128, 0, 128},
        {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
        {0, 0, 255},   {255, 0, 255}, {0, 255, 255},   {255, 255, 255}};
    const char *nomes[] = {"black", "maroon", "green", "olive", "navy", "purple", "teal", "silver",
                           "grey", "red", "lime", "yellow", "blue", "fuchsia", "aqua", "white"};
    for (int i = 0; i < 16; ++i)
        QTest::newRow(nomes[i]) << i << cores[i];
    // An index outside 0..15, on either side, gives black instead of failing.
    QTest::newRow("abaixo da paleta") << -1 << QColor(0, 0, 0);
    QTest::newRow("acima da paleta") << 16 << QColor(0, 0, 0);
}

void TestSettingsStore::palette()
{
    QFETCH(int, index);
    QFETCH(QColor, cor);
    QCOMPARE(CorDaPaleta(index), cor);
}

void TestSettingsStore::defaultSound()
{
    // Native separators plus a trailing separator: for a folder /tmp/abc on Linux this is
    // /tmp/abc/, and the default sound is then /tmp/abc/sons/Musica 1.wav.
    const QString pasta = QDir::toNativeSeparators(m_programa.path()) + QDir::separator();
    QCOMPARE(PastaPrograma(), pasta);
    QCOMPARE(SomPadrao(), pasta + "sons" + QDir::separator() + "Musica 1.wav");
    // Without the test hook: the program file's folder.
    DefinePastaPrograma({});
    QCOMPARE(PastaPrograma(),
             QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + QDir::separator());
}

// Each row: the registry before the load ("" = no file), the values loaded, and the
// registry after it ("same" = untouched).
void TestSettingsStore::load_data()
{
    QTest::addColumn<QString>("antes");
    QTest::addColumn<QString>("som");
    QTest::addColumn<int>("texto");
    QTest::addColumn<int>("fundo");
    QTest::addColumn<QColor>("corTexto");
    QTest::addColumn<QColor>("corFundo");
    QTest::addColumn<QString>("depois");

    // What a first load writes: the main key holding the default sound, and Cores holding indices
    // 0 and 11, which the palette rows map to black on yellow.
    const QString defaultsWritten =
        R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0": {"Som": "<padrão>"},
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0\\Cores": {"IdxTexto": 0, "IdxFundo": 11}})";
    const QColor preto(0, 0, 0), amarelo(255, 255, 0), marinho(0, 0, 128), branco(255, 255, 255),
        vermelho(255, 0, 0);

    QTest::newRow("sem arquivo de registro: padrões gravados")
        << "" << kPadrao << 0 << 11 << preto << amarelo << defaultsWritten;
    // Keys of other programs are kept; the defaults are added beside them.
    QTest::newRow("sem a chave principal: padrões gravados")
        << R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Outro": {"Som": "x"}})" << kPadrao << 0 << 11 << preto
        << amarelo
        << R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Outro": {"Som": "x"},
               "HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0": {"Som": "<padrão>"},
               "HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0\\Cores": {"IdxTexto": 0, "IdxFundo": 11}})";
    // A main key without Som is not a first run: the sound loads empty, Cores is read, and the
    // file is not rewritten.
    QTest::newRow("chave principal sem Som: silêncio, nada gravado")
        << R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0": {},
               "HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0\\Cores": {"IdxTexto": 2, "IdxFundo": 7}})"
        << "" << 2 << 7 << QColor(0, 128, 0) << QColor(192, 192, 192) << "same";
    // A Som that is not a string falls back to the default in memory only; the stored number is
    // left as it is.
    QTest::newRow("Som de outro tipo: som padrão, o número fica")
        << R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0": {"Som": 42},
               "HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0\\Cores": {"IdxTexto": 0, "IdxFundo": 11}})"
        << kPadrao << 0 << 11 << preto << amarelo << "same";
    QTest::newRow("Som vazio")
        << R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0": {"Som": ""},
               "HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0\\Cores": {"IdxTexto": 0, "IdxFundo": 11}})"
        << "" << 0 << 11 << preto << amarelo << "same";
    QTest::newRow("sem Cores: Cores criada com 0 e 11, Som lido")
        << R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0": {"Som": "/audio/sino.wav"}})"
        << "/audio/sino.wav" << 0 << 11 << preto << amarelo
        << R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0": {"Som": "/audio/sino.wav"},
               "HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0\\Cores": {"IdxTexto": 0, "IdxFundo": 11}})";
    // The string "4" is not taken as an index, and a missing IdxFundo falls back too; the existing
    // Cores key is not rewritten.
    QTest::newRow("IdxTexto texto e IdxFundo ausente: 0 e 11, nada gravado")
        << R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0": {"Som": "a.wav"},
               "HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0\\Cores": {"IdxTexto": "4"}})"
        << "a.wav" << 0 << 11 << preto << amarelo << "same";
    // 4.5 is not an integer, so only IdxTexto falls back to 0 while IdxFundo keeps 15.
    QTest::newRow("cada índice cai por si: IdxFundo lido, IdxTexto fracionário")
        << R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0": {"Som": "a.wav"},
               "HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0\\Cores": {"IdxTexto": 4.5, "IdxFundo": 15}})"
        << "a.wav" << 0 << 15 << preto << branco << "same";
    QTest::newRow("guardados 4 e 15: marinho sobre branco")
        << R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0": {"Som": "a.wav"},
               "HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0\\Cores": {"IdxTexto": 4, "IdxFundo": 15}})"
        << "a.wav" << 4 << 15 << marinho << branco << "same";
    QTest::newRow("o mesmo índice duas vezes: vermelho sobre vermelho")
        << R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0": {"Som": "a.wav"},
               "HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0\\Cores": {"IdxTexto": 9, "IdxFundo": 9}})"
        << "a.wav" << 9 << 9 << vermelho << vermelho << "same";
    // 16 is past the palette's end and -1 before its start; each index falls back to its own
    // default, 0 and 11.
    QTest::newRow("índices fora da paleta: padrão de cada um, nada gravado")
        << R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0": {"Som": "a.wav"},
               "HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0\\Cores": {"IdxTexto": 16, "IdxFundo": -1}})"
        << "a.wav" << 0 << 11 << preto << amarelo << "same";
    // Both key paths match without regard to case, in every part of the path.
    QTest::newRow("caminhos das chaves sem distinção de caixa")
        << R"({"hkey_local_machine\\software\\AVISORA 2.0": {"Som": "a.wav"},
               "HKEY_LOCAL_MACHINE\\Software\\Avisora 2.0\\cores": {"IdxTexto": 3, "IdxFundo": 6}})"
        << "a.wav" << 3 << 6 << QColor(128, 128, 0) << QColor(0, 128, 128) << "same";
}

void TestSettingsStore::load()
{
    QFETCH(QString, antes);
    QFETCH(QString, som);
    QFETCH(int, texto);
    QFETCH(int, fundo);
    QFETCH(QColor, corTexto);
    QFETCH(QColor, corFundo);
    QFETCH(QString, depois);

    // An empty value leaves the registry file absent, and leRegistro then gives an empty object as
    // the state before the load.
    if (!antes.isEmpty())
        escreveRegistro(json(antes.toUtf8()));
    const QJsonObject registroAntes = leRegistro();

    LeConfiguracoes();

    QCOMPARE(SomLembrete, semMarcas(som));
    QCOMPARE(IdxTexto, texto);
    QCOMPARE(IdxFundo, fundo);
    QCOMPARE(CorTexto, corTexto);
    QCOMPARE(CorFundo, corFundo);
    // For rows that write, the marker is replaced with the escaped default path before parsing, so
    // the expected file holds the same path that SomLembrete received.
    const QJsonObject esperado =
        depois == "same" ? registroAntes : json(semMarcasJson(depois).toUtf8().constData());
    QCOMPARE(leRegistro(), esperado);
}

void TestSettingsStore::loadShowsIndicesInGrid()
{
    escreveRegistro(json(R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0": {"Som": ""},
                             "HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0\\Cores": {"IdxTexto": 4, "IdxFundo": 15}})"));
    // A grid that copies its indices back one at a time, as the settings window's does:
    // after the hook both still hold the loaded values.
    int gradeTexto = 0, gradeFundo = 0;
    // Writing both indices back after each single copy means the hook briefly sets IdxFundo to the
    // grid's old 0: with t = 4 and f = 15 the globals go 4 and 0, then 4 and 15 again.
    MostraCoresNaGrade = [&](int t, int f) {
        gradeTexto = t;
        IdxTexto = gradeTexto;
        IdxFundo = gradeFundo;
        gradeFundo = f;
        IdxTexto = gradeTexto;
        IdxFundo = gradeFundo;
        m_grade.append({t, f});
    };
    LeConfiguracoes();
    // One call per load, carrying both loaded indices together.
    QCOMPARE(m_grade, (QList<QPair<int, int>>{{4, 15}}));
    QCOMPARE(IdxTexto, 4);
    QCOMPARE(IdxFundo, 15);

    MostraCoresNaGrade = nullptr;
    LeConfiguracoes(); // no grid: loads all the same
    QCOMPARE(IdxFundo, 15);
}

void TestSettingsStore::save()
{
    // An unrelated key already in the file must survive the save, so the save merges its keys into
    // the file instead of replacing it.
    escreveRegistro(json(R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Outro": {"Som": "x"}})"));
    SomLembrete = "/audio/sino.wav";
    IdxTexto = 4;
    IdxFundo = 15;
    GravaConfiguracoes();
    QCOMPARE(leRegistro(), json(R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Outro": {"Som": "x"},
                                    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0": {"Som": "/audio/sino.wav"},
                                    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0\\Cores": {"IdxTexto": 4, "IdxFundo": 15}})"));
    // Colours resolve only at the next load.
    QCOMPARE(CorTexto, QColor(0, 0, 0));
    LeConfiguracoes();
    // Index 4 resolves to navy (0, 0, 128) and index 15 to white, the same palette entries that
    // palette checks.
    QCOMPARE(CorTexto, QColor(0, 0, 128));
    QCOMPARE(CorFundo, QColor(255, 255, 255));
}

void TestSettingsStore::saveEmptySound()
{
    // The first load creates the file with its defaults, so the save below overwrites a Som that
    // already exists.
    LeConfiguracoes(); // first run
    SomLembrete.clear();
    GravaConfiguracoes();
    // The key is present and holds an empty string; a removed key would read as undefined and fail
    // this comparison.
    QCOMPARE(leRegistro().value(kPrincipal).toObject().value("Som"), QJsonValue(QString()));
    // A non-empty value first, so the load has to actively set the sound to empty.
    SomLembrete = "x";
    LeConfiguracoes();
    QCOMPARE(SomLembrete, QString()); // an empty path stays empty: no sound
}

void TestSettingsStore::unwritableRegistry()
{
    // The registry file lies in a folder that cannot be created: no key can be made
    // or written. Every load gives the defaults, every write fails, nothing is raised.
    qputenv("AVISORA_REGISTRY", "/proc/avisora-sem-acesso/registry.json");
    SomLembrete = "/audio/sino.wav";
    IdxTexto = 4;
    IdxFundo = 15;
    // The failed save must not raise or stop the test.
    GravaConfiguracoes();
    LeConfiguracoes();
    // Nothing could be read, so every value comes back as its default.
    QCOMPARE(SomLembrete, SomPadrao());
    QCOMPARE(IdxTexto, 0);
    QCOMPARE(IdxFundo, 11);
    QCOMPARE(CorFundo, QColor(255, 255, 0));
    // The grid hook still runs on this path, with the default pair.
    QCOMPARE(m_grade.last(), (QPair<int, int>(0, 11)));
}

AVISORA_TEST_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
