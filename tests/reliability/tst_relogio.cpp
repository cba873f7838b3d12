// The clock set back and forward while avisora runs (a fake clock driving TimerCheck).
//
// Whatever the jumps, every reminder whose moment the clock has passed opens at the
// first check after it (none is lost), and no reminder is ever on screen in two
// windows at once: a reminder on screen stays marked, so a check after a jump back
// does not open it again.
#include "alerting/avisora_exibe.h"
#include "platform/message_box.h"
#include "settings/avisora_configdados.h"
#include "shell/avisora_main.h"
#include "store/avisora_dados.h"
#include "tests/support/program_fixture.h"
#include "tests/support/reminder_windows.h"
#include "tests/support/core/test_alias.h"
#include "tests/support/test_main.h"

#include <QMap>
#include <QTimer>

using namespace avisora;
using namespace avisora::test;

namespace {

const QDate kHoje(2026, 12, 15);

// Codigo -> how many windows show it.
QMap<int, int> naTela()
{
    QMap<int, int> m;
    for (TformExibeLembretes *r : visibleReminderWindows())
        ++m[r->CodigoLembrete];
    return m;
}

void fecha(int codigo)
{
    for (TformExibeLembretes *r : visibleReminderWindows())
        if (r->CodigoLembrete == codigo)
            r->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestRelogio : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_f = std::make_unique<ProgramFixture>();
        MessageBox::setAnswerHook([](const MessageBox::Shown &) { return true; });
    }
    void cleanup()
    {
        closeReminderWindows();
        MessageBox::setAnswerHook({});
        m_f.reset();
    }

    void saltosParaTrasEParaFrente();
    void saltoDeUmaHoraExataEsperaAMudancaDoMinuto();

private:
    // One tick of TimerCheck at `quando` (the timer is driven by hand).
    void tique(const QDateTime &quando)
    {
        m_f->clock.set(quando);
        m_main->TimerCheckTimer();
        QCoreApplication::processEvents();
        // Never two windows of one reminder, after any tick.
        const QMap<int, int> m = naTela();
        for (auto it = m.begin(); it != m.end(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(QStringLiteral("lembrete %1 em %2 janelas às %3")
                                                     .arg(it.key()).arg(it.value()).arg(quando.toString())));
    }
    QDateTime em(int h, int m, int s = 0, int dias = 0) const
    {
        return QDateTime(kHoje.addDays(dias), QTime(h, m, s, 200));
    }

    std::unique_ptr<ProgramFixture> m_f;
    TformAvisora2Main *m_main = nullptr;
};

void TestRelogio::saltosParaTrasEParaFrente()
{
    const int r1030 = int(m_f->alias.addReminder(kHoje, QTime(10, 30), QStringLiteral("10:30")));
    const int r1045 = int(m_f->alias.addReminder(kHoje, QTime(10, 45), QStringLiteral("10:45")));
    const int r1100 = int(m_f->alias.addReminder(kHoje, QTime(11, 0), QStringLiteral("11:00")));
    const int r1200 = int(m_f->alias.addReminder(kHoje, QTime(12, 0), QStringLiteral("12:00")));
    const int amanha = int(m_f->alias.addReminder(kHoje.addDays(1), QTime(9, 0), QStringLiteral("amanhã 9:00")));
    TformAvisora2Main main({QStringLiteral("avisora")});
    m_main = &main;
    main.TimerCheck->stop(); // ticks come from the test

    tique(em(10, 30));
    QCOMPARE(naTela().keys(), QList<int>({r1030}));

    // Back more than an hour, while the 10:30 window is open: it stays alone.
    tique(em(9, 15));
    QCOMPARE(naTela().keys(), QList<int>({r1030}));
    // Closed at 9:16: at 9:17 it is not due by the clock, so nothing opens.
    fecha(r1030);
    tique(em(9, 17));
    QVERIFY(naTela().isEmpty());

    // Forward past four reminders' moments: all four at the next check, once each.
    tique(em(12, 5));
    QCOMPARE(naTela().keys(), QList<int>({r1030, r1045, r1100, r1200}));
    QCOMPARE(main.ultimaChecagem().size(), 4);

    // Back to a minute of the same number (11:05 after 12:05): no check until the
    // minute changes; the timer waits for its change meanwhile.
    tique(em(11, 5, 50));
    QCOMPARE(main.UltimoMinuto, quint16(5));
    QCOMPARE(main.TimerCheck->interval(), 9800);
    QCOMPARE(main.ultimaChecagem().size(), 4);
    tique(em(11, 6));
    QCOMPARE(main.ultimaChecagem().size(), 0); // a check ran and found nothing new
    QCOMPARE(naTela().keys(), QList<int>({r1030, r1045, r1100, r1200}));

    // Closed while the clock is back at 11:06: 10:30 and 10:45 are due again by it.
    closeReminderWindows();
    tique(em(11, 7));
    QCOMPARE(naTela().keys(), QList<int>({r1030, r1045, r1100}));

    // Across midnight: tomorrow's 9:00 joins, today's on screen are not doubled.
    tique(em(9, 30, 0, 1));
    QCOMPARE(naTela().keys(), QList<int>({r1030, r1045, r1100, r1200, amanha}));
    QCOMPARE(main.ultimaChecagem().size(), 2);

    // Back to yesterday: everything stays on screen once; nothing new.
    tique(em(23, 59, 0, -1));
    QCOMPARE(main.ultimaChecagem().size(), 0);
    QCOMPARE(naTela().size(), 5);

    // Every window closed and the clock right again: all five due, all five open.
    closeReminderWindows();
    tique(em(9, 31, 0, 1));
    QCOMPARE(naTela().keys(), QList<int>({r1030, r1045, r1100, r1200, amanha}));
    QCOMPARE(MessageBox::shown().size(), 0);
    QCOMPARE(m_f->alias.scalar(QStringLiteral("SELECT count(*) FROM lembretes WHERE Exibindo")).toInt(), 5);
    closeReminderWindows();
    QCOMPARE(m_f->alias.scalar(QStringLiteral("SELECT count(*) FROM lembretes WHERE Exibindo")).toInt(), 0);
    m_main = nullptr;
}

void TestRelogio::saltoDeUmaHoraExataEsperaAMudancaDoMinuto()
{
    // Only the minute of the hour is compared: a jump of exactly one hour looks like
    // an early tick, and the reminder of the hour in between opens a minute later,
    // at the next change of minute; it is delayed, not lost.
    const int r1300 = int(m_f->alias.addReminder(kHoje, QTime(13, 0), QStringLiteral("13:00")));
    TformAvisora2Main main({QStringLiteral("avisora")});
    m_main = &main;
    main.TimerCheck->stop();
    tique(em(12, 5));
    QVERIFY(naTela().isEmpty());
    tique(em(13, 5, 10));
    QVERIFY(naTela().isEmpty());
    QCOMPARE(main.TimerCheck->interval(), 20000);
    tique(em(13, 6));
    QCOMPARE(naTela().keys(), QList<int>({r1300}));
    m_main = nullptr;
}

AVISORA_TEST_MAIN(TestRelogio)
#include "tst_relogio.moc"
