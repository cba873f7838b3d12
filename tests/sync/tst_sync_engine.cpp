// The sync of two databases (two PCs) and a third client (the phone, curl) through a
// real radicale and xandikos on 127.0.0.1.
#include "store/database.h"
#include "store/schema.h"
#include "store/schema_versions.h"
#include "reminders/recurrence.h"
#include "sync/caldav_client.h"
#include "sync/event_mapping.h"
#include "sync/sync_engine.h"
#include "tests/support/core/test_alias.h"
#include "tests/sync/server/caldav_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace avisora;
using namespace avisora::sync;
using avisora::test::CalDavServer;
using avisora::test::ServerKind;

namespace {

// End-to-end sync tests for reminders between two local databases and a CalDAV server, with curl
// acting as a third client that reads and writes the server directly. initTestCase starts a
// radicale and a xandikos server once for the whole run, and most tests are data-driven over the
// "server" column so they run against both. Each test makes a fresh calendar with newCalendar,
// builds one or two Pc objects that each own a temporary database, and edits lembretes rows with
// plain SQL. It then calls Pc::sync, which builds a client, joins the collection and runs
// SyncEngine, and checks the report, the rows and the server's text. kLocal is the zone passed to
// every SyncState and SyncEngine, so dates and times in the expectations are São Paulo wall time.
const QTimeZone kLocal("America/Sao_Paulo");

// A reminder as the tests write and compare it; repeticao defaults to 1 when a test gives only
// date, time and text, and row() reads hora back only to the minute.
struct Row {
    QDate data;
    QTime hora;
    QString texto;
    int repeticao = 1;
};

// One PC: its own database beside its own conflicts folder.
class Pc {
public:
    // Builds the database inside m_dir, fills it through createAliasDatabase with smallRows, opens
    // it read-write under the given name and upgrades the schema before any test touches it.
    // Because m_dir is declared first, it exists before the body runs and is destroyed after m_db,
    // so the connection closes before the folder goes.
    explicit Pc(const QString &name)
    {
        m_path = m_dir.filePath(name + QStringLiteral(".db"));
        createAliasDatabase(m_path, avisora::test::smallRows());
        m_db = std::make_unique<Connection>(m_path, Connection::OpenMode::ReadWrite, name);
        upgradeSchema(*m_db);
    }
    Connection &db() { return *m_db; }
    // SyncEngine derives the folder from the database path, so each Pc has its own conflicts
    // folder inside its temporary directory.
    QString conflicts() const { return SyncEngine::conflictsFolderFor(m_path); }

    // The insert leaves Uid out, so the uid returned is whatever the schema gave the new row,
    // found again by lastInsertRowid. Hora is stored with seconds and milliseconds, so QTime(20,
    // 30) becomes "20:30:00.000".
    QString add(const Row &r)
    {
        m_db->exec(QStringLiteral("INSERT INTO lembretes (Data, Hora, Lembrete, Repeticao, Exibindo) VALUES (?, ?, ?, ?, 0)"),
                   {r.data.toString(Qt::ISODate), r.hora.toString(QStringLiteral("HH:mm:ss.zzz")), r.texto, r.repeticao});
        return m_db->scalar(QStringLiteral("SELECT Uid FROM lembretes WHERE Codigo = ?"), {m_db->lastInsertRowid()}).toString();
    }
    // Rewrites date, time, text and code of the row with that uid, in the same formats as add.
    void edit(const QString &uid, const Row &r)
    {
        m_db->exec(QStringLiteral("UPDATE lembretes SET Data = ?, Hora = ?, Lembrete = ?, Repeticao = ? WHERE Uid = ?"),
                   {r.data.toString(Qt::ISODate), r.hora.toString(QStringLiteral("HH:mm:ss.zzz")), r.texto, r.repeticao, uid});
    }
    void remove(const QString &uid) { m_db->exec(QStringLiteral("DELETE FROM lembretes WHERE Uid = ?"), {uid}); }
    // The repetition of a reminder: code, Rule and Anchor columns.
    void setRule(const QString &uid, int code, const QString &rule, const QString &anchor = {})
    {
        // An empty rule or anchor is written as a null QVariant, so the column holds SQL NULL
        // rather than an empty string.
        m_db->exec(QStringLiteral("UPDATE lembretes SET Repeticao = ?, Rule = ?, Anchor = ? WHERE Uid = ?"),
                   {code, rule.isEmpty() ? QVariant() : QVariant(rule), anchor.isEmpty() ? QVariant() : QVariant(anchor), uid});
    }
    // A NULL Rule comes back as an empty string through QVariant::toString.
    QString rule(const QString &uid)
    {
        return m_db->scalar(QStringLiteral("SELECT Rule FROM lembretes WHERE Uid = ?"), {uid}).toString();
    }
    // "&Excluir" of a repeating reminder, as the reminder window stores it.
    void step(const QString &uid)
    {
        // Expects the uid to exist, since rows[0] is read directly.
        const auto rows = m_db->rows(QStringLiteral("SELECT Data, Hora, Repeticao, Rule, Anchor FROM lembretes WHERE Uid = ?"), {uid});
        // left(5) keeps "HH:mm" of the stored "HH:mm:ss.zzz", so the step starts from the minute
        // the reminder shows.
        const QDateTime stored(QDate::fromString(rows[0][0].toString(), Qt::ISODate),
                               QTime::fromString(rows[0][1].toString().left(5), QStringLiteral("HH:mm")));
        // stepRepetition receives code, Rule, Anchor and the stored moment, and its next and
        // anchor are written back just as the reminder window stores them.
        const RepetitionStep s = stepRepetition(rows[0][2].toInt(), rows[0][3].toString(), rows[0][4].toString(), stored);
        m_db->exec(QStringLiteral("UPDATE lembretes SET Data = ?, Hora = ?, Anchor = ? WHERE Uid = ?"),
                   {s.next.date().toString(Qt::ISODate), s.next.time().toString(QStringLiteral("HH:mm:ss.zzz")), s.anchor, uid});
    }
    // Returns nullopt when no row has this uid, which is how the tests check that a delete
    // arrived.
    std::optional<Row> row(const QString &uid)
    {
        const auto rows = m_db->rows(QStringLiteral("SELECT Data, Hora, Lembrete, Repeticao FROM lembretes WHERE Uid = ?"), {uid});
        if (rows.isEmpty())
            return std::nullopt;
        return Row{QDate::fromString(rows[0][0].toString(), Qt::ISODate),
                   QTime::fromString(rows[0][1].toString().left(5), QStringLiteral("HH:mm")), rows[0][2].toString(),
                   rows[0][3].toInt()};
    }
    int count() { return m_db->scalar(QStringLiteral("SELECT count(*) FROM lembretes")).toInt(); }

