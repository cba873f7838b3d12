// The due check at 10^3, 10^5 and 10^6 stored reminders with 100 due, and 500 reminder
// windows opened by one check.
//
//   bench_due_check [count ...]   (default 1000 100000 1000000)
//   bench_due_check --janelas     500 due reminders: time per window, peak memory
//                                 (AVISORA_BENCH_VOLTAS=n: n more checks of 500 after the
//                                 first, default 2, to watch what stays after closing)
//
// The whole check is TformAvisora2Main::ChecaLembretes with its reminder windows
// offscreen (each one marks its reminder as shown; the marks of one check share a synced
// commit for up to a second of windows), then
// the events that paint them; the windows are closed (clearing the marks) between runs.
// The query alone is QueryCheca's text through the engine: prepare, open, read what
// each window receives, close. The alarm sound is off (its start is asynchronous).
#include "alerting/avisora_exibe.h"
#include "bench/bench_util.h"
#include "platform/application.h"
#include "platform/core/free_memory.h"
#include "platform/message_box.h"
#include "settings/avisora_configdados.h"
#include "shell/avisora_main.h"
#include "store/avisora_dados.h"
#include "store/engine.h"
#include "tests/support/core/fake_clock.h"

#include <QTemporaryDir>
#include <QTimer>

using namespace avisora;
using namespace avisora::bench;

