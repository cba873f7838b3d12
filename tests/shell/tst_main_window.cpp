// The main window: start arguments, going to the tray and back, the exit question,
// the tray menu, and reminder windows while a modal window waits.
#include "alerting/avisora_exibe.h"
#include "editing/avisora_busca.h"
#include "editing/avisora_edita.h"
#include "editing/avisora_inclui.h"
#include "platform/grad_btn.h"
#include "platform/memo.h"
#include "platform/message_box.h"
#include "settings/avisora_config.h"
#include "shell/avisora_creditos.h"
#include "shell/avisora_main.h"
#include "shell/janelas.h"
#include "store/avisora_dados.h"
#include "tests/support/program_fixture.h"
#include "tests/support/reminder_windows.h"
#include "tests/support/core/test_alias.h"
#include "tests/support/test_main.h"

#include <QAction>
#include <QProcess>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

using namespace avisora;
using namespace avisora::test;

namespace {
// The day the reminders below are added on; the tests expect reminders on this day to be due when
// ChecaLembretes runs.
const QDate kHoje(2026, 12, 15);

// In the tray: hidden where a tray host takes the program, else minimised on the
// taskbar (offscreen has no tray host).
bool inTray(const QWidget *main)
{
    // Which state counts as "in the tray" depends on whether the application reports a tray host.
    if (Application::instance()->trayAvailable())
        return !main->isVisible();
    return main->isMinimized();
}
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Each test builds the fixture, the main window and its settings, then the on-demand window
    // maker, in that order; main is shown last.
    void init()
    {
        m_f = std::make_unique<ProgramFixture>();
        m_main = std::make_unique<TformAvisora2Main>(QStringList{QStringLiteral("avisora")});
        // No sons/ folder beside the test program: the start says so.
        MessageBox::setAnswerHook([](const MessageBox::Shown &) { return true; });
        // Reads the settings at start as the program does, with the hook answering the start's
        // message.
        TformConfig::LeNaPartida();
        MessageBox::setAnswerHook({});
        // Windows other than the main one are made by this object only when asked for; feitas()
        // counts how many it has made.
        m_janelas = std::make_unique<JanelasSobDemanda>();
        m_main->setJanelas(m_janelas.get());
        // The application is restored before showing, so each test starts from a normal window
        // rather than the tray.
        Application::instance()->restore();
        m_main->show();
        // Message boxes of the start are forgotten so tests counting shown() see only their own.
        MessageBox::clearShown();
    }
    void cleanup()
    {
        // Reminder windows left open by a test are deleted first, then everything else in reverse
        // order of creation.
        for (auto *r : visibleReminderWindows())
            delete r;
        m_janelas.reset();
        m_main.reset();
        m_f.reset();
    }