    // One sync; false when the client failed (its failure in lastFailure).
    bool sync(const CalDavServer &server, const QUrl &collection, SyncReport *out = nullptr, int *requests = nullptr)
    {
        // The client points at the collection itself, with the servers' fixed test user and
        // password.
        CalDavClient client({collection, CalDavServer::user(), CalDavServer::password(), {}});
        // join runs before the engine is built on every sync, so the first sync of a fresh Pc
        // attaches it to the collection and later calls repeat the same join.
        SyncState(*m_db, kLocal).join(collection);
        SyncEngine engine(*m_db, client, kLocal, conflicts());
        SyncReport report;
        const bool ok = engine.run(report);
        // Recorded after every run, so serverStoppedMidway can read Failure::Unreachable from a
        // failed sync.
        lastFailure = client.error().kind;
        if (!ok)
            qWarning("sync: %s", qPrintable(client.error().text));
        // Per-item failures in the report are only logged; they do not change the return value.
        for (const QString &f : report.failures)
            qWarning("sync: %s", qPrintable(f));
        // Both outputs are optional; a test passes pointers only when it checks counts or the
        // request number.
        if (out)
            *out = report;
        if (requests)
            *requests = client.requestCount();
        (void)server;
        return ok;
    }
    // Error kind of the client used by the latest sync.
    Failure lastFailure = Failure::None;

private:
    // Declared before m_path and m_db so it is built first and removed last.
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<Connection> m_db;
};

// The phone: curl, straight at the server.
QByteArray phone(const CalDavServer &, const QStringList &args, bool *ok = nullptr)
{
    // -s silences progress and -f makes an HTTP error status a failed run with no body printed, so
    // ok reports whether the server accepted the request.
    return avisora::test::runProgram(QStringLiteral("curl"),
                                     QStringList{QStringLiteral("-sf"), QStringLiteral("-u"),
                                                 CalDavServer::user() + u':' + CalDavServer::password()}
                                         + args,
                                     ok);
}

// A GET of an absent resource fails under -f and yields an empty result, which the tests read as
// "deleted on the server".
QByteArray phoneGet(const CalDavServer &s, const QUrl &url)
{
    return phone(s, {url.toString()});
}

// The calendar text goes through a file and --data-binary so curl sends its bytes unchanged, CRLF
// line ends included; the file's folder lives until curl has finished.
bool phonePut(const CalDavServer &s, const QUrl &url, const QByteArray &ics)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("e.ics")));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(ics);
    f.close();
    bool ok = false;
    phone(s, {QStringLiteral("-X"), QStringLiteral("PUT"), QStringLiteral("-H"), QStringLiteral("Content-Type: text/calendar"),
              QStringLiteral("--data-binary"), u'@' + f.fileName(), url.toString()},
          &ok);
    return ok;
}

// ok is false when the server answers with an error status.
bool phoneDelete(const CalDavServer &s, const QUrl &url)
{
    bool ok = false;
    phone(s, {QStringLiteral("-X"), QStringLiteral("DELETE"), url.toString()}, &ok);
    return ok;
}

// An event written by another program, with an attendee, X- properties and two alarms of different
// kinds, which the engine must keep when it writes the event back.
const QByteArray kForeign =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Telefone//PT\r\n"
    "BEGIN:VEVENT\r\nUID:telefone-1@exemplo\r\nDTSTAMP:20261201T100000Z\r\nLAST-MODIFIED:20261201T100000Z\r\n"
    "DTSTART:20271222T170000Z\r\nDTEND:20271222T180000Z\r\nSUMMARY:Reunião de orçamento\r\n"
    "ATTENDEE;CN=Bia;PARTSTAT=ACCEPTED:mailto:bia@exemplo.org\r\nX-TELEFONE-COR:laranja\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:Reunião\r\nEND:VALARM\r\n"
    "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT1H\r\nX-TELEFONE-SOM:sino\r\nEND:VALARM\r\n"
    "END:VEVENT\r\nEND:VCALENDAR\r\n";

} // namespace

