// The converter killed (SIGKILL) at random points of its run, many times over.
//
// Each record is stored in its own transaction, so whatever moment the kill comes, the
// database passes its integrity check, every row a killed run left is a complete record
// (its day, time and text as in the 1.x data), the rows are always a prefix of the
// records in file order with none twice, and the next run goes on cleanly from where the
// killed one stopped (a stale Teste.dat replaced, the WAL journal recovered, the records
// already stored not added again). Once every record is stored the table is emptied, so
// that later rounds are killed midway too.
//
// A kill falls at a random point of the run's progress: once the run has stored a
// random number k of rows (0 to all), a few milliseconds later; for k = 0, at a random
// moment of the program's start. Watching the rows rather than the clock covers the
// whole run whatever the disk's speed. Each post waits for the disk (a synced commit,
// some milliseconds), so the fixture is kept small enough for the test to stay well
// under a minute; AVISORA_REGISTROS=<n> runs a longer soak. The random points come
// from a seed printed at the start; AVISORA_SEMENTE=<seed> repeats a sequence.
#include "tests/reliability/dados_1x.h"
#include "tests/support/core/test_alias.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

using namespace avisora;
using avisora::test::TestAlias;

namespace {

constexpr int kInterrupcoes = 20;

int registros()
{
    const int n = qEnvironmentVariableIntValue("AVISORA_REGISTROS");
    return n > 0 ? n : 200;
}

struct Resultado {
    bool terminou = false; // ended by itself (not killed)
    int codigo = -1;
    QStringList mensagens; // "caption|text" of each message box
};

} // namespace

class TestConversaoInterrompida : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void mortoEmPontosAoAcaso();

private:
    // Where a run is killed: once it stored `linhas` rows, atrasoMs later; with
    // linhas 0, atrasoMs after the program started.
    struct Ponto {
        int linhas;
        int atrasoMs;
    };
    // Runs the converter to its end, or kills it at the point given.
    Resultado roda(const Ponto *ponto = nullptr);
    // Checks every row: records 0..k-1 of the 1.x data, in order, complete and each
    // once; returns k (-1 when they are not).
    int confereLinhas();
    qlonglong maiorCodigo() const;

    std::unique_ptr<TestAlias> m_alias;
    QString m_dados;  // the data folder (Zimbrel/Lembrete/Dados)
    quint32 m_semente = 0;
    int m_registros = registros();
};

void TestConversaoInterrompida::initTestCase()
{
    m_semente = qEnvironmentVariableIsSet("AVISORA_SEMENTE")
        ? quint32(qEnvironmentVariableIntValue("AVISORA_SEMENTE"))
        : QRandomGenerator::global()->generate();
    qInfo("semente: %u (AVISORA_SEMENTE=%u repete esta sequência)", m_semente, m_semente);
}

