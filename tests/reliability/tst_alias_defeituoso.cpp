// A bad alias under the running due check: the file missing, not a database, empty,
// its reminder table or a column missing.
//
// Each check then ends in the standard error box with a text that says what is wrong,
// opens no window, and leaves the timer armed for the next minute; the program goes
// on, the next check tries again (and reports again), and once the alias is mended
// the next check opens the due reminder.
#include "alerting/avisora_exibe.h"
#include "platform/message_box.h"
#include "settings/avisora_configdados.h"
#include "shell/avisora_main.h"
#include "store/avisora_dados.h"
#include "store/engine.h"
#include "tests/support/program_fixture.h"
#include "tests/support/reminder_windows.h"
#include "tests/support/core/test_alias.h"
#include "tests/support/test_main.h"

#include <QFile>
#include <QTimer>

using namespace avisora;
using namespace avisora::test;

namespace {

const QDate kHoje(2026, 12, 15);

enum class Defeito { ArquivoAusente, NaoEhBanco, ArquivoVazio, TabelaAusente, ColunaAusente };

void removeBanco(const QString &path)
{
    for (const char *sufixo : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(sufixo));
}

} // namespace

Q_DECLARE_METATYPE(Defeito)

class TestAliasDefeituoso : public QObject {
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
        MessageBox::setAnswerHook({});
        closeReminderWindows();
        m_f.reset();
    }

    void cadaChecagemRelataEOProgramaContinua_data();
    void cadaChecagemRelataEOProgramaContinua();

private:
    // The tick of the minute `minuto` past 10 h, through the event loop as the timer
    // delivers it: what the check throws reaches the application's error box.
    void tique(TformAvisora2Main &main, int minuto)
    {
        m_f->clock.set(QDateTime(kHoje, QTime(10, minuto, 0, 200)));
        QTimer::singleShot(0, &main, [&main] { main.TimerCheckTimer(); });
        QTest::qWait(20);
    }

    std::unique_ptr<ProgramFixture> m_f;
};

void TestAliasDefeituoso::cadaChecagemRelataEOProgramaContinua_data()
{
    QTest::addColumn<Defeito>("defeito");
    QTest::addColumn<QStringList>("diz"); // words the error text holds, any case
    QTest::newRow("arquivo ausente") << Defeito::ArquivoAusente << QStringList{QStringLiteral("não existe"), QStringLiteral("avisora_instala")};
    QTest::newRow("não é um banco de dados") << Defeito::NaoEhBanco << QStringList{QStringLiteral("não pode ser aberto")};
    QTest::newRow("arquivo vazio") << Defeito::ArquivoVazio << QStringList{QStringLiteral("lembretes")};
    QTest::newRow("tabela de lembretes ausente") << Defeito::TabelaAusente << QStringList{QStringLiteral("lembretes")};
    QTest::newRow("coluna Exibindo ausente") << Defeito::ColunaAusente << QStringList{QStringLiteral("exibindo")};
}

void TestAliasDefeituoso::cadaChecagemRelataEOProgramaContinua()
{
    QFETCH(Defeito, defeito);
    QFETCH(QStringList, diz);

    m_f->alias.addReminder(kHoje.addDays(-1), QTime(23, 0), QStringLiteral("vencido ontem"));
    m_f->alias.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const QString banco = m_f->alias.databasePath();
    const QString copia = banco + QStringLiteral(".bom");
    QVERIFY(QFile::copy(banco, copia));

    switch (defeito) {
    case Defeito::ArquivoAusente:
        removeBanco(banco);
        break;
    case Defeito::NaoEhBanco: {
        removeBanco(banco);
        QFile f(banco);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("Lembretes do Avisora\r\n").repeated(300));
        break;
    }
    case Defeito::ArquivoVazio: {
        removeBanco(banco);
        QFile f(banco);
        QVERIFY(f.open(QIODevice::WriteOnly));
        break;
    }
    case Defeito::TabelaAusente:
        m_f->alias.exec(QStringLiteral("DROP TABLE lembretes"));
        break;
    case Defeito::ColunaAusente:
        m_f->alias.exec(QStringLiteral("ALTER TABLE lembretes DROP COLUMN Exibindo"));
        break;
    }
    Database::reset();

    TformAvisora2Main main({QStringLiteral("avisora")});
    for (int minuto : {30, 31}) {
        MessageBox::clearShown();
        tique(main, minuto);
        QCOMPARE(MessageBox::shown().size(), 1);
        const MessageBox::Shown caixa = MessageBox::shown().first();
        qInfo("%d: %s", minuto, qPrintable(caixa.text));
        QCOMPARE(caixa.caption, QStringLiteral("Avisora 99"));
        QVERIFY(!caixa.question);
        for (const QString &palavra : diz)
            QVERIFY2(caixa.text.contains(palavra, Qt::CaseInsensitive), qPrintable(caixa.text));
        QCOMPARE(visibleReminderWindowCount(), 0);
        // Re-armed before the check began, towards the next change of the minute.
        QCOMPARE(main.UltimoMinuto, quint16(minuto));
        QCOMPARE(main.TimerCheck->interval(), 20000);
        QVERIFY(main.TimerCheck->isActive());
        QVERIFY(!main.QueryCheca->isOpen());
    }

    // The alias mended: the next check works and opens the due reminder.
    Database::reset();
    removeBanco(banco);
    QVERIFY(QFile::copy(copia, banco));
    MessageBox::clearShown();
    tique(main, 32);
    QCOMPARE(MessageBox::shown().size(), 0);
    QCOMPARE(main.ultimaChecagem().size(), 1);
    QCOMPARE(visibleReminderWindowCount(), 1);
}

AVISORA_TEST_MAIN(TestAliasDefeituoso)
#include "tst_alias_defeituoso.moc"