// Each slot ending in _data fills the columns that the slot of the same name fetches, and most of
// them reuse servers().
class TestSyncEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs after every test function, so a clock installed by one test does not carry into the
    // next.
    void cleanup() { Clock::install(nullptr); }
    void createdOnAAppearsOnB_data() { servers(); }
    void createdOnAAppearsOnB();
    void actedOnAReachesB_data();
    void actedOnAReachesB();
    void phoneEditsAndDeletes_data() { servers(); }
    void phoneEditsAndDeletes();
    void bothEditLaterWins_data() { servers(); }
    void bothEditLaterWins();
    void writeRefusedWith412_data();
    void writeRefusedWith412();
    void editBeatsDelete_data();
    void editBeatsDelete();
    void refusedTokenListsEverything_data() { servers(); }
    void refusedTokenListsEverything();
    void serverStoppedMidway_data() { servers(); }
    void serverStoppedMidway();
    void foreignEventWrittenBackIntact_data() { servers(); }
    void foreignEventWrittenBackIntact();
    void rulesTravel_data();
    void rulesTravel();
    void phoneRulesArrive_data();
    void phoneRulesArrive();
    void stepOverForeignRule_data() { servers(); }
    void stepOverForeignRule();
    void leaveKeepsReminders_data() { servers(); }
    void leaveKeepsReminders();

private:
    void servers();
    // Index 0 is radicale and 1 is xandikos, matching the order of initTestCase and of the rows in
    // servers().
    CalDavServer &at(int i) { return *m_servers[i]; }
    QUrl newCalendar(int server);

    // The servers are started once and shared by every test; isolation comes from each test's own
    // calendar.
    std::vector<std::unique_ptr<CalDavServer>> m_servers;
    // Counter behind the calendar names sinc-1, sinc-2 and so on, so no two tests use the same
    // collection.
    int m_made = 0;
};

void TestSyncEngine::initTestCase()
{
    // A server that fails to start stops the whole case with that server's error text.
    for (ServerKind kind : {ServerKind::Radicale, ServerKind::Xandikos}) {
        auto s = std::make_unique<CalDavServer>(kind);
        QVERIFY2(s->start(), qPrintable(s->error()));
        m_servers.push_back(std::move(s));
    }
}

void TestSyncEngine::servers()
{
    // The row names match the server indexes used by at().
    QTest::addColumn<int>("server");
    QTest::newRow("radicale") << 0;
    QTest::newRow("xandikos") << 1;
}

// Creates a calendar named Avisora under the server's home at a new path; on failure it logs the
// client's error and returns an empty QUrl, which the test's syncs then receive.
QUrl TestSyncEngine::newCalendar(int server)
{
    CalDavServer &s = at(server);
    CalDavClient client({s.root(), CalDavServer::user(), CalDavServer::password(), {}});
    const auto url = client.makeCalendar(s.home(), QStringLiteral("Avisora"), QStringLiteral("sinc-%1").arg(++m_made));
    if (!url)
        qWarning("MKCALENDAR: %s", qPrintable(client.error().text));
    return url.value_or(QUrl());
}

void TestSyncEngine::createdOnAAppearsOnB()
{
    QFETCH(int, server);
    const QUrl cal = newCalendar(server);
    Pc a(QStringLiteral("a")), b(QStringLiteral("b"));
    // The text holds a CRLF, so the test also checks that a multi-line text and the code 5 survive
    // the round trip unchanged.
    const Row ceia{QDate(2027, 12, 24), QTime(20, 30), QStringLiteral("Ceia\r\nlevar o vinho"), 5};
    const QString uid = a.add(ceia);
    SyncReport report;
    // On a fresh collection A sends its one reminder and B receives it on its first sync.
    QVERIFY(a.sync(at(server), cal, &report));
    QCOMPARE(report.sent, 1);
    QVERIFY(b.sync(at(server), cal, &report));
    QCOMPARE(report.received, 1);
    const auto there = b.row(uid);
    QVERIFY(there);
    QCOMPARE(there->data, ceia.data);
    QCOMPARE(there->hora, ceia.hora);
    QCOMPARE(there->texto, ceia.texto);
    QCOMPARE(there->repeticao, 5);
    // Nothing changed since: nothing sent, nothing received, one request.
    int requests = 0;
    QVERIFY(a.sync(at(server), cal, &report, &requests));
    QCOMPARE(report.sent + report.received, 0);
    QVERIFY(b.sync(at(server), cal, &report, &requests));
    QCOMPARE(report.sent + report.received, 0);
    QCOMPARE(requests, 1);
}

void TestSyncEngine::actedOnAReachesB_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<QString>("action");
    for (int i = 0; i < 2; ++i) {
        const char *name = i == 0 ? "radicale" : "xandikos";
        // "mover" acts on a monthly reminder by moving it a month on; "apagar" deletes a reminder
        // with no repetition.
        QTest::addRow("%s, Excluir num mensal: vai ao mês seguinte", name) << i << QStringLiteral("mover");
        QTest::addRow("%s, Excluir sem repetição: apagado", name) << i << QStringLiteral("apagar");
    }
}

