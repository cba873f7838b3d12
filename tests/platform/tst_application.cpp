// Application and Form: the standard error box, going to the tray, the minimise
// interception, modal results and the form handlers.
#include "platform/application.h"
#include "platform/core/errors.h"
#include "platform/grad_btn.h"
#include "platform/message_box.h"
#include "tests/support/test_main.h"

#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using avisora::Application;
using avisora::Form;
using avisora::GradBtn;
using avisora::MessageBox;

namespace {

// A window that writes its handlers' runs into a shared log.
class LogForm : public Form {
public:
    // The log is shared with the test and not owned; the form writes to it until it is deleted,
    // which is why cleanup() deletes every form.
    LogForm(const QString &name, QStringList *log, QWidget *owner = nullptr)
        : Form(owner), m_name(name), m_log(log)
    {
        setObjectName(name);
        // Gives every form the same small client area.
        setClientSize(200, 100);
    }
    // Read by FormCloseQuery, so setting it makes close() and setModalResult() fail to close the
    // form.
    bool refuseClose = false;
    // Counts FormShow calls, so a test can tell each show apart.
    int shows = 0;
    // Counts FormActivate calls, one per activation and not only the first.
    int activations = 0;

protected:
    void FormShow() override
    {
        ++shows;
        *m_log << m_name + QStringLiteral(" show");
    }
    void FormActivate() override { ++activations; }
    void FormClose() override { *m_log << m_name + QStringLiteral(" close"); }
    // Returning false refuses the close.
    bool FormCloseQuery() override { return !refuseClose; }
    void hideEvent(QHideEvent *event) override
    {
        Form::hideEvent(event);
        // Only hides the program asked for are logged, so a test's log shows what minimize() or
        // close() did.
        if (!event->spontaneous()) // a minimised window is hidden by the system too
            *m_log << m_name + QStringLiteral(" hidden");
    }

private:
    QString m_name;
    // Points at a QStringList owned by the test function.
    QStringList *m_log;
};

Application *app()
{
    // Tests reach the single Application through this helper.
    return Application::instance();
}

} // namespace

// Covers Application (form list, minimise to tray, restore, error boxes) and Form (modal results,
// handlers, geometry), mostly through LogForm logs and signal spies.
class TestApplication : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyWindowCarriesTheIcon();
    void handlerErrorReachesErrorBox_data();
    void handlerErrorReachesErrorBox();
    void timerHandlerErrorReachesErrorBox();

    void formsInCreationOrder();
    void minimizeClosesNewestToOldest();
    void minimizeWithoutTrayHostLeavesMainMinimised();
    void minimizeWhenMinimisedDoesNothing();
    void restoreShowsMainForm();
    void showingMainNormalEndsMinimisedState();

    void interceptionMinimisesApplication_data();
    void interceptionMinimisesApplication();
    void interceptionWhenMinimisedDoesNothing_data();
    void interceptionWhenMinimisedDoesNothing();
    void interceptionOffMinimisesWindowOnly();

    void modalResults();
    void escapeDoesNothing();
    void closeQueryRefuses();
    void showAndActivateHandlers();
    void freeOnCloseDeletes();
    void geometryAndBackground();
};

// Each test starts with no recorded boxes, no answer hook and a tray forced on. The title set here
// is checked later as the error box caption.
void TestApplication::init()
{
    MessageBox::clearShown();
    MessageBox::setAnswerHook({});
    app()->setTrayAvailableOverride(true);
    app()->setTitle(QStringLiteral("Avisora 99"));
}

void TestApplication::cleanup()
{
    MessageBox::setAnswerHook({});
    // The forms write into the test's log, which is gone by now.
    // Newest first: deleting an owner deletes the forms it owns.
    while (!app()->forms().isEmpty())
        delete app()->forms().last();
    // Leaves any minimised state, so the next test starts with the program restored.
    app()->restore();
    // Returns to the system's own tray detection once the test is done.
    app()->setTrayAvailableOverride(std::nullopt);
    QCOMPARE(app()->forms().size(), 0);
}

