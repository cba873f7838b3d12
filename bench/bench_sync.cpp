// The sync against a real radicale on 127.0.0.1: the first sync of 10^4 reminders, then
// an incremental sync with nothing changed and with one change, each beside vdirsyncer
// syncing the same collection into a folder in the same run (its first sync, its sync
// with nothing changed, with one change).
//   bench_sync [--lembretes N]
#include "store/database.h"
#include "store/schema.h"
#include "store/schema_versions.h"
#include "sync/caldav_client.h"
#include "sync/sync_engine.h"
#include "tests/support/core/test_alias.h"
#include "tests/sync/server/caldav_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace avisora;
using namespace avisora::sync;
using avisora::test::CalDavServer;
using avisora::test::ServerKind;

namespace {

const QTimeZone kLocal("America/Sao_Paulo");

struct Run {
    double ms = 0;
    int requests = 0;
    SyncReport report;
};

Run syncOnce(Connection &db, const QUrl &collection, const QString &conflicts)
{
    CalDavClient client({collection, CalDavServer::user(), CalDavServer::password(), {}});
    SyncEngine engine(db, client, kLocal, conflicts);
    Run r;
    QElapsedTimer t;
    t.start();
    if (!engine.run(r.report))
        qFatal("sync: %s", qPrintable(client.error().text));
    r.ms = t.nsecsElapsed() / 1e6;
    r.requests = client.requestCount();
    return r;
}

double vdirsyncer(const QString &config, const QStringList &args)
{
    QProcess p;
    p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("vdirsyncer"), QStringList{QStringLiteral("-c"), config} + args);
    p.closeWriteChannel();
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        qFatal("vdirsyncer %s: %s", qPrintable(args.join(u' ')), p.readAllStandardError().constData());
    return t.nsecsElapsed() / 1e6;
}

void line(const char *name, double value, const char *unit, const QString &what)
{
    std::printf("%-34s %12.1f %-4s %s\n", name, value, unit, qPrintable(what));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int n = 10000;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--lembretes")); i > 0 && i + 1 < args.size())
        n = args[i + 1].toInt();

    CalDavServer server(ServerKind::Radicale);
    if (!server.start())
        qFatal("%s", qPrintable(server.error()));
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("a.db"));
    createAliasDatabase(dbPath, avisora::test::smallRows());
    Connection db(dbPath, Connection::OpenMode::ReadWrite, QStringLiteral("bench"));
    upgradeSchema(db);
    CalDavClient maker({server.root(), CalDavServer::user(), CalDavServer::password(), {}});
    const auto collection = maker.makeCalendar(server.home(), QStringLiteral("Avisora"));
    if (!collection)
        qFatal("%s", qPrintable(maker.error().text));

    db.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < n; ++i)
        db.exec(QStringLiteral("INSERT INTO lembretes (Data, Hora, Lembrete, Repeticao, Exibindo) VALUES (?, ?, ?, ?, 0)"),
                {QDate(2027, 1, 1).addDays(i % 8000).toString(Qt::ISODate), QStringLiteral("08:30:00.000"),
                 QStringLiteral("Lembrete número %1\r\ncom uma segunda linha").arg(i), 1 + i % 5});
    db.exec(QStringLiteral("COMMIT"));
    SyncState(db, kLocal).join(*collection);
    const QString conflicts = dir.filePath(QStringLiteral("conflitos"));

    // vdirsyncer: the same collection into a folder.
    const QString config = dir.filePath(QStringLiteral("vdirsyncer.conf"));
    {
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("config");
        f.write(QStringLiteral("[general]\nstatus_path = \"%1/status\"\n\n[pair avisora]\na = \"servidor\"\nb = \"pasta\"\n"
                               "collections = null\nconflict_resolution = \"a wins\"\n\n[storage servidor]\ntype = \"caldav\"\n"
                               "url = \"%2\"\nusername = \"%3\"\npassword = \"%4\"\n\n[storage pasta]\ntype = \"filesystem\"\n"
                               "path = \"%1/pasta\"\nfileext = \".ics\"\n")
                    .arg(dir.path(), collection->toString(), CalDavServer::user(), CalDavServer::password())
                    .toUtf8());
    }

    const Run first = syncOnce(db, *collection, conflicts);
    line("sync_primeira_avisora", first.ms, "ms", QStringLiteral("%1 lembretes enviados, %2 pedidos").arg(first.report.sent).arg(first.requests));
    const double vFirst = vdirsyncer(config, {QStringLiteral("sync")});
    line("sync_primeira_vdirsyncer", vFirst, "ms", QStringLiteral("%1 eventos para a pasta").arg(n));
    const Run idle = syncOnce(db, *collection, conflicts);
    line("sync_sem_mudanca_avisora", idle.ms, "ms", QStringLiteral("%1 pedido(s); meta: 1").arg(idle.requests));
    const double vIdle = vdirsyncer(config, {QStringLiteral("sync")});
    line("sync_sem_mudanca_vdirsyncer", vIdle, "ms", QString());
    db.exec(QStringLiteral("UPDATE lembretes SET Lembrete = 'Mudado' WHERE Codigo = (SELECT min(Codigo) FROM lembretes)"));
    const Run one = syncOnce(db, *collection, conflicts);
    line("sync_uma_mudanca_avisora", one.ms, "ms", QStringLiteral("%1 enviado(s), %2 pedido(s)").arg(one.report.sent).arg(one.requests));
    const double vOne = vdirsyncer(config, {QStringLiteral("sync")});
    line("sync_uma_mudanca_vdirsyncer", vOne, "ms", QStringLiteral("a mudança levada à pasta"));
    std::printf("\nrazões Avisora / vdirsyncer: primeira %.2f, sem mudança %.3f, uma mudança %.3f\n", first.ms / vFirst,
                idle.ms / vIdle, one.ms / vOne);
    return 0;
}