void TestSyncEngine::actedOnAReachesB()
{
    QFETCH(int, server);
    QFETCH(QString, action);
    const QUrl cal = newCalendar(server);
    Pc a(QStringLiteral("a")), b(QStringLiteral("b"));
    // Due an hour ago on both.
    const QDateTime due = QDateTime::currentDateTime().addSecs(-3600);
    // The time is cut to whole minutes, because row() compares only hours and minutes.
    const Row r{due.date(), QTime(due.time().hour(), due.time().minute()), QStringLiteral("Aluguel"), 4};
    const QString uid = a.add(r);
    QVERIFY(a.sync(at(server), cal));
    QVERIFY(b.sync(at(server), cal));
    QVERIFY(b.row(uid));

    // Both actions are local SQL changes; the sync that follows must carry them to the server.
    if (action == QLatin1String("mover")) {
        Row next = r;
        next.data = r.data.addMonths(1);
        a.edit(uid, next);
    } else {
        a.remove(uid);
    }
    SyncReport report;
    QVERIFY(a.sync(at(server), cal, &report));
    // A move counts as one sent event and a delete as one removal on the server, so the sum is 1
    // either way.
    QCOMPARE(report.sent + report.removedThere, 1);
    const QUrl url = CalDavClient::memberUrl(cal, uid);
    const QByteArray onServer = phoneGet(at(server), url);
    // The moved event on the server must carry an ACKNOWLEDGED line; the deleted one gives an
    // empty GET.
    if (action == QLatin1String("mover"))
        QVERIFY2(onServer.contains("ACKNOWLEDGED:"), onServer.constData());
    else
        QVERIFY(onServer.isEmpty());

    // B then takes the same change: a received update with the new date, or a local removal.
    QVERIFY(b.sync(at(server), cal, &report));
    if (action == QLatin1String("mover")) {
        QCOMPARE(report.received, 1);
        QCOMPARE(b.row(uid)->data, r.data.addMonths(1));
    } else {
        QCOMPARE(report.removedHere, 1);
        QVERIFY(!b.row(uid));
    }
}

void TestSyncEngine::phoneEditsAndDeletes()
{
    QFETCH(int, server);
    const QUrl cal = newCalendar(server);
    Pc a(QStringLiteral("a"));
    // Default code 1 and no rule, so the phone edits a plain event.
    const QString uid = a.add({QDate(2027, 3, 10), QTime(9, 0), QStringLiteral("Dentista")});
    QVERIFY(a.sync(at(server), cal));
    const QUrl url = CalDavClient::memberUrl(cal, uid);
    QByteArray text = phoneGet(at(server), url);
    QVERIFY(text.contains("SUMMARY:Dentista"));
    // The phone changes SUMMARY and DESCRIPTION together, and the next sync must bring the new
    // text into A's row.
    text.replace("SUMMARY:Dentista", "SUMMARY:Dentista - remarcado");
    text.replace("DESCRIPTION:Dentista", "DESCRIPTION:Dentista - remarcado");
    QVERIFY(phonePut(at(server), url, text));
    SyncReport report;
    QVERIFY(a.sync(at(server), cal, &report));
    QCOMPARE(report.received, 1);
    QCOMPARE(a.row(uid)->texto, QStringLiteral("Dentista - remarcado"));

    // A delete made on the server must remove the row on the next sync, leaving the table empty.
    QVERIFY(phoneDelete(at(server), url));
    QVERIFY(a.sync(at(server), cal, &report));
    QCOMPARE(report.removedHere, 1);
    QVERIFY(!a.row(uid));
    QCOMPARE(a.count(), 0);
}

void TestSyncEngine::bothEditLaterWins()
{
    QFETCH(int, server);
    const QUrl cal = newCalendar(server);
    Pc a(QStringLiteral("a")), b(QStringLiteral("b"));
    const Row r{QDate(2027, 5, 1), QTime(8, 0), QStringLiteral("Feira")};
    const QString uid = a.add(r);
    QVERIFY(a.sync(at(server), cal));
    QVERIFY(b.sync(at(server), cal));
    // A and B edit the same event before either syncs, with B's change more than a second later.
    a.edit(uid, {r.data, r.hora, QStringLiteral("Feira de A")});
    QTest::qWait(1100); // LAST-MODIFIED counts whole seconds
    b.edit(uid, {r.data, r.hora, QStringLiteral("Feira de B, depois")});
    QTest::qWait(1100);
    // A sends first; B, whose change is later, meets it and wins.
    SyncReport report;
    // A syncs first and sends its version; B then finds the server changed under its own edit.
    QVERIFY(a.sync(at(server), cal, &report));
    QCOMPARE(report.sent, 1);
    QVERIFY(b.sync(at(server), cal, &report));
    // B keeps its own, later text, and A's version is written to a file under B's conflicts
    // folder.
    QCOMPARE(report.conflicts.size(), 1);
    QCOMPARE(b.row(uid)->texto, QStringLiteral("Feira de B, depois"));
    QFile kept(report.conflicts.first());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QVERIFY(kept.readAll().contains("Feira de A"));
    QVERIFY(report.conflicts.first().startsWith(b.conflicts()));
    // A's next sync takes B's text from the server, so both PCs end equal.
    QVERIFY(a.sync(at(server), cal, &report));
    QCOMPARE(a.row(uid)->texto, QStringLiteral("Feira de B, depois"));
}

