// avisora's command line at many reminders, beside the plain sqlite3 shell running the
// same query on the same file in the same run.
//
//   bench_linha_de_comando [reminders] [rounds]     (default 1000000 and 5)
//
// For each command: the time from the start of the process to its first line read from
// the pipe, the time until the process has ended (for `| head -1`: the pipe is closed
// after the first line, as head closes it), and the process's peak resident memory
// (wait4's ru_maxrss); medians of the rounds, avisora and the shell alternating. The
// fixture is made once in $AVISORA_BENCH_DIR (the schema of avisora_instala, the rows
// through SQLite's C API, as bench_util.h makes them) and kept for the next run.
// Linux only; asserts nothing.
#include "bench_util.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

using namespace avisora;
using namespace avisora::bench;

namespace {

struct Rodada {
    double primeiraMs = -1; // to the first line; -1 when there was none
    double fimMs = 0;       // to the end of the process
    double picoMiB = 0;
    int linhas = 0;         // lines read (all of them when the pipe was not closed early)
    int codigo = -1;
};

// Runs argv with its standard output into a pipe; reads one line and closes the pipe
// (ateOFim false) or reads to the end.
Rodada roda(const std::vector<QByteArray> &argv, bool ateOFim)
{
    int fds[2];
    if (pipe(fds) != 0)
        falha(QStringLiteral("pipe: %1").arg(qt_error_string(errno)));
    QElapsedTimer relogio;
    relogio.start();
    const pid_t pid = fork();
    if (pid < 0)
        falha(QStringLiteral("fork: %1").arg(qt_error_string(errno)));
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL); // as a shell starts a command: a closed pipe kills it
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        const int nulo = open("/dev/null", O_WRONLY);
        dup2(nulo, 2);
        std::vector<char *> args;
        for (const QByteArray &a : argv)
            args.push_back(const_cast<char *>(a.constData()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    Rodada r;
    char bloco[65536];
    for (;;) {
        const ssize_t n = read(fds[0], bloco, sizeof bloco);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            if (bloco[i] == '\n' && r.linhas++ == 0)
                r.primeiraMs = double(relogio.nsecsElapsed()) / 1e6;
        if (r.linhas > 0 && !ateOFim)
            break;
    }
    close(fds[0]);
    int status = 0;
    rusage uso{};
    wait4(pid, &status, 0, &uso);
    r.fimMs = double(relogio.nsecsElapsed()) / 1e6;
    r.picoMiB = double(uso.ru_maxrss) / 1024.0;
    r.codigo = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

struct Caso {
    const char *nome;
    std::vector<QByteArray> avisora;
    QByteArray sql; // the same query, for the sqlite3 shell
    bool ateOFim;
};

void mede(const Caso &c, const QByteArray &banco, int rodadas, int total)
{
    std::vector<double> primeira[2], fim[2], pico[2];
    int linhas[2] = {0, 0}, codigo[2] = {0, 0};
    for (int i = 0; i < rodadas; ++i) {
        for (int k = 0; k < 2; ++k) {
            const int qual = (i % 2 == 0) ? k : 1 - k; // alternating who goes first
            const Rodada r = qual == 0 ? roda(c.avisora, c.ateOFim)
                                       : roda({"sqlite3", "-readonly", banco, c.sql}, c.ateOFim);
            primeira[qual].push_back(r.primeiraMs);
            fim[qual].push_back(r.fimMs);
            pico[qual].push_back(r.picoMiB);
            linhas[qual] = r.linhas;
            codigo[qual] = r.codigo;
        }
    }
    const char *quem[2] = {"", "piso.sqlite3."};
    for (int k = 0; k < 2; ++k) {
        const QString nome = QStringLiteral("%1cli.%2").arg(QLatin1String(quem[k]), QLatin1String(c.nome));
        const QString n = QStringLiteral("[n=%1]").arg(total);
        figura(nome + QStringLiteral(".primeira_linha") + n, mediana(primeira[k]), "ms",
               QStringLiteral("mediana de %1; %2 linha(s) lida(s), código de saída %3")
                   .arg(rodadas).arg(linhas[k]).arg(codigo[k]));
        figura(nome + QStringLiteral(".fim") + n, mediana(fim[k]), "ms",
               c.ateOFim ? QStringLiteral("até o fim do processo") : QStringLiteral("até o fim do processo, o cano fechado após a 1a linha"));
        figura(nome + QStringLiteral(".pico") + n, mediana(pico[k]), "MiB", QStringLiteral("ru_maxrss do processo"));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int total = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const int rodadas = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;
    const QString avisora = QCoreApplication::applicationDirPath() + QStringLiteral("/avisora");
    if (!QFileInfo(avisora).isExecutable())
        falha(QStringLiteral("%1 não existe (construa o alvo avisora)").arg(avisora));

    const QString banco = QDir(pastaDosDados()).filePath(QStringLiteral("avisora-bench-cli-%1.db").arg(total));
    // A fixture of an earlier run is used again (AVISORA_BENCH_NOVO=1 makes it anew).
    if (!QFileInfo::exists(banco) || qEnvironmentVariableIntValue("AVISORA_BENCH_NOVO") == 1) {
        const double criacao = ms([&] { criaBanco(banco, total, 0); });
        figura(QStringLiteral("cli.fixture[n=%1]").arg(total), criacao / 1000.0, "s", QStringLiteral("criação do banco"));
    }
    // A rare word: one reminder in the fixture holds it.
    {
        sqlite3 *db = nullptr;
        confere(sqlite3_open(banco.toUtf8().constData(), &db), db, "open");
        const QByteArray sql = "UPDATE lembretes SET Lembrete = 'Renovar o passaporte na Polícia Federal' "
                               "WHERE Codigo = (SELECT Codigo FROM lembretes LIMIT 1 OFFSET "
            + QByteArray::number(total * 2 / 5) + ")";
        confere(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), db, "update");
        sqlite3_close(db);
    }
    qputenv("AVISORA_DB", banco.toUtf8());
    qputenv("AVISORA_REGISTRY", (banco + QStringLiteral(".registry.json")).toUtf8());

    // Now for --futuros, as the program reads it; a minute ahead of the rows of the first day
    // makes no difference to the plans.
    const QDateTime agora = QDateTime::currentDateTime();
    const QByteArray dia = agora.date().toString(Qt::ISODate).toUtf8();
    const QByteArray hora = agora.time().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8();
    const QByteArray prog = avisora.toUtf8();
    const QByteArray futuros = "select * from lembretes where ((data > '" + dia + "') or ((hora >= '" + hora
        + "') and (data = '" + dia + "'))) order by data asc, hora asc, codigo asc";

    // The start of avisora itself and of the shell, with no query: the floor of each.
    mede({"ajuda", {prog, "--ajuda"}, ".help", true}, banco.toUtf8(), rodadas, total);
    mede({"lista_futuros_head1", {prog, "--lista", "--futuros"}, futuros, false}, banco.toUtf8(), rodadas, total);
    mede({"procura_rara", {prog, "--procura", "passaporte"},
          "select lembretes.* from lembretes_busca join lembretes on lembretes.codigo = lembretes_busca.rowid "
          "where lembretes_busca match '\"passaporte\"*' order by data asc, hora asc, codigo asc",
          true},
         banco.toUtf8(), rodadas, total);
    // A word in every text: the index gives every row, which are then sorted.
    mede({"procura_comum", {prog, "--procura", "sexta"},
          "select lembretes.* from lembretes_busca join lembretes on lembretes.codigo = lembretes_busca.rowid "
          "where lembretes_busca match '\"sexta\"*' order by data asc, hora asc, codigo asc",
          true},
         banco.toUtf8(), 1, total);
    // The whole listing, read to its end.
    mede({"lista_toda", {prog, "--lista"}, "select * from lembretes order by data asc, hora asc, codigo asc", true},
         banco.toUtf8(), 1, total);
    return 0;
}
