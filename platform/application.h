// The application object and the form base class every window derives from.
//
// Application: the title, the standard error box (whatever a handler throws is
// caught in notify() and shown with its own text, caption the title; the program goes
// on), the list of forms in creation order, and going to and from the tray.
//
// Going to the tray (minimize()): when already minimised, nothing. Otherwise every
// visible form, from the newest to the oldest: the main form is hidden, every other
// form closed (a modal one ends as if cancelled, a reminder window runs its close
// step). No taskbar button remains. Where the desktop has no tray host, the main form
// is shown minimised instead of hidden, so the program never becomes unreachable.
// restore() shows the main form in its normal state. Showing the main form in its
// normal state by any other way (the tray menu's "Opções") also ends the minimised
// state, so isMinimized() never says "in the tray" while the main window is on screen.
//
// The constructor loads Qt's own Brazilian Portuguese texts (qtbase_pt_BR.qm, from Qt's
// translations folder or translations/ beside the program), makes the
// program's font the 11-pixel sans of Artwork::sansSerif the default, gives every window
// the application icon, and names the application "avisora" (the data and settings
// folders of both programs). It leaves
// quitOnLastWindowClosed as Qt has it: a tray program turns it off itself.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <exception>
#include <functional>
#include <optional>

namespace avisora {

class Form;

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    ~Application() override;

    static Application *instance();

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    // Caption of the program's own message boxes: "Avisora 2.0" in avisora,
    // "Avisora 99" in the converter.
    QString productTitle() const { return m_productTitle; }
    void setProductTitle(const QString &title) { m_productTitle = title; }

    Form *mainForm() const { return m_mainForm; }
    void setMainForm(Form *form) { m_mainForm = form; }
    QList<Form *> forms() const; // creation order

    bool isMinimized() const { return m_minimized; }
    void minimize();
    // minimize() closes the windows inside lote(closing), when set: the program runs
    // the close steps of its reminder windows as one batch of writes.
    using Lote = std::function<void(const std::function<void()> &closing)>;
    void setLote(Lote lote) { m_lote = std::move(lote); }
    void restore();
    // Whether a tray host is there to take the program (false offscreen).
    bool trayAvailable() const;
    // Tests: pretend a tray host is there (true) or missing (false); nullopt asks Qt.
    void setTrayAvailableOverride(std::optional<bool> available) { m_trayOverride = available; }

    // The standard error box: modal, no icon, caption the title, the error's text.
    void showException(const std::exception &error);
    void showException(const QString &text);
    // An error that may come again and again while its cause lasts (a locked or
    // read-only database meeting every window's write): shown through the reporter
    // set (the resident program's single box, which keeps one box open at a time for
    // all of them), else as showException does.
    using ErrorReporter = std::function<void(const QString &text)>;
    void setErrorReporter(ErrorReporter reporter) { m_errorReporter = std::move(reporter); }
    void reportError(const QString &text);

    bool notify(QObject *receiver, QEvent *event) override;

signals:
    void minimized();
    void restored();
    // The session is really ending: the window system asks the program to quit (the
    // session manager's end of an X11 log-off, Windows's end of session), just before
    // Qt closes the windows. A routine session save (commitDataRequest, which X11
    // sends for every save) is not this.
    void sessionEnding();

protected:
    bool event(QEvent *event) override;

private:
    friend class Form;
    void registerForm(Form *form);
    void unregisterForm(Form *form);
    // The main form came back on screen in its normal state while minimised.
    void mainFormShownNormal();

    QString m_title;
    QString m_productTitle = QStringLiteral("Avisora 2.0");
    QPointer<Form> m_mainForm;
    QList<QPointer<Form>> m_forms;
    bool m_minimized = false;
    // Set while minimize() works, so the state changes it causes are not taken
    // for the user's minimise or restore.
    bool m_applyingMinimize = false;
    std::optional<bool> m_trayOverride;
    Lote m_lote;
    ErrorReporter m_errorReporter;
};

// A window of the program: fixed client size, background picture, the show,
// activate and close handlers, modal results, and the minimise interception.
class Form : public QDialog {
    Q_OBJECT
public:
    enum class ModalResult { None, Ok, Cancel };

    explicit Form(QWidget *owner = nullptr);
    ~Form() override;

    // Fixed single border, not resizable, client area w x h.
    void setClientSize(int width, int height);
    // Title-bar buttons: minimise is on unless disabled; maximise never.
    void setMinimizeButton(bool on);
    void setStayOnTop(bool on);
    // Centre on the primary screen when first shown.
    void setCentered(bool on) { m_centered = on; }
    void setVisible(bool visible) override;
    // A freed form deletes itself after its close handling (reminder windows).
    void setFreeOnClose(bool on) { m_freeOnClose = on; }
    // The windows' own minimise (title-bar button, window menu) minimises the
    // application instead; on by default. Also the minimise that reaches only the
    // native window: Qt's own title bar under Wayland minimises the window, and the
    // compositor's answer comes back as the normal state, so the widget never sees a
    // change of state.
    void setInterceptMinimize(bool on) { m_interceptMinimize = on; }
    // The system command "minimise" as the title bar sends it; what tests press.
    void systemMinimize();

    ModalResult showModal();
    bool isModal() const { return m_modal; }
    ModalResult modalResult() const { return m_result; }
    // Ends a modal showing with this result (closing the form); on a modeless form it closes.
    // The close runs FormCloseQuery and FormClose like every close; a refused close
    // leaves the result at None and the form open.
    void setModalResult(ModalResult result);

    // The picture drawn from the top-left corner of the client area (clipped to it).
    // By default the notebook page, rendered at 431 x 195 or at the client size when
    // that is larger; a null pixmap leaves the window's face colour.
    void setBackground(const QPixmap &picture);
    QPixmap background() const;

protected:
    // Handlers the windows fill in, named after the events they mirror.
    virtual void FormShow() {}
    virtual void FormActivate() {}
    virtual void FormClose() {}
    // false refuses the close (the main window's close query).
    virtual bool FormCloseQuery() { return true; }

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void reject() override; // Escape does nothing; the close box ends as Cancel
    void paintEvent(QPaintEvent *event) override;

private:
    friend class Application;
    friend class OwnerHold;
    void applyWindowFlags();
    // The window alone went minimised without the widget hearing of it (below).
    void minimizedByWindow();
    void centre();

    int m_boxesWaiting = 0;         // boxes and dialogs of this form now waiting
    bool m_freeAfterBoxes = false;  // closed while one waited: freed when the last ends
    bool m_centered = true;
    bool m_centeredOnce = false;
    bool m_windowStateWatched = false;
    bool m_minimizeWhenPainted = false; // shown to be minimised once on screen (no tray host)
    bool m_freeOnClose = false;
    bool m_interceptMinimize = true;
    bool m_modal = false;
    bool m_minimizeButton = true;
    bool m_stayOnTop = false;
    bool m_defaultBackground = true;
    QPixmap m_background;
    ModalResult m_result = ModalResult::None;
};

// Held by every box and dialog of the program while it waits for the user (its own
// message loop, in which the program may go to the tray and close the owner): a form
// that frees itself on close is then freed only once its last box has ended, so no box
// is destroyed under its own loop. The owner may be any widget of the form.
class OwnerHold {
public:
    explicit OwnerHold(QWidget *owner);
    ~OwnerHold();
    OwnerHold(const OwnerHold &) = delete;
    OwnerHold &operator=(const OwnerHold &) = delete;

private:
    QPointer<Form> m_form;
};

} // namespace avisora
