// SpinEdit: clamping, synchronous nested notifications, bounds, steps and keys.
#include "platform/spin_edit.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

using avisora::SpinEdit;

namespace {

// A click on one of the buttons, as the pointer gives it to the field.
void clickButton(SpinEdit *spin, bool up)
{
    // The point is the centre of the button's rectangle, given in the field's own coordinates;
    // with the up flag false it is the down button.
    QTest::mouseClick(spin, Qt::LeftButton, {}, spin->buttonRect(up).center());
}

// Builds the move by hand so that the held buttons travel with it. sendEvent delivers it
// synchronously, so the field has seen the pointer leave before the next line runs.
void mouseMove(QWidget *widget, const QPoint &to, Qt::MouseButtons held)
{
    // The event's button is NoButton because a move presses nothing; held is the state of the
    // buttons still down during the move.
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace

class TestSpinEdit : public QObject {
    Q_OBJECT
private slots:
    void setValueClamps_data();
    void setValueClamps();
    void nestedNotificationsRunToTheirEnd();
    void boundWritesNeitherClampNorNotify();
    void stepPastBoundRaisesNothing_data();
    void stepPastBoundRaisesNothing();
    void upDownStepByOne();
    void heldButtonRepeats();
    void otherKeysChangeNothing_data();
    void otherKeysChangeNothing();
    void tabStillMovesFocus();
    void textIsReadOnly();
    void nonNumberTextReadsAsMinValue();
};

// Each row gives the bounds, a start value, the value to set, what value() must then read and how
// many changed signals the set raises.
void TestSpinEdit::setValueClamps_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("notifications");

    QTest::newRow("dentro dos limites") << 0 << 32 << 1 << 15 << 15 << 1;
    QTest::newRow("acima do máximo fica no máximo") << 0 << 32 << 1 << 40 << 32 << 1;
    QTest::newRow("abaixo do mínimo fica no mínimo") << 0 << 32 << 1 << -5 << 0 << 1;
    // The bounds are inclusive, so a set to the maximum itself stays as it is; the next row does
    // the same at the minimum.
    QTest::newRow("sentinela superior aceita") << 0 << 13 << 12 << 13 << 13 << 1;
    QTest::newRow("sentinela inferior aceita") << -1 << 60 << 0 << -1 << -1 << 1;
    // With both bounds at 0, a set of 99 stays 99 and notifies once.
    QTest::newRow("limites iguais não prendem") << 0 << 0 << 0 << 99 << 99 << 1;
    QTest::newRow("mesmo valor não notifica") << 0 << 32 << 7 << 7 << 7 << 0;
    // 2051 clamps to 2050, which is already shown, so the value does not change and nothing is
    // raised.
    QTest::newRow("preso ao valor mostrado não notifica") << 1999 << 2050 << 2050 << 2051 << 2050
                                                          << 0;
}

void TestSpinEdit::setValueClamps()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, start);
    QFETCH(int, set);
    QFETCH(int, expected);
    QFETCH(int, notifications);

    // The bounds come before the start value so the start is never clamped.
    SpinEdit spin;
    spin.setMinValue(min);
    spin.setMaxValue(max);
    spin.setValue(start);
    QCOMPARE(spin.value(), start);

    // The spy is attached only after the start value, so it counts just the set under test.
    QSignalSpy changed(&spin, &SpinEdit::changed);
    spin.setValue(set);
    QCOMPARE(spin.value(), expected);
    // The text is the value written in decimal, here after the clamp.
    QCOMPARE(spin.text(), QString::number(expected));
    QCOMPARE(changed.count(), notifications);
}

