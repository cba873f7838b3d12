// The registry file: the results the settings store relies on, case rules, commits,
// and files that cannot be parsed.
#include "platform/core/registry.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using avisora::Registry;
using avisora::RegistryError;

namespace {

// Key paths as callers pass them, without the root. kMainMember is how the same key is named
// inside the file, with the HKEY_LOCAL_MACHINE root in front.
const QString kMain = QStringLiteral("\\SOFTWARE\\Avisora 2.0");
const QString kCores = QStringLiteral("\\SOFTWARE\\Avisora 2.0\\Cores");
const QString kMainMember = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0");

// Returns an empty array when the file cannot be opened.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QJsonObject fileObject(const QString &path)
{
    // Text that is not JSON gives a null document, whose object() is empty, so a missing or
    // damaged file reads as an empty object.
    return QJsonDocument::fromJson(readAll(path)).object();
}

} // namespace

class TestRegistry : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openWithoutCreating();
    void createMakesKeyAtClose();
    void reads_data();
    void reads();
    void noOpenKeyFails();
    void closeCommits();
    void keyPathsIgnoreCase();
    void parentExistsThroughChild();
    void rootsAreSeparate();
    void writersMerge();
    void unparsableFileKeptAside_data();
    void unparsableFileKeptAside();
    void notAFileOfSaneSizeKeptAside_data();
    void notAFileOfSaneSizeKeptAside();
    void unwritablePlaceCountsAsMissing();
    void defaultFileLocation();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestRegistry::init()
{
    // A fresh folder for each test function, and AVISORA_REGISTRY pointed at a file inside it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("registry.json"));
    qputenv("AVISORA_REGISTRY", m_path.toLocal8Bit());
    // filePath must follow the variable, or every test below would touch some other file.
    QCOMPARE(Registry::filePath(), m_path);
}

void TestRegistry::cleanup()
{
    m_dir.reset();
}

void TestRegistry::openWithoutCreating()
{
    Registry reg;
    // Opening without create fails both when there is no file and when the key is absent from an
    // existing file.
    QVERIFY(!reg.openKey(kMain, false)); // no file at all
    writeAll(m_path, R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Outro": {}})");
    QVERIFY(!reg.openKey(kMain, false));
    QVERIFY(reg.openKey(QStringLiteral("\\SOFTWARE\\Outro"), false));
    QVERIFY(reg.openKey(QStringLiteral("SOFTWARE\\Outro\\"), false)); // leading \ optional
    QVERIFY(!QFileInfo::exists(m_path + QStringLiteral(".corrompido")));
}

void TestRegistry::createMakesKeyAtClose()
{
    {
        Registry reg;
        // Creating succeeds at once, but the key only reaches disk at closeKey.
        QVERIFY(reg.openKey(kCores, true));
        QVERIFY(!QFileInfo::exists(m_path)); // nothing written before the close
        reg.closeKey();
    }
    QVERIFY(fileObject(m_path).contains(kMainMember + QStringLiteral("\\Cores")));
    Registry again;
    QVERIFY(again.openKey(kCores, false));
}

void TestRegistry::reads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("asInteger");
    // A row with an invalid expected value must throw RegistryError.
    QTest::addColumn<QVariant>("expected"); // invalid: RegistryError

    const QVariant fails;
    QTest::newRow("texto") << "Som" << false << QVariant(QStringLiteral("/opt/sons/Musica 1.wav"));
    QTest::newRow("texto vazio") << "Vazio" << false << QVariant(QString());
    // A missing string value reads as empty, while a missing integer value (the row "inteiro
    // ausente falha") throws.
    QTest::newRow("texto ausente lê vazio") << "Nada" << false << QVariant(QString());
    QTest::newRow("texto guardado como número falha") << "Numero" << false << fails;
    QTest::newRow("texto guardado como booleano falha") << "Logico" << false << fails;
    QTest::newRow("texto guardado como lista falha") << "Lista" << false << fails;
    QTest::newRow("texto guardado como null falha") << "Nulo" << false << fails;
    QTest::newRow("nome do valor em outra caixa") << "SOM" << false
                                                  << QVariant(QStringLiteral("/opt/sons/Musica 1.wav"));
    QTest::newRow("inteiro") << "Numero" << true << QVariant(4);
    QTest::newRow("inteiro negativo") << "Negativo" << true << QVariant(-7);
    QTest::newRow("maior inteiro de 32 bits") << "Maximo" << true << QVariant(2147483647);
    QTest::newRow("inteiro ausente falha") << "Nada" << true << fails;
    QTest::newRow("inteiro guardado como texto falha") << "Som" << true << fails;
    QTest::newRow("número como texto falha") << "TextoNumero" << true << fails;
    // 2147483648 is one more than the 32-bit maximum, so it is refused.
    QTest::newRow("inteiro fora de 32 bits falha") << "Grande" << true << fails;
    QTest::newRow("número com fração falha") << "Fracao" << true << fails;
    // 4.0 is accepted as the integer 4; 4.5 in the row above is refused.
    QTest::newRow("número inteiro escrito 4.0") << "Real" << true << QVariant(4);
    QTest::newRow("booleano falha") << "Logico" << true << fails;
}

