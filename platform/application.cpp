// The application object (error box, window list, going to the tray) and Form.
#include "platform/application.h"

#include "platform/artwork.h"
#include "platform/message_box.h"
#include "platform/sound.h"
#include "platform/tray_icon.h"

#include <QCloseEvent>
#include <QLibraryInfo>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace avisora {

// ---------------------------------------------------------------- Application

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("avisora"));

    // Qt's own folder, else translations/ beside the program, where the Windows build
    // and its installer put the file.
    auto *qtTexts = new QTranslator(this);
    if (qtTexts->load(QStringLiteral("qtbase_pt_BR"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        qtTexts->load(QStringLiteral("qtbase_pt_BR"),
                      applicationDirPath() + QStringLiteral("/translations")))
        installTranslator(qtTexts);
    else
        delete qtTexts;

    setFont(Artwork::sansSerif(11));
    // Every window, message box and dialog of the program carries its icon.
    setWindowIcon(Artwork::appIcon());
}

Application::~Application()
{
    SoundPlayer::shutdown();
}

Application *Application::instance()
{
    return qobject_cast<Application *>(QCoreApplication::instance());
}

void Application::setTitle(const QString &title)
{
    m_title = title;
}

QList<Form *> Application::forms() const
{
    QList<Form *> list;
    for (const QPointer<Form> &f : m_forms)
        if (f)
            list.append(f.data());
    return list;
}

bool Application::trayAvailable() const
{
    if (m_trayOverride)
        return *m_trayOverride;
    return TrayIcon::hostAvailable();
}

void Application::minimize()
{
    if (m_minimized)
        return;
    m_minimized = true;
    m_applyingMinimize = true;
    const bool tray = trayAvailable();

    // Newest to oldest; a snapshot, since closing frees reminder windows.
    const QList<QPointer<Form>> snapshot = m_forms;
    auto closing = [&] {
        for (auto it = snapshot.crbegin(); it != snapshot.crend(); ++it) {
            Form *form = it->data();
            if (!form || !form->isVisible())
                continue;
            if (form == m_mainForm) {
                if (tray)
                    form->hide();
            } else {
                form->close();
            }
        }
    };
    if (m_lote)
        m_lote(closing);
    else
        closing();
    // Without a tray host a hidden program could not be reached again: leave the
    // main window minimised on the taskbar instead. A window never mapped cannot be
    // minimised yet (X11 and Wayland both ignore the request before the first map, and
    // Qt then maps it normal): it is shown and minimised once it is on screen.
    if (!tray && m_mainForm) {
        if (!m_mainForm->windowHandle()) { // never shown: the start into the tray
            m_mainForm->m_minimizeWhenPainted = true;
            m_mainForm->show();
        } else {
            m_mainForm->showMinimized();
        }
    }

    m_applyingMinimize = false;
    emit minimized();
}

void Application::restore()
{
    const bool was = m_minimized;
    m_minimized = false;
    if (m_mainForm) {
        m_applyingMinimize = true;
        m_mainForm->m_minimizeWhenPainted = false;
        // A Wayland client cannot take its own window out of the minimised state; a
        // window shown anew comes back on screen.
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && m_mainForm->isVisible())
            m_mainForm->hide();
        m_mainForm->showNormal();
        m_mainForm->raise();
        m_mainForm->activateWindow();
        m_applyingMinimize = false;
    }
    if (was)
        emit restored();
}

void Application::mainFormShownNormal()
{
    if (!m_minimized || m_applyingMinimize)
        return;
    m_minimized = false;
    emit restored();
}

void Application::showException(const std::exception &error)
{
    showException(QString::fromUtf8(error.what()));
}

void Application::showException(const QString &text)
{
    const QString caption = m_title.isEmpty() ? m_productTitle : m_title;
    MessageBox::notice(activeWindow(), text, caption);
}

void Application::reportError(const QString &text)
{
    if (m_errorReporter)
        m_errorReporter(text);
    else
        showException(text);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    // Exceptions must not cross the event loop: whatever a handler throws ends that
    // handler and reaches the standard error box; the program goes on.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        showException(error);
    } catch (...) {
        showException(QStringLiteral("Erro inesperado."));
    }
    return true; // the event was dealt with: its error is reported

}

bool Application::event(QEvent *event)
{
    if (event->type() == QEvent::Quit)
        emit sessionEnding();
    return QApplication::event(event);
}

void Application::registerForm(Form *form)
{
    m_forms.append(form);
}

void Application::unregisterForm(Form *form)
{
    m_forms.removeIf([form](const QPointer<Form> &f) { return !f || f.data() == form; });
}

// ---------------------------------------------------------------- Form

Form::Form(QWidget *owner) : QDialog(owner)
{
    setFont(Artwork::sansSerif(11));
    setSizeGripEnabled(false);
    applyWindowFlags();
    if (Application *app = Application::instance())
        app->registerForm(this);
}

Form::~Form()
{
    if (Application *app = Application::instance())
        app->unregisterForm(this);
}

void Form::applyWindowFlags()
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (m_minimizeButton)
        flags |= Qt::WindowMinimizeButtonHint;
    if (m_stayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    // Changing the flags hides a shown window; show it again as it was.
    const bool shown = isVisible();
    setWindowFlags(flags);
    if (shown)
        show();
}

void Form::setClientSize(int width, int height)
{
    setFixedSize(width, height);
}

void Form::setMinimizeButton(bool on)
{
    if (m_minimizeButton == on)
        return;
    m_minimizeButton = on;
    applyWindowFlags();
}

void Form::setStayOnTop(bool on)
{
    if (m_stayOnTop == on)
        return;
    m_stayOnTop = on;
    applyWindowFlags();
}

