// A multi-line text field with a length limit and line access in the stored form.
//
// Stored texts separate lines with CR LF. lines() are the lines as the memo shows
// them: with word wrap on, a long line the memo wraps is several lines.
#pragma once

#include <QPlainTextEdit>

namespace avisora {

class Memo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit Memo(QWidget *parent = nullptr);

    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length); // 0: no limit; typing and pasting stop at the limit
    void setWordWrap(bool on);

    // The lines as shown, wrapped at the memo's width when word wrap is on.
    QStringList lines() const;
    // Empties the memo and takes the lines of text split only at CR LF, CR or LF (the
    // whole text, whatever maxLength()).
    void setStoredText(const QString &text);
    // The first characters of text that fit in length stored characters (a CR LF, a lone
    // CR or LF counts two; a pair of surrogates is never split); length 0: text whole.
    // A text longer than the limit (a row written by another program) is cut with it
    // before a memo shows it: laying out megabytes holds the interface thread for
    // minutes. A data-aware memo cuts the rows it shows to its maxLength().
    static QString cutToLength(const QString &text, int length);
    // The text with every line break written as CR LF (no CR LF after the last line).
    QString storedText() const;
    // Each shown line followed by CR LF, the last one too: the memo's soft wraps
    // become breaks, so no window stores this; storedText() is what is kept.
    QString storedLines() const;
    bool isEmptyText() const { return document()->isEmpty(); }
    // The length that counts against maxLength(): the stored text's characters as a
    // person counts them (an emoji is one, not two UTF-16 units), every line break
    // two (CR LF).
    int textLength() const;

    void setColors(const QColor &background, const QColor &text);

signals:
    void keyDown(int key);
    void keyUp(int key);
    void exited();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

    // Called just before the user changes the text (a typed key, a paste, a drop);
    // a data-aware memo puts its dataset into edit here. May throw: the change is
    // then not made.
    virtual void aboutToEdit() {}
    // Called when the focus leaves for another control of the window, before exited().
    virtual void aboutToExit() {}

private:
    // How many stored characters may still be inserted in place of the selection.
    int room() const;
    // text cut to the room left (line breaks count two), never splitting a pair.
    QString fitted(const QString &text) const;

    int m_maxLength = 0;
};

} // namespace avisora
