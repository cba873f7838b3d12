// Converter throughput: 10^4 records of 1.x data into a fresh alias, against inserting
// the same rows one transaction each through SQLite's C API.
//
//   bench_converter [records] [rounds]   (default 10000 and 5)
//
// The conversion is the real window's run (TformConversor, "&Iniciar Conversão" pressed,
// its message answered at once), timed from the click to the window's close. The
// baseline opens the alias file as it is (WAL journal, SQLite's default
// synchronous=FULL, so every commit waits for the disk, as the engine's do) and
// inserts each row in BEGIN IMMEDIATE ... COMMIT with one prepared statement.
//
// Both run in rounds, each into a fresh database, the order swapped from one round to
// the next, so that a disk shared with other work weighs on both alike; the figures
// are the medians of the rounds and the median of the rounds' ratios. The 1.x files
// are written and put on the disk (syncfs) before anything is timed: a user's 1.x data
// lie on the disk for years, and a run right after writing them would wait for their
// write-back at its synced commits.
//
// To tell where the time goes it also times the 1.x reading alone (working copy,
// records, texts), the engine's posts alone (a reminder cursor, insert/set/post per
// row), and the window, the posts and the baseline with synchronous=NORMAL, which
// shows the work of each without the wait for the disk at every commit.
#include "bench/bench_util.h"
#include "converter/conversor_main.h"
#include "legacy/legacy_reader.h"
#include "platform/application.h"
#include "platform/grad_btn.h"
#include "platform/message_box.h"
#include "store/avisora_dados.h"
#include "store/engine.h"
#include "tests/reliability/dados_1x.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <vector>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace avisora;
using namespace avisora::bench;

namespace {

QString novoBanco(const QTemporaryDir &pasta, const QString &nome)
{
    const QString banco = pasta.filePath(nome);
    createAliasDatabase(banco, deliveredRows());
    return banco;
}

// Puts everything written under folder on the disk (on Linux the whole file system's
// pending writes; elsewhere nothing).
void gravaNoDisco(const QString &pasta)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        falha(QStringLiteral("não foi possível abrir %1").arg(pasta));
    ::syncfs(fd);
    ::close(fd);
#else
    Q_UNUSED(pasta);
#endif
}

// The processor time of the whole process (every thread), in milliseconds, read
// around each timed run: the part of a run that is the program's own work, beside the
// waits for the disk.
double cpuMs()
{
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}
double g_cpuUltimo = 0; // of the last conversion or baseline run

