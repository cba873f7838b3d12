// Engine figures at 10^3, 10^5 and 10^6 reminders with 100 due: the due query through
// the engine and through SQLite's C API (the baseline), a key lookup, a step.
//
//   bench_engine [count ...]     (default: 1000 100000 1000000)
//
// Each database is made by the schema code in a temporary folder and filled through
// the C API in one transaction. Times are medians of many runs, in microseconds.
#include "bench/bench_util.h"
#include "store/engine.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace avisora;

namespace {

// Due reminders in every database; both query paths must return exactly this many rows before they
// are timed.
constexpr int kDue = 100;

// The due query for the C API baseline; each named parameter is bound once and covers every
// occurrence of it in the text.
const char *kDueSql =
    "select * from lembretes where "
    "((data =:dnow and hora <= :hnow) or data < :dnow) and (exibindo = false) "
    "order by data,hora";

// The three parts of the key that findKey takes, in the order it takes them.
struct Key {
    TDateTime data, hora;
    qlonglong codigo;
};

// Times each run on its own and returns the median in microseconds, so a few slow runs do not move
// the figure.
double timeRuns(int runs, const std::function<void()> &f)
{
    std::vector<double> us;
    us.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        us.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    return bench::mediana(us);
}

// The due check's work: prepare, open, read what each reminder window receives, close.
int dueThroughEngine()
{
    Query q;
    // The same text as kDueSql, given as three lines.
    q.setSql(QStringList{QStringLiteral("select * from lembretes where"),
                         QStringLiteral("((data =:dnow and hora <= :hnow) or data < :dnow) and (exibindo = false)"),
                         QStringLiteral("order by data,hora")});
    q.setParam(QStringLiteral("dnow"), Query::ParamType::Date, FromQDate(bench::kHoje));
    q.setParam(QStringLiteral("hnow"), Query::ParamType::Time, FromQTime(bench::kAgora));
    q.prepare();
    q.open();
    int n = 0;
    double sink = 0;
    for (q.first(); !q.eof(); q.next()) {
        sink += q.asDateTime(QStringLiteral("Data")) + q.asDateTime(QStringLiteral("Hora"));
        sink += double(q.asInteger(QStringLiteral("Repeticao")) + q.asInteger(QStringLiteral("Codigo")));
        sink += double(q.asString(QStringLiteral("Lembrete")).size());
        ++n;
    }
    q.close();
    q.unprepare();
    // Gives n when the sum of the read values is positive, e.g. 100 for the 100 due rows, so the
    // reads take part in the result.
    return sink > 0 ? n : -n;
}

// Reads the same five fields as the engine path, by column position of select *, parsing the date
// and time text back into TDateTime, so it relies on the table's column order.
int dueThroughCApi(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    bench::confere(sqlite3_prepare_v2(db, kDueSql, -1, &st, nullptr), db, "prepare due");
    // Dates bound as ISO text and times as "hh:mm:ss.zzz", the text forms the columns are compared
    // against.
    const QByteArray d = bench::kHoje.toString(Qt::ISODate).toUtf8();
    const QByteArray h = bench::kAgora.toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8();
    sqlite3_bind_text(st, sqlite3_bind_parameter_index(st, ":dnow"), d.constData(), int(d.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, sqlite3_bind_parameter_index(st, ":hnow"), h.constData(), int(h.size()), SQLITE_TRANSIENT);
    int n = 0;
    double sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QDate day = QDate::fromString(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))), Qt::ISODate);
        const QTime time = QTime::fromString(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))), Qt::ISODateWithMs);
        sink += FromQDate(day) + FromQTime(time);
        sink += double(sqlite3_column_int64(st, 2) + sqlite3_column_int64(st, 4));
        sink += double(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3))).size());
        ++n;
    }
    sqlite3_finalize(st);
    return sink > 0 ? n : -n;
}

struct Figures {
    int count;
    double engineDue, baselineDue, open, lookup, next, prior;
};