// The month rule in miniature: at 13 it sets the month to 1 (its own rule runs
// nested) and then the year up; the log shows each rule ran to its end inside the set.
void TestSpinEdit::nestedNotificationsRunToTheirEnd()
{
    SpinEdit month, year;
    month.setMinValue(0);
    month.setMaxValue(13);
    month.setValue(12);
    year.setMinValue(1999);
    year.setMaxValue(2050);
    year.setValue(2024);

    QStringList log;
    // The handler reads month.value() at each step, so a nested call shows the value it saw then.
    connect(&month, &SpinEdit::changed, this, [&] {
        log << QStringLiteral("mês %1 início").arg(month.value());
        if (month.value() == 13) {
            month.setValue(1);
            log << QStringLiteral("mês voltou a %1").arg(month.value());
            year.setValue(year.value() + 1);
        }
        log << QStringLiteral("mês %1 fim").arg(month.value());
    });
    connect(&year, &SpinEdit::changed, this,
            [&] { log << QStringLiteral("ano %1").arg(year.value()); });

    // The step takes the month from 12 to 13 and enters the handler.
    month.stepUp();
    log << QStringLiteral("depois do passo");

    // Trace: 13 logs its start; setValue(1) runs the same handler again at once, logging "1
    // início" and "1 fim"; back in the outer call it logs the return to 1, then the year's set
    // logs 2025. The outer end reads the month as 1, so "mês 1 fim" appears twice, and "depois do
    // passo" comes last.
    const QStringList expected{
        QStringLiteral("mês 13 início"), QStringLiteral("mês 1 início"),
        QStringLiteral("mês 1 fim"),     QStringLiteral("mês voltou a 1"),
        QStringLiteral("ano 2025"),      QStringLiteral("mês 1 fim"),
        QStringLiteral("depois do passo")};
    QCOMPARE(log, expected);
    QCOMPARE(month.value(), 1);
    QCOMPARE(year.value(), 2025);
}

void TestSpinEdit::boundWritesNeitherClampNorNotify()
{
    SpinEdit day;
    day.setMinValue(0);
    day.setMaxValue(32);
    day.setValue(31);
    QSignalSpy changed(&day, &SpinEdit::changed);

    // Moving a bound leaves the stored 31 as it is, even with the minimum raised above the maximum
    // at 40.
    day.setMaxValue(29); // February: the day stays until the clamp rule sets it
    QCOMPARE(day.value(), 31);
    day.setMinValue(40);
    QCOMPARE(day.value(), 31);
    QCOMPARE(changed.count(), 0);

    // The next set obeys the new bounds.
    day.setMinValue(0);
    // With bounds 0..29 the set of 31 clamps to 29, which differs from 31, so exactly one signal
    // is raised.
    day.setValue(31);
    QCOMPARE(day.value(), 29);
    QCOMPARE(changed.count(), 1);
}

void TestSpinEdit::stepPastBoundRaisesNothing_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("how");

    QTest::newRow("ano 2050, seta para cima") << 2050 << QStringLiteral("keyUp");
    QTest::newRow("ano 1999, seta para baixo") << 1999 << QStringLiteral("keyDown");
    QTest::newRow("ano 2050, botão acima") << 2050 << QStringLiteral("buttonUp");
    QTest::newRow("ano 1999, botão abaixo") << 1999 << QStringLiteral("buttonDown");
}

void TestSpinEdit::stepPastBoundRaisesNothing()
{
    QFETCH(int, start);
    QFETCH(QString, how);

    // The field sits in a shown window with a geometry so that buttonRect has a real area and key
    // clicks reach the focused field.
    QWidget window;
    auto *year = new SpinEdit(&window);
    year->setGeometry(10, 10, 49, 22);
    year->setMinValue(1999);
    year->setMaxValue(2050);
    year->setValue(start);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    year->setFocus();

    QSignalSpy changed(year, &SpinEdit::changed);
    // The row's text picks a key or a button; only "buttonUp" makes clickButton aim at the up
    // button.
    if (how == QLatin1String("keyUp"))
        QTest::keyClick(year, Qt::Key_Up);
    else if (how == QLatin1String("keyDown"))
        QTest::keyClick(year, Qt::Key_Down);
    else
        clickButton(year, how == QLatin1String("buttonUp"));
    QCOMPARE(year->value(), start);
    QCOMPARE(changed.count(), 0);
}