void TestSyncEngine::writeRefusedWith412_data()
{
    QTest::addColumn<int>("server");
    // false makes this PC's edit the later one; true makes the phone's the later one.
    QTest::addColumn<bool>("phoneLater"); // the phone's change is the later one
    for (int i = 0; i < 2; ++i) {
        const char *name = i == 0 ? "radicale" : "xandikos";
        QTest::addRow("%s, a mudança daqui é a mais nova", name) << i << false;
        QTest::addRow("%s, a do telefone é a mais nova", name) << i << true;
    }
}

// The phone writes between this PC's look at the server and its write: the write is
// refused (412) and the later of the two versions stays, the other kept aside.
void TestSyncEngine::writeRefusedWith412()
{
    QFETCH(int, server);
    QFETCH(bool, phoneLater);
    const QUrl cal = newCalendar(server);
    Pc a(QStringLiteral("a"));
    const Row r{QDate(2027, 7, 7), QTime(7, 0), QStringLiteral("Vacina")};
    const QString uid = a.add(r);
    QVERIFY(a.sync(at(server), cal));
    // Token saved from the first sync, before the phone writes.
    const QString token = SyncState(a.db(), kLocal).token();
    a.edit(uid, {r.data, r.hora, QStringLiteral("Vacina, daqui")});

    const QUrl url = CalDavClient::memberUrl(cal, uid);
    QByteArray text = phoneGet(at(server), url);
    // The comma escaped, as iCalendar text wants it (radicale keeps the old version of
    // an event whose text holds a bare one, though it answers 201).
    text.replace("SUMMARY:Vacina", "SUMMARY:Vacina\\, do telefone");
    text.replace("DESCRIPTION:Vacina", "DESCRIPTION:Vacina\\, do telefone");
    // The phone's LAST-MODIFIED is set an hour after or before now, so which version is later is
    // fixed by the data row and not by when the steps run.
    const QDateTime phoneAt = QDateTime::currentDateTimeUtc().addSecs(phoneLater ? 3600 : -3600);
    const int lm = text.indexOf("LAST-MODIFIED:");
    QVERIFY(lm >= 0);
    // Overwrites 30 bytes: "LAST-MODIFIED:" is 14 and the timestamp "yyyyMMddTHHmmssZ" is 16, so
    // the line's CRLF stays in place.
    text.replace(lm, 30, "LAST-MODIFIED:" + phoneAt.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1());
    QVERIFY(phonePut(at(server), url, text));
    // This PC's look at the server came before the phone's write: its token then.
    CalDavClient look({cal, CalDavServer::user(), CalDavServer::password(), {}});
    // Listing the collection from the old token returns a token taken after the phone's write;
    // storing it hides that write from the next sync, which meets it only when its own write is
    // refused.
    const auto changes = look.syncCollection(cal, token);
    QVERIFY(changes);
    SyncState(a.db(), kLocal).setToken(changes->token);

    SyncReport report;
    QVERIFY(a.sync(at(server), cal, &report));
    // The refused write gives exactly one conflict, and the later version stays both in the row
    // and on the server.
    QCOMPARE(report.conflicts.size(), 1);
    const QString winner = phoneLater ? QStringLiteral("Vacina, do telefone") : QStringLiteral("Vacina, daqui");
    // iCalendar text escapes the comma.
    const QByteArray winnerIcs = phoneLater ? "do telefone" : "daqui";
    // The fragments avoid the escaped comma, so the same bytes match the server's text and the
    // kept file.
    const QByteArray loserIcs = phoneLater ? "daqui" : "do telefone";
    QCOMPARE(a.row(uid)->texto, winner);
    QVERIFY(phoneGet(at(server), url).contains(winnerIcs));
    QFile kept(report.conflicts.first());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const QByteArray keptText = kept.readAll();
    // The kept file holds the loser and not the winner.
    QVERIFY(keptText.contains(loserIcs));
    QVERIFY(!keptText.contains(winnerIcs));
    // A second sync finds nothing to settle and keeps the winner.
    QVERIFY(a.sync(at(server), cal, &report));
    QCOMPARE(report.conflicts.size(), 0);
    QCOMPARE(a.row(uid)->texto, winner);
}

void TestSyncEngine::editBeatsDelete_data()
{
    QTest::addColumn<int>("server");
    // true lets the PC that deletes sync first; false lets the PC that edits sync first.
    QTest::addColumn<bool>("deleterFirst");
    for (int i = 0; i < 2; ++i) {
        const char *name = i == 0 ? "radicale" : "xandikos";
        QTest::addRow("%s, quem apaga sincroniza antes", name) << i << true;
        QTest::addRow("%s, quem altera sincroniza antes", name) << i << false;
    }
}

void TestSyncEngine::editBeatsDelete()
{
    QFETCH(int, server);
    QFETCH(bool, deleterFirst);
    const QUrl cal = newCalendar(server);
    Pc a(QStringLiteral("a")), b(QStringLiteral("b"));
    const Row r{QDate(2027, 6, 1), QTime(10, 0), QStringLiteral("Consulta")};
    const QString uid = a.add(r);
    QVERIFY(a.sync(at(server), cal));
    QVERIFY(b.sync(at(server), cal));
    // A deletes while B moves the reminder to 11:00 and changes its text, both before syncing.
    a.remove(uid);
    b.edit(uid, {r.data, QTime(11, 0), QStringLiteral("Consulta às 11h")});
    if (deleterFirst) {
        QVERIFY(a.sync(at(server), cal));
        QVERIFY(b.sync(at(server), cal));
    } else {
        QVERIFY(b.sync(at(server), cal));
        QVERIFY(a.sync(at(server), cal));
    }
    // One more round for each PC, so each has seen the outcome of the other's sync.
    QVERIFY(a.sync(at(server), cal));
    QVERIFY(b.sync(at(server), cal));
    // In both orders the edit wins: both PCs keep the row at 11:00 with the new text, and the
    // event stays on the server.
    for (Pc *pc : {&a, &b}) {
        const auto row = pc->row(uid);
        QVERIFY(row);
        QCOMPARE(row->texto, QStringLiteral("Consulta às 11h"));
        QCOMPARE(row->hora, QTime(11, 0));
    }
    QVERIFY(!phoneGet(at(server), CalDavClient::memberUrl(cal, uid)).isEmpty());
}

