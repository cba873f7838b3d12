// The resident program's syncs (sync_resident/resident_sync.h) through the real sync
// module, against a real radicale: nothing loaded without a server; a sync at start
// and a few seconds after a change here; the server stopped: the status says so and
// counts what waits, nothing is lost, no box; back: sent; a refused password: one
// notice, however many syncs fail. And the status texts.
#include "sync_resident/resident_sync.h"
#include "tests/support/core/test_alias.h"
#include "tests/sync/server/caldav_server.h"

#include <QSignalSpy>
#include <QTest>

using namespace avisora;
using namespace avisora::sync;
using avisora::test::CalDavServer;
using avisora::test::ServerKind;
using avisora::test::TestAlias;

Q_DECLARE_METATYPE(avisora::sync::SyncStatus)

class TestResidentSync : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void statusText_data();
    void statusText();
    void semServidorNadaCarregado();
    void sincroniaDoResidente();
    void senhaRecusadaUmaCaixa();

private:
    // The module's answer to a discovery or the making of a calendar, waited for.
    DiscoveryResult espera(const std::function<void(std::function<void(const DiscoveryResult &)>)> &pede);
    // Settings for the test server with a calendar of its own, the password given.
    SyncSettings configura(const QString &password);
    int recursos(const TestAlias &alias) const { return alias.scalar(QStringLiteral("SELECT count(*) FROM sincronia_recursos")).toInt(); }

    std::unique_ptr<CalDavServer> m_server;
    int m_made = 0;
};

void TestResidentSync::initTestCase()
{
    // No secret store on this bus: the password given serves this run alone.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    m_server = std::make_unique<CalDavServer>(ServerKind::Radicale);
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
}

void TestResidentSync::statusText_data()
{
    using State = SyncStatus::State;
    QTest::addColumn<SyncStatus>("status");
    QTest::addColumn<QString>("texto");
    const QDateTime t1032(QDate(2027, 3, 10), QTime(10, 32, 40));
    const QDateTime t1015(QDate(2027, 3, 10), QTime(10, 15));
    QTest::newRow("desligada") << SyncStatus{} << QString();
    QTest::newRow("sincronizado") << SyncStatus{State::Synced, t1032, 0, {}} << QStringLiteral("Sincronizado às 10:32");
    QTest::newRow("sem conexão, 3 a enviar") << SyncStatus{State::Offline, t1015, 3, {}}
                                             << QStringLiteral("Sem conexão com o servidor desde 10:15 — 3 alterações a enviar");
    QTest::newRow("sem conexão, 1 a enviar") << SyncStatus{State::Offline, t1015, 1, {}}
                                             << QStringLiteral("Sem conexão com o servidor desde 10:15 — 1 alteração a enviar");
    QTest::newRow("sem conexão, nada a enviar") << SyncStatus{State::Offline, t1015, 0, {}}
                                                << QStringLiteral("Sem conexão com o servidor desde 10:15");
    QTest::newRow("senha recusada") << SyncStatus{State::Refused, t1032, 0, QStringLiteral("401")}
                                    << QStringLiteral("Usuário ou senha recusados");
    QTest::newRow("outra falha") << SyncStatus{State::Failed, t1032, 0, QStringLiteral("O banco falhou.")}
                                 << QStringLiteral("O banco falhou.");
}

void TestResidentSync::statusText()
{
    QFETCH(SyncStatus, status);
    QFETCH(QString, texto);
    QCOMPARE(sync::statusText(status), texto);
}

void TestResidentSync::semServidorNadaCarregado()
{
    TestAlias alias;
    ResidentSync rs;
    rs.start();
    QVERIFY(!rs.active());
    QVERIFY(!SyncModuleLoader::loaded());
    QVERIFY(rs.statusText().isEmpty());
}

DiscoveryResult TestResidentSync::espera(const std::function<void(std::function<void(const DiscoveryResult &)>)> &pede)
{
    std::optional<DiscoveryResult> answer;
    pede([&answer](const DiscoveryResult &r) { answer = r; });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 30000))
        return {Outcome::Failed, QStringLiteral("sem resposta"), {}, {}, {}};
    return *answer;
}

