// The Windows registry itself (Wine's, in the test run's own prefix): the registry's
// results on REG_SZ, REG_DWORD and values of other types, the settings store on
// HKEY_CURRENT_USER, and the 1.x data found under the prefix's C:\Program Files.
#include "converter/conversor_main.h"
#include "platform/core/registry.h"
#include "settings/avisora_configdados.h"
#include "tests/support/core/test_alias.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <windows.h>

using namespace avisora;

namespace {

// The settings store reads and writes under this key and its Cores subkey in HKEY_CURRENT_USER.
const QString kPrincipal = QStringLiteral("SOFTWARE\\Avisora 2.0");
const QString kCores = QStringLiteral("SOFTWARE\\Avisora 2.0\\Cores");

// Raw values written past the class under test.
void poe(HKEY root, const QString &key, const QString &name, DWORD type, const QByteArray &data)
{
    HKEY h = nullptr;
    // QCOMPARE inside a helper returns only from the helper. The slot still fails, but the
    // caller's next line runs.
    QCOMPARE(RegCreateKeyExW(root, key.toStdWString().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &h, nullptr),
             LONG(ERROR_SUCCESS));
    // The type is passed apart from the bytes, so a test can store bytes that do not match their
    // type, such as 4 bytes as REG_BINARY.
    QCOMPARE(RegSetValueExW(h, name.toStdWString().c_str(), 0, type,
                            reinterpret_cast<const BYTE *>(data.constData()), DWORD(data.size())),
             LONG(ERROR_SUCCESS));
    RegCloseKey(h);
}

QByteArray sz(const QString &text)
{
    const std::wstring w = text.toStdWString();
    // REG_SZ data is UTF-16 with its terminating null counted: "Som" takes (3 + 1) × 2 = 8 bytes,
    // and an empty text takes 2.
    return QByteArray(reinterpret_cast<const char *>(w.c_str()), qsizetype((w.size() + 1) * sizeof(wchar_t)));
}

QByteArray dword(quint32 v)
{
    // Four bytes in host order, little-endian as REG_DWORD expects. quint32(-7) is stored as
    // 0xFFFFFFF9.
    return QByteArray(reinterpret_cast<const char *>(&v), sizeof(v));
}

// A value as the system holds it: its type and bytes; type 0 when it is not there.
QPair<DWORD, QByteArray> le(HKEY root, const QString &key, const QString &name)
{
    HKEY h = nullptr;
    // A missing key gives type 0 and no bytes, the same as a missing value.
    if (RegOpenKeyExW(root, key.toStdWString().c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return {0, {}};
    DWORD type = 0, size = 0;
    QByteArray data;
    // The first query, with no buffer, asks only for the size. The second fills a buffer of that
    // size.
    if (RegQueryValueExW(h, name.toStdWString().c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        data.resize(size);
        RegQueryValueExW(h, name.toStdWString().c_str(), nullptr, &type,
                         reinterpret_cast<BYTE *>(data.data()), &size);
    } else {
        // Reset because the failed query may have written to type; callers take 0 to mean absent.
        type = 0;
    }
    RegCloseKey(h);
    return {type, data};
}

void apaga(HKEY root, const QString &key)
{
    // The results of both deletions are ignored, so deleting a key that does not exist is
    // harmless.
    RegDeleteTreeW(root, key.toStdWString().c_str());
    RegDeleteKeyW(root, key.toStdWString().c_str());
}

} // namespace

class TestRegistroWin32 : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void reads_data();
    void reads();
    void writesAreTyped();
    void missingKeyAndCreation();
    void settingsStore_data();
    void settingsStore();
    void legacyDataUnderProgramFiles();

private:
    std::unique_ptr<test::TestAlias> m_alias;
    QString m_chave; // a key of this test's own under HKEY_CURRENT_USER\SOFTWARE
};

void TestRegistroWin32::init()
{
    m_alias = std::make_unique<test::TestAlias>();
    // The system's registry, not the registry file.
    qunsetenv("AVISORA_REGISTRY");
    // The tests below go to the system registry only if the store really is not using a file.
    QVERIFY(!Registry::usesFile());
    // A new key per test function, so values from an earlier slot or run are never read.
    m_chave = QStringLiteral("SOFTWARE\\AvisoraTeste-") + QUuid::createUuid().toString(QUuid::Id128);
    // The main key is cleared before each slot, so settingsStore's "nada guardado" row starts with
    // nothing stored.
    apaga(HKEY_CURRENT_USER, kPrincipal);
}

void TestRegistroWin32::cleanup()
{
    apaga(HKEY_CURRENT_USER, m_chave);
    apaga(HKEY_CURRENT_USER, kPrincipal);
    m_alias.reset(); // restores AVISORA_REGISTRY
}

void TestRegistroWin32::reads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("asInteger");
    QTest::addColumn<QVariant>("expected"); // invalid: RegistryError

    const QVariant fails;
    QTest::newRow("REG_SZ") << "Som" << false << QVariant(QStringLiteral("C:\\sons\\Sino.wav"));
    QTest::newRow("REG_SZ vazio") << "Vazio" << false << QVariant(QString());
    // A missing text value is not an error: it reads as an empty string.
    QTest::newRow("texto ausente lê vazio") << "Nada" << false << QVariant(QString());
    // Value names are matched without regard to case.
    QTest::newRow("nome do valor em outra caixa") << "SOM" << false << QVariant(QStringLiteral("C:\\sons\\Sino.wav"));
    QTest::newRow("texto guardado como DWORD falha") << "Numero" << false << fails;
    QTest::newRow("texto guardado como binário falha") << "Binario" << false << fails;
    QTest::newRow("DWORD") << "Numero" << true << QVariant(4);
    QTest::newRow("DWORD negativo") << "Negativo" << true << QVariant(-7);
    // Integer reads accept only REG_DWORD. A missing value, the text "4", a QWORD and 4 binary
    // bytes all throw.
    QTest::newRow("inteiro ausente falha") << "Nada" << true << fails;
    QTest::newRow("inteiro guardado como REG_SZ falha") << "TextoNumero" << true << fails;
    QTest::newRow("inteiro guardado como QWORD falha") << "Qword" << true << fails;
    QTest::newRow("inteiro guardado como binário de 4 bytes falha") << "Binario" << true << fails;
}

void TestRegistroWin32::reads()
{
    QFETCH(QString, name);
    QFETCH(bool, asInteger);
    QFETCH(QVariant, expected);

    // All seven values are written for every row, so each row reads from the same key.
    poe(HKEY_CURRENT_USER, m_chave, QStringLiteral("Som"), REG_SZ, sz(QStringLiteral("C:\\sons\\Sino.wav")));
    poe(HKEY_CURRENT_USER, m_chave, QStringLiteral("Vazio"), REG_SZ, sz(QString()));
    poe(HKEY_CURRENT_USER, m_chave, QStringLiteral("TextoNumero"), REG_SZ, sz(QStringLiteral("4")));
    poe(HKEY_CURRENT_USER, m_chave, QStringLiteral("Numero"), REG_DWORD, dword(4));
    poe(HKEY_CURRENT_USER, m_chave, QStringLiteral("Negativo"), REG_DWORD, dword(quint32(-7)));
    poe(HKEY_CURRENT_USER, m_chave, QStringLiteral("Qword"), REG_QWORD, QByteArray(8, '\0'));
    poe(HKEY_CURRENT_USER, m_chave, QStringLiteral("Binario"), REG_BINARY, dword(4));

    Registry reg(Registry::Root::CurrentUser);
    QVERIFY(reg.openKey(QLatin1Char('\\') + m_chave, false));
    // Rows with a value must read it equal to the expected value. Rows without one must throw
    // RegistryError, and a value returned there fails at the next line.
    try {
        const QVariant got = asInteger ? QVariant(reg.readInteger(name)) : QVariant(reg.readString(name));
        QVERIFY2(expected.isValid(), "a read that must fail returned a value");
        QCOMPARE(got, expected);
    } catch (const RegistryError &e) {
        QVERIFY2(!expected.isValid(), e.what());
    }
}

void TestRegistroWin32::writesAreTyped()
{
    {
        Registry reg(Registry::Root::CurrentUser);
        QVERIFY(reg.openKey(m_chave, true));
        reg.writeString(QStringLiteral("Som"), QStringLiteral("C:\\Arquivos de programas\\Avisora\\sons\\Sino.wav"));
        reg.writeInteger(QStringLiteral("IdxFundo"), 11);
        reg.writeInteger(QStringLiteral("Negativo"), -1);
        reg.closeKey();
    }
    // writeString stores a REG_SZ with its terminator, byte for byte as sz() builds it.
    QCOMPARE(le(HKEY_CURRENT_USER, m_chave, QStringLiteral("Som")),
             qMakePair(DWORD(REG_SZ), sz(QStringLiteral("C:\\Arquivos de programas\\Avisora\\sons\\Sino.wav"))));
    // writeInteger stores a REG_DWORD: 11 becomes four little-endian bytes.
    QCOMPARE(le(HKEY_CURRENT_USER, m_chave, QStringLiteral("IdxFundo")), qMakePair(DWORD(REG_DWORD), dword(11)));
    Registry again(Registry::Root::CurrentUser);
    QVERIFY(again.openKey(m_chave.toUpper(), false)); // key paths without regard to case
    // Both the value name and the stored -1 survive the round trip.
    QCOMPARE(again.readInteger(QStringLiteral("negativo")), -1);
}

void TestRegistroWin32::missingKeyAndCreation()
{
    Registry reg(Registry::Root::CurrentUser);
    // Opening without the create flag does not make the key.
    QVERIFY(!reg.openKey(m_chave, false));
    // A write with no key open throws RegistryError rather than writing elsewhere.
    QVERIFY_THROWS_EXCEPTION(RegistryError, reg.writeString(QStringLiteral("Som"), QString()));
    QVERIFY(reg.openKey(m_chave + QStringLiteral("\\Cores"), true));
    reg.closeKey();
    QVERIFY(reg.openKey(m_chave, false)); // the parent was made with it
    // The machine's keys stand apart from the user's.
    Registry machine(Registry::Root::LocalMachine);
    QVERIFY(!machine.openKey(m_chave, false));
}

// The settings store on the user's keys: each row the values found and what is
// loaded; "written" says the defaults were stored, typed as the store writes them.
void TestRegistroWin32::settingsStore_data()
{
    QTest::addColumn<QVariant>("som");      // invalid: absent; int: a DWORD
    QTest::addColumn<QVariant>("idxTexto"); // invalid: absent; QString: a REG_SZ
    QTest::addColumn<QVariant>("idxFundo");
    QTest::addColumn<QString>("somLido");   // "<padrão>": the default sound
    QTest::addColumn<int>("texto");
    QTest::addColumn<int>("fundo");

    const QVariant ausente;
    // With nothing stored, the defaults are text index 0 and background index 11, and they are
    // also written.
    QTest::newRow("nada guardado: padrões gravados") << ausente << ausente << ausente << "<padrão>" << 0 << 11;
    QTest::newRow("guardados") << QVariant(QStringLiteral("C:\\x.wav")) << QVariant(4) << QVariant(15)
                               << "C:\\x.wav" << 4 << 15;
    // A Som value of the wrong type is ignored in favour of the default sound, while the index
    // values are still read.
    QTest::newRow("Som como DWORD: som padrão")
        << QVariant(7) << QVariant(4) << QVariant(15) << "<padrão>" << 4 << 15;
    // IdxTexto as the text "4" falls back to 0, while IdxFundo 9 is kept.
    QTest::newRow("IdxTexto como REG_SZ: o padrão dele")
        << QVariant(QStringLiteral("a.wav")) << QVariant(QStringLiteral("4")) << QVariant(9) << "a.wav" << 0 << 9;
    // 16 is refused as IdxTexto and falls back to 0, while 15 was accepted as IdxFundo in
    // "guardados".
    QTest::newRow("índice fora da paleta") << QVariant(QStringLiteral("a.wav")) << QVariant(16) << QVariant(3)
                                           << "a.wav" << 0 << 3;
}

void TestRegistroWin32::settingsStore()
{
    QFETCH(QVariant, som);
    QFETCH(QVariant, idxTexto);
    QFETCH(QVariant, idxFundo);
    QFETCH(QString, somLido);
    QFETCH(int, texto);
    QFETCH(int, fundo);

    // An Int becomes a REG_DWORD, any other valid value becomes a REG_SZ, and an invalid QVariant
    // writes nothing, which leaves the value absent.
    const auto guarda = [](const QString &key, const QString &name, const QVariant &v) {
        if (v.typeId() == QMetaType::Int)
            poe(HKEY_CURRENT_USER, key, name, REG_DWORD, dword(quint32(v.toInt())));
        else if (v.isValid())
            poe(HKEY_CURRENT_USER, key, name, REG_SZ, sz(v.toString()));
    };
    guarda(kPrincipal, QStringLiteral("Som"), som);
    guarda(kCores, QStringLiteral("IdxTexto"), idxTexto);
    guarda(kCores, QStringLiteral("IdxFundo"), idxFundo);

    // Loads the stored values into the globals that the next lines check.
    LeConfiguracoes();
    QCOMPARE(SomLembrete, somLido == QStringLiteral("<padrão>") ? SomPadrao() : somLido);
    QCOMPARE(IdxTexto, texto);
    QCOMPARE(IdxFundo, fundo);
    if (!som.isValid()) {
        // First run: the defaults stored in the user's keys, a text and two DWORDs.
        QCOMPARE(le(HKEY_CURRENT_USER, kPrincipal, QStringLiteral("Som")), qMakePair(DWORD(REG_SZ), sz(SomPadrao())));
        QCOMPARE(le(HKEY_CURRENT_USER, kCores, QStringLiteral("IdxTexto")), qMakePair(DWORD(REG_DWORD), dword(0)));
        QCOMPARE(le(HKEY_CURRENT_USER, kCores, QStringLiteral("IdxFundo")), qMakePair(DWORD(REG_DWORD), dword(11)));
        // The defaults are written only under the user's key, never under the machine's.
        QCOMPARE(le(HKEY_LOCAL_MACHINE, kPrincipal, QStringLiteral("Som")).first, DWORD(0));
    }
}

void TestRegistroWin32::legacyDataUnderProgramFiles()
{
    // Wine's machine key names the prefix's C:\Program Files, as Windows does.
    Registry machine(Registry::Root::LocalMachine);
    QVERIFY(machine.openKey(QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion"), false));
    // ProgramFilesDir gives the prefix's Program Files path, so the test does not depend on the
    // language of its name.
    const QString programas = machine.readString(QStringLiteral("ProgramFilesDir"));
    machine.closeKey();
    QVERIFY2(!programas.isEmpty(), "ProgramFilesDir");

    const QString dados = QDir::fromNativeSeparators(programas) + QStringLiteral("/Zimbrel/Lembrete/Dados");
    QVERIFY(QDir().mkpath(dados));
    QFile arquivo(dados + QStringLiteral("/Reminder.dat"));
    QVERIFY(arquivo.open(QIODevice::WriteOnly));
    // An empty Reminder.dat is enough for the converter to report the data as found.
    arquivo.close();
    // The Zimbrel tree is removed on every way out of the slot, including a failed check below.
    const auto limpa = qScopeGuard([&] { QDir(QDir::fromNativeSeparators(programas) + QStringLiteral("/Zimbrel")).removeRecursively(); });

    TformConversor conversor;
    QVERIFY(conversor.DadosEncontrados);
    // Both sides are lower-cased because Windows paths do not depend on case, and the converter
    // may report a different case.
    QCOMPARE(QDir::fromNativeSeparators(conversor.ArquivoDados).toLower(),
             (dados + QStringLiteral("/Reminder.dat")).toLower());
}

AVISORA_TEST_MAIN(TestRegistroWin32)
#include "tst_registro_win32.moc"