void TestSyncEngine::refusedTokenListsEverything()
{
    QFETCH(int, server);
    const QUrl cal = newCalendar(server);
    Pc a(QStringLiteral("a")), b(QStringLiteral("b"));
    const QString one = a.add({QDate(2027, 1, 1), QTime(9, 0), QStringLiteral("Um")});
    const QString two = a.add({QDate(2027, 1, 2), QTime(9, 0), QStringLiteral("Dois")});
    QVERIFY(a.sync(at(server), cal));
    QVERIFY(b.sync(at(server), cal));
    a.edit(one, {QDate(2027, 1, 1), QTime(9, 0), QStringLiteral("Um, mudado")});
    a.remove(two);
    QVERIFY(a.sync(at(server), cal));
    // B is given a token the server never issued; the sync must still succeed and bring in both
    // the edit and the delete.
    SyncState(b.db(), kLocal).setToken(QStringLiteral("http://radicale.org/ns/sync/ficha-que-nao-existe"));
    SyncReport report;
    QVERIFY(b.sync(at(server), cal, &report));
    QCOMPARE(report.received, 1);
    QCOMPARE(report.removedHere, 1);
    QCOMPARE(b.row(one)->texto, QStringLiteral("Um, mudado"));
    QVERIFY(!b.row(two));
}

void TestSyncEngine::serverStoppedMidway()
{
    QFETCH(int, server);
    const QUrl cal = newCalendar(server);
    Pc a(QStringLiteral("a")), b(QStringLiteral("b"));
    QStringList uids;
    // Twenty rows, so the sync that runs after the restart has many events to send.
    for (int i = 0; i < 20; ++i)
        uids << a.add({QDate(2027, 2, 1).addDays(i), QTime(7, 0), QStringLiteral("Lembrete %1").arg(i)});
    // With the server stopped, the sync fails and the client reports Failure::Unreachable.
    at(server).stop();
    QVERIFY(!a.sync(at(server), cal));
    QCOMPARE(a.lastFailure, Failure::Unreachable);
    QVERIFY(at(server).start());
    SyncReport report;
    // After the restart all 20 go in one sync and the next sync sends none, so the failed run left
    // nothing half-sent.
    QVERIFY(a.sync(at(server), cal, &report));
    QCOMPARE(report.sent, 20);
    QVERIFY(a.sync(at(server), cal, &report));
    QCOMPARE(report.sent, 0);
    QVERIFY(b.sync(at(server), cal, &report));
    QCOMPARE(report.received, 20);
    QCOMPARE(b.count(), 20);
}

void TestSyncEngine::foreignEventWrittenBackIntact()
{
    QFETCH(int, server);
    const QUrl cal = newCalendar(server);
    // The resource name on the server differs from the event's UID, so A must find the event by
    // UID.
    const QUrl url = cal.resolved(QUrl(QStringLiteral("telefone-1.ics")));
    QVERIFY(phonePut(at(server), url, kForeign));
    Pc a(QStringLiteral("a"));
    QVERIFY(a.sync(at(server), cal));
    const QString uid = QStringLiteral("telefone-1@exemplo");
    const auto row = a.row(uid);
    QVERIFY(row);
    QCOMPARE(row->data, QDate(2027, 12, 22));
    QCOMPARE(row->hora, QTime(13, 0)); // 17:00 UTC less the hour of the first alarm, in São Paulo
    // A rewrites the text with a second line while keeping the imported date and time.
    a.edit(uid, {row->data, row->hora, QStringLiteral("Reunião de orçamento\r\nlevar o relatório")});
    SyncReport report;
    QVERIFY(a.sync(at(server), cal, &report));
    QCOMPARE(report.sent, 1);
    const QByteArray back = phoneGet(at(server), url);
    // Every foreign property, both alarms with their triggers and action, and the original start
    // and end must survive A's write.
    for (const char *kept : {"ATTENDEE;CN=Bia;PARTSTAT=ACCEPTED:mailto:bia@exemplo.org", "X-TELEFONE-COR:laranja",
                             "X-TELEFONE-SOM:sino", "TRIGGER:-PT15M", "TRIGGER:-PT1H", "ACTION:AUDIO",
                             "DTSTART:20271222T170000Z", "DTEND:20271222T180000Z"})
        QVERIFY2(back.contains(kept), kept);
    // Exactly two alarms, so the write neither drops nor adds one.
    QCOMPARE(back.count("BEGIN:VALARM"), 2);
    // The second line of A's new text reached the server's copy.
    QVERIFY(back.contains("levar o relat"));
}

