// Spin edit: an integer field with up and down buttons whose text cannot be typed.
//
// What the date-time rules rely on:
//  1. setValue() stores the value clamped into [minValue, maxValue] (no clamp when the
//     bounds are equal); the value is held as its decimal text.
//  2. changed() is emitted synchronously inside setValue() whenever the shown value
//     changes, whoever sets it, so a rule that sets a field runs that field's rule
//     nested, to its end, before it goes on. Setting the shown value emits nothing.
//  3. setMinValue()/setMaxValue() neither clamp nor notify.
//  4. The up/down buttons and the Up/Down keys call setValue(value() +/- 1); a step
//     beyond a bound is clamped back to the shown value and emits nothing.
//  5. value() of a text that is no number is minValue().
// Every other key is handed to keyDown() (the window's key handler) and then dropped;
// Tab and Shift+Tab still move the focus, and Alt mnemonics still reach their buttons.
// The mouse wheel does nothing. The text starts as "0".
//
// The spin edit is its text field, and its two buttons are parts of it that it paints
// itself, not widgets of their own: a window of the program holds up to five spin
// edits, and every widget is one more that Qt walks at each activation of any window
// (the due check may open 500). The buttons act as push buttons with auto-repeat do: a
// click steps once as the button is released over it; held down, it steps again after
// 300 ms and then every 100 ms while the pointer stays over it; released elsewhere, it
// does nothing more.
#pragma once

#include <QBasicTimer>
#include <QLineEdit>

class QKeyEvent;

namespace avisora {

class SpinEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget *parent = nullptr);

    int value() const;
    void setValue(int value);
    int minValue() const { return m_min; }
    void setMinValue(int value) { m_min = value; }
    int maxValue() const { return m_max; }
    void setMaxValue(int value) { m_max = value; }

    void stepUp();
    void stepDown();

    QSize sizeHint() const override;
    // Where the up and down buttons are, in the spin edit's coordinates.
    QRect buttonRect(bool up) const;

signals:
    void changed();
    // Every key but Up and Down, before it is dropped; handlers may set the key to 0.
    void keyDown(int &key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    enum class Pressed { None, Up, Down };
    Pressed buttonAt(const QPoint &pos) const;
    void step(Pressed which);
    void release();

    int m_min = 0;
    int m_max = 0;
    Pressed m_pressed = Pressed::None;
    bool m_down = false; // held down and over the pressed button
    QBasicTimer m_repeat;
};

} // namespace avisora