void Form::setBackground(const QPixmap &picture)
{
    m_defaultBackground = false;
    m_background = picture;
    update();
}

QPixmap Form::background() const
{
    if (m_defaultBackground && m_background.isNull()) {
        const QSize page(qMax(431, width()), qMax(195, height()));
        const_cast<Form *>(this)->m_background = Artwork::notebookPage(page);
    }
    return m_background;
}

void Form::paintEvent(QPaintEvent *event)
{
    if (m_minimizeWhenPainted) {
        // On screen now: the minimise that had to wait for it (Application::minimize).
        m_minimizeWhenPainted = false;
        QTimer::singleShot(0, this, [this] {
            Application *app = Application::instance();
            if (app && app->isMinimized() && isVisible())
                showMinimized();
        });
    }
    QDialog::paintEvent(event);
    const QPixmap picture = background();
    if (picture.isNull())
        return;
    QPainter p(this);
    p.drawPixmap(0, 0, picture);
}

void Form::systemMinimize()
{
    Application *app = Application::instance();
    if (m_interceptMinimize && app) {
        app->minimize(); // does nothing when already minimised
        return;
    }
    showMinimized();
}

Form::ModalResult Form::showModal()
{
    m_modal = true;
    m_result = ModalResult::None;
    QPointer<Form> self(this);
    exec();
    if (!self)
        return ModalResult::Cancel;
    m_modal = false;
    if (m_result == ModalResult::None)
        m_result = ModalResult::Cancel;
    return m_result;
}

void Form::setModalResult(ModalResult result)
{
    m_result = result;
    if (!isVisible())
        return;
    close();
    if (isVisible())
        m_result = ModalResult::None; // the close query refused
}

void Form::centre()
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void Form::setVisible(bool visible)
{
    // Placed before it is shown as well, without its frame yet: a window with a place
    // of its own is spared the dialog's placing over its owner, which looks at every
    // window of the program (a due check may show 500).
    if (visible && !isVisible() && m_centered && !m_centeredOnce)
        centre();
    QDialog::setVisible(visible);
}

void Form::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return; // the window system mapping it again, not the program showing it
    if (m_centered && !m_centeredOnce) {
        m_centeredOnce = true;
        centre(); // now with its frame
    }
    if (!m_windowStateWatched && windowHandle()) {
        m_windowStateWatched = true;
        connect(windowHandle(), &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
            // Looked at once the window system's events of the moment are handled:
            // where the widget hears of the minimise, changeEvent() has acted by then.
            if (state & Qt::WindowMinimized)
                QTimer::singleShot(0, this, &Form::minimizedByWindow);
        });
    }
    Application *app = Application::instance();
    if (app && app->mainForm() == this && !(windowState() & Qt::WindowMinimized))
        app->mainFormShownNormal();
    FormShow();
}

void Form::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    if (m_modal) {
        if (m_result == ModalResult::None)
            m_result = ModalResult::Cancel;
        // Called inside the close, done() only hides the form and ends exec().
        QDialog::done(m_result == ModalResult::Ok ? QDialog::Accepted : QDialog::Rejected);
    }
    if (m_freeOnClose) {
        if (m_boxesWaiting > 0)
            m_freeAfterBoxes = true; // the box's loop must not free it (and the box)
        else
            deleteLater();
    }
}

void Form::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    Application *app = Application::instance();
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            FormActivate();
        return;
    }
    if (event->type() != QEvent::WindowStateChange || !app || app->m_applyingMinimize)
        return;
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    const bool wasMinimized = change->oldState() & Qt::WindowMinimized;
    const bool isMinimizedNow = windowState() & Qt::WindowMinimized;

    if (isMinimizedNow && !wasMinimized && m_interceptMinimize) {
        // The window system already minimised the window (Qt hears of it afterwards),
        // so the interception takes the state back and minimises the application.
        if (app->isMinimized()) {
            // Already in the tray: the command has no effect at all. The main window
            // is minimised on purpose where there is no tray host; leave it so.
            if (app->mainForm() != this)
                setWindowState(windowState() & ~Qt::WindowMinimized);
        } else {
            if (app->mainForm() != this)
                setWindowState(windowState() & ~Qt::WindowMinimized);
            app->minimize();
        }
    } else if (wasMinimized && !isMinimizedNow && isVisible() && app->mainForm() == this) {
        // The minimised main window brought back from the taskbar (no tray host).
        app->mainFormShownNormal();
    }
}

void Form::minimizedByWindow()
{
    Application *app = Application::instance();
    if (!m_interceptMinimize || !app || app->isMinimized() || app->m_applyingMinimize || !isVisible())
        return;
    if (windowState() & Qt::WindowMinimized)
        return; // the widget heard of it: changeEvent() had its say
    app->minimize();
}

OwnerHold::OwnerHold(QWidget *owner)
{
    for (QWidget *w = owner; w; w = w->parentWidget()) {
        if (auto *form = qobject_cast<Form *>(w); form && w->isWindow()) {
            m_form = form;
            ++form->m_boxesWaiting;
            return;
        }
    }
}

OwnerHold::~OwnerHold()
{
    if (!m_form || --m_form->m_boxesWaiting > 0 || !m_form->m_freeAfterBoxes)
        return;
    m_form->m_freeAfterBoxes = false;
    m_form->deleteLater();
}

void Form::reject()
{
    // Escape does nothing; the close box reaches closeEvent, which ends as Cancel.
}

} // namespace avisora

// The header's moc in this object, so linking this file never pulls in the moc of
// another header of the library.
#include "moc_application.cpp"