void TestConversaoInterrompida::init()
{
    m_alias = std::make_unique<TestAlias>();
    const QString programas = m_alias->folder() + QStringLiteral("/Program Files");
    m_dados = programas + QStringLiteral("/Zimbrel/Lembrete/Dados");
    avisora::test::escreveDados1x(m_dados, m_registros);
    // The converter finds the data below the program-files folder the registry names.
    QJsonObject chave{{QStringLiteral("ProgramFilesDir"), programas}};
    QJsonObject registro{{QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion"), chave}};
    QFile f(m_alias->registryPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(registro).toJson());
}

void TestConversaoInterrompida::cleanup()
{
    m_alias.reset();
}

Resultado TestConversaoInterrompida::roda(const Ponto *ponto)
{
    QProcess p;
    p.setProgram(QStringLiteral(AVISORA_CONVERTE_AUTOMATICO));
    p.setProcessChannelMode(QProcess::SeparateChannels);
    const qlonglong antes = maiorCodigo();
    QElapsedTimer relogio;
    relogio.start();
    p.start();
    Resultado r;
    if (!p.waitForStarted(10000))
        return r;
    if (ponto) {
        bool morto = false;
        while (!morto && !p.waitForFinished(2)) {
            const bool chegou = ponto->linhas == 0
                ? relogio.elapsed() >= ponto->atrasoMs
                : m_alias->scalar(QStringLiteral("SELECT count(*) FROM lembretes WHERE Codigo > ?"), {antes}).toInt()
                      >= ponto->linhas;
            if (chegou) {
                if (ponto->linhas > 0)
                    QThread::msleep(ulong(ponto->atrasoMs));
                p.kill(); // SIGKILL
                p.waitForFinished(10000);
                morto = true;
            }
        }
        r.terminou = !morto;
    } else {
        p.waitForFinished(300000);
        r.terminou = p.exitStatus() == QProcess::NormalExit;
    }
    r.codigo = p.exitCode();
    for (const QByteArray &linha : p.readAllStandardOutput().split('\n'))
        if (!linha.isEmpty() && linha != "iniciado")
            r.mensagens << QString::fromUtf8(linha);
    return r;
}

qlonglong TestConversaoInterrompida::maiorCodigo() const
{
    return m_alias->scalar(QStringLiteral("SELECT coalesce(max(Codigo), 0) FROM lembretes")).toLongLong();
}

int TestConversaoInterrompida::confereLinhas()
{
    const QList<QVariantList> linhas = m_alias->rows(
        QStringLiteral("SELECT Data, Hora, Lembrete, Repeticao, Exibindo, typeof(Data), typeof(Hora) "
                       "FROM lembretes ORDER BY Codigo"));
    int n = 0;
    for (const QVariantList &l : linhas) {
        const QDateTime esperado = avisora::test::dataHora1x(n);
        const QString onde = QStringLiteral("registro %1").arg(n);
        if (l.at(5).toString() != QLatin1String("text") || l.at(6).toString() != QLatin1String("text")
            || l.at(0).toString() != esperado.date().toString(Qt::ISODate)
            || l.at(1).toString() != esperado.time().toString(QStringLiteral("hh:mm:ss.zzz"))
            || l.at(2).toString() != avisora::test::texto1x(n) || l.at(3).toInt() != 1 || l.at(4).toInt() != 0) {
            qWarning("%s: %s %s %s [%s] rep %s exib %s", qPrintable(onde), qPrintable(l.at(5).toString()),
                     qPrintable(l.at(0).toString()), qPrintable(l.at(1).toString()), qPrintable(l.at(2).toString()),
                     qPrintable(l.at(3).toString()), qPrintable(l.at(4).toString()));
            return -1;
        }
        ++n;
    }
    return n;
}

void TestConversaoInterrompida::mortoEmPontosAoAcaso()
{
    const QString concluida = QStringLiteral("Avisora 99|Conversão de dados concluída");
    QRandomGenerator aleatorio(m_semente);
    int mortas = 0;
    for (int i = 0; i < kInterrupcoes; ++i) {
        const int jaGravados = confereLinhas();
        Ponto ponto{int(aleatorio.bounded(quint32(m_registros - jaGravados + 1))), 0};
        ponto.atrasoMs = ponto.linhas == 0 ? int(aleatorio.bounded(400u)) : int(aleatorio.bounded(4u));
        const QString onde = QStringLiteral("rodada %1 sobre %2 linhas, morta após %3 linhas e %4 ms")
                                 .arg(i).arg(jaGravados).arg(ponto.linhas).arg(ponto.atrasoMs);
        const Resultado r = roda(&ponto);
        QCOMPARE(m_alias->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const int gravados = confereLinhas();
        QVERIFY2(gravados >= jaGravados + ponto.linhas || (r.terminou && gravados == m_registros), qPrintable(onde));
        if (r.terminou) {
            // It finished before the kill came: then it converted everything, and said
            // how many it found stored already.
            QCOMPARE(gravados, m_registros);
            QVERIFY2(!r.mensagens.isEmpty() && r.mensagens.first() == concluida, qPrintable(r.mensagens.join('\n')));
            QCOMPARE(r.mensagens.size(), jaGravados > 0 ? 2 : 1);
        } else {
            ++mortas;
            // Killed before its end message, or (all rows stored) while showing it.
            if (gravados < m_registros)
                QVERIFY2(r.mensagens.isEmpty(), qPrintable(r.mensagens.join(QLatin1Char('\n'))));
        }
        if (gravados == m_registros)
            m_alias->exec(QStringLiteral("DELETE FROM lembretes"));
    }
    qInfo("%d de %d rodadas mortas no meio", mortas, kInterrupcoes);
    QVERIFY(mortas > 0);

    // After all that, a run to its end still works, stores the rest once and leaves no
    // working copy.
    QElapsedTimer relogio;
    relogio.start();
    const Resultado ultimo = roda();
    qInfo("uma conversão até o fim de %d registros: %lld ms", m_registros, relogio.elapsed());
    QVERIFY2(ultimo.terminou && ultimo.codigo == 0, qPrintable(ultimo.mensagens.join(QLatin1Char('\n'))));
    QVERIFY(!ultimo.mensagens.isEmpty());
    QCOMPARE(ultimo.mensagens.first(), concluida);
    QCOMPARE(confereLinhas(), m_registros);
    QVERIFY(!QFile::exists(m_dados + QStringLiteral("/Teste.dat")));
    QCOMPARE(m_alias->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(TestConversaoInterrompida)
#include "tst_conversao_interrompida.moc"
