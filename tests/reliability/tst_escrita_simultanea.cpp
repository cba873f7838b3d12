// avisora and the converter writing the same alias at once.
//
// The converter runs as a real process (converte_automatico) over 1.x data while this
// process does what avisora does meanwhile: due checks whose windows mark their
// reminders, closes that clear the marks, new reminders posted on the data module's
// table. Every step goes through the event loop, so an engine error would reach the
// standard error box. Neither side may show "database is locked" or any other error,
// and nothing may be lost: every converted record, every reminder added here, every
// mark cleared.
#include "alerting/avisora_exibe.h"
#include "platform/message_box.h"
#include "settings/avisora_configdados.h"
#include "shell/avisora_main.h"
#include "store/avisora_dados.h"
#include "store/engine.h"
#include "tests/reliability/dados_1x.h"
#include "tests/support/program_fixture.h"
#include "tests/support/reminder_windows.h"
#include "tests/support/core/test_alias.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

using namespace avisora;
using namespace avisora::test;

namespace {

const QDate kHoje(2026, 12, 15);
constexpr int kRegistros = 2000;
constexpr int kVencidos = 20;

} // namespace

class TestEscritaSimultanea : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        Application::instance()->setTitle(QStringLiteral("Avisora 99"));
        m_f = std::make_unique<ProgramFixture>();
        MessageBox::setAnswerHook([](const MessageBox::Shown &) { return true; });
    }
    void cleanup()
    {
        closeReminderWindows();
        MessageBox::setAnswerHook({});
        m_f.reset();
    }

    void conversorEAvisoraAoMesmoTempo();

private:
    std::unique_ptr<ProgramFixture> m_f;
};

void TestEscritaSimultanea::conversorEAvisoraAoMesmoTempo()
{
    for (int i = 0; i < kVencidos; ++i)
        m_f->alias.addReminder(kHoje.addDays(-1), QTime(8, 0).addSecs(60 * i), QStringLiteral("vencido %1").arg(i));
    const QString programas = m_f->alias.folder() + QStringLiteral("/Program Files");
    avisora::test::escreveDados1x(programas + QStringLiteral("/Zimbrel/Lembrete/Dados"), kRegistros);
    {
        QJsonObject chave{{QStringLiteral("ProgramFilesDir"), programas}};
        QFile f(m_f->alias.registryPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(QJsonObject{
            {QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion"), chave}}).toJson());
    }

    TformAvisora2Main main({QStringLiteral("avisora")});
    main.TimerCheck->stop();
    Table *tabela = m_f->dados.tableLembretes;

    QProcess conversor;
    conversor.setProgram(QStringLiteral(AVISORA_CONVERTE_AUTOMATICO));
    conversor.start();
    QVERIFY(conversor.waitForStarted(10000));

    // The converter's writes under way before avisora's begin.
    QTRY_VERIFY_WITH_TIMEOUT(m_f->alias.count() > kVencidos, 20000);

    int minuto = 30;
    int checagens = 0, sobrepostas = 0, incluidos = 0;
    qint64 maisLonga = 0;
    bool terminou = false;
    connect(&conversor, &QProcess::finished, this, [&terminou] { terminou = true; });
    while (!terminou && checagens < 2000) {
        const int convertidosAntes = m_f->alias.count() - kVencidos - incluidos;
        QElapsedTimer volta;
        volta.start();
        // A due check: a window for each due reminder, each marking it.
        m_f->clock.set(QDateTime(kHoje, QTime(10 + minuto / 60, minuto % 60, 0, 200)));
        ++minuto;
        QTimer::singleShot(0, &main, [&main] { main.TimerCheckTimer(); });
        QTest::qWait(5);
        ++checagens;
        QCOMPARE(main.ultimaChecagem().size(), kVencidos);
        // A new reminder on the edit window's table, then every window closed.
        QTimer::singleShot(0, this, [&] {
            tabela->open();
            tabela->insert();
            tabela->setAsDateTime(QStringLiteral("Data"), FromQDate(kHoje.addDays(30)));
            tabela->setAsDateTime(QStringLiteral("Hora"), FromQTime(QTime(7, 0).addSecs(incluidos)));
            tabela->setAsInteger(QStringLiteral("Repeticao"), 1);
            tabela->setAsString(QStringLiteral("Lembrete"), QStringLiteral("incluído durante a conversão %1").arg(incluidos));
            tabela->post();
            tabela->close();
            ++incluidos;
        });
        QTest::qWait(5);
        closeReminderWindows();
        maisLonga = std::max(maisLonga, volta.elapsed());
        const int convertidosDepois = m_f->alias.count() - kVencidos - incluidos;
        if (convertidosDepois > convertidosAntes)
            ++sobrepostas;
        QVERIFY2(MessageBox::shown().isEmpty(), qPrintable(MessageBox::shown().value(0).text));
    }
    QVERIFY(terminou || conversor.waitForFinished(120000));
    // Each write of this side waits for the converter's write lock (the busy handler
    // sleeps in growing steps while the converter takes the lock again at once).
    qInfo("%d checagens, %d durante as gravações do conversor, %d lembretes incluídos; "
          "a volta mais longa (%d marcas, %d desmarcas, 1 inclusão): %lld ms",
          checagens, sobrepostas, incluidos, kVencidos, kVencidos, maisLonga);

    // The converter saw no error either.
    QCOMPARE(conversor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(conversor.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             QStringList({QStringLiteral("iniciado"), QStringLiteral("Avisora 99|Conversão de dados concluída")}));
    QCOMPARE(conversor.exitCode(), 0);
    QVERIFY(sobrepostas > 0); // the two really wrote at the same time

    // Nothing lost: every converted record once, every reminder added here, no mark left.
    QCOMPARE(MessageBox::shown().size(), 0);
    QCOMPARE(m_f->alias.count(), kVencidos + kRegistros + incluidos);
    for (int n = 0; n < kRegistros; ++n) {
        const QDateTime dh = avisora::test::dataHora1x(n);
        QCOMPARE(m_f->alias.scalar(QStringLiteral("SELECT count(*) FROM lembretes WHERE Lembrete = ? AND Data = ? AND Hora = ?"),
                                 {avisora::test::texto1x(n), dh.date().toString(Qt::ISODate),
                                  dh.time().toString(QStringLiteral("hh:mm:ss.zzz"))}).toInt(),
                 1);
    }
    QCOMPARE(m_f->alias.scalar(QStringLiteral("SELECT count(*) FROM lembretes WHERE Lembrete LIKE 'incluído durante%'")).toInt(),
             incluidos);
    QCOMPARE(m_f->alias.scalar(QStringLiteral("SELECT count(*) FROM lembretes WHERE Exibindo")).toInt(), 0);
    QCOMPARE(m_f->alias.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

AVISORA_TEST_MAIN(TestEscritaSimultanea)
#include "tst_escrita_simultanea.moc"
