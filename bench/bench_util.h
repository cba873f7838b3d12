// Helpers of the benchmark programs: fixture databases, timing, memory, one line a figure.
//
// Every figure is printed as one line: its name, the value, the unit, and a note
// (the goal it is held against, or what it counts), for bench/run_all.sh to gather.
#pragma once

#include "platform/core/datetime.h"
#include "store/schema.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTime>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace avisora::bench {

// The moment every benchmark runs at (a fake clock): due reminders lie before it.
inline const QDate kHoje(2026, 6, 15);
inline const QTime kAgora(12, 0, 30);

// Where fixture databases go: $AVISORA_BENCH_DIR, else the system's temporary folder.
// It should be a real disk: each post waits for a synced commit there.
inline QString pastaDosDados()
{
    const QString pasta = qEnvironmentVariable("AVISORA_BENCH_DIR");
    return pasta.isEmpty() ? QDir::tempPath() : pasta;
}

inline void figura(const char *nome, double valor, const char *unidade, const QString &nota = {})
{
    std::printf("%-46s %12.3f %-6s %s\n", nome, valor, unidade, nota.toUtf8().constData());
    std::fflush(stdout);
}

inline void figura(const QString &nome, double valor, const char *unidade, const QString &nota = {})
{
    figura(nome.toUtf8().constData(), valor, unidade, nota);
}

[[noreturn]] inline void falha(const QString &texto)
{
    std::fprintf(stderr, "bench: %s\n", texto.toUtf8().constData());
    std::exit(1);
}

inline void confere(int rc, sqlite3 *db, const char *oque)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        falha(QStringLiteral("%1: %2").arg(QLatin1String(oque), QString::fromUtf8(sqlite3_errmsg(db))));
}

// The day and time of fixture row i of `total`, `vencidos` of them due at kHoje kAgora:
// the due ones over the fortnight before (those of today earlier than now), the rest
// spread over the 9,000 days after today (about 111 a day at a million).
inline void diaEHora(int i, int vencidos, QDate &dia, QTime &hora)
{
    hora = QTime(i % 24, (i / 24) % 60);
    if (i < vencidos) {
        dia = kHoje.addDays(-(i % 14));
        if (dia == kHoje)
            hora = QTime(i % 12, i % 60);
    } else {
        dia = kHoje.addDays(1 + (i % 9000));
    }
}

inline QString textoDaLinha(int i)
{
    return QStringLiteral("Lembrete número %1\r\nPagar a conta de luz e de água até sexta-feira").arg(i);
}

// A complete alias database at path (schema, labels, holiday calendar) holding `total`
// reminders of which `vencidos` are due, written through the C API in one transaction.
inline void criaBanco(const QString &path, int total, int vencidos)
{
    QFile::remove(path);
    createAliasDatabase(path, deliveredRows());
    sqlite3 *db = nullptr;
    confere(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
    confere(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt *st = nullptr;
    confere(sqlite3_prepare_v2(db, "INSERT INTO lembretes (Data, Hora, Lembrete, Repeticao, Exibindo) "
                                   "VALUES (?, ?, ?, ?, 0)", -1, &st, nullptr), db, "prepare");
    for (int i = 0; i < total; ++i) {
        QDate d;
        QTime t;
        diaEHora(i, vencidos, d, t);
        const QByteArray ds = d.toString(Qt::ISODate).toUtf8();
        const QByteArray ts = t.toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8();
        const QByteArray texto = textoDaLinha(i).toUtf8();
        sqlite3_bind_text(st, 1, ds.constData(), int(ds.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, ts.constData(), int(ts.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, texto.constData(), int(texto.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 4, 1 + i % 5);
        confere(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    confere(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    confere(sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr), db, "analyze");
    sqlite3_close(db);
}

inline double mediana(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds one call of f takes.
inline double ms(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// The median of `vezes` calls, in milliseconds.
inline double medianaMs(int vezes, const std::function<void()> &f)
{
    std::vector<double> v;
    v.reserve(size_t(vezes));
    for (int i = 0; i < vezes; ++i)
        v.push_back(ms(f));
    return mediana(v);
}

// A field of /proc/self/status in KiB (VmRSS, VmHWM); 0 where there is none.
inline double statusKiB(const char *campo)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray chave = QByteArray(campo) + ':';
    for (const QByteArray &linha : f.readAll().split('\n'))
        if (linha.startsWith(chave))
            return linha.mid(chave.size()).trimmed().split(' ').value(0).toDouble();
    return 0;
}

// Resets VmHWM to the current resident size (Linux 4.0 and later), so that a peak can
// be read for one phase of a program; false where the kernel refuses.
inline bool resetaPico()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

} // namespace avisora::bench
