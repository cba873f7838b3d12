// The CalDAV client against real radicale and xandikos servers on 127.0.0.1: discovery,
// writes guarded by ETags, changes by sync token and by listing, and its refusals.
#include "sync/caldav_client.h"
#include "tests/sync/server/caldav_server.h"

#include <QTest>

using namespace avisora::sync;
using avisora::test::CalDavServer;
using avisora::test::HostileServer;
using avisora::test::ServerKind;

// Failure is used as a QTest data column type, so it needs a registered metatype.
Q_DECLARE_METATYPE(avisora::sync::Failure)

namespace {

// A minimal iCalendar object with one VEVENT and CRLF line endings. The uid and the summary are
// filled in, so tests can find an event's text again.
QByteArray eventText(const QString &uid, const QString &summary)
{
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//teste//teste//PT\r\nBEGIN:VEVENT\r\n"
                          "UID:%1\r\nDTSTAMP:20261201T120000Z\r\nDTSTART:20261225T210000Z\r\nSUMMARY:%2\r\n"
                          "END:VEVENT\r\nEND:VCALENDAR\r\n")
        .arg(uid, summary)
        .toUtf8();
}

// Members are matched on their URL only; ETags are not compared.
bool containsUrl(const QList<Member> &members, const QUrl &url)
{
    return std::any_of(members.begin(), members.end(), [&](const Member &m) { return m.url == url; });
}

} // namespace

// Both servers are started once in initTestCase and shared by every test. Data rows pick one by
// index: 0 is radicale and 1 is xandikos, the order in which initTestCase pushes them.
class TestCalDav : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void discovery_data();
    void discovery();
    void makeCalendarKeepsExisting_data() { servers(); }
    void makeCalendarKeepsExisting();
    void writesAndChanges_data() { servers(); }
    void writesAndChanges();
    void refusedTokenFallsBackToListing_data() { servers(); }
    void refusedTokenFallsBackToListing();
    void refusals_data();
    void refusals();
    void hostileAnswers_data();
    void hostileAnswers();
    void certificate();

private:
    void servers();
    CalDavServer &at(int i) { return *m_servers[i]; }
    // An empty address means the server's root. The account's last field is left at its default,
    // i.e. no accepted fingerprint.
    Account account(const CalDavServer &s, const QUrl &address = {}) const
    {
        return {address.isEmpty() ? s.root() : address, CalDavServer::user(), CalDavServer::password(), {}};
    }
    // A calendar of the test's own on s.
    QUrl newCalendar(CalDavServer &s);

    // Index-aligned with m_avisora and m_tarefas. m_made numbers the calendars of newCalendar, so
    // slugs teste-1, teste-2… never repeat within the run.
    std::vector<std::unique_ptr<CalDavServer>> m_servers;
    QList<QUrl> m_avisora;  // per server: the calendar "Avisora" made at start
    QList<QUrl> m_tarefas;  // per server: a calendar that takes only VTODO
    int m_made = 0;
};

void TestCalDav::initTestCase()
{
    for (ServerKind kind : {ServerKind::Radicale, ServerKind::Xandikos}) {
        auto s = std::make_unique<CalDavServer>(kind);
        QVERIFY2(s->start(), qPrintable(s->error()));
        CalDavClient client(account(*s));
        const auto made = client.makeCalendar(s->home(), QStringLiteral("Avisora"));
        QVERIFY2(made, qPrintable(client.error().text));
        m_avisora << *made;
        // The "phone" makes a calendar of tasks only, which is no place for reminders.
        const QUrl tarefas = s->home().resolved(QUrl(QStringLiteral("tarefas/")));
        bool ok = false;
        avisora::test::runProgram(
            QStringLiteral("curl"),
            {QStringLiteral("-sf"), QStringLiteral("-u"), CalDavServer::user() + u':' + CalDavServer::password(),
             QStringLiteral("-X"), QStringLiteral("MKCALENDAR"), QStringLiteral("-H"),
             QStringLiteral("Content-Type: application/xml"), QStringLiteral("--data-binary"),
             QStringLiteral("<?xml version=\"1.0\"?><c:mkcalendar xmlns:d=\"DAV:\" "
                            "xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:set><d:prop><d:displayname>Tarefas"
                            "</d:displayname><c:supported-calendar-component-set><c:comp name=\"VTODO\"/>"
                            "</c:supported-calendar-component-set></d:prop></d:set></c:mkcalendar>"),
             tarefas.toString()},
            &ok);
        QVERIFY2(ok, "curl MKCALENDAR");
        m_tarefas << tarefas;
        m_servers.push_back(std::move(s));
    }
}