void TestSpinEdit::upDownStepByOne()
{
    QWidget window;
    auto *minute = new SpinEdit(&window);
    minute->setGeometry(10, 10, 35, 22);
    minute->setMinValue(-1);
    minute->setMaxValue(60);
    // The range is -1..60, so steps around 30 never reach a bound.
    minute->setValue(30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    minute->setFocus();

    QSignalSpy changed(minute, &SpinEdit::changed);
    QSignalSpy keys(minute, &SpinEdit::keyDown);
    QTest::keyClick(minute, Qt::Key_Up);
    QCOMPARE(minute->value(), 31);
    QTest::keyClick(minute, Qt::Key_Down);
    QTest::keyClick(minute, Qt::Key_Down);
    QCOMPARE(minute->value(), 29);
    clickButton(minute, true);
    QCOMPARE(minute->value(), 30);
    clickButton(minute, false);
    QCOMPARE(minute->value(), 29);
    // The five steps are 30→31→30→29→30→29, each a change of one.
    QCOMPARE(changed.count(), 5);
    QCOMPARE(keys.count(), 0); // Up and Down never reach the key handler

    // The buttons sit inside the field's right edge, the up one above the down one, and
    // are no widgets of their own.
    const QRect up = minute->buttonRect(true), down = minute->buttonRect(false);
    // These checks hold the buttons inside the field's right part, with the same left edge and the
    // up one higher.
    QVERIFY(up.right() < minute->width());
    QVERIFY(up.left() > minute->width() / 2 - 5);
    QCOMPARE(down.left(), up.left());
    QVERIFY(down.top() > up.top());
    // No child widgets, so the buttons are only areas of the field itself.
    QVERIFY(minute->findChildren<QWidget *>().isEmpty());
    // A click on the text, beside the buttons, steps nothing.
    QTest::mouseClick(minute, Qt::LeftButton, {}, QPoint(4, minute->height() / 2));
    QCOMPARE(minute->value(), 29);
}

// A press steps nothing by itself; held down, the button steps after a delay and then
// again and again while the pointer stays over it, and its release over it steps once
// more; a press released elsewhere steps nothing.
void TestSpinEdit::heldButtonRepeats()
{
    QWidget window;
    auto *minute = new SpinEdit(&window);
    minute->setGeometry(10, 10, 35, 22);
    minute->setMinValue(-1);
    // The maximum of 1000 keeps the repeat clear of any bound while the button is held.
    minute->setMaxValue(1000);
    minute->setValue(10);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint up = minute->buttonRect(true).center();

    // Pressed and let go outside the button: nothing.
    QTest::mousePress(minute, Qt::LeftButton, {}, up);
    // The press lands on the up button and the pointer leaves while still held; the release
    // outside adds no step.
    mouseMove(minute, QPoint(4, up.y()), Qt::LeftButton);
    QTest::mouseRelease(minute, Qt::LeftButton, {}, QPoint(4, up.y()));
    QCOMPARE(minute->value(), 10);
    QVERIFY(minute->hasFocus());

    // Held: it repeats; released over it: one step more.
    QTest::mousePress(minute, Qt::LeftButton, {}, up);
    // The press alone does not step.
    QCOMPARE(minute->value(), 10);
    // The repeat must bring two steps from 10 to 12 within ten seconds.
    QTRY_VERIFY_WITH_TIMEOUT(minute->value() >= 12, 10000);
    // Moved off while held, it stops; the release there adds nothing.
    mouseMove(minute, QPoint(4, up.y()), Qt::LeftButton);
    const int stopped = minute->value();
    // The waits of 350 and 250 ms give a late repeat the time to show itself.
    QTest::qWait(350);
    QCOMPARE(minute->value(), stopped);
    QTest::mouseRelease(minute, Qt::LeftButton, {}, QPoint(4, up.y()));
    QCOMPARE(minute->value(), stopped);
    QTest::qWait(250);
    QCOMPARE(minute->value(), stopped);

    // The down button, the same way.
    const QPoint down = minute->buttonRect(false).center();
    // A press and release over the down button make exactly one step, the one on release.
    QTest::mouseClick(minute, Qt::LeftButton, {}, down);
    QCOMPARE(minute->value(), stopped - 1);
}

void TestSpinEdit::otherKeysChangeNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");

    // Each row is a key, its modifiers, and text typed after it; none of them may change the
    // field.
    QTest::newRow("letra") << int(Qt::Key_A) << int(Qt::NoModifier) << QStringLiteral("a");
    QTest::newRow("dígito") << int(Qt::Key_5) << int(Qt::NoModifier) << QStringLiteral("5");
    QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << QString();
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << QString();
    QTest::newRow("Ctrl+V colar") << int(Qt::Key_V) << int(Qt::ControlModifier) << QString();
    QTest::newRow("Ctrl+X recortar") << int(Qt::Key_X) << int(Qt::ControlModifier) << QString();
    QTest::newRow("Shift+Insert colar") << int(Qt::Key_Insert) << int(Qt::ShiftModifier)
                                        << QString();
    QTest::newRow("seta à esquerda") << int(Qt::Key_Left) << int(Qt::NoModifier) << QString();
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << int(Qt::NoModifier) << QString();
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << QString();
}