SyncSettings TestResidentSync::configura(const QString &password)
{
    SyncModule *module = SyncModuleLoader::module();
    if (!module)
        return {};
    SyncSettings s;
    s.servidor = m_server->root().toString();
    s.usuario = CalDavServer::user();
    s.intervalo = 300;
    module->setPassword(s.servidor, s.usuario, CalDavServer::password());
    const DiscoveryResult found = espera([&](auto done) { module->discover(s, done); });
    if (found.outcome != Outcome::Done || found.home.isEmpty())
        return {};
    const DiscoveryResult made = espera([&](auto done) { module->makeCalendar(s, found.home, done); });
    if (made.calendars.isEmpty())
        return {};
    s.calendario = made.calendars.first().url;
    module->setPassword(s.servidor, s.usuario, password);
    s.write();
    return s;
}

void TestResidentSync::sincroniaDoResidente()
{
    TestAlias alias;
    alias.addReminder(QDate(2027, 12, 24), QTime(20, 0), QStringLiteral("Ceia"), 5);
    QVERIFY(!configura(CalDavServer::password()).calendario.isEmpty());
    ResidentSync rs;
    QSignalSpy needsUser(&rs, &ResidentSync::needsUser);
    QSignalSpy synced(&rs, &ResidentSync::synced);
    rs.start();
    QVERIFY(rs.active());
    // At start.
    QTRY_COMPARE_WITH_TIMEOUT(synced.count(), 1, 20000);
    QVERIFY2(rs.statusText().startsWith(QStringLiteral("Sincronizado às ")), qPrintable(rs.statusText()));
    QCOMPARE(recursos(alias), 1);

    // A change here (as the command line makes it): sent a few seconds later.
    alias.addReminder(QDate(2027, 12, 31), QTime(23, 0), QStringLiteral("Réveillon"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(synced.count(), 2, 20000);
    QCOMPARE(recursos(alias), 2);

    // The server stopped: the change waits, the status says so, no notice.
    m_server->stop();
    alias.exec(QStringLiteral("UPDATE lembretes SET Lembrete = 'Ceia de Natal' WHERE Lembrete = 'Ceia'"));
    QTRY_COMPARE_WITH_TIMEOUT(rs.status().state, SyncStatus::State::Offline, 20000);
    QVERIFY2(rs.statusText().startsWith(QStringLiteral("Sem conexão com o servidor desde ")), qPrintable(rs.statusText()));
    QVERIFY2(rs.statusText().endsWith(QStringLiteral(" — 1 alteração a enviar")), qPrintable(rs.statusText()));
    QCOMPARE(alias.scalar(QStringLiteral("SELECT count(*) FROM sincronia_pendentes")).toInt(), 1);
    QCOMPARE(needsUser.count(), 0);

    // Back: sent (syncNow stands for the network coming back, or the retry).
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    rs.syncNow();
    QTRY_COMPARE_WITH_TIMEOUT(rs.status().state, SyncStatus::State::Synced, 20000);
    QCOMPARE(alias.scalar(QStringLiteral("SELECT count(*) FROM sincronia_pendentes")).toInt(), 0);
    QCOMPARE(needsUser.count(), 0);
    rs.stop();
    QTRY_VERIFY(!SyncModuleLoader::module()->busy());
}

void TestResidentSync::senhaRecusadaUmaCaixa()
{
    TestAlias alias;
    QVERIFY(!configura(QStringLiteral("errada")).calendario.isEmpty());
    ResidentSync rs;
    QSignalSpy needsUser(&rs, &ResidentSync::needsUser);
    rs.start();
    for (int n = 1; n <= 3; ++n) {
        QTRY_COMPARE_WITH_TIMEOUT(rs.syncCount(), n, 20000);
        QCOMPARE(rs.status().state, SyncStatus::State::Refused);
        rs.syncNow();
    }
    QCOMPARE(rs.statusText(), QStringLiteral("Usuário ou senha recusados"));
    QCOMPARE(needsUser.count(), 1);
    QVERIFY(!needsUser.first().first().toString().contains(QStringLiteral("errada")));
    rs.stop();
    QTRY_VERIFY(!SyncModuleLoader::module()->busy());
}

QTEST_GUILESS_MAIN(TestResidentSync)
#include "tst_resident_sync.moc"