void TestApplication::everyWindowCarriesTheIcon()
{
    QVERIFY(!QApplication::windowIcon().isNull());
    avisora::Form form;
    form.show();
    // Equal cache keys mean the form shows the application's icon.
    QCOMPARE(form.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
}

void TestApplication::handlerErrorReachesErrorBox_data()
{
    // kind picks what the handler throws: 0 an EngineError, 1 a ConvertError, 2 a
    // std::runtime_error, and any other value an int.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("erro do motor") << 0 << QStringLiteral("Tabela \"lembretes\" não encontrada.");
    QTest::newRow("erro de conversão") << 1 << QStringLiteral("'30/2/2024' não é uma data válida");
    QTest::newRow("std::exception qualquer") << 2 << QStringLiteral("bad thing");
    // A thrown value that is no exception produces the generic text "Erro inesperado.".
    QTest::newRow("algo que não é exceção") << 3 << QStringLiteral("Erro inesperado.");
}

void TestApplication::handlerErrorReachesErrorBox()
{
    QFETCH(int, kind);
    QFETCH(QString, text);

    QStringList log;
    LogForm form(QStringLiteral("janela"), &log);
    // Both buttons are children of the form and are deleted with it.
    auto *failing = new GradBtn(QStringLiteral("&Falhar"), &form);
    failing->setGeometry(10, 10, 80, 25);
    auto *working = new GradBtn(QStringLiteral("&Seguir"), &form);
    working->setGeometry(100, 10, 80, 25);
    int steps = 0;
    connect(failing, &GradBtn::clicked, this, [&] {
        ++steps;
        switch (kind) {
        case 0: throw avisora::EngineError(text);
        case 1: throw avisora::ConvertError(text);
        case 2: throw std::runtime_error(text.toStdString());
        default: throw 42;
        }
        ++steps; // never reached: the error ends the handler
    });
    int worked = 0;
    connect(working, &GradBtn::clicked, this, [&] { ++worked; });
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QList<MessageBox::Shown> boxes;
    // Each box is recorded instead of waiting for a user; returning true answers it so the click
    // returns.
    MessageBox::setAnswerHook([&](const MessageBox::Shown &box) {
        boxes << box;
        return true;
    });
    QTest::mouseClick(failing, Qt::LeftButton);
    // The handler ran once and stopped at its throw.
    QCOMPARE(steps, 1);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, text);
    // The caption is the title set in init().
    QCOMPARE(boxes[0].caption, QStringLiteral("Avisora 99"));
    QVERIFY(!boxes[0].question);

    // The program goes on: the window still works, the same error is reported again.
    QTest::mouseClick(working, Qt::LeftButton);
    QCOMPARE(worked, 1);
    QTest::mouseClick(failing, Qt::LeftButton);
    QCOMPARE(boxes.size(), 2);
    QVERIFY(form.isVisible());
}

void TestApplication::timerHandlerErrorReachesErrorBox()
{
    QStringList log;
    LogForm form(QStringLiteral("principal"), &log);
    QTimer timer;
    timer.setInterval(0);
    int ticks = 0;
    // The form is the context object, so the connection ends if the form is gone.
    connect(&timer, &QTimer::timeout, &form, [&] {
        // Only the first tick throws; the second stops the timer, so reaching two ticks proves the
        // error did not stop it.
        if (++ticks == 1)
            throw avisora::EngineError(QStringLiteral("Alias \"Avisora\" não encontrado."));
        timer.stop();
    });
    MessageBox::setAnswerHook([](const MessageBox::Shown &) { return true; });
    timer.start();
    QTRY_COMPARE(ticks, 2); // the timer keeps ticking after the error
    // MessageBox::shown records boxes even while a hook answers them.
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown()[0].text, QStringLiteral("Alias \"Avisora\" não encontrado."));
}

void TestApplication::formsInCreationOrder()
{
    QStringList log;
    auto *a = new LogForm(QStringLiteral("a"), &log);
    // b is owned by a but still listed by creation order, between a and c.
    auto *b = new LogForm(QStringLiteral("b"), &log, a);
    auto *c = new LogForm(QStringLiteral("c"), &log);
    QCOMPARE(app()->forms(), (QList<Form *>{a, b, c}));
    // Deleting a form removes it from the list at once.
    delete b;
    QCOMPARE(app()->forms(), (QList<Form *>{a, c}));
}

