// Memo: the length limit, the shown lines, the stored forms and the key signals.
#include "platform/memo.h"

#include "tests/support/test_main.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

using avisora::Memo;

// Each slot makes its own Memo, except the two that give the memo a parent window. The _data slots
// feed their rows through QFETCH in the slot of the same name.
class TestMemo : public QObject {
    Q_OBJECT
private slots:
    void typingStopsAtMaxLength_data();
    void typingStopsAtMaxLength();
    void typingOverSelectionAtLimit();
    void pasteIsCutToMaxLength();
    void noLimitWhenZero();
    void setStoredTextSplitsAtEveryBreak_data();
    void setStoredTextSplitsAtEveryBreak();
    void cutToLengthKeepsWhatFits_data();
    void cutToLengthKeepsWhatFits();
    void wrappedLineIsSeveralLines();
    void hiddenMemoWrapsAtItsSize();
    void noWrapKeepsLongLine();
    void shiftEnterIsAPlainBreak();
    void keyDownComesBeforeTheChange();
    void exitedWhenFocusLeaves();
    void colors();
};

void TestMemo::typingStopsAtMaxLength_data()
{
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("typed");   // "\n" stands for Enter
    QTest::addColumn<QString>("stored");

    QTest::newRow("letters stop at the limit") << 5 << "abcdefg" << "abcde";
    // Here a and b count 2, the break brings the count to 4, and c reaches 5. The d is then
    // refused, and the break is stored as CR LF.
    QTest::newRow("a break counts two") << 5 << "ab\ncd" << "ab\r\nc";
    // Here a and b count 2, and the break would bring the count to 4, over 3, so it is dropped.
    // The c still fits at 3.
    QTest::newRow("a break that does not fit is dropped, a letter fits") << 3 << "ab\ncd" << "abc";
    QTest::newRow("exactly the limit") << 4 << "a\nb" << "a\r\nb";
    QTest::newRow("an emoji counts one") << 3 << QStringLiteral("😀😀😀😀") << QStringLiteral("😀😀😀");
    // Here a, the first emoji, b and the second emoji make 4, so the final c is refused.
    QTest::newRow("emoji and letters") << 4 << QStringLiteral("a😀b🎉c") << QStringLiteral("a😀b🎉");
}

// The helper turns a string into key events. A newline becomes Return, a surrogate pair becomes
// one key event whose text is both units, and any other character is typed alone.
static void typeText(QWidget *w, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            QTest::keyClick(w, Qt::Key_Return);
        } else if (text[i].isHighSurrogate() && i + 1 < text.size()) {
            // An emoji is one key whose text is its surrogate pair.
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, text.mid(i, 2), Qt::NoModifier);
            // This skips the low surrogate, which went out with its high one.
            ++i;
        } else {
            QTest::keyClicks(w, QString(text[i]));
        }
    }
}

void TestMemo::typingStopsAtMaxLength()
{
    QFETCH(int, max);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Memo memo;
    memo.setMaxLength(max);
    memo.show();
    typeText(&memo, typed);
    QCOMPARE(memo.storedText(), stored);
    QVERIFY(memo.textLength() <= max);
}

// The d is refused at the limit of 3. Typing over a full selection is still accepted because the
// selection is replaced, and Backspace removes one character.
void TestMemo::typingOverSelectionAtLimit()
{
    Memo memo;
    memo.setMaxLength(3);
    memo.show();
    QTest::keyClicks(&memo, "abc");
    QTest::keyClicks(&memo, "d");
    QCOMPARE(memo.toPlainText(), QString("abc"));
    memo.selectAll();
    QTest::keyClicks(&memo, "xy");
    QCOMPARE(memo.toPlainText(), QString("xy"));
    QTest::keyClick(&memo, Qt::Key_Backspace);
    QCOMPARE(memo.toPlainText(), QString("x"));
}

