// Message boxes and file dialogs of the program, with a seam for tests.
//
// Boxes are modal, owned by the window that shows them, without an icon, with the
// product title as caption (Application::productTitle() unless given), buttons "&Sim"
// and "&Não" or "OK". Tests set the next answer in advance (an answer set is used
// once); a test that drives a real box finds it as QApplication::activeModalWidget()
// and its buttons by the object names buttonSim, buttonNao and buttonOk. The file
// dialog is Qt's own (not the desktop's), so it looks and behaves alike everywhere.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace avisora {

class MessageBox {
public:
    // Yes/No question; true for Yes.
    static bool ask(QWidget *owner, const QString &text, const QString &caption = {});
    // Notice with OK.
    static void notice(QWidget *owner, const QString &text, const QString &caption = {});

    // Test seam: the next ask() returns answer without showing anything; the next
    // notice() returns at once. Every call is recorded (text and caption).
    static void setNextAnswer(bool yes);
    struct Shown {
        QString text;
        QString caption;
        bool question;
    };
    static const QList<Shown> &shown();
    static void clearShown();
    // When set, every box is answered by this hook (a test that needs many answers).
    static void setAnswerHook(std::function<bool(const Shown &)> hook);
};

class FileDialog {
public:
    // filter as "Som Wave|*.WAV" (shown name, a bar, the pattern); the pattern matches
    // without regard to case. Returns the chosen path, or an empty text when cancelled.
    static QString getOpenFileName(QWidget *owner, const QString &title, const QString &folder,
                                   const QString &filter, const QString &defaultSuffix);
    // Test seam: the next dialog returns path (empty = cancelled) without showing.
    static void setNextAnswer(const QString &path);
    // What the last dialog was asked (title, folder, filter), for tests.
    static QStringList lastRequest();
};

} // namespace avisora