// Main form, an older ordinary form, a modal form and a newer free-on-close form:
// handled newest to oldest, the modal one cancelled, the main one hidden.
void TestApplication::minimizeClosesNewestToOldest()
{
    QStringList log;
    auto *mainForm = new LogForm(QStringLiteral("principal"), &log);
    app()->setMainForm(mainForm);
    auto *older = new LogForm(QStringLiteral("config"), &log, mainForm);
    // This form is never shown, and minimising leaves no entry for it in the log.
    auto *hidden = new LogForm(QStringLiteral("oculta"), &log, mainForm);
    auto *modal = new LogForm(QStringLiteral("inclui"), &log, mainForm);
    // QPointer becomes null when the free-on-close form deletes itself.
    QPointer<LogForm> newer = new LogForm(QStringLiteral("exibe"), &log, mainForm);
    newer->setFreeOnClose(true);
    mainForm->show();
    older->show();
    QSignalSpy minimized(app(), &Application::minimized);

    // Runs inside the modal form's event loop, so minimize() is called while showModal() is still
    // waiting.
    QTimer::singleShot(0, this, [&] {
        QVERIFY(modal->isVisible());
        newer->show();
        // Cleared here so the log holds only what minimize() did.
        log.clear();
        app()->minimize();
    });
    const Form::ModalResult result = modal->showModal();

    QCOMPARE(result, Form::ModalResult::Cancel);
    // Each ordinary form logs close then hidden, newest first; the main form is only hidden, never
    // closed.
    QCOMPARE(log, (QStringList{QStringLiteral("exibe close"), QStringLiteral("exibe hidden"),
                               QStringLiteral("inclui close"), QStringLiteral("inclui hidden"),
                               QStringLiteral("config close"), QStringLiteral("config hidden"),
                               QStringLiteral("principal hidden")}));
    QVERIFY(app()->isMinimized());
    QCOMPARE(minimized.count(), 1);
    QVERIFY(!mainForm->isVisible());
    QVERIFY(!older->isVisible());
    QVERIFY(!hidden->isVisible());
    QTRY_VERIFY(newer.isNull()); // the reminder-like window freed itself
}

void TestApplication::minimizeWithoutTrayHostLeavesMainMinimised()
{
    // With no tray, minimising cannot hide the main form.
    app()->setTrayAvailableOverride(false);
    QStringList log;
    auto *mainForm = new LogForm(QStringLiteral("principal"), &log);
    app()->setMainForm(mainForm);
    auto *other = new LogForm(QStringLiteral("busca"), &log, mainForm);
    mainForm->show();
    other->show();

    app()->minimize();
    QVERIFY(app()->isMinimized());
    QVERIFY(!other->isVisible());
    // The main form stays visible but minimised, so it is still on the taskbar.
    QVERIFY(mainForm->isVisible());
    QVERIFY(mainForm->isMinimized());

    // Brought back from the taskbar: the program is out of the minimised state.
    mainForm->setWindowState(Qt::WindowNoState);
    QVERIFY(!app()->isMinimized());
}

void TestApplication::minimizeWhenMinimisedDoesNothing()
{
    QStringList log;
    auto *mainForm = new LogForm(QStringLiteral("principal"), &log);
    app()->setMainForm(mainForm);
    mainForm->show();
    app()->minimize();
    // The spy is created after the first minimise, so only a second emission would count.
    QSignalSpy minimized(app(), &Application::minimized);

    // A window opened meanwhile (a due reminder) is left alone by a second minimise.
    auto *reminder = new LogForm(QStringLiteral("exibe"), &log, mainForm);
    reminder->show();
    log.clear();
    app()->minimize();
    QVERIFY(reminder->isVisible());
    QVERIFY(log.isEmpty());
    QCOMPARE(minimized.count(), 0);
}

void TestApplication::restoreShowsMainForm()
{
    QStringList log;
    auto *mainForm = new LogForm(QStringLiteral("principal"), &log);
    app()->setMainForm(mainForm);
    mainForm->show();
    // With a tray, minimising hides the main form.
    app()->minimize();
    QVERIFY(!mainForm->isVisible());
    QSignalSpy restored(app(), &Application::restored);

    app()->restore();
    QVERIFY(!app()->isMinimized());
    QVERIFY(mainForm->isVisible());
    QVERIFY(!mainForm->isMinimized());
    // restored is emitted once.
    QCOMPARE(restored.count(), 1);
}

void TestApplication::showingMainNormalEndsMinimisedState()
{
    QStringList log;
    auto *mainForm = new LogForm(QStringLiteral("principal"), &log);
    app()->setMainForm(mainForm);
    mainForm->show();
    app()->minimize();

    // The tray menu's "Opções": state normal, then show.
    mainForm->setWindowState(Qt::WindowNoState);
    // After this the program is no longer minimised, so the next minimize() runs in full again.
    mainForm->show();
    QVERIFY(!app()->isMinimized());
    app()->minimize();
    QVERIFY(app()->isMinimized());
    QVERIFY(!mainForm->isVisible());
}