namespace {

// The number of due reminders each database is built with; every timed check must open exactly
// this many windows, and the query alone must find exactly this many rows.
constexpr int kVencidos = 100;

// Closes every window of the last check that still exists (a QPointer is null once its window is
// gone), then delivers the pending DeferredDelete events so those windows are really destroyed,
// and their memory freed, before the next run starts.
void fechaJanelas(TformAvisora2Main &main)
{
    for (const QPointer<TformExibeLembretes> &w : main.ultimaChecagem())
        if (w)
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The due query without any window: prepares, opens, reads every field a window receives, closes
// and unprepares, so each call pays the whole cost, preparation included.
int consultaSozinha()
{
    Query q;
    q.setSql(Checagem::kQueryChecaSql);
    q.setParam(QStringLiteral("dnow"), Query::ParamType::Date, Date());
    q.setParam(QStringLiteral("hnow"), Query::ParamType::Time, Time());
    q.prepare();
    q.open();
    int n = 0;
    qint64 soma = 0;
    for (q.first(); !q.eof(); q.next()) {
        // Every read value is folded into soma so the reads take part in the result.
        soma += qint64(q.asDateTime(QStringLiteral("Data")) + q.asDateTime(QStringLiteral("Hora")));
        soma += q.asInteger(QStringLiteral("Repeticao")) + q.asInteger(QStringLiteral("Codigo"));
        soma += q.asString(QStringLiteral("Lembrete")).size();
        ++n;
    }
    q.close();
    q.unprepare();
    // The row count, made to depend on soma; with real data the sum is non-negative and n comes
    // back unchanged.
    return soma >= 0 ? n : -1;
}

struct Checagem {
    double chamada = 0; // ChecaLembretes alone
    double inteira = 0; // with the events that paint the windows
};

// Times one ChecaLembretes from a single start: chamada stops when the call returns, inteira after
// the queued events (the painting) are processed, so inteira includes chamada. Any window count
// other than esperadas ends the benchmark.
Checagem umaChecagem(TformAvisora2Main &main, int esperadas)
{
    Checagem c;
    QElapsedTimer t;
    t.start();
    main.ChecaLembretes();
    c.chamada = double(t.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();
    c.inteira = double(t.nsecsElapsed()) / 1e6;
    if (main.ultimaChecagem().size() != esperadas)
        falha(QStringLiteral("a checagem abriu %1 janelas, não %2").arg(main.ultimaChecagem().size()).arg(esperadas));
    return c;
}

// For each size, a fresh database in a temporary folder under pastaDosDados, named to the engine
// through AVISORA_DB; Database::reset makes the next connection open that file.
void medeChecagem(const QList<int> &tamanhos)
{
    struct Linha {
        int n;
        double chamada, inteira, consulta;
    };
    QList<Linha> linhas;
    for (int n : tamanhos) {
        QTemporaryDir pasta(pastaDosDados() + QStringLiteral("/avisora-bench-XXXXXX"));
        const QString banco = pasta.filePath(QStringLiteral("avisora.db"));
        criaBanco(banco, n, kVencidos);
        qputenv("AVISORA_DB", banco.toLocal8Bit());
        Database::reset();
        {
            TDataModule1 dados;
            TformAvisora2Main main({QStringLiteral("avisora")});
            main.TimerCheck->stop(); // the checks come from here
            // Clears any windows the main window opened itself, so every check starts with none
            // open.
            fechaJanelas(main);
            umaChecagem(main, kVencidos); // warms the caches and the holiday table
            fechaJanelas(main);
            std::vector<double> chamadas, inteiras;
            // Seven timed checks, each followed by closing its windows, which clears the marks so
            // the same reminders are due again; the figures are medians.
            for (int i = 0; i < 7; ++i) {
                const Checagem c = umaChecagem(main, kVencidos);
                chamadas.push_back(c.chamada);
                inteiras.push_back(c.inteira);
                fechaJanelas(main);
            }
            // The query must find the same due count as the checks before it is timed over 50
            // runs.
            if (consultaSozinha() != kVencidos)
                falha(QStringLiteral("a consulta achou %1 lembretes vencidos").arg(consultaSozinha()));
            const double consulta = medianaMs(50, [] { consultaSozinha(); });
            linhas.append({n, mediana(chamadas), mediana(inteiras), consulta});
            const QString nota = QStringLiteral("mediana; %1 guardados, %2 vencidos").arg(n).arg(kVencidos);
            figura(QStringLiteral("checagem.inteira[n=%1]").arg(n), mediana(inteiras), "ms", nota + QStringLiteral(", janelas pintadas"));
            figura(QStringLiteral("checagem.ChecaLembretes[n=%1]").arg(n), mediana(chamadas), "ms", nota);
            figura(QStringLiteral("checagem.consulta[n=%1]").arg(n), consulta, "ms", nota);
        }
        // Runs after the main window and data module are destroyed at the end of the block and
        // before the temporary folder is removed, so no connection keeps the old file.
        Database::reset();
    }
    // Growth compares the first and last sizes in the order given, e.g. 1000 against 1000000 by
    // default.
    if (linhas.size() >= 2) {
        const Linha &a = linhas.first();
        const Linha &b = linhas.last();
        const QString nota = QStringLiteral("de %1 a %2 guardados; meta <= 3x").arg(a.n).arg(b.n);
        figura("checagem.inteira.crescimento", b.inteira / a.inteira, "x", nota);
        figura("checagem.consulta.crescimento", b.consulta / a.consulta, "x", nota);
    }
}

// One check that opens kMaxWindowsPerCheck windows out of 2000 stored reminders, with the
// process's resident memory read before, at the peak and after, then after closing and after
// returning freed memory.
void medeJanelas()
{
    constexpr int kJanelas = TformAvisora2Main::kMaxWindowsPerCheck;
    QTemporaryDir pasta(pastaDosDados() + QStringLiteral("/avisora-bench-XXXXXX"));
    const QString banco = pasta.filePath(QStringLiteral("avisora.db"));
    criaBanco(banco, 2000, kJanelas);
    qputenv("AVISORA_DB", banco.toLocal8Bit());
    Database::reset();
    TDataModule1 dados;
    TformAvisora2Main main({QStringLiteral("avisora")});
    main.TimerCheck->stop();
    QCoreApplication::processEvents();

    const double antes = statusKiB("VmRSS");
    // When the peak cannot be reset, VmHWM is the peak since the process started, which the note
    // of the figure says.
    const bool pico = resetaPico();
    const Checagem primeira = umaChecagem(main, kJanelas);
    const double picoKiB = statusKiB("VmHWM");
    const double depois = statusKiB("VmRSS");
    fechaJanelas(main);
    std::vector<double> porJanela{primeira.inteira / kJanelas};
    // Two more checks by default, so porJanela holds three values and the median is taken of
    // voltas + 1 checks.
    const int voltas = qEnvironmentVariableIsSet("AVISORA_BENCH_VOLTAS") ? qEnvironmentVariableIntValue("AVISORA_BENCH_VOLTAS") : 2;
    for (int i = 0; i < voltas; ++i) {
        porJanela.push_back(umaChecagem(main, kJanelas).inteira / kJanelas);
        fechaJanelas(main);
    }
    const double fechadas = statusKiB("VmRSS");
    avisora::releaseFreedMemory(); // what the allocator keeps for later, given back
    const double devolvidas = statusKiB("VmRSS");
    figura("janelas500.por_janela", mediana(porJanela), "ms", QStringLiteral("mediana de %1 checagens de 500 janelas, pintadas").arg(voltas + 1));
    figura("janelas500.checagem", primeira.inteira, "ms", QStringLiteral("a primeira checagem inteira"));
    figura("janelas500.pico_VmHWM", picoKiB / 1024.0, "MiB", pico ? QStringLiteral("o processo inteiro, pico da checagem") : QStringLiteral("pico do processo desde o início"));
    figura("janelas500.acrescimo_VmRSS", (depois - antes) / 1024.0, "MiB", QStringLiteral("residente com as 500 abertas menos antes"));
    figura("janelas500.por_janela_memoria", (depois - antes) / kJanelas, "KiB", QStringLiteral("acréscimo residente por janela"));
    figura("janelas500.depois_de_fechar_VmRSS", (fechadas - antes) / 1024.0, "MiB", QStringLiteral("residente depois de fechar tudo, menos antes"));
    figura("janelas500.depois_de_malloc_trim_VmRSS", (devolvidas - antes) / 1024.0, "MiB", QStringLiteral("o mesmo depois de malloc_trim(0), após %1 checagens de 500").arg(voltas + 1));
}

} // namespace

// Runs offscreen unless a platform is set, fails at any message box, fixes the clock at kHoje and
// kAgora (the now the databases' due rows are built against) and clears the alarm sound.
int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    app.setTitle(QStringLiteral("Avisora 99"));
    app.setQuitOnLastWindowClosed(false);
    MessageBox::setAnswerHook([](const MessageBox::Shown &box) -> bool {
        falha(QStringLiteral("caixa de mensagem inesperada: %1").arg(box.text));
    });
    FakeClock relogio(QDateTime(kHoje, kAgora));
    ClockOverride guarda(relogio);
    SomLembrete.clear();

    // "--janelas" anywhere among the arguments selects the window run; otherwise each argument is
    // a size, and none gives the three default sizes.
    QStringList args = app.arguments().mid(1);
    if (args.contains(QStringLiteral("--janelas"))) {
        medeJanelas();
        return 0;
    }
    QList<int> tamanhos;
    for (const QString &a : args)
        tamanhos << a.toInt();
    if (tamanhos.isEmpty())
        tamanhos = {1000, 100000, 1000000};
    medeChecagem(tamanhos);
    return 0;
}