// Builds a database of count rows with kDue due, checks both due queries against kDue (exiting
// with 1 otherwise), then times them, a table open, key lookups and single steps.
Figures measure(int count)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("avisora.db"));
    bench::criaBanco(path, count, kDue);
    qputenv("AVISORA_DB", path.toLocal8Bit());
    Database::reset();

    Figures f{count, 0, 0, 0, 0, 0, 0};
    if (dueThroughEngine() != kDue) {
        std::fprintf(stderr, "the engine found %d due reminders, not %d\n", dueThroughEngine(), kDue);
        std::exit(1);
    }
    f.engineDue = timeRuns(300, [] { dueThroughEngine(); });

    sqlite3 *db = nullptr;
    bench::confere(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    if (dueThroughCApi(db) != kDue) {
        std::fprintf(stderr, "the baseline found %d due reminders\n", dueThroughCApi(db));
        std::exit(1);
    }
    f.baselineDue = timeRuns(300, [db] { dueThroughCApi(db); });

    // Keys of a sample of rows, read through the C API.
    std::vector<Key> keys;
    sqlite3_stmt *st = nullptr;
    // A sample of keys from rows whose Codigo is a multiple of max(1, count / 1000): at 100000
    // rows the step is 100, at 1000 it is 1, so every row qualifies.
    bench::confere(sqlite3_prepare_v2(db, "SELECT Data, Hora, Codigo FROM lembretes WHERE Codigo % ?1 = 0", -1, &st, nullptr), db, "keys");
    sqlite3_bind_int(st, 1, std::max(1, count / 1000));
    while (sqlite3_step(st) == SQLITE_ROW)
        keys.push_back({FromQDate(QDate::fromString(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))), Qt::ISODate)),
                        FromQTime(QTime::fromString(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))), Qt::ISODateWithMs)),
                        sqlite3_column_int64(st, 2)});
    sqlite3_finalize(st);
    sqlite3_close(db);

    {
        Table t(QStringLiteral("lembretes.db"), QStringLiteral("lembretes"));
        // Each run closes and reopens the table, so the figure is that pair.
        f.open = timeRuns(50, [&t] { t.close(); t.open(); });
        int i = 0;
        // Cycles through the sampled keys in order; a failed lookup ends the program.
        f.lookup = timeRuns(1000, [&] {
            const Key &k = keys[size_t(i++) % keys.size()];
            if (!t.findKey({k.data, k.hora, k.codigo})) {
                std::fprintf(stderr, "key lookup failed\n");
                std::exit(1);
            }
        });
        // Starts the steps at the middle sampled key, so each next followed by prior moves away
        // and back to the same row.
        const Key &mid = keys[keys.size() / 2];
        t.findKey({mid.data, mid.hora, mid.codigo});
        std::vector<double> nexts, priors;
        for (int r = 0; r < 1000; ++r) {
            QElapsedTimer timer;
            timer.start();
            t.next();
            nexts.push_back(double(timer.nsecsElapsed()) / 1000.0);
            timer.restart();
            t.prior();
            priors.push_back(double(timer.nsecsElapsed()) / 1000.0);
        }
        f.next = bench::mediana(nexts);
        f.prior = bench::mediana(priors);
    }
    // Drops the engine's connection before the temporary folder and its file are removed.
    Database::reset();
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << QString::fromLocal8Bit(argv[i]).toInt();
    if (counts.isEmpty())
        counts = {1000, 100000, 1000000};

    // A header, then one line per size as it is measured; ratio is the engine's due time over the
    // baseline's.
    std::printf("%10s %14s %14s %7s %10s %10s %10s %10s\n", "lembretes", "due engine", "due C API", "ratio",
                "open", "findKey", "next", "prior");
    QList<Figures> all;
    for (int count : counts) {
        const Figures f = measure(count);
        all << f;
        std::printf("%10d %12.1fus %12.1fus %7.2f %8.1fus %8.1fus %8.1fus %8.1fus\n", f.count, f.engineDue,
                    f.baselineDue, f.engineDue / f.baselineDue, f.open, f.lookup, f.next, f.prior);
        std::fflush(stdout);
    }
    // With more than one size, growth of the engine's due query from the first size to the last.
    if (all.size() > 1)
        std::printf("due query through the engine, %d rows against %d: %.2fx\n", all.last().count,
                    all.first().count, all.last().engineDue / all.first().engineDue);
    return 0;
}