void TestRegistry::reads()
{
    QFETCH(QString, name);
    QFETCH(bool, asInteger);
    QFETCH(QVariant, expected);

    writeAll(m_path, R"({
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0": {
        "Som": "/opt/sons/Musica 1.wav", "Vazio": "", "Numero": 4, "Negativo": -7,
        "Maximo": 2147483647, "Grande": 2147483648, "Fracao": 4.5, "Real": 4.0,
        "Logico": true, "Lista": [1], "Nulo": null, "TextoNumero": "11"
      }})");
    Registry reg;
    QVERIFY(reg.openKey(kMain, false));
    try {
        const QVariant got = asInteger ? QVariant(reg.readInteger(name))
                                       : QVariant(reg.readString(name));
        // Reached only when the read returned a value, which must not happen for a row that
        // expects failure.
        QVERIFY2(expected.isValid(), "a read that must fail returned a value");
        QCOMPARE(got, expected);
    } catch (const RegistryError &e) {
        QVERIFY2(!expected.isValid(), e.what());
    }
    // Reading changes nothing in the file.
    reg.closeKey();
    // After closeKey the value is still in the file, so reading and then committing kept it.
    QVERIFY(fileObject(m_path).value(kMainMember).toObject().contains(QStringLiteral("Numero")));
}

void TestRegistry::noOpenKeyFails()
{
    Registry reg;
    QVERIFY_THROWS_EXCEPTION(RegistryError, reg.writeString(QStringLiteral("Som"), QString()));
    QVERIFY_THROWS_EXCEPTION(RegistryError, reg.writeInteger(QStringLiteral("IdxTexto"), 0));
    QVERIFY_THROWS_EXCEPTION(RegistryError, reg.readString(QStringLiteral("Som")));
    QVERIFY_THROWS_EXCEPTION(RegistryError, reg.readInteger(QStringLiteral("IdxTexto")));
    // A failed open leaves the object with no key open, so writes still throw afterwards.
    QVERIFY(!reg.openKey(kMain, false)); // a failed open leaves no key open either
    QVERIFY_THROWS_EXCEPTION(RegistryError, reg.writeString(QStringLiteral("Som"), QString()));
    reg.closeKey(); // closing nothing is harmless
    QVERIFY(!QFileInfo::exists(m_path));
}

void TestRegistry::closeCommits()
{
    Registry reg;
    QVERIFY(reg.openKey(kCores, true));
    reg.writeInteger(QStringLiteral("IdxTexto"), 4);
    reg.writeInteger(QStringLiteral("IdxFundo"), 15);
    // Writes are visible through the same object before they are committed to disk.
    QCOMPARE(reg.readInteger(QStringLiteral("IdxFundo")), 15); // the key sees its writes
    QVERIFY(!QFileInfo::exists(m_path));
    reg.closeKey();

    const QJsonObject cores = fileObject(m_path).value(kMainMember + QStringLiteral("\\Cores")).toObject();
    QCOMPARE(cores.value(QStringLiteral("IdxTexto")).toInt(-1), 4);
    QCOMPARE(cores.value(QStringLiteral("IdxFundo")).toInt(-1), 15);
    // Checked on the raw text, because QJsonObject would read 15 and 15.0 alike.
    QVERIFY(readAll(m_path).contains("\"IdxFundo\": 15")); // an integer, not 15.0

    // Another process's view: a fresh object reads the committed values back.
    Registry other;
    QVERIFY(other.openKey(kCores, false));
    QCOMPARE(other.readInteger(QStringLiteral("IdxTexto")), 4);
    // other stays open until the end of the function, so its write is not yet in the file at the
    // check below.
    other.writeString(QStringLiteral("Som"), QStringLiteral("/tmp/a.wav"));
    // The destructor closes the key, committing it.
    {
        Registry third;
        QVERIFY(third.openKey(kMain, true));
        third.writeString(QStringLiteral("Som"), QStringLiteral("/tmp/Sino.wav"));
    }
    QCOMPARE(fileObject(m_path).value(kMainMember).toObject().value(QStringLiteral("Som")).toString(),
             QStringLiteral("/tmp/Sino.wav"));
    // The write goes through a temporary file renamed over the old one: nothing else
    // is left in the folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("registry.json")});
}

