// Memo: length limit, shown lines and the CR LF stored form.
#include "platform/memo.h"

#include "platform/core/characters.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>

namespace avisora {

namespace {

// Stored length of a text in the editor's own terms: characters as a person counts
// them (an emoji is one), and a paragraph separator (as QTextCursor::selectedText()
// gives it) or a line feed counts as CR LF.
int storedLength(const QString &text)
{
    int n = characterCount(text);
    for (QChar c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n')
            ++n;
    return n;
}

QString normalizedBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

bool isBreakKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Whether a key's text is a character to insert: its first code point is printable
// (an emoji comes as a surrogate pair, which QChar alone does not call printable).
bool isPrintable(const QString &text)
{
    const QList<uint> points = text.toUcs4();
    return !points.isEmpty() && QChar::isPrint(char32_t(points.first()));
}

// Keys that change the text of an editable memo.
bool isModifyingKey(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)
        || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)
        || event->matches(QKeySequence::Delete) || event->matches(QKeySequence::Backspace)
        || event->matches(QKeySequence::DeleteStartOfWord) || event->matches(QKeySequence::DeleteEndOfWord)
        || event->matches(QKeySequence::DeleteEndOfLine) || event->matches(QKeySequence::DeleteCompleteLine))
        return true;
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        break;
    }
    return isPrintable(event->text());
}

} // namespace

Memo::Memo(QWidget *parent) : QPlainTextEdit(parent)
{
    // As in the windows' memos: Tab moves on to the next control; long lines wrap
    // at word boundaries, a word longer than the line anywhere.
    setTabChangesFocus(true);
    setWordWrap(true);
}

void Memo::setMaxLength(int length) { m_maxLength = qMax(0, length); }

void Memo::setWordWrap(bool on)
{
    setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setWordWrapMode(on ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
}

int Memo::textLength() const { return storedLength(toPlainText()); }

int Memo::room() const
{
    if (m_maxLength <= 0)
        return std::numeric_limits<int>::max();
    const int selected = storedLength(textCursor().selectedText());
    return qMax(0, m_maxLength - (textLength() - selected));
}

QString Memo::fitted(const QString &text) const
{
    int left = room();
    qsizetype i = 0;
    while (i < text.size()) {
        const int cost = text.at(i) == u'\n' ? 2 : 1;
        if (cost > left)
            break;
        left -= cost;
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        i += pair ? 2 : 1;
    }
    return text.left(i);
}

QStringList Memo::lines() const
{
    QStringList out;
    const bool wraps = lineWrapMode() != QPlainTextEdit::NoWrap;
    auto *layout = qobject_cast<QPlainTextDocumentLayout *>(document()->documentLayout());
    if (wraps && layout && !isVisible()) {
        // A hidden memo lays out at its width only when it is shown; have it take
        // its present size now, so the lines are those it would show.
        auto *self = const_cast<Memo *>(this);
        self->ensurePolished();
        // The frame's resize places the viewport; the viewport's resize (with
        // another old width) relays the document out at the viewport's width.
        QResizeEvent frame(size(), QSize());
        QCoreApplication::sendEvent(self, &frame);
        QResizeEvent inner(viewport()->size(), QSize());
        QCoreApplication::sendEvent(viewport(), &inner);
    }
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (!wraps || !layout) {
            out << text;
            continue;
        }
        layout->ensureBlockLayout(block);
        const QTextLayout *tl = block.layout();
        if (!tl || tl->lineCount() <= 1) {
            out << text;
            continue;
        }
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            out << text.mid(line.textStart(), line.textLength());
        }
    }
    // An empty last line (the text ends with a line break, or there is no text) is
    // no line of the memo's.
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

QString Memo::cutToLength(const QString &text, int length)
{
    if (length <= 0 || text.size() <= length / 2)
        return text; // fits whatever its breaks
    int left = length;
    int i = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool pair = c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n';
        const bool lone = c == u'\r' || c == u'\n';
        const int cost = pair || lone ? 2 : 1;
        if (cost > left)
            break;
        left -= cost;
        if (pair)
            ++i;
    }
    if (i > 0 && i < text.size() && text.at(i - 1).isHighSurrogate() && text.at(i).isLowSurrogate())
        --i;
    return i < text.size() ? text.left(i) : text;
}

void Memo::setStoredText(const QString &text) { setPlainText(normalizedBreaks(text)); }

QString Memo::storedText() const
{
    QString text = toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

QString Memo::storedLines() const
{
    QString out;
    for (const QString &line : lines())
        out += line + QStringLiteral("\r\n");
    return out;
}

void Memo::setColors(const QColor &background, const QColor &text)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, background);
    pal.setColor(QPalette::Text, text);
    setPalette(pal);
    viewport()->setPalette(pal);
}

void Memo::keyPressEvent(QKeyEvent *event)
{
    emit keyDown(event->key());
    if (isReadOnly() || !isModifyingKey(event)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        // Paste goes through insertFromMimeData, which fits it and asks for edit.
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    QString insert;
    if (isBreakKey(event->key()))
        insert = QStringLiteral("\n");
    else if (isPrintable(event->text()))
        insert = event->text();

    if (!insert.isEmpty()) {
        const QString fits = fitted(insert);
        if (fits.isEmpty()) {
            event->accept();
            return;
        }
        aboutToEdit();
        if (fits != insert || isBreakKey(event->key())) {
            // A cut insertion, and every line break: a plain paragraph break, never
            // the line separator Shift+Enter would give.
            QTextCursor cursor = textCursor();
            cursor.insertText(fits);
            setTextCursor(cursor);
            ensureCursorVisible();
            event->accept();
            return;
        }
    } else {
        aboutToEdit();
    }
    QPlainTextEdit::keyPressEvent(event);
}

void Memo::keyReleaseEvent(QKeyEvent *event)
{
    QPlainTextEdit::keyReleaseEvent(event);
    // One key up per key, as a held key repeats its key down only.
    if (!event->isAutoRepeat())
        emit keyUp(event->key());
}

void Memo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    // A context menu or another window taking the focus does not leave the control.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    aboutToExit();
    emit exited();
}

void Memo::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source || !source->hasText())
        return;
    const QString text = fitted(normalizedBreaks(source->text()));
    if (text.isEmpty())
        return;
    aboutToEdit();
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void Memo::inputMethodEvent(QInputMethodEvent *event)
{
    if (isReadOnly() || event->commitString().isEmpty()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    const QString fits = fitted(normalizedBreaks(event->commitString()));
    if (fits.isEmpty()) {
        event->accept();
        return;
    }
    aboutToEdit();
    if (fits == event->commitString()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(fits, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
}

} // namespace avisora

// The header's moc in this object, so linking this file never pulls in the moc of
// another header of the library.
#include "moc_memo.cpp"
