// The sync against a real radicale on 127.0.0.1, beside vdirsyncer (Debian's) syncing
// the same collection into a folder in the same run:
//
//   first sync      a collection of N events (10^4; copied into radicale's storage, as
//                   another PC's Avisora would have sent them) into an empty database,
//                   and vdirsyncer's first sync of it into an empty folder;
//   nothing changed a sync of each with nothing changed on either side (Avisora's goal:
//                   one request);
//   one change there  the phone (curl) edits one event: each takes it;
//   one change here   one reminder edited here, one file edited in vdirsyncer's folder:
//                   each sends it;
//   sending         the first sync of M reminders (1000) into an empty collection, and
//                   vdirsyncer sending a folder of the same M events into another one
//                   (smaller than N: radicale looks at every resource of a collection at
//                   each upload, so filling one by PUT grows with the square of its size).
//
//   bench_sync [--lembretes N] [--envio M]
#include "store/database.h"
#include "store/schema.h"
#include "store/schema_versions.h"
#include "sync/caldav_client.h"
#include "sync/event_mapping.h"
#include "sync/sync_engine.h"
#include "tests/support/core/test_alias.h"
#include "tests/sync/server/caldav_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>

using namespace avisora;
using namespace avisora::sync;
using avisora::test::CalDavServer;
using avisora::test::ServerKind;

namespace {

// A step that failed: the figures stop there, and the servers started are ended on
// the way out (a qFatal would leave radicale running).
struct Failed {
    QString what;
};

[[noreturn]] void fail(const QString &what)
{
    throw Failed{what};
}

const QTimeZone kLocal("America/Sao_Paulo");

struct Run {
    double ms = 0;
    int requests = 0;
    SyncReport report;
};

// The client waits as long as the server takes: radicale's first answer to a
// sync-collection of a large collection (it writes a history entry per resource) may
// go past the 30 s without a byte that a sync allows on a slow, shared disk.
const Limits kPatient{256ll * 1024 * 1024, 1800000, 3600000};

Run syncOnce(Connection &db, const QUrl &collection, const QString &conflicts)
{
    CalDavClient client({collection, CalDavServer::user(), CalDavServer::password(), {}}, kPatient);
    SyncState(db, kLocal).join(collection);
    SyncEngine engine(db, client, kLocal, conflicts);
    Run r;
    QElapsedTimer t;
    t.start();
    if (!engine.run(r.report))
        fail(QStringLiteral("sync: ") + client.error().text);
    r.ms = t.nsecsElapsed() / 1e6;
    r.requests = client.requestCount();
    return r;
}

double vdirsyncer(const QString &config, const QStringList &args)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("vdirsyncer"), QStringList{QStringLiteral("-c"), config} + args);
    p.closeWriteChannel();
    if (!p.waitForFinished(3600000) || p.exitCode() != 0)
        fail(QStringLiteral("vdirsyncer %1: %2").arg(args.join(u' '), QString::fromUtf8(p.readAllStandardError())));
    return t.nsecsElapsed() / 1e6;
}

// vdirsyncer's configuration: collection <-> folder, the server winning conflicts.
QString vdirsyncerConfig(const QTemporaryDir &dir, const QString &name, const QUrl &collection)
{
    const QString base = dir.filePath(name);
    QDir().mkpath(base + QStringLiteral("/pasta"));
    const QString config = base + QStringLiteral("/vdirsyncer.conf");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        fail(f.errorString());
    f.write(QStringLiteral("[general]\nstatus_path = \"%1/status\"\n\n[pair avisora]\na = \"servidor\"\nb = \"pasta\"\n"
                           "collections = null\nconflict_resolution = \"a wins\"\n\n[storage servidor]\ntype = \"caldav\"\n"
                           "url = \"%2\"\nusername = \"%3\"\npassword = \"%4\"\n\n[storage pasta]\ntype = \"filesystem\"\n"
                           "path = \"%1/pasta\"\nfileext = \".ics\"\n")
                .arg(base, collection.toString(), CalDavServer::user(), CalDavServer::password())
                .toUtf8());
    f.close();
    // It learns the pair's collections once, before its first sync (not timed: Avisora
    // is given the collection too).
    vdirsyncer(config, {QStringLiteral("discover"), QStringLiteral("avisora")});
    return config;
}

ReminderFields reminderNumber(int i)
{
    ReminderFields r;
    r.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.data = QDate(2027, 1, 1).addDays(i % 8000);
    r.hora = QTime(8, 30);
    r.texto = QStringLiteral("Lembrete número %1\r\ncom uma segunda linha").arg(i);
    r.repeticao = 1 + i % 5;
    return r;
}