void TestRegistry::keyPathsIgnoreCase()
{
    writeAll(m_path, R"({"hkey_local_machine\\software\\AVISORA 2.0": {"som": "/x.wav"}})");
    {
        Registry reg;
        QVERIFY(reg.openKey(kMain, false));
        QCOMPARE(reg.readString(QStringLiteral("Som")), QStringLiteral("/x.wav"));
        reg.writeString(QStringLiteral("SOM"), QStringLiteral("/y.wav"));
        reg.closeKey();
    }
    // The same member and value are written again: no second key, no second value.
    const QJsonObject file = fileObject(m_path);
    // The member keeps the spelling it already had in the file, and no second one in different
    // case is added.
    QCOMPARE(file.keys(), QStringList{QStringLiteral("hkey_local_machine\\software\\AVISORA 2.0")});
    QCOMPARE(file.value(file.keys().first()).toObject().keys(), QStringList{QStringLiteral("som")});
    QCOMPARE(file.value(file.keys().first()).toObject().value(QStringLiteral("som")).toString(),
             QStringLiteral("/y.wav"));
}

void TestRegistry::parentExistsThroughChild()
{
    writeAll(m_path, R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0\\Cores": {"IdxTexto": 1}})");
    Registry reg;
    // The key opens because a child key exists under it, even though it has no member of its own.
    QVERIFY(reg.openKey(kMain, false));
    QCOMPARE(reg.readString(QStringLiteral("Som")), QString()); // present key, absent value
    QVERIFY(!reg.valueExists(QStringLiteral("Som")));
    // "Avisora" is only a prefix of "Avisora 2.0", so it matches no key.
    QVERIFY(!reg.openKey(QStringLiteral("\\SOFTWARE\\Avisora"), false)); // no partial names
}