void TestApplication::interceptionMinimisesApplication_data()
{
    QTest::addColumn<bool>("fromWindowManager");
    QTest::newRow("comando de sistema") << false;
    QTest::newRow("estado vindo do gerenciador de janelas") << true;
}

void TestApplication::interceptionMinimisesApplication()
{
    QFETCH(bool, fromWindowManager);
    QStringList log;
    auto *mainForm = new LogForm(QStringLiteral("principal"), &log);
    app()->setMainForm(mainForm);
    auto *edit = new LogForm(QStringLiteral("edita"), &log, mainForm);
    auto *reminder = new LogForm(QStringLiteral("exibe"), &log, mainForm);
    mainForm->show();
    edit->show();
    reminder->show();
    log.clear();

    // The same minimise comes either as a state change from the window manager or as the system
    // menu command.
    if (fromWindowManager)
        edit->setWindowState(Qt::WindowMinimized);
    else
        edit->systemMinimize();

    QVERIFY(app()->isMinimized());
    // The other windows close newest first, then the window that was minimised, and the main form
    // is hidden last.
    QCOMPARE(log, (QStringList{QStringLiteral("exibe close"), QStringLiteral("exibe hidden"),
                               QStringLiteral("edita close"), QStringLiteral("edita hidden"),
                               QStringLiteral("principal hidden")}));
    // The window is closed, not left minimised for its next showing.
    QVERIFY(!edit->isMinimized());
}

void TestApplication::interceptionWhenMinimisedDoesNothing_data()
{
    // Same two rows as the test above.
    interceptionMinimisesApplication_data();
}

void TestApplication::interceptionWhenMinimisedDoesNothing()
{
    QFETCH(bool, fromWindowManager);
    QStringList log;
    auto *mainForm = new LogForm(QStringLiteral("principal"), &log);
    app()->setMainForm(mainForm);
    mainForm->show();
    // The program is minimised before the reminder appears.
    app()->minimize();
    auto *reminder = new LogForm(QStringLiteral("exibe"), &log, mainForm);
    reminder->show();
    log.clear();

    if (fromWindowManager)
        reminder->setWindowState(Qt::WindowMinimized);
    else
        reminder->systemMinimize();

    QVERIFY(app()->isMinimized());
    QVERIFY(reminder->isVisible());
    // The minimise is absorbed: the window stays shown and is not left minimised.
    QVERIFY(!reminder->isMinimized());
    QVERIFY(log.isEmpty());
}

void TestApplication::interceptionOffMinimisesWindowOnly()
{
    QStringList log;
    auto *mainForm = new LogForm(QStringLiteral("principal"), &log);
    app()->setMainForm(mainForm);
    auto *form = new LogForm(QStringLiteral("conversor"), &log);
    // With interception off, a minimise affects only this window.
    form->setInterceptMinimize(false);
    mainForm->show();
    form->show();
    form->systemMinimize();
    QVERIFY(!app()->isMinimized());
    // Only this window is minimised; the program and its main form are not.
    QVERIFY(form->isMinimized());
    QVERIFY(mainForm->isVisible());
}

void TestApplication::modalResults()
{
    QStringList log;
    LogForm form(QStringLiteral("busca"), &log);

    // Runs inside showModal's loop; setting a result ends that loop with the result.
    QTimer::singleShot(0, &form, [&] { form.setModalResult(Form::ModalResult::Ok); });
    QCOMPARE(form.showModal(), Form::ModalResult::Ok);
    QVERIFY(!form.isVisible());
    // Ending with a result runs the close handling once.
    QCOMPARE(log.count(QStringLiteral("busca close")), 1);

    // The close box ends as Cancel, after the close handling.
    QTimer::singleShot(0, &form, [&] {
        QVERIFY(form.isModal());
        form.close();
    });
    QCOMPARE(form.showModal(), Form::ModalResult::Cancel);
    // The close box also runs the close handling before showModal returns Cancel.
    QCOMPARE(log.count(QStringLiteral("busca close")), 2);
    // The form is modal only while showModal runs.
    QVERIFY(!form.isModal());

    QTimer::singleShot(0, &form, [&] { form.setModalResult(Form::ModalResult::Cancel); });
    QCOMPARE(form.showModal(), Form::ModalResult::Cancel);

    // On a modeless form the result just closes it.
    form.show();
    form.setModalResult(Form::ModalResult::Ok);
    QVERIFY(!form.isVisible());
}