qint64 contaLinhas(const QString &banco)
{
    sqlite3 *db = nullptr;
    confere(sqlite3_open_v2(banco.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    sqlite3_stmt *st = nullptr;
    confere(sqlite3_prepare_v2(db, "SELECT count(*) FROM lembretes", -1, &st, nullptr), db, "count");
    sqlite3_step(st);
    const qint64 n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// synchronous = NORMAL on the engine's connection: what is left is the work of the
// program itself, without the wait for the disk at each commit.
void semSync()
{
    Database::connection().exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
}

double conversao(const QString &reminderDat, const QString &banco, int registros, bool sync = true)
{
    qputenv("AVISORA_DB", banco.toLocal8Bit());
    Database::reset();
    if (!sync)
        semSync();
    QStringList mensagens;
    MessageBox::setAnswerHook([&mensagens](const MessageBox::Shown &box) {
        mensagens << box.text;
        return true;
    });
    double tempo = 0;
    {
        TformConversor form;
        formConversor = &form;
        TDataModule1 dados;
        form.ArquivoDados = reminderDat;
        form.DadosEncontrados = true;
        form.show();
        QCoreApplication::processEvents();
        QEventLoop laco;
        QObject::connect(&form, &TformConversor::fechado, &laco, &QEventLoop::quit, Qt::QueuedConnection);
        QElapsedTimer t;
        const double cpu = cpuMs();
        t.start();
        QTimer::singleShot(0, form.GradBtn2, [&form] { form.GradBtn2->click(); });
        laco.exec();
        tempo = double(t.nsecsElapsed()) / 1e6;
        g_cpuUltimo = cpuMs() - cpu;
    }
    MessageBox::setAnswerHook({});
    Database::reset();
    if (mensagens != QStringList{TformConversor::textoSucesso()})
        falha(QStringLiteral("a conversão terminou com: %1").arg(mensagens.join(QStringLiteral(" / "))));
    if (contaLinhas(banco) != registros)
        falha(QStringLiteral("a conversão gravou %1 linhas, não %2").arg(contaLinhas(banco)).arg(registros));
    return tempo;
}

double leituraSozinha(const QString &reminderDat, int registros)
{
    int n = 0;
    const double tempo = ms([&] {
        legacy::LegacyReader leitor;
        if (!leitor.makeWorkingCopy(reminderDat) || !leitor.open())
            falha(leitor.errorString());
        for (legacy::LegacyRecord r; leitor.next(r);)
            ++n;
        if (leitor.hasError())
            falha(leitor.errorString());
        leitor.removeWorkingCopy();
    });
    if (n != registros)
        falha(QStringLiteral("a leitura deu %1 registros").arg(n));
    return tempo;
}

double postsSozinhos(const QString &banco, int registros, bool sync = true)
{
    qputenv("AVISORA_DB", banco.toLocal8Bit());
    Database::reset();
    if (!sync)
        semSync();
    const double tempo = ms([&] {
        std::unique_ptr<Table> t = TDataModule1::newLembretesCursor();
        t->open();
        for (int n = 0; n < registros; ++n) {
            const TDateTime dh = FromQDateTime(avisora::test::dataHora1x(n));
            t->insert();
            t->setAsDateTime(QStringLiteral("Data"), dh);
            t->setAsDateTime(QStringLiteral("Hora"), dh);
            t->setAsInteger(QStringLiteral("Repeticao"), 1);
            t->setAsString(QStringLiteral("Lembrete"), avisora::test::texto1x(n));
            t->post();
        }
        t->close();
    });
    Database::reset();
    if (contaLinhas(banco) != registros)
        falha(QStringLiteral("os posts gravaram %1 linhas").arg(contaLinhas(banco)));
    return tempo;
}

double baseline(const QString &banco, int registros, const char *synchronous)
{
    sqlite3 *db = nullptr;
    confere(sqlite3_open_v2(banco.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    sqlite3_busy_timeout(db, 5000);
    if (synchronous)
        confere(sqlite3_exec(db, synchronous, nullptr, nullptr, nullptr), db, "pragma");
    sqlite3_stmt *st = nullptr;
    confere(sqlite3_prepare_v2(db, "INSERT INTO lembretes (Data, Hora, Lembrete, Repeticao) VALUES (?, ?, ?, 1)",
                               -1, &st, nullptr), db, "prepare");
    const double cpu = cpuMs();
    const double tempo = ms([&] {
        for (int n = 0; n < registros; ++n) {
            const QDateTime dh = avisora::test::dataHora1x(n);
            const QByteArray d = dh.date().toString(Qt::ISODate).toUtf8();
            const QByteArray h = dh.time().toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8();
            const QByteArray texto = avisora::test::texto1x(n).toUtf8();
            confere(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
            sqlite3_bind_text(st, 1, d.constData(), int(d.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, h.constData(), int(h.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, texto.constData(), int(texto.size()), SQLITE_TRANSIENT);
            confere(sqlite3_step(st), db, "insert");
            sqlite3_reset(st);
            confere(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        }
    });
    g_cpuUltimo = cpuMs() - cpu;
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (contaLinhas(banco) != registros)
        falha(QStringLiteral("a referência gravou %1 linhas").arg(contaLinhas(banco)));
    return tempo;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    app.setTitle(QStringLiteral("Conversor de dados"));
    app.setProductTitle(QStringLiteral("Avisora 99"));
    app.setQuitOnLastWindowClosed(false);
    const int registros = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const int rodadas = std::max(1, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5);

    QTemporaryDir pasta(pastaDosDados() + QStringLiteral("/avisora-bench-XXXXXX"));
    const QString reminderDat = avisora::test::escreveDados1x(pasta.filePath(QStringLiteral("Dados")), registros);
    gravaNoDisco(pasta.path());

    std::vector<double> tConversoes, tBases, razoes, cpuConversoes, cpuBases;
    for (int r = 0; r < rodadas; ++r) {
        const QString sufixo = QString::number(r) + QStringLiteral(".db");
        double tc = 0, tb = 0;
        // Each run starts with nothing of the runs before waiting to be written.
        auto converte = [&] {
            const QString banco = novoBanco(pasta, QStringLiteral("conversao") + sufixo);
            gravaNoDisco(pasta.path());
            tc = conversao(reminderDat, banco, registros);
            cpuConversoes.push_back(g_cpuUltimo);
        };
        auto referencia = [&] {
            const QString banco = novoBanco(pasta, QStringLiteral("base") + sufixo);
            gravaNoDisco(pasta.path());
            tb = baseline(banco, registros, nullptr);
            cpuBases.push_back(g_cpuUltimo);
        };
        if (r % 2 == 0) {
            converte();
            referencia();
        } else {
            referencia();
            converte();
        }
        tConversoes.push_back(tc);
        tBases.push_back(tb);
        razoes.push_back(tb / tc); // throughput of the window over the baseline's
    }
    const double tConversao = mediana(tConversoes);
    const double tBase = mediana(tBases);
    const double tLeitura = leituraSozinha(reminderDat, registros);
    const double tPosts = postsSozinhos(novoBanco(pasta, QStringLiteral("posts.db")), registros);
    const double tBaseNormal = baseline(novoBanco(pasta, QStringLiteral("normal.db")), registros, "PRAGMA synchronous = NORMAL");
    const double tConversaoNormal = conversao(reminderDat, novoBanco(pasta, QStringLiteral("conversao-normal.db")), registros, false);
    const double tPostsNormal = postsSozinhos(novoBanco(pasta, QStringLiteral("posts-normal.db")), registros, false);

    const QString nota = QStringLiteral("%1 registros, mediana de %2 rodadas").arg(registros).arg(rodadas);
    auto porSegundo = [registros](double ms) { return registros / (ms / 1000.0); };
    QStringList porRodada;
    for (double razao : razoes)
        porRodada << QString::number(razao, 'f', 3);
    figura("conversor.registros_por_s", porSegundo(tConversao), "reg/s", nota + QStringLiteral(", a janela inteira"));
    figura("conversor.referencia_C_por_s", porSegundo(tBase), "reg/s",
           nota + QStringLiteral(", C API, uma transação por linha, synchronous=FULL (padrão)"));
    figura("conversor.razao", mediana(razoes), "x",
           QStringLiteral("mediana das razões de cada rodada, conversor / referência em registros/s (%1); meta >= 1.0")
               .arg(porRodada.join(QStringLiteral(", "))));
    figura("conversor.por_registro", tConversao / registros, "ms", QStringLiteral("a janela inteira"));
    figura("conversor.referencia_C_por_registro", tBase / registros, "ms", QStringLiteral("synchronous=FULL"));
    figura("conversor.cpu_por_registro", mediana(cpuConversoes) / registros, "ms",
           QStringLiteral("tempo de processador do processo (todas as threads) na janela inteira"));
    figura("conversor.referencia_C_cpu_por_registro", mediana(cpuBases) / registros, "ms",
           QStringLiteral("o mesmo na referência"));
    figura("conversor.leitura_1x_por_registro", tLeitura / registros, "ms", QStringLiteral("cópia de trabalho, registros e textos, sem gravar"));
    figura("conversor.post_motor_por_registro", tPosts / registros, "ms", QStringLiteral("insert/set/post num cursor, sem ler o 1.x"));
    figura("conversor.NORMAL_por_registro", tConversaoNormal / registros, "ms", QStringLiteral("a janela inteira com synchronous=NORMAL: o trabalho do programa"));
    figura("conversor.post_motor_NORMAL_por_registro", tPostsNormal / registros, "ms", QStringLiteral("os posts sozinhos com synchronous=NORMAL"));
    figura("conversor.referencia_C_NORMAL_por_registro", tBaseNormal / registros, "ms", QStringLiteral("synchronous=NORMAL: o custo do sync de cada commit"));
    return 0;
}
