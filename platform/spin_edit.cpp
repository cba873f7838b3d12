// Spin edit: a read-only decimal text field with two step buttons painted inside its right edge.
#include "platform/spin_edit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QWheelEvent>

#include <climits>

namespace avisora {

namespace {

constexpr int kButtonWidth = 15;
constexpr int kFrame = 2;
// As a push button's auto-repeat: the first repeat after the delay, then each interval.
constexpr int kRepeatDelayMs = 300;
constexpr int kRepeatIntervalMs = 100;

// The buttons' places in a field of the given size: stacked at the right edge, inside
// the frame.
QRect buttonRectIn(const QSize &size, bool up)
{
    const int inner = qMax(2, size.height() - 2 * kFrame);
    const int upHeight = inner / 2;
    const int x = size.width() - kFrame - kButtonWidth;
    return up ? QRect(x, kFrame, kButtonWidth, upHeight)
              : QRect(x, kFrame + upHeight, kButtonWidth, inner - upHeight);
}

} // namespace

SpinEdit::SpinEdit(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setText(QStringLiteral("0"));
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setTextMargins(0, 0, kButtonWidth, 0);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true); // the pointer's shape over the buttons
    resize(sizeHint());
}

int SpinEdit::value() const
{
    bool ok = false;
    const int v = text().toInt(&ok);
    return ok ? v : m_min;
}

void SpinEdit::setValue(int value)
{
    if (m_min != m_max) {
        if (value < m_min)
            value = m_min;
        else if (value > m_max)
            value = m_max;
    }
    const QString text = QString::number(value);
    if (text == QLineEdit::text())
        return;
    setText(text);
    emit changed();
}

void SpinEdit::stepUp()
{
    const int v = value();
    setValue(v == INT_MAX ? v : v + 1);
}

void SpinEdit::stepDown()
{
    const int v = value();
    setValue(v == INT_MIN ? v : v - 1);
}

QSize SpinEdit::sizeHint() const
{
    return QSize(50, 22);
}

void SpinEdit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        stepUp();
        break;
    case Qt::Key_Down:
        stepDown();
        break;
    default: {
        int key = event->key();
        emit keyDown(key, event->modifiers());
        break;
    }
    }
    // Whatever the handler left in key, the key goes no further.
    event->accept();
}

void SpinEdit::keyReleaseEvent(QKeyEvent *event)
{
    event->ignore(); // on to the window, as every key release of a control without keys
}

void SpinEdit::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

QRect SpinEdit::buttonRect(bool up) const
{
    return buttonRectIn(size(), up);
}

SpinEdit::Pressed SpinEdit::buttonAt(const QPoint &pos) const
{
    if (buttonRect(true).contains(pos))
        return Pressed::Up;
    if (buttonRect(false).contains(pos))
        return Pressed::Down;
    return Pressed::None;
}

void SpinEdit::step(Pressed which)
{
    if (which == Pressed::Up)
        stepUp();
    else if (which == Pressed::Down)
        stepDown();
}

void SpinEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter p(this);
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    for (const bool up : {true, false}) {
        QStyleOptionToolButton option;
        option.initFrom(this);
        option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
        option.rect = buttonRect(up);
        option.subControls = QStyle::SC_ToolButton;
        option.features = QStyleOptionToolButton::Arrow;
        option.arrowType = up ? Qt::UpArrow : Qt::DownArrow;
        option.toolButtonStyle = Qt::ToolButtonIconOnly;
        option.iconSize = QSize(icon, icon);
        if (m_down && m_pressed == (up ? Pressed::Up : Pressed::Down)) {
            option.state |= QStyle::State_Sunken;
            option.activeSubControls = QStyle::SC_ToolButton;
        } else {
            option.state |= QStyle::State_Raised;
        }
        style()->drawComplexControl(QStyle::CC_ToolButton, &option, &p, this);
    }
}

void SpinEdit::mousePressEvent(QMouseEvent *event)
{
    const Pressed at = buttonAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || at == Pressed::None) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    m_pressed = at;
    m_down = true;
    m_repeat.start(kRepeatDelayMs, this);
    setFocus(Qt::MouseFocusReason);
    update();
    event->accept();
}

void SpinEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A second click in quick succession is one more click, not a word selection.
    if (event->button() == Qt::LeftButton && buttonAt(event->position().toPoint()) != Pressed::None)
        mousePressEvent(event);
    else
        QLineEdit::mouseDoubleClickEvent(event);
}

void SpinEdit::mouseMoveEvent(QMouseEvent *event)
{
    const Pressed at = buttonAt(event->position().toPoint());
    if (m_pressed == Pressed::None) {
        setCursor(at == Pressed::None ? Qt::IBeamCursor : Qt::ArrowCursor);
        QLineEdit::mouseMoveEvent(event);
        return;
    }
    // Held down: the button is down only while the pointer is over it.
    const bool over = at == m_pressed;
    if (over != m_down) {
        m_down = over;
        update();
    }
    event->accept();
}

void SpinEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressed == Pressed::None || event->button() != Qt::LeftButton) {
        QLineEdit::mouseReleaseEvent(event);
        return;
    }
    const Pressed was = m_pressed;
    release();
    event->accept();
    if (buttonAt(event->position().toPoint()) == was)
        step(was);
}

void SpinEdit::release()
{
    m_pressed = Pressed::None;
    m_down = false;
    m_repeat.stop();
    update();
}

void SpinEdit::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_repeat.timerId()) {
        QLineEdit::timerEvent(event);
        return;
    }
    m_repeat.start(kRepeatIntervalMs, this);
    if (m_down)
        step(m_pressed);
}

void SpinEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Another window took the pointer's press: the button comes back up.
    if (event->reason() != Qt::PopupFocusReason && m_pressed != Pressed::None)
        release();
}

} // namespace avisora

// The header's moc in this object, so linking this file never pulls in the moc of
// another header of the library.
#include "moc_spin_edit.cpp"