void TestApplication::escapeDoesNothing()
{
    QStringList log;
    LogForm form(QStringLiteral("inclui"), &log);
    bool stillOpen = false;
    QTimer::singleShot(0, &form, [&] {
        // The key is sent while the modal loop runs, as a user would press it.
        QTest::keyClick(&form, Qt::Key_Escape);
        stillOpen = form.isVisible();
        // The loop is ended with Ok so the test does not hang.
        form.setModalResult(Form::ModalResult::Ok);
    });
    QCOMPARE(form.showModal(), Form::ModalResult::Ok);
    QVERIFY(stillOpen);
}

void TestApplication::closeQueryRefuses()
{
    QStringList log;
    LogForm form(QStringLiteral("principal"), &log);
    form.refuseClose = true;
    form.show();
    // close() reports the refusal and runs no close handling.
    QVERIFY(!form.close());
    QVERIFY(form.isVisible());
    QVERIFY(!log.contains(QStringLiteral("principal close")));

    bool refusedOpen = false;
    QTimer::singleShot(0, &form, [&] {
        // With refuseClose set, setting a result leaves the form open and its result back at None.
        form.setModalResult(Form::ModalResult::Ok);
        refusedOpen = form.isVisible() && form.modalResult() == Form::ModalResult::None;
        form.refuseClose = false;
        // Once closing is allowed, the same call ends the modal loop.
        form.setModalResult(Form::ModalResult::Ok);
    });
    form.hide();
    QCOMPARE(form.showModal(), Form::ModalResult::Ok);
    QVERIFY(refusedOpen);
}

void TestApplication::showAndActivateHandlers()
{
    QStringList log;
    LogForm a(QStringLiteral("a"), &log);
    LogForm b(QStringLiteral("b"), &log);
    a.show();
    QVERIFY(QTest::qWaitForWindowActive(&a));
    QCOMPARE(a.shows, 1);
    const int first = a.activations;
    // The first show activates the form at least once.
    QVERIFY(first >= 1);

    b.show();
    QVERIFY(QTest::qWaitForWindowActive(&b));
    a.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&a));
    QVERIFY(a.activations > first); // on every activation, not only the first

    a.hide();
    a.show();
    // Showing again after a hide runs FormShow again.
    QCOMPARE(a.shows, 2);
}

void TestApplication::freeOnCloseDeletes()
{
    QStringList log;
    QPointer<LogForm> form = new LogForm(QStringLiteral("exibe"), &log);
    form->setFreeOnClose(true);
    form->show();
    form->close();
    // The hide comes last, after the close handling.
    QCOMPARE(log.last(), QStringLiteral("exibe hidden"));
    QVERIFY(log.contains(QStringLiteral("exibe close")));
    // The deletion happens later, so the test waits for it.
    QTRY_VERIFY(form.isNull());
    // A freed form leaves no null entry in the form list.
    QVERIFY(!app()->forms().contains(nullptr));
}

void TestApplication::geometryAndBackground()
{
    QStringList log;
    LogForm form(QStringLiteral("principal"), &log);
    form.setClientSize(346, 162);
    // The whole window has the client size here, and minimum and maximum sizes are equal, so it
    // cannot be resized.
    QCOMPARE(form.size(), QSize(346, 162));
    QCOMPARE(form.minimumSize(), form.maximumSize());

    const QPixmap page = form.background();
    QVERIFY(!page.isNull());
    // The default background is a 431 × 195 picture, whatever the client size.
    QCOMPARE(page.size(), QSize(431, 195));

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The window opens centred on the available area of the primary screen, within 4 pixels.
    QVERIFY((form.frameGeometry().center() - centre).manhattanLength() <= 4);

    // The picture is drawn: the form's client area is no plain face colour.
    const QImage shot = form.grab().toImage();
    // A pixel of the grabbed window must differ from the plain window colour of the palette.
    QVERIFY(shot.pixelColor(60, 120) != form.palette().window().color());

    form.setBackground(QPixmap());
    QVERIFY(form.background().isNull());
    form.setStayOnTop(true);
    // Setting stay-on-top adds the flag and leaves the form visible.
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(form.isVisible());
}

AVISORA_TEST_MAIN(TestApplication)
#include "tst_application.moc"
