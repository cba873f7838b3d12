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
// restore() shows the main form in its normal state.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <exception>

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
    void restore();
    // Whether a tray host is there to take the program (false offscreen).
    bool trayAvailable() const;

    // The standard error box: modal, no icon, caption the title, the error's text.
    void showException(const std::exception &error);
    void showException(const QString &text);

    bool notify(QObject *receiver, QEvent *event) override;

signals:
    void minimized();
    void restored();

private:
    friend class Form;
    void registerForm(Form *form);
    void unregisterForm(Form *form);

    QString m_title;
    QString m_productTitle = QStringLiteral("Avisora 2.0");
    QPointer<Form> m_mainForm;
    QList<QPointer<Form>> m_forms;
    bool m_minimized = false;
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
    // A freed form deletes itself after its close handling (reminder windows).
    void setFreeOnClose(bool on) { m_freeOnClose = on; }
    // The windows' own minimise (title-bar button, window menu) minimises the
    // application instead; on by default.
    void setInterceptMinimize(bool on) { m_interceptMinimize = on; }
    // The system command "minimise" as the title bar sends it; what tests press.
    void systemMinimize();

    ModalResult showModal();
    bool isModal() const { return m_modal; }
    ModalResult modalResult() const { return m_result; }
    // Ends a modal showing with this result (closing the form); on a modeless form it closes.
    void setModalResult(ModalResult result);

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

private:
    bool m_centered = true;
    bool m_centeredOnce = false;
    bool m_freeOnClose = false;
    bool m_interceptMinimize = true;
    bool m_modal = false;
    ModalResult m_result = ModalResult::None;
};

} // namespace avisora