// The row indices must match the order of m_servers filled in initTestCase.
void TestCalDav::servers()
{
    QTest::addColumn<int>("server");
    QTest::newRow("radicale") << 0;
    QTest::newRow("xandikos") << 1;
}

// Returns an empty URL after a warning when the calendar cannot be made, so callers check isEmpty
// before use.
QUrl TestCalDav::newCalendar(CalDavServer &s)
{
    CalDavClient client(account(s));
    const auto url = client.makeCalendar(s.home(), QStringLiteral("Teste"), QStringLiteral("teste-%1").arg(++m_made));
    if (!url)
        qWarning("MKCALENDAR: %s", qPrintable(client.error().text));
    return url.value_or(QUrl());
}

void TestCalDav::discovery_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<QString>("address"); // "raiz", "principal" or "calendario"
    // Whether the calendar made for VTODO alone is listed: radicale keeps the
    // components asked for at MKCALENDAR; xandikos ignores them and says each of its
    // calendars takes VEVENT too.
    QTest::addColumn<bool>("tarefasListed");
    // Each server is tried from its root, from the user's principal and from the calendar's own
    // address. Only xandikos lists the tasks calendar, and only on the two addresses that go
    // through discovery.
    for (int i = 0; i < 2; ++i) {
        const char *name = i == 0 ? "radicale" : "xandikos";
        QTest::addRow("%s, endereço do servidor (/.well-known/caldav)", name) << i << QStringLiteral("raiz") << (i == 1);
        QTest::addRow("%s, endereço do usuário", name) << i << QStringLiteral("principal") << (i == 1);
        QTest::addRow("%s, endereço do calendário, usado como está", name) << i << QStringLiteral("calendario") << false;
    }
}

void TestCalDav::discovery()
{
    QFETCH(int, server);
    QFETCH(QString, address);
    QFETCH(bool, tarefasListed);
    CalDavServer &s = at(server);
    QUrl url = s.root();
    // The principal row resolves the user's path against the root; the calendar row reuses the
    // calendar made in initTestCase.
    if (address == QLatin1String("principal"))
        url = s.root().resolved(QUrl(QStringLiteral("/ana/")));
    else if (address == QLatin1String("calendario"))
        url = m_avisora[server];
    CalDavClient client(account(s, url));
    const auto found = client.discover();
    QVERIFY2(found, qPrintable(client.error().text));
    QList<QUrl> urls;
    for (const Calendar &c : found->calendars)
        urls << c.url;
    QVERIFY2(urls.contains(m_avisora[server]), qPrintable(QDebug::toString(urls)));
    QCOMPARE(urls.contains(m_tarefas[server]), tarefasListed);
    // A calendar address is used as it is: exactly one calendar comes back and no home is checked.
    // Otherwise the home must match, and the Avisora calendar carries its display name.
    if (address == QLatin1String("calendario")) {
        QCOMPARE(urls.size(), 1);
    } else {
        QCOMPARE(found->home, s.home());
        // The iterator cannot be end(), because the contains check above already passed.
        const auto it = std::find_if(found->calendars.begin(), found->calendars.end(),
                                     [&](const Calendar &c) { return c.url == m_avisora[server]; });
        QCOMPARE(it->displayName, QStringLiteral("Avisora"));
    }
}