std::unique_ptr<Connection> newDatabase(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name + QStringLiteral(".db"));
    createAliasDatabase(path, avisora::test::smallRows());
    auto db = std::make_unique<Connection>(path, Connection::OpenMode::ReadWrite, name);
    upgradeSchema(*db);
    return db;
}

QUrl newCollection(const CalDavServer &server, const QString &id)
{
    CalDavClient maker({server.root(), CalDavServer::user(), CalDavServer::password(), {}});
    const auto collection = maker.makeCalendar(server.home(), QStringLiteral("Avisora"), id);
    if (!collection)
        fail(maker.error().text);
    return *collection;
}

void line(const char *name, double value, const char *unit, const QString &what)
{
    std::printf("%-34s %12.1f %-4s %s\n", name, value, unit, qPrintable(what));
}

QByteArray curl(const QStringList &args)
{
    bool ok = false;
    const QByteArray out = avisora::test::runProgram(
        QStringLiteral("curl"),
        QStringList{QStringLiteral("-sf"), QStringLiteral("-u"), CalDavServer::user() + u':' + CalDavServer::password()} + args,
        &ok);
    if (!ok)
        fail(QStringLiteral("curl %1").arg(args.join(u' ')));
    return out;
}

void measure(int n, int m)
{
    CalDavServer server(ServerKind::Radicale);
    if (!server.start())
        fail(server.error());
    QTemporaryDir dir;
    const QString conflicts = dir.filePath(QStringLiteral("conflitos"));

    // ---- N events on the server: both clients' first sync, then the incremental ones.
    const QUrl collection = newCollection(server, QStringLiteral("dez-mil"));
    QList<QPair<QString, QByteArray>> events;
    const QDateTime stamp(QDate(2026, 12, 1), QTime(10, 0), QTimeZone::utc());
    for (int i = 0; i < n; ++i) {
        const ReminderFields r = reminderNumber(i);
        events.append({r.uid + QStringLiteral(".ics"), writeEvent(r, {}, kLocal, stamp)});
    }
    if (!server.seed(collection, events))
        fail(server.error());
    const QString config = vdirsyncerConfig(dir, QStringLiteral("v1"), collection);
    auto b = newDatabase(dir, QStringLiteral("b"));
    {
        // radicale reads and caches each event the first time a client asks for it:
        // done once before either client is timed, so neither pays for it.
        CalDavClient warm({collection, CalDavServer::user(), CalDavServer::password(), {}}, kPatient);
        const auto members = warm.listMembers(collection);
        QList<QUrl> urls;
        for (const Member &member : members.value_or(QList<Member>{}))
            urls << member.url;
        if (!members || !warm.fetch(collection, urls))
            fail(warm.error().text);
    }

    const Run first = syncOnce(*b, collection, conflicts);
    if (first.report.received != n)
        fail(QStringLiteral("the first sync took %1 of %2").arg(first.report.received).arg(n));
    line("sync_primeira_avisora", first.ms, "ms",
         QStringLiteral("%1 eventos recebidos, %2 pedidos").arg(first.report.received).arg(first.requests));
    const double vFirst = vdirsyncer(config, {QStringLiteral("sync")});
    line("sync_primeira_vdirsyncer", vFirst, "ms", QStringLiteral("%1 eventos para a pasta").arg(n));

    const Run idle = syncOnce(*b, collection, conflicts);
    line("sync_sem_mudanca_avisora", idle.ms, "ms", QStringLiteral("%1 pedido(s); meta: 1").arg(idle.requests));
    const double vIdle = vdirsyncer(config, {QStringLiteral("sync")});
    line("sync_sem_mudanca_vdirsyncer", vIdle, "ms", QString());

    // The phone edits one event.
    const QUrl phoneUrl = collection.resolved(QUrl(events.first().first));
    QByteArray edited = curl({phoneUrl.toString()});
    edited.replace("SUMMARY:Lembrete", "SUMMARY:Editado no telefone");
    QTemporaryDir phoneDir;
    QFile phoneFile(phoneDir.filePath(QStringLiteral("e.ics")));
    if (!phoneFile.open(QIODevice::WriteOnly) || phoneFile.write(edited) != edited.size())
        fail(phoneFile.errorString());
    phoneFile.close();
    curl({QStringLiteral("-X"), QStringLiteral("PUT"), QStringLiteral("-H"), QStringLiteral("Content-Type: text/calendar"),
          QStringLiteral("--data-binary"), u'@' + phoneFile.fileName(), phoneUrl.toString()});
    const Run there = syncOnce(*b, collection, conflicts);
    line("sync_mudanca_la_avisora", there.ms, "ms",
         QStringLiteral("%1 recebido(s), %2 pedido(s)").arg(there.report.received).arg(there.requests));
    const double vThere = vdirsyncer(config, {QStringLiteral("sync")});
    line("sync_mudanca_la_vdirsyncer", vThere, "ms", QStringLiteral("a mudança do telefone levada à pasta"));

    // One change on each client's side.
    b->exec(QStringLiteral("UPDATE lembretes SET Lembrete = 'Mudado aqui' WHERE Codigo = (SELECT max(Codigo) FROM lembretes)"));
    const Run here = syncOnce(*b, collection, conflicts);
    line("sync_mudanca_aqui_avisora", here.ms, "ms",
         QStringLiteral("%1 enviado(s), %2 pedido(s)").arg(here.report.sent).arg(here.requests));
    {
        QDir folder(dir.filePath(QStringLiteral("v1/pasta")));
        const QStringList files = folder.entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name);
        if (files.isEmpty())
            fail(QStringLiteral("vdirsyncer's folder is empty"));
        QFile f(folder.filePath(files.last()));
        if (!f.open(QIODevice::ReadOnly))
            fail(f.errorString());
        QByteArray text = f.readAll();
        f.close();
        text.replace("SUMMARY:", "SUMMARY:Mudado na pasta ");
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
            fail(f.errorString());
    }
    const double vHere = vdirsyncer(config, {QStringLiteral("sync")});
    line("sync_mudanca_aqui_vdirsyncer", vHere, "ms", QStringLiteral("a mudança da pasta enviada (e a do Avisora recebida)"));

    // ---- Sending M reminders to an empty collection, and M files.
    const QUrl sendTo = newCollection(server, QStringLiteral("envio-avisora"));
    auto a = newDatabase(dir, QStringLiteral("a"));
    a->exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < m; ++i) {
        const ReminderFields r = reminderNumber(i);
        a->exec(QStringLiteral("INSERT INTO lembretes (Data, Hora, Lembrete, Repeticao, Exibindo, Uid) VALUES (?, ?, ?, ?, 0, ?)"),
                {r.data.toString(Qt::ISODate), QStringLiteral("08:30:00.000"), r.texto, r.repeticao, r.uid});
    }
    a->exec(QStringLiteral("COMMIT"));
    const Run sent = syncOnce(*a, sendTo, conflicts);
    line("sync_envio_avisora", sent.ms, "ms",
         QStringLiteral("%1 lembretes enviados, %2 pedidos").arg(sent.report.sent).arg(sent.requests));
    const QUrl vSendTo = newCollection(server, QStringLiteral("envio-vdirsyncer"));
    const QString vSendConfig = vdirsyncerConfig(dir, QStringLiteral("v2"), vSendTo);
    // vdirsyncer's "a wins" is the server's; its first sync sends the folder's files.
    for (int i = 0; i < m; ++i) {
        QFile f(dir.filePath(QStringLiteral("v2/pasta/%1").arg(events[i].first)));
        if (!f.open(QIODevice::WriteOnly) || f.write(events[i].second) != events[i].second.size())
            fail(f.errorString());
    }
    const double vSent = vdirsyncer(vSendConfig, {QStringLiteral("sync")});
    line("sync_envio_vdirsyncer", vSent, "ms", QStringLiteral("%1 arquivos enviados").arg(m));

    std::printf("\nrazões Avisora / vdirsyncer: primeira %.2f, sem mudança %.3f, mudança lá %.3f, mudança aqui %.3f, "
                "envio %.2f\n",
                first.ms / vFirst, idle.ms / vIdle, there.ms / vThere, here.ms / vHere, sent.ms / vSent);
}

int option(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype i = args.indexOf(name);
    return i > 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as it comes, into a pipe too
    const QStringList args = app.arguments();
    const int n = option(args, QStringLiteral("--lembretes"), 10000);
    const int m = std::min(n, option(args, QStringLiteral("--envio"), 1000));
    try {
        measure(n, m);
    } catch (const Failed &f) {
        std::fprintf(stderr, "bench_sync: %s\n", qPrintable(f.what));
        return 1;
    }
    return 0;
}