void TestMemo::pasteIsCutToMaxLength()
{
    Memo memo;
    memo.setMaxLength(1023);
    memo.show();
    QTest::keyClicks(&memo, "ab");
    QApplication::clipboard()->setText(QString(2000, u'z'));
    memo.paste();
    // The two typed characters leave room for 1023 − 2 = 1021 pasted ones.
    QCOMPARE(memo.textLength(), 1023);
    QCOMPARE(memo.toPlainText(), "ab" + QString(1021, u'z'));

    // CR LF in a pasted text is one break, two characters.
    memo.clear();
    memo.setMaxLength(6);
    QApplication::clipboard()->setText("ab\r\ncd\r\nef");
    memo.paste();
    // Here ab is 2, the break brings the count to 4, and cd reaches 6. The next break would pass
    // 6, so the paste stops there.
    QCOMPARE(memo.storedText(), QString("ab\r\ncd"));

    // A pasted emoji is one character and is never split.
    memo.clear();
    memo.setMaxLength(3);
    QApplication::clipboard()->setText(QStringLiteral("😀😀😀😀"));
    memo.paste();
    QCOMPARE(memo.storedText(), QStringLiteral("😀😀😀"));
    QCOMPARE(memo.textLength(), 3);
}

void TestMemo::noLimitWhenZero()
{
    // No limit is set here, and all 5000 pasted characters are kept.
    Memo memo;
    memo.show();
    QApplication::clipboard()->setText(QString(5000, u'q'));
    memo.paste();
    QCOMPARE(memo.textLength(), 5000);
    // A text put in by the program is never cut.
    memo.setMaxLength(10);
    // SetStoredText is not bound by the limit: 50 characters stay even with a limit of 10.
    memo.setStoredText(QString(50, u'w'));
    QCOMPARE(memo.textLength(), 50);
}

void TestMemo::setStoredTextSplitsAtEveryBreak_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // StoredText uses CR LF between lines, while storedLines ends every line with CR LF.
    QTest::addColumn<QString>("storedText");
    QTest::addColumn<QString>("storedLines");

    QTest::newRow("empty") << "" << QStringList{} << "" << "";
    QTest::newRow("one line") << "abc" << QStringList{"abc"} << "abc" << "abc\r\n";
    // Each break, whether CR LF, CR alone or LF alone, ends one line and is stored as CR LF.
    QTest::newRow("CR LF, CR and LF") << "a\r\nb\rc\nd" << QStringList{"a", "b", "c", "d"}
                                      << "a\r\nb\r\nc\r\nd" << "a\r\nb\r\nc\r\nd\r\n";
    QTest::newRow("a trailing break ends the last line") << "a\r\nb\r\n" << QStringList{"a", "b"}
                                                         << "a\r\nb\r\n" << "a\r\nb\r\n";
    // A text made of just a break holds one empty line, yet it is not empty text.
    QTest::newRow("only a break is one empty line") << "\r\n" << QStringList{""} << "\r\n" << "\r\n";
    QTest::newRow("empty lines inside") << "a\n\n\nb" << QStringList{"a", "", "", "b"}
                                        << "a\r\n\r\n\r\nb" << "a\r\n\r\n\r\nb\r\n";
    // An LF followed by a CR is two breaks, so an empty line falls between a and b.
    QTest::newRow("LF CR is two breaks") << "a\n\rb" << QStringList{"a", "", "b"} << "a\r\n\r\nb"
                                         << "a\r\n\r\nb\r\n";
}

void TestMemo::cutToLengthKeepsWhatFits_data()
{
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cut");

    QTest::newRow("100,000 characters keep 1023") << 1023 << QString(100000, u'x') << QString(1023, u'x');
    QTest::newRow("exactly the limit, whole") << 1023 << QString(1023, u'x') << QString(1023, u'x');
    QTest::newRow("a CR LF counts two") << 5 << "ab\r\ncdef" << "ab\r\nc";
    // Here abcd counts 4, and the CR LF would reach 6, so the cut stops there. Unlike typing, the
    // e after it is not kept either.
    QTest::newRow("a CR LF that does not fit whole is dropped") << 5 << "abcd\r\nef" << "abcd";
    // Here abc counts 3 and the lone LF brings the count to 5. The LF is kept as LF, not turned
    // into CR LF.
    QTest::newRow("a lone LF counts two") << 5 << "abc\nde" << "abc\n";
    // The cut stops before the pair, and the c after it is dropped too.
    QTest::newRow("a pair of surrogates is never split")
        << 3 << QStringLiteral("ab\U0001F600c") << QStringLiteral("ab");
    QTest::newRow("no limit: whole") << 0 << QString(5000, u'y') << QString(5000, u'y');
}