void TestCalDav::makeCalendarKeepsExisting()
{
    QFETCH(int, server);
    CalDavServer &s = at(server);
    CalDavClient client(account(s));
    const QUrl first = newCalendar(s);
    QVERIFY(!first.isEmpty());
    QVERIFY(client.put(CalDavClient::memberUrl(first, QStringLiteral("fica")), eventText(QStringLiteral("fica"), QStringLiteral("Fica")), {}));
    // The same name again: a new calendar beside it, the first one untouched.
    const QString slug = first.path().section(u'/', -2, -2);
    const auto second = client.makeCalendar(s.home(), QStringLiteral("Teste"), slug);
    QVERIFY2(second, qPrintable(client.error().text));
    QVERIFY(*second != first);
    const auto members = client.listMembers(first);
    QVERIFY2(members, qPrintable(client.error().text));
    QCOMPARE(members->size(), 1);
}

void TestCalDav::writesAndChanges()
{
    QFETCH(int, server);
    CalDavServer &s = at(server);
    const QUrl calendar = newCalendar(s);
    QVERIFY(!calendar.isEmpty());
    CalDavClient client(account(s, calendar));
    const QUrl a = CalDavClient::memberUrl(calendar, QStringLiteral("a1b2-c3"));
    const QUrl b = CalDavClient::memberUrl(calendar, QStringLiteral("outro"));

    // An empty ETag makes the PUT create-only, so the later PUT to the same URL is refused with
    // PreconditionFailed.
    const auto etagA = client.put(a, eventText(QStringLiteral("a1b2-c3"), QStringLiteral("Ceia")), {});
    QVERIFY2(etagA, qPrintable(client.error().text));
    QVERIFY(client.put(b, eventText(QStringLiteral("outro"), QStringLiteral("Outro")), {}));
    // A new one where one already is: refused, the one there kept.
    QVERIFY(!client.put(a, eventText(QStringLiteral("a1b2-c3"), QStringLiteral("Por cima")), {}));
    QCOMPARE(client.error().kind, Failure::PreconditionFailed);

    // An empty token asks for a full first sync, which lists both members. Its token is kept for
    // the next sync.
    const auto first = client.syncCollection(calendar, {});
    QVERIFY2(first, qPrintable(client.error().text));
    QCOMPARE(first->changed.size(), 2);
    QVERIFY(containsUrl(first->changed, a));
    QVERIFY(!first->token.isEmpty());
    // The ETag is compared only when the server returned one on the PUT.
    if (!etagA->isEmpty()) {
        const auto it = std::find_if(first->changed.begin(), first->changed.end(), [&](const Member &m) { return m.url == a; });
        QCOMPARE(it->etag, *etagA);
    }
    const auto fetched = client.fetch(calendar, {a});
    QVERIFY2(fetched, qPrintable(client.error().text));
    QCOMPARE(fetched->size(), 1);
    QVERIFY(fetched->first().data.contains("SUMMARY:Ceia"));
    const QByteArray etagNow = fetched->first().etag;

    // A write over the version read, then one over the version that is gone.
    const auto etag2 = client.put(a, eventText(QStringLiteral("a1b2-c3"), QStringLiteral("Ceia às 21h")), etagNow);
    QVERIFY2(etag2, qPrintable(client.error().text));
    QVERIFY(!client.put(a, eventText(QStringLiteral("a1b2-c3"), QStringLiteral("Velha")), etagNow));
    QCOMPARE(client.error().kind, Failure::PreconditionFailed);
    QCOMPARE(client.error().status, 412);

    // Syncing from the first token reports only a, written once since then, and nothing removed.
    const auto second = client.syncCollection(calendar, first->token);
    QVERIFY2(second, qPrintable(client.error().text));
    QCOMPARE(second->changed.size(), 1);
    QCOMPARE(second->changed.first().url, a);
    QVERIFY(second->removed.isEmpty());

    // A DELETE with a wrong ETag is refused; b's real ETag then comes from the listing.
    QVERIFY(!client.remove(b, "\"nao-e-esta\""));
    QCOMPARE(client.error().kind, Failure::PreconditionFailed);
    const auto listed = client.listMembers(calendar);
    QVERIFY(listed && containsUrl(*listed, b));
    const auto etagB = std::find_if(listed->begin(), listed->end(), [&](const Member &m) { return m.url == b; })->etag;
    QVERIFY2(client.remove(b, etagB), qPrintable(client.error().text));
    QVERIFY2(client.remove(b, etagB), "a resource already gone counts as deleted");

    // After the deletion, the sync from the second token reports b as removed and nothing changed.
    const auto third = client.syncCollection(calendar, second->token);
    QVERIFY2(third, qPrintable(client.error().text));
    QVERIFY(third->changed.isEmpty());
    QCOMPARE(third->removed, QList<QUrl>{b});
}