void TestRegistry::rootsAreSeparate()
{
    {
        // Keys under CurrentUser are stored with the HKEY_CURRENT_USER prefix, which the default
        // root does not see.
        Registry user(Registry::Root::CurrentUser);
        QVERIFY(user.openKey(kMain, true));
        user.writeString(QStringLiteral("Som"), QStringLiteral("/u.wav"));
    }
    QVERIFY(fileObject(m_path).contains(QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Avisora 2.0")));
    Registry machine;
    QVERIFY(!machine.openKey(kMain, false));
}

void TestRegistry::writersMerge()
{
    // Both objects open the same key before either commits. b's commit keeps a's IdxTexto, so each
    // commit merges with the file as it is at close.
    Registry a, b;
    QVERIFY(a.openKey(kCores, true));
    QVERIFY(b.openKey(kCores, true));
    a.writeInteger(QStringLiteral("IdxTexto"), 2);
    b.writeInteger(QStringLiteral("IdxFundo"), 9);
    a.closeKey();
    b.closeKey();
    Registry c;
    QVERIFY(c.openKey(kCores, false));
    QCOMPARE(c.readInteger(QStringLiteral("IdxTexto")), 2);
    QCOMPARE(c.readInteger(QStringLiteral("IdxFundo")), 9);
}

void TestRegistry::unparsableFileKeptAside_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("arquivo vazio") << QByteArray();
    QTest::newRow("arquivo truncado")
        << QByteArray(R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0": {"Som": "/opt/so)");
    // The explicit length of 12 keeps the leading NUL byte in the contents.
    QTest::newRow("lixo binário") << QByteArray("\x00\x01\xff garbage", 12);
    QTest::newRow("JSON que não é objeto") << QByteArray("[1, 2, 3]");
}

void TestRegistry::unparsableFileKeptAside()
{
    QFETCH(QByteArray, contents);
    writeAll(m_path, contents);

    Registry reg;
    // A damaged file reads as an empty registry and is renamed aside with a "corrompido-" suffix,
    // keeping its exact bytes.
    QVERIFY(!reg.openKey(kMain, false)); // read as an empty registry
    QVERIFY(!QFileInfo::exists(m_path));
    const QStringList aside =
        QDir(m_dir->path()).entryList({QStringLiteral("registry.json.corrompido-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readAll(m_dir->filePath(aside.first())), contents);

    // The first-run defaults are written to a new file; the old one stays aside.
    QVERIFY(reg.openKey(kMain, true));
    reg.writeString(QStringLiteral("Som"), QStringLiteral("/opt/sons/Musica 1.wav"));
    reg.closeKey();
    QVERIFY(fileObject(m_path).contains(kMainMember));
    QCOMPARE(readAll(m_dir->filePath(aside.first())), contents);

    // A second damaged file, within the same second, does not overwrite the first.
    writeAll(m_path, "{oops");
    QVERIFY(!reg.openKey(kMain, false));
    const QStringList both =
        QDir(m_dir->path()).entryList({QStringLiteral("registry.json.corrompido-*")}, QDir::Files);
    QCOMPARE(both.size(), 2);
    QCOMPARE(readAll(m_dir->filePath(aside.first())), contents);
}

void TestRegistry::notAFileOfSaneSizeKeptAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO (its open waits for a writer)") << "fifo";
    QTest::newRow("link to /dev/zero (never ends)") << "zero";
    QTest::newRow("2 MiB of valid JSON") << "big";
}

// What is no regular file of a sane size is never read whole, nor waited on: it goes
// aside as a damaged file does, and the registry reads as empty.
void TestRegistry::notAFileOfSaneSizeKeptAside()
{
    QFETCH(QString, kind);
#ifdef _WIN32
    if (kind != QLatin1String("big"))
        QSKIP("no FIFO nor /dev/zero on Windows");
#endif
    if (kind == QLatin1String("fifo")) {
        // mkfifo is run as an outside command; exit code 0 means the FIFO now stands at the
        // registry path.
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {m_path}), 0);
    } else if (kind == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), m_path));
    } else {
        QByteArray big = R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0": {"Som": "x"}})";
        // 2 MiB of trailing spaces is still valid JSON; the file is refused only for its size.
        big.append(QByteArray(2 * 1024 * 1024, ' '));
        writeAll(m_path, big);
    }

    Registry reg;
    QVERIFY(!reg.openKey(kMain, false));
    // QFileInfo::exists follows links, so isSymLink is needed as well to show that no dangling
    // link remains.
    QVERIFY(!QFileInfo::exists(m_path) && !QFileInfo(m_path).isSymLink());
    const QStringList aside = QDir(m_dir->path()).entryList({QStringLiteral("registry.json.corrompido-*")},
                                                            QDir::AllEntries | QDir::System | QDir::Hidden);
    QCOMPARE(aside.size(), 1);

    QVERIFY(reg.openKey(kMain, true));
    reg.writeString(QStringLiteral("Som"), QStringLiteral("/opt/sons/Musica 1.wav"));
    reg.closeKey();
    // The new file is a regular file, not a FIFO or a link.
    QVERIFY(QFileInfo(m_path).isFile());
    QVERIFY(fileObject(m_path).contains(kMainMember));
}

void TestRegistry::unwritablePlaceCountsAsMissing()
{
    // The registry file's folder would have to be a regular file: nothing can be created.
    const QString blocker = m_dir->filePath(QStringLiteral("arquivo"));
    // With a regular file where the registry file's folder should be, no registry file can be
    // created.
    writeAll(blocker, "x");
    qputenv("AVISORA_REGISTRY", (blocker + QStringLiteral("/registry.json")).toLocal8Bit());
    Registry reg;
    // Opening with create fails there, and no key is left open for writes.
    QVERIFY(!reg.openKey(kMain, true));
    QVERIFY_THROWS_EXCEPTION(RegistryError, reg.writeString(QStringLiteral("Som"), QString()));
}

void TestRegistry::defaultFileLocation()
{
    // The environment variable set in init makes the registry use a file on every platform.
    QVERIFY(Registry::usesFile());
    qunsetenv("AVISORA_REGISTRY");
#ifdef _WIN32
    // Without the variable Windows keeps its keys in the system's registry.
    QVERIFY(!Registry::usesFile());
    QCOMPARE(Registry::filePath(), QString());
    return;
#endif
    QVERIFY(Registry::usesFile());
    // Test mode makes GenericConfigLocation point at a folder kept apart for tests, and the
    // default file lies below it.
    QStandardPaths::setTestModeEnabled(true);
    QCOMPARE(Registry::filePath(),
             QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 QStringLiteral("/avisora/registry.json"));
    QStandardPaths::setTestModeEnabled(false);
    QVERIFY(Registry::filePath().endsWith(QStringLiteral("/avisora/registry.json")));
}

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