void TestMemo::cutToLengthKeepsWhatFits()
{
    QFETCH(int, max);
    QFETCH(QString, text);
    QFETCH(QString, cut);
    // The static cut is checked first. Then the memo must report a length within the limit for the
    // cut text, unless the limit is 0.
    QCOMPARE(Memo::cutToLength(text, max), cut);
    Memo memo;
    memo.setMaxLength(max);
    memo.setStoredText(Memo::cutToLength(text, max));
    QVERIFY(max == 0 || memo.textLength() <= max);
}

void TestMemo::setStoredTextSplitsAtEveryBreak()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(QString, storedText);
    QFETCH(QString, storedLines);
    Memo memo;
    // With wrapping off, lines() gives the logical lines, which the expected lists assume.
    memo.setWordWrap(false);
    // The earlier text shows that setStoredText replaces the content rather than adding to it.
    memo.setPlainText("something before");
    memo.setStoredText(text);
    QCOMPARE(memo.lines(), lines);
    QCOMPARE(memo.storedText(), storedText);
    QCOMPARE(memo.storedLines(), storedLines);
    QCOMPARE(memo.isEmptyText(), text.isEmpty());
}

// The sentence is far wider than the 184-pixel memo, so it must wrap.
static QString longLine()
{
    return QStringLiteral("Consulta no dentista marcada para as oito e meia da manhã, levar os exames "
                          "do ano passado e a carteira do convênio");
}

void TestMemo::wrappedLineIsSeveralLines()
{
    Memo memo;
    // The fixed size and an always-shown scroll bar fix the width the text wraps at.
    memo.setFixedSize(184, 126);
    memo.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    memo.setStoredText(longLine() + "\r\nfim");
    const QStringList lines = memo.lines();
    // At least three wrapped pieces plus the last line are expected. On failure, the lines are
    // printed joined by '|'.
    QVERIFY2(lines.size() >= 4, qPrintable(lines.join('|')));
    QCOMPARE(lines.last(), QString("fim"));
    // The shown lines are the text cut at the wrap points, nothing lost or added.
    QCOMPARE(QStringList(lines.mid(0, lines.size() - 1)).join(QString()), longLine());
    // Each is what the memo's layout shows on one line.
    const QTextLayout *layout = memo.document()->firstBlock().layout();
    // The layout's own line count equals the number of wrapped pieces, so lines() follows the
    // breaks the layout draws.
    QCOMPARE(layout->lineCount(), lines.size() - 1);
    for (int i = 0; i + 1 < lines.size(); ++i)
        QVERIFY(!lines.at(i).isEmpty());
    // StoredLines ends every shown line with CR LF, wrapped pieces included.
    QString expected;
    for (const QString &l : lines)
        expected += l + "\r\n";
    QCOMPARE(memo.storedLines(), expected);
    // The stored text keeps the one long line.
    QCOMPARE(memo.storedText(), longLine() + "\r\nfim");
}

void TestMemo::hiddenMemoWrapsAtItsSize()
{
    Memo shown;
    shown.setFixedSize(184, 126);
    shown.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    shown.setStoredText(longLine());

    QWidget window;
    // This memo is never shown but has the same geometry and scroll bar policy. Its lines must
    // still match those of the shown memo.
    auto *hidden = new Memo(&window);
    hidden->setGeometry(0, 0, 184, 126);
    hidden->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    hidden->setStoredText(longLine());
    QVERIFY(!hidden->isVisible());
    QCOMPARE(hidden->lines(), shown.lines());
}