void TestSpinEdit::otherKeysChangeNothing()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);

    // The clipboard holds 55, so any paste row that got through would change the shown value.
    QGuiApplication::clipboard()->setText(QStringLiteral("55"));
    QWidget window;
    auto *day = new SpinEdit(&window);
    day->setGeometry(10, 10, 35, 22);
    day->setMinValue(0);
    day->setMaxValue(32);
    day->setValue(12);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    day->setFocus();

    QSignalSpy changed(day, &SpinEdit::changed);
    QList<int> handed;
    // keyDown passes the key by reference and the handler sets it to 0; each key it hands over is
    // logged for the final check.
    connect(day, &SpinEdit::keyDown, this, [&](int &k, Qt::KeyboardModifiers) {
        handed << k;
        k = 0; // what the windows' handler does
    });
    QTest::keyClick(day, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (!text.isEmpty())
        QTest::keyClicks(day, text);

    // Value, text and signal count stay as they were at 12.
    QCOMPARE(day->value(), 12);
    QCOMPARE(day->text(), QStringLiteral("12"));
    QCOMPARE(changed.count(), 0);
    // A modifier comes first as a key of its own, as it does to any key handler.
    QVERIFY2(handed.contains(key), qPrintable(QString::number(handed.value(0))));
}

void TestSpinEdit::tabStillMovesFocus()
{
    QWidget window;
    auto *day = new SpinEdit(&window);
    auto *month = new SpinEdit(&window);
    day->setGeometry(10, 10, 35, 22);
    month->setGeometry(50, 10, 35, 22);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window is made active because focus moves with Tab only within the active window.
    QApplication::setActiveWindow(&window);
    day->setFocus();
    QVERIFY(day->hasFocus());

    QTest::keyClick(day, Qt::Key_Tab);
    QVERIFY(month->hasFocus());
}

void TestSpinEdit::textIsReadOnly()
{
    SpinEdit spin;
    QVERIFY(spin.isReadOnly());
    // No context menu, so there is no paste from a menu; the first value shows as 0.
    QCOMPARE(spin.contextMenuPolicy(), Qt::NoContextMenu);
    QCOMPARE(spin.text(), QStringLiteral("0"));
}

void TestSpinEdit::nonNumberTextReadsAsMinValue()
{
    SpinEdit spin;
    spin.setMinValue(-1);
    spin.setMaxValue(24);
    // Text that is no number reads back as the minimum, here -1.
    spin.setText(QStringLiteral("xx"));
    QCOMPARE(spin.value(), -1);
}

AVISORA_TEST_MAIN(TestSpinEdit)
#include "tst_spin_edit.moc"