void TestCalDav::refusedTokenFallsBackToListing()
{
    QFETCH(int, server);
    CalDavServer &s = at(server);
    const QUrl calendar = newCalendar(s);
    CalDavClient client(account(s, calendar));
    QList<QUrl> urls;
    for (const char *uid : {"um", "dois", "três"}) {
        urls << CalDavClient::memberUrl(calendar, QString::fromUtf8(uid));
        QVERIFY2(client.put(urls.last(), eventText(QString::fromUtf8(uid), QStringLiteral("x")), {}), qPrintable(client.error().text));
    }
    // The token is invented, so the server refuses it. The listing and fetch below must still
    // recover all three members.
    const auto changes = client.syncCollection(calendar, QStringLiteral("http://example.invalid/ficha/inventada"));
    QVERIFY(!changes);
    QCOMPARE(client.error().kind, Failure::SyncTokenRefused);

    const auto members = client.listMembers(calendar);
    QVERIFY2(members, qPrintable(client.error().text));
    QCOMPARE(members->size(), 3);
    for (const QUrl &u : urls)
        QVERIFY2(containsUrl(*members, u), qPrintable(u.toString()));
    // What the listing names, fetched at once; a member gone meanwhile is left out.
    const auto fetched = client.fetch(calendar, urls + QList<QUrl>{CalDavClient::memberUrl(calendar, QStringLiteral("sumiu"))});
    QVERIFY2(fetched, qPrintable(client.error().text));
    QCOMPARE(fetched->size(), 3);
    for (const Resource &r : *fetched) {
        QVERIFY(urls.contains(r.url));
        QVERIFY(r.data.contains("BEGIN:VEVENT"));
        const auto m = std::find_if(members->begin(), members->end(), [&](const Member &x) { return x.url == r.url; });
        // Each fetched resource must carry the same ETag as the listing gave for it.
        QCOMPARE(r.etag, m->etag);
    }
}

void TestCalDav::refusals_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<QString>("address"); // empty: the server's root
    QTest::addColumn<QString>("password");
    QTest::addColumn<Failure>("failure");
    // Rows with sent false must fail before any request, which refusals() checks through
    // requestCount() == 0.
    QTest::addColumn<bool>("sent"); // whether a request may have gone out
    QTest::newRow("radicale, senha errada") << 0 << QString() << QStringLiteral("errada-123") << Failure::Authentication << true;
    QTest::newRow("xandikos, senha errada") << 1 << QString() << QStringLiteral("errada-123") << Failure::Authentication << true;
    // freePort() gives a port on which nothing listens, so the connection itself fails.
    QTest::newRow("porta sem servidor") << 0 << QStringLiteral("http://127.0.0.1:%1/").arg(avisora::test::freePort())
                                        << CalDavServer::password() << Failure::Unreachable << true;
    QTest::newRow("http:// para fora deste computador") << 0 << QStringLiteral("http://exemplo.invalid/dav/")
                                                        << CalDavServer::password() << Failure::Refused << false;
    QTest::newRow("esquema que não é http") << 0 << QStringLiteral("ftp://127.0.0.1/dav/") << CalDavServer::password()
                                            << Failure::Refused << false;
}