void TestMemo::noWrapKeepsLongLine()
{
    Memo memo;
    // At 100 pixels the line would wrap, but with wrapping off it stays one line.
    memo.setFixedSize(100, 60);
    memo.setWordWrap(false);
    memo.show();
    memo.setStoredText(longLine());
    QCOMPARE(memo.lines(), QStringList{longLine()});
}

void TestMemo::shiftEnterIsAPlainBreak()
{
    Memo memo;
    memo.show();
    QTest::keyClicks(&memo, "a");
    QTest::keyClick(&memo, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&memo, "b");
    // Two blocks show that Shift+Return starts a real new line, which is then stored as CR LF.
    QCOMPARE(memo.document()->blockCount(), 2);
    QCOMPARE(memo.lines(), (QStringList{"a", "b"}));
    QCOMPARE(memo.storedText(), QString("a\r\nb"));
}

void TestMemo::keyDownComesBeforeTheChange()
{
    Memo memo;
    memo.show();
    QStringList seen;
    // Each entry records the text at the moment of its signal, so the order shows keyDown firing
    // before the change and keyUp after it.
    connect(&memo, &Memo::keyDown, this, [&](int key) { seen << QString("down %1 [%2]").arg(key).arg(memo.toPlainText()); });
    connect(&memo, &Memo::keyUp, this, [&](int key) { seen << QString("up %1 [%2]").arg(key).arg(memo.toPlainText()); });
    connect(&memo, &QPlainTextEdit::textChanged, this, [&] { seen << QString("changed [%1]").arg(memo.toPlainText()); });
    QTest::keyClick(&memo, Qt::Key_X);
    QCOMPARE(seen, (QStringList{QString("down %1 []").arg(int(Qt::Key_X)), "changed [x]",
                                QString("up %1 [x]").arg(int(Qt::Key_X))}));
    // A held key repeats its key down only.
    seen.clear();
    // The sequence is a press, an auto-repeat release, an auto-repeat press and a final release.
    // Only the final release counts as up, both presses count as down, and each press inserts a y.
    QTest::keyPress(&memo, Qt::Key_Y);
    QKeyEvent repeatUp(QEvent::KeyRelease, Qt::Key_Y, Qt::NoModifier, "y", true);
    QApplication::sendEvent(&memo, &repeatUp);
    QKeyEvent repeatDown(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, "y", true);
    QApplication::sendEvent(&memo, &repeatDown);
    QTest::keyRelease(&memo, Qt::Key_Y);
    QCOMPARE(seen.filter("up").size(), 1);
    QCOMPARE(seen.filter("down").size(), 2);
    QCOMPARE(memo.toPlainText(), QString("xyy"));
}

void TestMemo::exitedWhenFocusLeaves()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *memo = new Memo;
    auto *other = new QLineEdit;
    layout->addWidget(memo);
    layout->addWidget(other);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    QSignalSpy exited(memo, &Memo::exited);
    // Tab leaves the memo (it inserts no tab character).
    QTest::keyClick(memo, Qt::Key_Tab);
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(exited.count(), 1);
    QCOMPARE(memo->toPlainText(), QString());

    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    // A focus-out caused by a popup must not count as leaving the memo, so exited stays at one.
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(memo, &popup);
    QCOMPARE(exited.count(), 1);
}

void TestMemo::colors()
{
    Memo memo;
    memo.setColors(Qt::blue, Qt::yellow);
    QCOMPARE(memo.palette().color(QPalette::Base), QColor(Qt::blue));
    QCOMPARE(memo.palette().color(QPalette::Text), QColor(Qt::yellow));
    // The viewport, which paints the text area, gets the same base colour.
    QCOMPARE(memo.viewport()->palette().color(QPalette::Base), QColor(Qt::blue));
}

AVISORA_TEST_MAIN(TestMemo)

#include "tst_memo.moc"
