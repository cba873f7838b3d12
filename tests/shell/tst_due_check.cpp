// The due check: minute-aligned timing, what it selects, the sound, the cascade.
#include "alerting/avisora_exibe.h"
#include "platform/memo.h"
#include "platform/message_box.h"
#include "platform/sound.h"
#include "settings/avisora_configdados.h"
#include "shell/avisora_main.h"
#include "shell/startup.h"
#include "store/avisora_dados.h"
#include "tests/support/program_fixture.h"
#include "tests/support/reminder_windows.h"
#include "tests/support/core/test_alias.h"
#include "tests/support/test_main.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

using namespace avisora;
using namespace avisora::test;

namespace {
// A fixed day, so the dates in every test are known; the fixture clock is set to times on this
// day.
const QDate kHoje(2026, 12, 15);

// Joins a time with kHoje unless another day is given.
QDateTime at(const QTime &t, const QDate &d = kHoje) { return QDateTime(d, t); }

} // namespace

class TestDueCheck : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A fresh fixture for each test function, with its own database and clock.
        m_f = std::make_unique<ProgramFixture>();
    }
    void cleanup()
    {
        // Windows are closed while the fixture still exists, because closing a window clears its
        // mark in the database, as closedWindowIsDueAgain shows.
        closeReminderWindows();
        m_f.reset();
    }

    void firstCheckAtTheFirstChangeOfTheMinute_data()
    {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<int>("firstWait");
        QTest::addColumn<QTime>("lastWithoutCheck");
        QTest::addColumn<QTime>("firstCheck");
        // From 10:29:50 the change is 10 s away, so the first wait is 10000 ms; 100 ms before the
        // change a tick still sees minute 29, and the tick 2 ms past it is the first to check.
        QTest::newRow("iniciado às 10:29:50") << QTime(10, 29, 50) << 10000 << QTime(10, 29, 59, 900) << QTime(10, 30, 0, 2);
        // From 10:30:10 the change is 50 s away, but the wait is capped at 20000 ms; the check
        // comes at 10:31, not in the minute the program started.
        QTest::newRow("iniciado às 10:30:10") << QTime(10, 30, 10) << 20000 << QTime(10, 30, 59, 900) << QTime(10, 31, 0, 2);
    }
    void firstCheckAtTheFirstChangeOfTheMinute()
    {
        QFETCH(QTime, start);
        QFETCH(int, firstWait);
        QFETCH(QTime, lastWithoutCheck);
        QFETCH(QTime, firstCheck);
        // Due since 8:00, so whichever tick checks first opens exactly one window; a check that
        // ran too early would show up as a window.
        m_f->alias.addReminder(kHoje, QTime(8, 0), QStringLiteral("já vencido"));
        m_f->clock.set(at(start));
        TformAvisora2Main main({QStringLiteral("avisora")});
        // The constructor stores the current minute, so that minute counts as already checked and
        // only a tick in a later minute checks.
        QCOMPARE(main.UltimoMinuto, quint16(start.minute()));
        // Aimed at the change of the minute, 20 s at most at a time.
        QVERIFY(main.TimerCheck->isActive());
        QVERIFY(main.TimerCheck->isSingleShot());
        QCOMPARE(main.TimerCheck->timerType(), Qt::PreciseTimer);
        QCOMPARE(main.TimerCheck->interval(), firstWait);

        m_f->clock.set(at(lastWithoutCheck));
        // Still the starting minute, so no check runs.
        main.TimerCheckTimer();
        QCOMPARE(visibleReminderWindowCount(), 0);
        QCOMPARE(main.TimerCheck->interval(), 100); // to the change itself
        QVERIFY(main.TimerCheck->isActive());

        m_f->clock.set(at(firstCheck));
        main.TimerCheckTimer();
        QCOMPARE(visibleReminderWindowCount(), 1);
        QCOMPARE(main.UltimoMinuto, quint16(firstCheck.minute()));
        // Right after a check 59.998 s remain in the minute, capped at 20000 ms.
        QCOMPARE(main.TimerCheck->interval(), 20000);
        QVERIFY(main.TimerCheck->isActive());

        // An early tick in the same minute checks nothing and waits for what is left.
        m_f->clock.set(at(firstCheck.addMSecs(59000)));
        main.TimerCheckTimer();
        QCOMPARE(visibleReminderWindowCount(), 1);
        QCOMPARE(main.TimerCheck->interval(), 998);
    }

    // From any tick, following the timer's waits: one check, at the change of the
    // minute to the millisecond, in at most four ticks.
    void ticksFollowTheMinuteToItsChange_data()
    {
        QTest::addColumn<QTime>("tick");
        QTest::addColumn<int>("wait");
        // 59.7 s remain, capped at 20000 ms.
        QTest::newRow("right after the change") << QTime(10, 30, 0, 300) << 20000;
        QTest::newRow("40 s into the minute (after a sleep)") << QTime(10, 30, 40) << 20000;
        // 15 s remain, below the cap, so the wait is exact.
        QTest::newRow("45 s into the minute") << QTime(10, 30, 45) << 15000;
        // Only 10 ms remain in the minute.
        QTest::newRow("the last moment of the minute") << QTime(10, 30, 59, 990) << 10;
        QTest::newRow("its last millisecond") << QTime(10, 30, 59, 999) << 1;
    }
    void ticksFollowTheMinuteToItsChange()
    {
        QFETCH(QTime, tick);
        QFETCH(int, wait);
        // Built in minute 29, so the tick in minute 30 is a new minute and checks.
        m_f->clock.set(at(QTime(10, 29, 0, 300)));
        TformAvisora2Main main({QStringLiteral("avisora")});
        m_f->clock.set(at(tick));
        main.TimerCheckTimer(); // the check of 10:30
        QCOMPARE(main.UltimoMinuto, quint16(30));
        QCOMPARE(main.TimerCheck->interval(), wait);

        // Added after the 10:30 check, so the first window can only come from the 10:31 check.
        m_f->alias.addReminder(kHoje, QTime(10, 31), QStringLiteral("10:31"));
        QTime now = tick;
        int ticks = 0;
        // Each step moves the clock on by the wait the timer was given, with ten ticks as a bound
        // in case the minute never changes; from 10:30:00.300 the waits are 20000, 20000 and 19700
        // ms, landing on 10:31:00.000 after three ticks.
        while (main.UltimoMinuto == 30 && ticks < 10) {
            QCOMPARE(visibleReminderWindowCount(), 0);
            now = now.addMSecs(main.TimerCheck->interval());
            m_f->clock.set(at(now));
            main.TimerCheckTimer();
            ++ticks;
        }
        // The last wait reaches the change to the millisecond, not past it.
        QCOMPARE(now, QTime(10, 31));
        QVERIFY2(ticks <= 4, qPrintable(QString::number(ticks)));
        QCOMPARE(visibleReminderWindowCount(), 1);
        QCOMPARE(main.TimerCheck->interval(), 20000);
    }

    void dueSelection()
    {
        // Four rows: today at 10:30, yesterday at 23:00, one from two days ago added with its mark
        // set, and today at 10:31.
        const qlonglong dezEMeia = m_f->alias.addReminder(kHoje, QTime(10, 30), QStringLiteral("10:30"));
        const qlonglong ontem = m_f->alias.addReminder(kHoje.addDays(-1), QTime(23, 0), QStringLiteral("ontem"));
        m_f->alias.addReminder(kHoje.addDays(-2), QTime(9, 0), QStringLiteral("marcado"), 1, true);
        m_f->alias.addReminder(kHoje, QTime(10, 31), QStringLiteral("futuro"));

        m_f->clock.set(at(QTime(10, 29, 0, 300)));
        TformAvisora2Main main({QStringLiteral("avisora")});
        // At 10:29 only yesterday's row is selected: 10:30 and 10:31 still lie ahead and the
        // marked row is skipped.
        main.ChecaLembretes();
        QCOMPARE(main.ultimaChecagem().size(), 1); // only yesterday's
        QCOMPARE(main.ultimaChecagem().at(0)->CodigoLembrete, int(ontem));
        QCOMPARE(main.ultimaChecagem().at(0)->memoLembrete->storedText(), QStringLiteral("ontem"));

        m_f->clock.set(at(QTime(10, 30, 0, 300)));
        main.ChecaLembretes();
        // Yesterday's row got its mark at the first check, so it is not selected again while its
        // window stays open.
        QCOMPARE(main.ultimaChecagem().size(), 1); // 10:30 now; yesterday's is on screen
        QCOMPARE(main.ultimaChecagem().at(0)->CodigoLembrete, int(dezEMeia));
        // Opening a window sets the row's exibindo mark.
        QCOMPARE(m_f->alias.reminder(dezEMeia)->exibindo.toInt(), 1);
        QCOMPARE(visibleReminderWindowCount(), 2);
    }

    // A text far above the limit (written by another program) opens cut, at once, and
    // keeps nothing else due that minute from opening; the row itself is left alone.
    void longRowOpensCut()
    {
        // A 200000-character text, far more than the window keeps.
        const QString longo = QString(200000, u'x');
        const qlonglong comprido = m_f->alias.addReminder(kHoje, QTime(10, 30), longo);
        m_f->alias.addReminder(kHoje, QTime(10, 30), QStringLiteral("curto"));

        m_f->clock.set(at(QTime(10, 30, 0, 300)));
        TformAvisora2Main main({QStringLiteral("avisora")});
        main.ChecaLembretes();
        QCOMPARE(main.ultimaChecagem().size(), 2);
        QStringList textos;
        for (const auto &w : main.ultimaChecagem())
            textos << w->memoLembrete->storedText();
        textos.sort();
        // The long text is cut to its first 1023 characters; the short one opens untouched beside
        // it.
        QCOMPARE(textos, (QStringList{QStringLiteral("curto"), QString(1023, u'x')}));
        QCOMPARE(visibleReminderWindowCount(), 2);
        // Only the window's copy is cut; the stored row keeps all 200000 characters.
        QCOMPARE(m_f->alias.reminder(comprido)->lembrete, longo);
    }

    void soundOnlyWithDueRowsAndAnExistingFile()
    {
        // The chosen sound is the default one of a program folder of the test's own.
        QTemporaryDir programa;
        QVERIFY(programa.isValid());
        DefinePastaPrograma(programa.path());
        const auto restaura = qScopeGuard([] { DefinePastaPrograma({}); });
        // The default sound's folder and a file in it; the steps below turn on whether that file
        // is there.
        QVERIFY(QDir(programa.path()).mkdir(QStringLiteral("sons")));
        const QString som = SomPadrao();
        QFile f(som);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
        f.close();
        SomLembrete = som;
        m_f->clock.set(at(QTime(10, 30, 0, 300)));
        TformAvisora2Main main({QStringLiteral("avisora")});

        // Starts are counted across tests, so only the change from this value is compared.
        const int before = SoundPlayer::startCount();
        main.ChecaLembretes(); // nothing due
        QCOMPARE(visibleReminderWindowCount(), 0);
        QCOMPARE(SoundPlayer::startCount(), before);
        // The last path may already be som from an earlier start; it has to differ only when
        // nothing had started before.
        QVERIFY(SoundPlayer::lastPath() != som || before > 0);

        m_f->alias.addReminder(kHoje, QTime(9, 0), QStringLiteral("a"));
        m_f->alias.addReminder(kHoje, QTime(9, 5), QStringLiteral("b"));
        // Two due rows in one check: both windows open and the sound comes from the default file.
        main.ChecaLembretes();
        QCOMPARE(visibleReminderWindowCount(), 2);
        QCOMPARE(SoundPlayer::lastPath(), som);

        // A chosen sound whose file is gone (the program reinstalled elsewhere): the
        // default sound, the choice kept as it is stored.
        closeReminderWindows();
        const QString ausente = m_f->alias.folder() + QStringLiteral("/nao-existe.wav");
        SomLembrete = ausente;
        int starts = SoundPlayer::startCount();
        main.ChecaLembretes();
        QCOMPARE(visibleReminderWindowCount(), 2);
        // The missing choice falls back to the default file, and exactly one sound starts.
        QCOMPARE(SoundPlayer::startCount(), starts + 1);
        QCOMPARE(SoundPlayer::lastPath(), som);
        QCOMPARE(SomLembrete, ausente);

        // Neither file there: no sound, the windows all the same.
        closeReminderWindows();
        // With the default file removed as well, there is no file left to play.
        QVERIFY(QFile::remove(som));
        starts = SoundPlayer::startCount();
        main.ChecaLembretes();
        QCOMPARE(visibleReminderWindowCount(), 2);
        QCOMPARE(SoundPlayer::startCount(), starts);
    }

    void atMost500WindowsPerCheck()
    {
        // A recursive query inserts 501 rows, each dated the day before kHoje at 8:00 with
        // Repeticao 1, so all of them are due at once.
        m_f->alias.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 501) "
                                     "insert into lembretes (Data, Hora, Lembrete, Repeticao) "
                                     "select '2026-12-14', '08:00:00.000', 'lembrete ' || i, 1 from n"));
        TformAvisora2Main main({QStringLiteral("avisora")});
        main.ChecaLembretes();
        // One check opens at most 500 windows and marks those 500 rows.
        QCOMPARE(main.ultimaChecagem().size(), 500);
        QCOMPARE(m_f->alias.scalar(QStringLiteral("select count(*) from lembretes where exibindo")).toInt(), 500);
        main.ChecaLembretes();
        // The 500 still on screen are skipped, so the next check opens the one left and 501 rows
        // end up marked.
        QCOMPARE(main.ultimaChecagem().size(), 1);
        QCOMPARE(m_f->alias.scalar(QStringLiteral("select count(*) from lembretes where exibindo")).toInt(), 501);
    }

    void cascade_data()
    {
        QTest::addColumn<QPoint>("first");
        QTest::addColumn<int>("index");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("expected");
        // Each window sits 20 px right of and below the one before; one that would cross the right
        // edge goes back to the area's left, one that would cross the bottom goes back to its top,
        // and each wrap carries into the next position.
        const QRect tela(0, 0, 800, 600);
        const QSize ponto(1, 1); // the corner alone decides
        QTest::newRow("a 1ª fica onde está") << QPoint(100, 100) << 0 << tela << ponto << QPoint(100, 100);
        QTest::newRow("a 2ª") << QPoint(100, 100) << 1 << tela << ponto << QPoint(120, 120);
        // Index 24: 100 + 24 × 20 = 580 on both axes.
        QTest::newRow("a 25ª") << QPoint(100, 100) << 24 << tela << ponto << QPoint(580, 580);
        // Index 25 would reach y 600, outside the 600 px area, so y returns to 0 while x goes on
        // to 600.
        QTest::newRow("a 26ª volta ao topo") << QPoint(100, 100) << 25 << tela << ponto << QPoint(600, 0);
        // From (600, 0) at index 25, ten steps give (800, 200); x 800 lies outside, so x returns
        // to 0.
        QTest::newRow("a 36ª volta à esquerda") << QPoint(100, 100) << 35 << tela << ponto << QPoint(0, 200);

        // A reminder window with its frame on 800 x 600: its right and bottom edges decide.
        const QSize janela(430, 205);
        // (360, 360) plus 430 × 205 ends at 790 and 565, inside 800 × 600.
        QTest::newRow("a 14ª ainda cabe") << QPoint(100, 100) << 13 << tela << janela << QPoint(360, 360);
        // (380, 380) would end at x 810, so x returns to 0 and y stays at 380.
        QTest::newRow("a 15ª sairia pela direita: volta à esquerda") << QPoint(100, 100) << 14 << tela << janela
                                                                    << QPoint(0, 380);
        // From (0, 380) the next step is (20, 400), whose bottom at 605 crosses 600, so y returns
        // to 0.
        QTest::newRow("a 16ª sairia por baixo: volta ao topo") << QPoint(100, 100) << 15 << tela << janela
                                                              << QPoint(20, 0);
        // 34 windows on 1280 x 800 from the centre: none leaves by the right or the bottom.
        const QRect larga(0, 0, 1280, 800);
        const QSize emoldurada(432, 212);
        // 424 + 14 × 20 = 704 and 294 + 280 = 574; the bottom edge ends at 786, inside 800.
        QTest::newRow("1280x800: a 15ª ainda cabe") << QPoint(424, 294) << 14 << larga << emoldurada
                                                   << QPoint(704, 574);
        // 594 + 212 = 806 would cross 800, so y returns to 0 at x 724.
        QTest::newRow("1280x800: a 16ª volta ao topo") << QPoint(424, 294) << 15 << larga << emoldurada
                                                      << QPoint(724, 0);
        // Six more steps from (724, 0) give (844, 120), ending at x 1276, inside 1280.
        QTest::newRow("1280x800: a 22ª ainda cabe à direita") << QPoint(424, 294) << 21 << larga << emoldurada
                                                             << QPoint(844, 120);
        // (864, 140) would end at x 1296, so x returns to 0.
        QTest::newRow("1280x800: a 23ª sairia pela direita") << QPoint(424, 294) << 22 << larga << emoldurada
                                                            << QPoint(0, 140);
        // Eleven steps on from (0, 140).
        QTest::newRow("1280x800: a 34ª") << QPoint(424, 294) << 33 << larga << emoldurada << QPoint(220, 360);
        // A panel above: the area starts below it, and so does the cascade's return.
        QTest::newRow("com painel no topo: volta abaixo do painel")
            << QPoint(424, 294) << 15 << QRect(0, 30, 1280, 770) << emoldurada << QPoint(724, 30);
    }
    void cascade()
    {
        QFETCH(QPoint, first);
        QFETCH(int, index);
        QFETCH(QRect, area);
        QFETCH(QSize, window);
        QFETCH(QPoint, expected);
        const QPoint at = CascadePosition(first, index, area, window);
        QCOMPARE(at, expected);
        // Rows with the 1 × 1 size test only the corner; real window sizes must also fit whole
        // inside the area.
        if (window.width() > 1) { // the whole window is inside the area
            QVERIFY(area.contains(QRect(at, window)));
        }
    }

    void cascadeOfOneCheck()
    {
        // Three rows due at 9:00, 9:01 and 9:02, all already past, so one check opens them all.
        for (int i = 0; i < 3; ++i)
            m_f->alias.addReminder(kHoje, QTime(9, i), QStringLiteral("r%1").arg(i));
        TformAvisora2Main main({QStringLiteral("avisora")});
        main.ChecaLembretes();
        const auto windows = main.ultimaChecagem();
        QCOMPARE(windows.size(), 3);
        const QPoint first = windows.at(0)->pos();
        // Each later window of the same check sits 20 px further right and down, following the
        // order of the list.
        QCOMPARE(windows.at(1)->pos(), first + QPoint(20, 20));
        QCOMPARE(windows.at(2)->pos(), first + QPoint(40, 40));
    }

    void closedWindowIsDueAgain()
    {
        const qlonglong c = m_f->alias.addReminder(kHoje, QTime(9, 0), QStringLiteral("de novo"));
        TformAvisora2Main main({QStringLiteral("avisora")});
        main.ChecaLembretes();
        QCOMPARE(main.ultimaChecagem().size(), 1);
        // Closing the window clears its mark, so the next check finds the row due again.
        main.ultimaChecagem().at(0)->close();
        QCOMPARE(m_f->alias.reminder(c)->exibindo.toInt(), 0);
        main.ChecaLembretes();
        QCOMPARE(main.ultimaChecagem().size(), 1);
    }

    void aReplacedDatabaseIsOpenedAtTheNextCheck()
    {
#ifdef _WIN32
        QSKIP("Windows moves no file that a program holds open: the database cannot be replaced under it");
#endif
        // A backup holding one reminder due at 10:30 is restored over the running file.
        const QString copia = m_f->alias.folder() + QStringLiteral("/copia.db");
        // The row due at 10:30 goes into a copy made with VACUUM INTO and is then deleted from the
        // live file, so only the copy holds it.
        const qlonglong restaurado = m_f->alias.addReminder(kHoje, QTime(10, 30), QStringLiteral("da cópia"));
        m_f->alias.exec(QStringLiteral("VACUUM INTO ?"), {copia});
        m_f->alias.exec(QStringLiteral("DELETE FROM lembretes"));
        // The helper's own connection is closed so the file can be renamed below.
        m_f->alias.closeConnection();

        m_f->clock.set(at(QTime(10, 29, 0, 300)));
        TformAvisora2Main main({QStringLiteral("avisora")});
        main.ChecaLembretes();
        // At 10:29 nothing is due in the live file.
        QVERIFY(main.ultimaChecagem().isEmpty());
        QVERIFY(QFile::rename(m_f->alias.databasePath(), m_f->alias.folder() + QStringLiteral("/antigo.db")));
        QVERIFY(QFile::rename(copia, m_f->alias.databasePath()));

        m_f->clock.set(at(QTime(10, 30, 0, 300)));
        // The row found here exists only in the file renamed into place, so this check reads the
        // file now at the path, not the one that was open before.
        main.ChecaLembretes();
        QCOMPARE(main.ultimaChecagem().size(), 1);
        QCOMPARE(main.ultimaChecagem().at(0)->CodigoLembrete, int(restaurado));
        QCOMPARE(m_f->alias.reminder(restaurado)->exibindo.toInt(), 1); // marked in the file now there
    }

    void staleMarksClearedAtStart()
    {
        m_f->alias.addReminder(kHoje, QTime(9, 0), QStringLiteral("preso"), 1, true);
        // Marks left from an earlier run are cleared at start; otherwise the row would stay marked
        // and no check would select it.
        ClearStaleMarks();
        QCOMPARE(m_f->alias.scalar(QStringLiteral("select count(*) from lembretes where exibindo")).toInt(), 0);
        TformAvisora2Main main({QStringLiteral("avisora")});
        main.ChecaLembretes();
        QCOMPARE(main.ultimaChecagem().size(), 1);
    }

    void engineFailureEndsTheCheckWithTheErrorBox()
    {
        TformAvisora2Main main({QStringLiteral("avisora")});
        // Without the table the check's query fails.
        m_f->alias.exec(QStringLiteral("drop table lembretes"));
        m_f->clock.set(at(QTime(10, 30, 0, 300)));
        // Every box is answered at once, so the test never waits for a user.
        MessageBox::setAnswerHook([](const MessageBox::Shown &) { return true; });
        // The tick re-arms the timer before the check, which fails.
        QTimer::singleShot(0, &main, [&main] { main.TimerCheckTimer(); });
        QTRY_VERIFY(!MessageBox::shown().isEmpty());
        MessageBox::setAnswerHook({});
        QVERIFY(MessageBox::shown().last().text.contains(QStringLiteral("lembretes"), Qt::CaseInsensitive));
        // Even after a failed check the timer is armed again with the usual 20000 ms wait.
        QCOMPARE(main.TimerCheck->interval(), 20000);
        QVERIFY(main.TimerCheck->isActive());
        // The failing query is left closed, not held open into the next check.
        QVERIFY(!main.QueryCheca->isOpen());
    }

    void aFailureThatRepeatsLeavesOneBox()
    {
        TformAvisora2Main main({QStringLiteral("avisora")});
        m_f->alias.exec(QStringLiteral("drop table lembretes"));
        int abertas = 0;
        int maisAbertas = 0;
        QStringList textos;
        // The first box waits for the user while three more checks fail in its loop, the
        // last of them with another text.
        MessageBox::setAnswerHook([&](const MessageBox::Shown &box) {
            // abertas counts the boxes open at once; maisAbertas keeps its highest value.
            ++abertas;
            maisAbertas = qMax(maisAbertas, abertas);
            textos << box.text;
            // Only the first box runs more checks while it waits: two that fail as it did, then
            // one against a table without the expected columns, which fails with another text.
            if (textos.size() == 1) {
                for (int i = 0; i < 2; ++i) {
                    QTimer::singleShot(0, &main, [&main] { main.ChecaLembretes(); });
                    QTest::qWait(10);
                }
                m_f->alias.exec(QStringLiteral("create table lembretes (Codigo integer)"));
                QTimer::singleShot(0, &main, [&main] { main.ChecaLembretes(); });
                QTest::qWait(10);
            }
            --abertas;
            return true;
        });
        QTimer::singleShot(0, &main, [&main] { main.ChecaLembretes(); });
        QTRY_COMPARE(textos.size(), 2);
        QTest::qWait(20);
        MessageBox::setAnswerHook({});
        // No box ever opened inside another.
        QCOMPARE(maisAbertas, 1);
        // The repeats of the first error show nothing; the different one shows once, after the
        // first box closes.
        QCOMPARE(textos.size(), 2); // the first, then the other text once
        QVERIFY(textos.at(0) != textos.at(1));
    }

    void anUnreadableRowDoesNotKeepTheOthersOff()
    {
        const QDate ontem = kHoje.addDays(-1);
        const qlonglong antes = m_f->alias.addReminder(ontem, QTime(9, 0), QStringLiteral("antes"));
        const qlonglong ruim = m_f->alias.addReminder(ontem, QTime(10, 30), QStringLiteral("ilegível"));
        const qlonglong depois = m_f->alias.addReminder(ontem, QTime(12, 0), QStringLiteral("depois"));
        // A seconds value of 61 makes this row's Hora unreadable while the other rows stay valid.
        m_f->alias.exec(QStringLiteral("update lembretes set Hora = '10:30:61.000' where Codigo = ?"), {ruim});
        MessageBox::setAnswerHook([](const MessageBox::Shown &) { return true; });
        TformAvisora2Main main({QStringLiteral("avisora")});
        main.ChecaLembretes();
        MessageBox::setAnswerHook({});

        QList<int> abertos;
        for (const auto &w : main.ultimaChecagem())
            abertos << w->CodigoLembrete;
        // The rows before and after the bad one still open, in time order.
        QCOMPARE(abertos, (QList<int>{int(antes), int(depois)}));
        // No window, hidden or not, was made for the row that could not be read.
        QCOMPARE(main.findChildren<TformExibeLembretes *>().size(), 2);
        // A single box, naming the row's code and its Hora field.
        QCOMPARE(MessageBox::shown().size(), 1);
        const QString texto = MessageBox::shown().first().text;
        QVERIFY2(texto.contains(QString::number(ruim)) && texto.contains(QStringLiteral("Hora")), qPrintable(texto));
        // The unreadable row is left without a mark.
        QVERIFY(!m_f->alias.reminder(ruim)->exibindo.toBool());
    }

    void storedCodesThatAreNoRepetition_data()
    {
        QTest::addColumn<QVariant>("armazenado");
        QTest::addColumn<int>("codigo");
        // Too large for 32 bits, so it is not taken as a code even though its low 32 bits read 2.
        QTest::newRow("além de 32 bits (2 + 2^32)") << QVariant(qlonglong(4294967298LL)) << 0;
        QTest::newRow("2.7, não inteiro") << QVariant(2.7) << 0;
        // Past the last valid code.
        QTest::newRow("7 (o 6 é Personalizada)") << QVariant(qlonglong(7)) << 0;
        QTest::newRow("0") << QVariant(qlonglong(0)) << 0;
        QTest::newRow("-3") << QVariant(qlonglong(-3)) << 0;
        QTest::newRow("nulo") << QVariant() << 0;
        // 5 is kept as a valid code; every other row here maps to 0.
        QTest::newRow("Anual") << QVariant(qlonglong(5)) << 5;
    }
    void storedCodesThatAreNoRepetition()
    {
        QFETCH(QVariant, armazenado);
        QFETCH(int, codigo);
        const QDate data = kHoje.addDays(-1);
        const qlonglong c = m_f->alias.addReminder(data, QTime(9, 0), QStringLiteral("código"));
        m_f->alias.exec(QStringLiteral("update lembretes set Repeticao = ? where Codigo = ?"), {armazenado, c});
        TformAvisora2Main main({QStringLiteral("avisora")});
        main.ChecaLembretes();
        QCOMPARE(main.ultimaChecagem().size(), 1);
        TformExibeLembretes *w = main.ultimaChecagem().at(0);
        QCOMPARE(w->RepeticaoLembrete, codigo);
        // The combo index is the code minus one, so code 0 leaves it at -1, with nothing selected.
        QCOMPARE(w->comboRepeticao->currentIndex(), codigo - 1);
        MessageBox::setNextAnswer(true);
        // With the answer yes, code 5 moves the date a year on, while code 0 leaves it as stored.
        w->Button2Click();
        QCOMPARE(m_f->alias.reminder(c)->data, codigo ? data.addYears(1) : data);
    }

    void aWindowOnScreenIsNeverOpenedTwice()
    {
        const qlonglong c = m_f->alias.addReminder(kHoje, QTime(9, 0), QStringLiteral("uma vez"));
        // Marks cannot be written (as with a locked or full database).
        m_f->alias.exec(QStringLiteral("CREATE TRIGGER recusa_marca BEFORE UPDATE OF Exibindo ON lembretes "
                                     "BEGIN SELECT RAISE(ABORT, 'banco travado no teste'); END"));
        MessageBox::setAnswerHook([](const MessageBox::Shown &) { return true; });
        TformAvisora2Main main({QStringLiteral("avisora")});
        // Three checks with the mark never written still open only one window, since the window
        // already on screen is known without the mark.
        for (int i = 0; i < 3; ++i) {
            main.ChecaLembretes();
            QTest::qWait(5);
        }
        QCOMPARE(visibleReminderWindowCount(), 1);
        QCOMPARE(main.findChildren<TformExibeLembretes *>().size(), 1);
        QVERIFY(!m_f->alias.reminder(c)->exibindo.toBool());

        // Closed while its mark could not be cleared: the next check that can write
        // clears it, and the reminder, still due, opens again.
        m_f->alias.exec(QStringLiteral("DROP TRIGGER recusa_marca"));
        // The mark is set by hand, and then only clearing it is refused.
        m_f->alias.exec(QStringLiteral("update lembretes set Exibindo = true"));
        m_f->alias.exec(QStringLiteral("CREATE TRIGGER recusa_limpar BEFORE UPDATE OF Exibindo ON lembretes "
                                     "WHEN NOT NEW.Exibindo BEGIN SELECT RAISE(ABORT, 'disco cheio no teste'); END"));
        // Closing now cannot clear the mark, so it stays set.
        closeReminderWindows();
        QTest::qWait(5);
        QVERIFY(m_f->alias.reminder(c)->exibindo.toBool());
        // The mark that is still set keeps the reminder from opening while clearing keeps failing.
        main.ChecaLembretes();
        QCOMPARE(visibleReminderWindowCount(), 0);
        m_f->alias.exec(QStringLiteral("DROP TRIGGER recusa_limpar"));
        // With clearing allowed, this check clears the stale mark and opens the reminder again,
        // marking it anew.
        main.ChecaLembretes();
        MessageBox::setAnswerHook({});
        QCOMPARE(visibleReminderWindowCount(), 1);
        QVERIFY(m_f->alias.reminder(c)->exibindo.toBool());
    }

    // A failure that lasts (every write refused, as with a database another program
    // holds locked) meets the mark of every window of three checks and two "&OK"s while
    // the first box waits: one box stays open at a time, and the failure of the writes
    // (another text) comes once after it.
    void aLastingFailureShowsOneBoxAtATime()
    {
        // Three reminders, due at 10:30, 10:31 and 10:32.
        for (int m = 30; m <= 32; ++m)
            m_f->alias.addReminder(kHoje, QTime(10, m), QStringLiteral("às 10:%1").arg(m));
        // Every update is refused, marks and the writes behind OK alike.
        m_f->alias.exec(QStringLiteral("CREATE TRIGGER recusa_tudo BEFORE UPDATE ON lembretes "
                                       "BEGIN SELECT RAISE(ABORT, 'banco travado no teste'); END"));
        m_f->clock.set(at(QTime(10, 30, 0, 300)));
        TformAvisora2Main main({QStringLiteral("avisora")});
        int abertas = 0, maximo = 0;
        QStringList textos;
        bool primeira = true;
        MessageBox::setAnswerHook([&](const MessageBox::Shown &box) {
            textos << box.text;
            // abertas counts the boxes open at once; maximo keeps its peak.
            maximo = qMax(maximo, ++abertas);
            if (primeira) {
                // What runs while the box waits for the user.
                primeira = false;
                // Checks at 10:31 and 10:32 run while the first box waits, and then OK is pressed
                // on two windows, all while writes still fail.
                for (int m = 31; m <= 32; ++m) {
                    m_f->clock.set(at(QTime(10, m, 0, 300)));
                    main.ChecaLembretes();
                    QTest::qWait(10);
                }
                const auto janelas = visibleReminderWindows();
                for (int i = 0; i < 2 && i < janelas.size(); ++i)
                    janelas.at(i)->buttonOkClick();
                QTest::qWait(10);
            }
            --abertas;
            return true;
        });
        main.ChecaLembretes();
        QTRY_COMPARE(textos.size(), 2);
        QTest::qWait(50);
        MessageBox::setAnswerHook({});
        // Never two boxes at once.
        QCOMPARE(maximo, 1);
        QCOMPARE(textos.size(), 2);
        QVERIFY2(textos.at(0).contains(QStringLiteral("banco travado no teste")), qPrintable(textos.at(0)));
        // The second box carries the text for writes that were not saved.
        QVERIFY2(textos.at(1).contains(TformExibeLembretes::textoNaoGravado()), qPrintable(textos.at(1)));
        QCOMPARE(visibleReminderWindowCount(), 3); // nothing written: every window still open
    }

    // One check's marks, and the marks cleared on the way to the tray, are written in
    // shared transactions: each is on the file when the check or the closing ends, and
    // one the file refuses is that window's alone.
    void marksOfACheckAndOfTheTrayAreWrittenTogether()
    {
        QList<qlonglong> c;
        // Four rows due at 9:00 through 9:03.
        for (int i = 0; i < 4; ++i)
            c << m_f->alias.addReminder(kHoje, QTime(9, i), QStringLiteral("lembrete %1").arg(i));
        // Only setting the mark of the second row is refused.
        m_f->alias.exec(QStringLiteral("CREATE TRIGGER recusa_marca BEFORE UPDATE OF Exibindo ON lembretes "
                                       "WHEN NEW.Exibindo AND NEW.Codigo = %1 "
                                       "BEGIN SELECT RAISE(ABORT, 'marca recusada no teste'); END").arg(c[1]));
        MessageBox::setAnswerHook([](const MessageBox::Shown &) { return true; });
        m_f->clock.set(at(QTime(10, 0, 0, 300)));
        TformAvisora2Main main({QStringLiteral("avisora")});
        main.ChecaLembretes();
        // All four windows open even though one mark failed.
        QCOMPARE(visibleReminderWindowCount(), 4);
        // Read through another connection: committed.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(m_f->alias.reminder(c[i])->exibindo.toBool(), i != 1);
        // The refusal's box comes later, so the test waits for it.
        QTRY_VERIFY(!MessageBox::shown().isEmpty());
        QVERIFY(MessageBox::shown().last().text.contains(QStringLiteral("marca recusada no teste")));
        m_f->alias.exec(QStringLiteral("DROP TRIGGER recusa_marca"));

        // The tray: every window closed, every mark cleared but the one refused,
        // which the next check clears.
        m_f->alias.exec(QStringLiteral("CREATE TRIGGER recusa_limpar BEFORE UPDATE OF Exibindo ON lembretes "
                                       "WHEN NOT NEW.Exibindo AND NEW.Codigo = %1 "
                                       "BEGIN SELECT RAISE(ABORT, 'limpeza recusada no teste'); END").arg(c[2]));
        // With the tray forced to count as available, minimize closes every reminder window.
        Application::instance()->setTrayAvailableOverride(true);
        Application::instance()->minimize();
        // Windows queued for deletion are destroyed before they are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(visibleReminderWindowCount(), 0);
        // Only the third row's mark, whose clearing was refused, is left.
        QCOMPARE(m_f->alias.scalar(QStringLiteral("SELECT group_concat(Codigo) FROM lembretes WHERE Exibindo")).toString(),
                 QString::number(c[2]));
        m_f->alias.exec(QStringLiteral("DROP TRIGGER recusa_limpar"));
        Application::instance()->restore();
        // The override is removed so later tests see the real tray.
        Application::instance()->setTrayAvailableOverride(std::nullopt);
        main.ChecaLembretes(); // clears the pending mark, then opens all four again
        QCOMPARE(visibleReminderWindowCount(), 4);
        QCOMPARE(m_f->alias.scalar(QStringLiteral("SELECT count(*) FROM lembretes WHERE Exibindo")).toInt(), 4);
        MessageBox::setAnswerHook({});
    }

private:
    // Rebuilt in init and released in cleanup.
    std::unique_ptr<ProgramFixture> m_f;
};

AVISORA_TEST_MAIN(TestDueCheck)
#include "tst_due_check.moc"