void TestSyncEngine::rulesTravel_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<QDate>("data");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("rule");      // the Rule column on A
    QTest::addColumn<QByteArray>("written"); // what the server's text must hold
    QTest::addColumn<int>("codeAtB");
    // A custom rule text holding the RRULE and one excluded date, in the form that storedRuleText
    // gives.
    const QString exdates = storedRuleText({QStringLiteral("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;COUNT=8"),
                                            {QDateTime(QDate(2027, 1, 6), QTime(9, 0))}});
    for (int i = 0; i < 2; ++i) {
        const char *name = i == 0 ? "radicale" : "xandikos";
        // Code 4 on the 31st must go out as the last day of the month, and on the 30th as the last
        // of days 28 to 30, so February gives its last day.
        QTest::addRow("%s, Mensal no dia 31", name)
            << i << QDate(2027, 1, 31) << 4 << QString() << QByteArray("RRULE:FREQ=MONTHLY;BYMONTHDAY=-1") << 4;
        QTest::addRow("%s, Mensal no dia 30", name)
            << i << QDate(2027, 1, 30) << 4 << QString()
            << QByteArray("RRULE:FREQ=MONTHLY;BYMONTHDAY=28,29,30;BYSETPOS=-1") << 4;
        // Code 5 on 29 February goes out as the last of 28 and 29 February, so a non-leap year
        // falls on the 28th.
        QTest::addRow("%s, Anual em 29 de fevereiro", name)
            << i << QDate(2028, 2, 29) << 5 << QString()
            << QByteArray("RRULE:FREQ=YEARLY;BYMONTHDAY=28,29;BYMONTH=2;BYSETPOS=-1") << 5;
        QTest::addRow("%s, Personalizada com contagem e data excluída", name)
            << i << QDate(2027, 1, 4) << 6 << exdates << QByteArray("EXDATE;TZID=America/Sao_Paulo:20270106T090000") << 6;
        // UNTIL=20270630 goes out in UTC: 23:59:59 on 30 June at UTC−3 is 02:59:59 on 1 July UTC.
        QTest::addRow("%s, Personalizada até uma data", name)
            << i << QDate(2027, 1, 29) << 6 << QStringLiteral("FREQ=MONTHLY;BYDAY=-1FR;UNTIL=20270630")
            << QByteArray("UNTIL=20270701T025959Z") << 6;
    }
}

// A reminder's repetition goes to the server as the export writes it and comes back
// on the other PC as the import stores it, with the same occurrences; a rule changed
// there comes back here.
void TestSyncEngine::rulesTravel()
{
    QFETCH(int, server);
    QFETCH(QDate, data);
    QFETCH(int, code);
    QFETCH(QString, rule);
    QFETCH(QByteArray, written);
    QFETCH(int, codeAtB);
    const QUrl cal = newCalendar(server);
    Pc a(QStringLiteral("a")), b(QStringLiteral("b"));
    const QString uid = a.add({data, QTime(9, 0), QStringLiteral("Regra")});
    a.setRule(uid, code, rule);
    QVERIFY(a.sync(at(server), cal));
    const QUrl url = CalDavClient::memberUrl(cal, uid);
    const QByteArray text = phoneGet(at(server), url);
    QVERIFY2(text.contains(written), text.constData());
    QVERIFY(b.sync(at(server), cal));
    const auto there = b.row(uid);
    QVERIFY(there);
    QCOMPARE(there->repeticao, codeAtB);
    // Code 6 takes the rule from the Rule column; any other code builds it with ruleOfCode from
    // the code and the day, with no excluded dates.
    const auto rulesOf = [](int c, const QString &column, const QDate &day) {
        return c == 6 ? parseStoredRule(column) : StoredRule{ruleOfCode(c, day), {}};
    };
    const QDateTime start(data, QTime(9, 0));
    // Compares the first 30 occurrences from a common start, so a rule stored differently on B
    // still passes if it gives the same moments.
    QCOMPARE(firstOccurrences(rulesOf(codeAtB, b.rule(uid), there->data), start, 30),
             firstOccurrences(rulesOf(code, rule, data), start, 30));

    // B changes the rule: A takes it.
    const QString weekly = storedRuleText({QStringLiteral("FREQ=WEEKLY;BYDAY=TU,TH"),
                                           {QDateTime(data.addDays(14 - data.dayOfWeek() + 2), QTime(9, 0))}});
    b.setRule(uid, 6, weekly);
    SyncReport report;
    QVERIFY(b.sync(at(server), cal, &report));
    QCOMPARE(report.sent, 1);
    QVERIFY(a.sync(at(server), cal, &report));
    QCOMPARE(report.received, 1);
    QCOMPARE(a.row(uid)->repeticao, 6);
    // Parsed forms are compared, so text differences that parse to the same rule do not fail the
    // check.
    QCOMPARE(parseStoredRule(a.rule(uid)), parseStoredRule(weekly));
}

void TestSyncEngine::phoneRulesArrive_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("rule");
    for (int i = 0; i < 2; ++i) {
        const char *name = i == 0 ? "radicale" : "xandikos";
        // A plain weekly rule arrives as code 3 with an empty Rule; the other rows arrive as code
        // 6 with the rule in the Rule column.
        QTest::addRow("%s, semanal simples", name) << i << QByteArray("RRULE:FREQ=WEEKLY\r\n") << 3 << QString();
        QTest::addRow("%s, segunda terça do mês, 5 vezes", name)
            << i << QByteArray("RRULE:FREQ=MONTHLY;COUNT=5;BYDAY=2TU\r\n") << 6 << QStringLiteral("FREQ=MONTHLY;COUNT=5;BYDAY=2TU");
        QTest::addRow("%s, diária com uma data de fora", name)
            << i << QByteArray("RRULE:FREQ=DAILY\r\nEXDATE;TZID=America/Sao_Paulo:20270114T080000\r\n") << 6
            << storedRuleText({QStringLiteral("FREQ=DAILY"), {QDateTime(QDate(2027, 1, 14), QTime(8, 0))}});
    }
}