    // Only the exact lowercase word "minimize" as first argument, or a launcher show command of 7,
    // starts minimised; case, a slash, position and extra letters all count as no.
    void minimizeArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("showCommand"); // the launcher's (a Windows shortcut's)
        QTest::addColumn<bool>("minimised");
        QTest::newRow("minimize") << QStringList{"avisora", "minimize"} << 0 << true;
        QTest::newRow("Minimize com maiúscula") << QStringList{"avisora", "Minimize"} << 0 << false;
        QTest::newRow("/minimize") << QStringList{"avisora", "/minimize"} << 0 << false;
        QTest::newRow("minimize como segundo argumento") << QStringList{"avisora", "x", "minimize"} << 0 << false;
        QTest::newRow("minimizea") << QStringList{"avisora", "minimizea"} << 0 << false;
        QTest::newRow("sem argumentos") << QStringList{"avisora"} << 0 << false;
        QTest::newRow("atalho minimizado (7)") << QStringList{"avisora"} << 7 << true;
        QTest::newRow("atalho normal (1)") << QStringList{"avisora"} << 1 << false;
        QTest::newRow("atalho maximizado (3)") << QStringList{"avisora"} << 3 << false;
    }
    void minimizeArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, showCommand);
        QFETCH(bool, minimised);
        // A second main window on the stack, built only to read its start decision.
        TformAvisora2Main main(arguments, showCommand);
        QCOMPARE(main.comecaMinimizada(), minimised);
        // No window of the system is made for it: a start into the tray makes none.
        QVERIFY(!main.testAttribute(Qt::WA_WState_Created));
        m_main->setWindowState(Qt::WindowNoState);
        // The main form is pointed back at the fixture's window so later steps act on it, not on
        // the stack window about to be destroyed.
        Application::instance()->setMainForm(m_main.get());
    }

    void closingGoesToTheTrayAndTheCheckGoesOn_data()
    {
        QTest::addColumn<bool>("withVoltar");
        QTest::addColumn<bool>("trayHost");
        QTest::newRow("caixa de fechar") << false << false;
        QTest::newRow("Voltar") << true << false;
        QTest::newRow("caixa de fechar, com bandeja") << false << true;
        QTest::newRow("Voltar, com bandeja") << true << true;
    }
    void closingGoesToTheTrayAndTheCheckGoesOn()
    {
        QFETCH(bool, withVoltar);
        QFETCH(bool, trayHost);
        // The guard clears the override even when a QVERIFY below returns early, so the next row
        // starts unforced.
        Application::instance()->setTrayAvailableOverride(trayHost);
        const auto noOverride = qScopeGuard([] { Application::instance()->setTrayAvailableOverride(std::nullopt); });
        if (withVoltar)
            QTest::mouseClick(m_main->GradBtn6, Qt::LeftButton);
        else
            m_main->close();
        QVERIFY(inTray(m_main.get()));
        // Into a tray host the window is only hidden, never set minimised: a window
        // marked minimised is mapped iconified when it is shown again.
        if (trayHost) {
            QVERIFY(!(m_main->windowState() & Qt::WindowMinimized));
            QVERIFY(!(m_main->windowHandle()->windowStates() & Qt::WindowMinimized));
        }
        // Going to the tray is neither an end nor a stop: the check timer keeps running.
        QVERIFY(Application::instance()->isMinimized());
        QVERIFY(!m_main->isEnded());
        QVERIFY(m_main->TimerCheck->isActive());
        // "Opções" in the menu brings the window back and ends the minimised state.
        m_main->menuOpcoes->trigger();
        QVERIFY(m_main->isVisible());
        QVERIFY(!m_main->isMinimized());
        QVERIFY(!Application::instance()->isMinimized());
    }

    // From the tray a single click (a StatusNotifierItem host's Activate), a double
    // click or a middle click on the icon brings the main window back as "Opções"
    // does; the right button's menu is Qt's own and brings nothing.
    void trayClickBringsTheMainWindowBack_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("bringsBack");
        QTest::newRow("clique (Activate)") << int(QSystemTrayIcon::Trigger) << true;
        QTest::newRow("clique duplo") << int(QSystemTrayIcon::DoubleClick) << true;
        QTest::newRow("clique do meio") << int(QSystemTrayIcon::MiddleClick) << true;
        QTest::newRow("botão direito") << int(QSystemTrayIcon::Context) << false;
    }
    void trayClickBringsTheMainWindowBack()
    {
        QFETCH(int, reason);
        QFETCH(bool, bringsBack);
        m_main->close();
        QVERIFY(inTray(m_main.get()));
        // The tray icon is found by its object name and exists even where no tray host is present.
        auto *icon = m_main->findChild<QSystemTrayIcon *>(QStringLiteral("trayIcon"));
        QVERIFY(icon);
        // Emitting the signal stands for the click the platform would report.
        emit icon->activated(QSystemTrayIcon::ActivationReason(reason));
        if (!bringsBack) {
            QVERIFY(inTray(m_main.get()));
            return;
        }
        QVERIFY(m_main->isVisible());
        QVERIFY(!m_main->isMinimized());
        QVERIFY(!Application::instance()->isMinimized());
    }

    void exitQuestion()
    {
        // The next message box is answered no: the window must stay and PodeFechar stay false.
        MessageBox::setNextAnswer(false);
        QTest::mouseClick(m_main->GradBtn7, Qt::LeftButton);
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().at(0).text,
                 QStringLiteral("Fechar o avisora irá paralizar a checagem de lembretes. Deseja realmente fechar o "
                                "Avisora 2.0?"));
        QCOMPARE(MessageBox::shown().at(0).caption, QStringLiteral("Avisora 2.0"));
        QVERIFY(m_main->isVisible());
        QVERIFY(!m_main->PodeFechar);

        // Answered yes, the same button closes for good and stops the check timer.
        MessageBox::setNextAnswer(true);
        QTest::mouseClick(m_main->GradBtn7, Qt::LeftButton);
        QVERIFY(m_main->PodeFechar);
        QVERIFY(m_main->isEnded());
        QVERIFY(!m_main->TimerCheck->isActive());
    }

    void sessionEndClosesWithoutAsking()
    {
        // Once the session is ending, closing ends the program without the exit question.
        m_main->sessionEnding();
        m_main->close();
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(m_main->isEnded());
    }

    void aSessionSaveAloneLeavesTheCloseAsking()
    {
        m_main->sessionSaveRequested(); // as X11 sends at every save of the session
#ifdef Q_OS_WIN
        // Windows asks (WM_QUERYENDSESSION) only when the session really ends.
        QVERIFY(m_main->PodeFechar);
        return;
#endif
        QVERIFY(!m_main->PodeFechar);
        m_main->close();
        QVERIFY(!m_main->isEnded());
        QVERIFY(inTray(m_main.get()));
        // Brought back from the tray so the session-end signal is tested from a normal window.
        Application::instance()->restore();

        // The application's word that the session really ends arms it.
        emit Application::instance()->sessionEnding();
        QVERIFY(m_main->PodeFechar);
    }

    // Only the main window at start; each button makes its window the first time and
    // shows the same one after that. The edit window comes with its search window.
    void windowsAreMadeWhenFirstAskedFor()
    {
        // At start nothing has been made and only the main window is registered as a form.
        QCOMPARE(m_janelas->feitas(), 0);
        QCOMPARE(Application::instance()->forms(), QList<Form *>{m_main.get()});
        // One click: the button, the objectName of the window it must bring, and feitas() expected
        // after it.
        struct Passo {
            GradBtn *botao;
            const char *janela;
            int feitas;
        };
        // Config twice makes one window; edit makes two (itself and its search window), so search
        // later makes none.
        const Passo passos[] = {
            {m_main->GradBtn5, "formConfig", 1},
            {m_main->GradBtn5, "formConfig", 1},
            {m_main->GradBtn2, "formEditLembretes", 3},
            {m_main->GradBtn4, "formProcuraLembretes", 3},
            {m_main->GradBtn1, "formIncluiLembretes", 4},
            {m_main->GradBtn3, "formCreditos", 5},
        };
        QList<Form *> vistas;
        for (const Passo &p : passos) {
            Form *vista = nullptr;
            // Queued before the click because the window opens modally and its event loop runs
            // this timer; closing it lets the click return.
            QTimer::singleShot(0, this, [&] {
                vista = qobject_cast<Form *>(QApplication::activeModalWidget());
                if (vista)
                    vista->close();
            });
            QTest::mouseClick(p.botao, Qt::LeftButton);
            // A null vista means no modal window appeared; the window's name is the failure
            // message.
            QVERIFY2(vista, p.janela);
            QCOMPARE(vista->objectName(), QString::fromLatin1(p.janela));
            QCOMPARE(m_janelas->feitas(), p.feitas);
            vistas << vista;
        }
        QCOMPARE(vistas.at(0), vistas.at(1));
        // The main window plus the five windows made.
        QCOMPARE(Application::instance()->forms().size(), 6);
    }

    void trayMenuBringsAnOpenWindowForward()
    {
        int shown = 0;
        // Runs inside the modal loop the first trigger opens; shown reaching 2 there shows the
        // second trigger returned at once instead of waiting in a loop of its own.
        QTimer::singleShot(0, this, [&] {
            QVERIFY(m_janelas->inclui()->isVisible());
            ++shown;
            // A second "Incluir Lembrete" while it is open only brings it forward.
            m_main->menuIncluir->trigger();
            ++shown;
            QVERIFY(m_janelas->inclui()->isVisible());
            // Closing ends the outer trigger's loop, so the checks below run after both
            // increments.
            m_janelas->inclui()->close();
        });
        m_main->menuIncluir->trigger();
        QCOMPARE(shown, 2);
        QVERIFY(!m_janelas->inclui()->isVisible());
    }

    void minimisingClosesReminderWindowsAndClearsTheirMarks()
    {
        m_f->alias.addReminder(kHoje, QTime(9, 0), QStringLiteral("a"));
        m_f->alias.addReminder(kHoje, QTime(9, 1), QStringLiteral("b"));
        // The check opens a window per due reminder and marks each row exibindo.
        m_main->ChecaLembretes();
        QCOMPARE(visibleReminderWindows().size(), 2);
        QCOMPARE(m_f->alias.scalar(QStringLiteral("select count(*) from lembretes where exibindo")).toInt(), 2);
        // Minimising any one reminder window closes all of them, sends the main window to the tray
        // and clears the marks.
        visibleReminderWindows().at(0)->systemMinimize();
        // The closed windows are deleted by deferred events, so these are delivered before
        // counting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(visibleReminderWindows().size(), 0);
        QVERIFY(inTray(m_main.get()));
        QCOMPARE(m_f->alias.scalar(QStringLiteral("select count(*) from lembretes where exibindo")).toInt(), 0);
        // Still due: they open again at the next check.
        m_main->ChecaLembretes();
        QCOMPARE(visibleReminderWindows().size(), 2);
    }

    void checkWhileAModalWindowWaits()
    {
        const qlonglong c = m_f->alias.addReminder(kHoje, QTime(9, 0), QStringLiteral("durante o modal"));
        bool checked = false;
        // Runs while the modal window opened by Button1Click waits.
        QTimer::singleShot(0, this, [&] {
            QVERIFY(m_janelas->inclui()->isVisible());
            m_main->ChecaLembretes();
            const auto windows = visibleReminderWindows();
            QCOMPARE(windows.size(), 1);
            auto *r = windows.at(0);
            // The reminder window takes input although the modal window waits.
            QVERIFY(!QApplication::activeModalWidget() || r->isEnabled());
            r->memoLembrete->moveCursor(QTextCursor::End);
            QTest::keyClicks(r->memoLembrete, QStringLiteral(" lido"));
            // GradBtn2 stores the edited text, as the row read at the end shows.
            QTest::mouseClick(r->GradBtn2, Qt::LeftButton);
            checked = true;
            m_janelas->inclui()->close();
        });
        m_main->Button1Click();
        QVERIFY(checked);
        // Compared by prefix, so anything the program adds after the typed text does not matter.
        QVERIFY(m_f->alias.reminder(c)->lembrete.startsWith(QStringLiteral("durante o modal lido")));
    }

    void secondStartIsRefused()
    {
        // Starts the built program twice as separate processes, both offscreen and sharing the
        // test's folder as runtime directory.
        const QString program = QStringLiteral(AVISORA_PROGRAM);
        QProcess first;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_f->alias.folder());
        first.setProcessEnvironment(env);
        first.start(program, {QStringLiteral("minimize")});
        QVERIFY(first.waitForStarted());
        // Time for the first copy to start up and settle into the tray before the second one
        // tries.
        QTest::qWait(1500);
        QCOMPARE(first.state(), QProcess::Running);

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(program, {});
        // The refused second start ends by itself with a normal exit and code 0, and the first
        // keeps running.
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        // The first copy would wait in the tray forever, so it is killed.
        first.kill();
        first.waitForFinished();
    }

private:
    // Declared in order of creation; cleanup resets them explicitly in the reverse order.
    std::unique_ptr<ProgramFixture> m_f;
    std::unique_ptr<TformAvisora2Main> m_main;
    std::unique_ptr<JanelasSobDemanda> m_janelas;
};

AVISORA_TEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