void TestCalDav::refusals()
{
    QFETCH(int, server);
    QFETCH(QString, address);
    QFETCH(QString, password);
    QFETCH(Failure, failure);
    QFETCH(bool, sent);
    // An empty address falls back to the server's root. Only the password is replaced, so each row
    // changes one thing.
    Account a = account(at(server), address.isEmpty() ? QUrl() : QUrl(address));
    a.password = password;
    CalDavClient client(a);
    QVERIFY(!client.discover());
    QCOMPARE(client.error().kind, failure);
    QVERIFY(!client.error().text.isEmpty());
    // For every row, the error text must be non-empty and must not contain the password that was
    // used.
    QVERIFY(!client.error().text.contains(password));
    if (!sent)
        QCOMPARE(client.requestCount(), 0);
}

void TestCalDav::hostileAnswers_data()
{
    // Each mode of the hostile server maps to the single Failure the client must report for it.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<Failure>("failure");
    QTest::newRow("redireciona para outra origem") << QStringLiteral("outra-origem") << Failure::Refused;
    QTest::newRow("resposta grande demais") << QStringLiteral("grande") << Failure::TooLarge;
    QTest::newRow("não responde") << QStringLiteral("mudo") << Failure::TimedOut;
    QTest::newRow("XML com entidades") << QStringLiteral("dtd") << Failure::BadAnswer;
}

void TestCalDav::hostileAnswers()
{
    QFETCH(QString, mode);
    QFETCH(Failure, failure);
    HostileServer hostile(mode);
    QVERIFY(hostile.start());
    // The limits are cut down so each mode ends in seconds: a 1 MiB cap on the answer, 1.5 s idle
    // and 3 s in all.
    Limits limits;
    limits.maxAnswerBytes = 1024 * 1024;
    limits.idleMs = 1500;
    limits.totalMs = 3000;
    CalDavClient client({hostile.root(), CalDavServer::user(), CalDavServer::password(), {}}, limits);
    QVERIFY(!client.listMembers(hostile.root()));
    QCOMPARE(client.error().kind, failure);
    // Exactly one request must go out, so the client neither retries nor follows the redirect to
    // another origin.
    QCOMPARE(client.requestCount(), 1);
}

// The self-signed certificate is refused at first, with its fingerprint in the error. A wrong
// fingerprint is refused as well, and the real one in upper case is accepted, so hex case does not
// matter.
void TestCalDav::certificate()
{
    CalDavServer s(ServerKind::Radicale, /*tls=*/true);
    QVERIFY2(s.start(), qPrintable(s.error()));
    QVERIFY(!s.fingerprint().isEmpty());
    Account a = account(s);
    {
        CalDavClient client(a);
        QVERIFY(!client.discover());
        QCOMPARE(client.error().kind, Failure::Certificate);
        QCOMPARE(client.error().fingerprint, s.fingerprint());
        QVERIFY(client.error().text.contains(QString::fromLatin1(s.fingerprint())));
    }
    {
        // 64 characters is the length of a hex SHA-256, so only the value differs from the real
        // fingerprint.
        a.acceptedFingerprint = QByteArray(64, 'a');
        CalDavClient client(a);
        QVERIFY(!client.discover());
        QCOMPARE(client.error().kind, Failure::Certificate);
    }
    a.acceptedFingerprint = s.fingerprint().toUpper();
    CalDavClient client(a);
    const auto made = client.makeCalendar(s.home(), QStringLiteral("Avisora"));
    QVERIFY2(made, qPrintable(client.error().text));
    const auto found = client.discover();
    QVERIFY2(found, qPrintable(client.error().text));
    // The TLS server is new and holds only the calendar made just above, so discovery finds
    // exactly that one.
    QCOMPARE(found->calendars.size(), 1);
    QCOMPARE(found->calendars.first().url, *made);
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestCalDav)
#include "tst_caldav.moc"