// The phone's repetitions come in as the import keeps them.
void TestSyncEngine::phoneRulesArrive()
{
    QFETCH(int, server);
    QFETCH(QByteArray, lines);
    QFETCH(int, code);
    QFETCH(QString, rule);
    const QUrl cal = newCalendar(server);
    // DTSTART is 12 January 2027 at 08:00 São Paulo, a Tuesday and the second Tuesday of that
    // month, which matches the BYDAY=2TU row; the EXDATE row excludes 14 January at the same hour.
    const QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Telefone//PT\r\n"
                           "BEGIN:VEVENT\r\nUID:regra-1@telefone\r\nDTSTAMP:20261201T100000Z\r\n"
                           "DTSTART;TZID=America/Sao_Paulo:20270112T080000\r\nSUMMARY:Reunião\r\n"
                           + lines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
    QVERIFY(phonePut(at(server), cal.resolved(QUrl(QStringLiteral("regra-1.ics"))), ics));
    Pc a(QStringLiteral("a"));
    QVERIFY(a.sync(at(server), cal));
    const QString uid = QStringLiteral("regra-1@telefone");
    QVERIFY(a.row(uid));
    QCOMPARE(a.row(uid)->repeticao, code);
    // For code 3 both sides parse an empty rule.
    QCOMPARE(parseStoredRule(a.rule(uid)), parseStoredRule(rule));
}

// "&Excluir" of a monthly reminder of the 31st that another program wrote as a plain
// FREQ=MONTHLY: the moved event carries the month-end form, so no reader drifts to
// the 28th, and everything else of the event stays.
void TestSyncEngine::stepOverForeignRule()
{
    QFETCH(int, server);
    const QUrl cal = newCalendar(server);
    const QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Telefone//PT\r\n"
                           "BEGIN:VEVENT\r\nUID:aluguel@telefone\r\nDTSTAMP:20261201T100000Z\r\n"
                           "DTSTART;TZID=America/Sao_Paulo:20270131T090000\r\nSUMMARY:Aluguel\r\n"
                           "RRULE:FREQ=MONTHLY\r\nX-TELEFONE-COR:verde\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const QUrl url = cal.resolved(QUrl(QStringLiteral("aluguel.ics")));
    QVERIFY(phonePut(at(server), url, ics));
    Pc a(QStringLiteral("a")), b(QStringLiteral("b"));
    QVERIFY(a.sync(at(server), cal));
    const QString uid = QStringLiteral("aluguel@telefone");
    // A plain FREQ=MONTHLY on the 31st is taken in as code 4.
    QCOMPARE(a.row(uid)->repeticao, 4);
    // One step from 31 January lands on 28 February, the end of the shorter month.
    a.step(uid);
    QCOMPARE(a.row(uid)->data, QDate(2027, 2, 28));
    QVERIFY(a.sync(at(server), cal));
    const QByteArray back = phoneGet(at(server), url);
    // The written event holds the month-end rule and only one FREQ=MONTHLY line, so the plain rule
    // was replaced, not added to, and the foreign property stays.
    QVERIFY2(back.contains("RRULE:FREQ=MONTHLY;BYMONTHDAY=-1"), back.constData());
    QVERIFY(back.contains("X-TELEFONE-COR:verde"));
    QCOMPARE(back.count("RRULE:FREQ=MONTHLY"), 1);
    // B reads the moved event and steps it on to the 31st of March.
    QVERIFY(b.sync(at(server), cal));
    QCOMPARE(b.row(uid)->data, QDate(2027, 2, 28));
    b.step(uid);
    // B steps from 28 February to 31 March, following the month-end rule it read rather than the
    // day of the stored date.
    QCOMPARE(b.row(uid)->data, QDate(2027, 3, 31));
}

void TestSyncEngine::leaveKeepsReminders()
{
    QFETCH(int, server);
    const QUrl cal = newCalendar(server);
    Pc a(QStringLiteral("a"));
    const QString uid = a.add({QDate(2027, 4, 4), QTime(4, 4), QStringLiteral("Fica")});
    QVERIFY(a.sync(at(server), cal));
    // Leaving removes the sync records but keeps the reminders.
    SyncState(a.db(), kLocal).leave();
    QVERIFY(a.row(uid));
    QCOMPARE(a.db().scalar(QStringLiteral("SELECT count(*) FROM sincronia_recursos")).toInt(), 0);
    // Edits after leaving wait for nothing.
    a.edit(uid, {QDate(2027, 4, 4), QTime(5, 5), QStringLiteral("Fica")});
    // After leaving, a local edit adds nothing to sincronia_pendentes.
    QCOMPARE(a.db().scalar(QStringLiteral("SELECT count(*) FROM sincronia_pendentes")).toInt(), 0);
}

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSyncEngine)
#include "tst_sync_engine.moc"
