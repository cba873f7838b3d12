// avisora --sincroniza and --parar-sincronia as a user runs them, against a real
// radicale: the settings stored, the password read once, the exit codes.
#include "tests/support/core/test_alias.h"
#include "tests/sync/server/caldav_server.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using avisora::test::CalDavServer;
using avisora::test::ServerKind;
using avisora::test::TestAlias;

namespace {

// code stays -1 when the process did not finish within the wait or did not exit normally.
struct Result {
    int code = -1;
    QString out, err;
};

// program: avisora (which runs the sync program beside it) or the sync program itself.
Result run(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    // The caller's environment is copied so the program still finds whatever the test run set up.
    // Only the session bus is replaced.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No secret store on this bus: the password given serves the one run.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.write(input);
    // Closing stdin after the password line lets a program reading it see end of input instead of
    // waiting.
    p.closeWriteChannel();
    // Waits up to 120 s. On timeout the default Result comes back with code -1 and empty output.
    if (!p.waitForFinished(120000))
        return {};
    // A crash reports -1, never an exit code that could be mistaken for one of the codes checked
    // in exitCodes.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Reads the test alias's registry file as JSON and looks for the sync key among its top-level
// keys, ignoring case. A missing file, bad JSON or a missing key gives an empty object, so every
// value read from it is empty or 0.
QJsonObject settings(const TestAlias &alias)
{
    QFile f(alias.registryPath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key().compare(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Avisora 2.0\\Sincronizacao"), Qt::CaseInsensitive) == 0)
            return it.value().toObject();
    return {};
}

} // namespace

class TestSincroniza : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void firstSyncStoresSettings();
    void exitCodes_data();
    void exitCodes();
    void stopKeepsReminders();
    void passwordFromSecretStore();

private:
    std::unique_ptr<CalDavServer> m_server;
};

void TestSincroniza::initTestCase()
{
    // One server is started here and shared by every test function in this class.
    m_server = std::make_unique<CalDavServer>(ServerKind::Radicale);
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
}

void TestSincroniza::firstSyncStoresSettings()
{
    TestAlias alias;
    alias.addReminder(QDate(2027, 12, 24), QTime(20, 0), QStringLiteral("Ceia"), 5);
    // The main program is given the password on stdin, ending in a newline, as a user would type
    // it.
    const Result r = run(QStringLiteral(AVISORA_PROGRAM),
                         {QStringLiteral("--sincroniza"), QStringLiteral("--servidor"), m_server->root().toString(),
                          QStringLiteral("--usuario"), CalDavServer::user(), QStringLiteral("--senha-stdin")},
                         (CalDavServer::password() + u'\n').toUtf8());
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // "Enviados: 1;" counts the single reminder added above.
    QVERIFY2(r.out.contains(QStringLiteral("Enviados: 1;")), qPrintable(r.out));
    // With no secret store on the bus, stderr says the password serves only this sync.
    QVERIFY2(r.err.contains(QStringLiteral("vale só para esta sincronização")), qPrintable(r.err));
    QVERIFY(!r.out.contains(CalDavServer::password()) && !r.err.contains(CalDavServer::password()));
    const QJsonObject s = settings(alias);
    QCOMPARE(s.value(QStringLiteral("Servidor")).toString(), m_server->root().toString());
    QCOMPARE(s.value(QStringLiteral("Usuario")).toString(), CalDavServer::user());
    // No interval was given, so the stored one is 300.
    QCOMPARE(s.value(QStringLiteral("Intervalo")).toInt(), 300);
    // The calendar "Avisora" was made and its address kept.
    QVERIFY2(s.value(QStringLiteral("Calendario")).toString().startsWith(m_server->home().toString()),
             qPrintable(s.value(QStringLiteral("Calendario")).toString()));
    // The password is in no file of ours.
    QFile reg(alias.registryPath());
    QVERIFY(reg.open(QIODevice::ReadOnly));
    QVERIFY(!reg.readAll().contains(CalDavServer::password().toUtf8()));
    // With no secret store, the next run without the password stops and says so.
    const Result again = run(QStringLiteral(AVISORA_PROGRAM), {QStringLiteral("--sincroniza")});
    QCOMPARE(again.code, 1);
    QVERIFY2(again.err.contains(QStringLiteral("--senha-stdin")), qPrintable(again.err));
}

void TestSincroniza::exitCodes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("code");
    // base ends with --servidor, so each row that uses it appends the server address. ROOT stands
    // for the test server's root and is replaced in exitCodes.
    const QStringList base{QStringLiteral("--sincroniza"), QStringLiteral("--usuario"), CalDavServer::user(),
                           QStringLiteral("--senha-stdin"), QStringLiteral("--servidor")};
    QTest::newRow("argumento desconhecido") << QStringList{QStringLiteral("--sincroniza"), QStringLiteral("--depressa")}
                                            << QString() << 1;
    QTest::newRow("sem configuração") << QStringList{QStringLiteral("--sincroniza")} << QString() << 1;
    QTest::newRow("http:// para fora deste computador") << base + QStringList{QStringLiteral("http://exemplo.invalid/")}
                                                        << CalDavServer::password() << 1;
    QTest::newRow("senha recusada") << base + QStringList{QStringLiteral("ROOT")} << QStringLiteral("errada") << 1;
    // A free port has nothing listening, and an unreachable server is the one case expected to
    // exit with 3.
    QTest::newRow("servidor inacessível")
        << base + QStringList{QStringLiteral("http://127.0.0.1:%1/").arg(avisora::test::freePort())} << CalDavServer::password()
        << 3;
    // Naming a calendar the server does not have exits with 1.
    QTest::newRow("calendário que não existe")
        << base + QStringList{QStringLiteral("ROOT"), QStringLiteral("--calendario"), QStringLiteral("Não existe")}
        << CalDavServer::password() << 1;
}

void TestSincroniza::exitCodes()
{
    QFETCH(QStringList, args);
    QFETCH(QString, password);
    QFETCH(int, code);
    TestAlias alias;
    args.replaceInStrings(QStringLiteral("ROOT"), m_server->root().toString());
    // The sync program is run directly, always with a password line, which is just "\n" when the
    // row has no password.
    const Result r = run(QStringLiteral(AVISORA_SINCRONIZA), args, (password + u'\n').toUtf8());
    QCOMPARE(r.code, code);
    // Every failing run must explain itself on stderr.
    QVERIFY(!r.err.trimmed().isEmpty());
    // An empty password would be found in any text, so the leak check runs only when there is one.
    if (!password.isEmpty())
        QVERIFY(!r.err.contains(password) && !r.out.contains(password));
}

void TestSincroniza::stopKeepsReminders()
{
    TestAlias alias;
    const qlonglong codigo = alias.addReminder(QDate(2027, 1, 1), QTime(9, 0), QStringLiteral("Fica"));
    const QStringList first{QStringLiteral("--sincroniza"), QStringLiteral("--servidor"), m_server->root().toString(),
                            QStringLiteral("--usuario"), CalDavServer::user(), QStringLiteral("--senha-stdin"),
                            QStringLiteral("--calendario"), QStringLiteral("Avisora")};
    Result r = run(QStringLiteral(AVISORA_SINCRONIZA), first, (CalDavServer::password() + u'\n').toUtf8());
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Its reminder, and those other tests left in the calendar "Avisora".
    QVERIFY(alias.scalar(QStringLiteral("SELECT count(*) FROM sincronia_recursos")).toInt() >= 1);
    // --parar-sincronia goes through the main program, not the sync program.
    r = run(QStringLiteral(AVISORA_PROGRAM), {QStringLiteral("--parar-sincronia")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Stopping forgets the server's resources and the calendar address, but the local reminder
    // stays.
    QVERIFY(alias.reminder(codigo));
    QCOMPARE(alias.scalar(QStringLiteral("SELECT count(*) FROM sincronia_recursos")).toInt(), 0);
    QVERIFY(settings(alias).value(QStringLiteral("Calendario")).toString().isEmpty());
}

// With a Secret Service on the session bus (gnome-keyring), the password read once
// serves the next syncs.
void TestSincroniza::passwordFromSecretStore()
{
    TestAlias alias;
    alias.addReminder(QDate(2027, 3, 3), QTime(3, 3), QStringLiteral("Cofre"));
    QProcess p;
    // The script runs under a private session bus. It receives the sync program, the server root
    // and the user.
    p.start(QStringLiteral("dbus-run-session"),
            {QStringLiteral("--"), QStringLiteral(AVISORA_SYNC_TESTS "/com_cofre.sh"), QStringLiteral(AVISORA_SINCRONIZA),
             m_server->root().toString(), CalDavServer::user()});
    // The password is written once, yet two syncs must succeed below.
    p.write((CalDavServer::password() + u'\n').toUtf8());
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(p.exitCode() == 0, qPrintable(err));
    // Two "Enviados: " lines mean two syncs ran, the second without being given the password.
    QCOMPARE(out.count(QStringLiteral("Enviados: ")), 2);
    // With a store present, the one-run warning must not appear.
    QVERIFY2(!err.contains(QStringLiteral("vale só para esta")), qPrintable(err));
    QVERIFY(!out.contains(CalDavServer::password()) && !err.contains(CalDavServer::password()));
}

QTEST_GUILESS_MAIN(TestSincroniza)
#include "tst_sincroniza.moc"
