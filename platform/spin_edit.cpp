// Spin edit: read-only decimal text, two step buttons painted inside its right edge.
#include "platform/spin_edit.h"

#include <QBasicTimer>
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

// The text part: shows the value, takes the focus, passes every key it gets to the
// spin edit (an ignored key event goes on to the parent widget; Tab is handled by
// QWidget::event before keyPressEvent, so focus navigation still works), and paints
// and works the two buttons over its right edge.
class SpinText : public QLineEdit {
public:
    SpinText(SpinEdit *spin) : QLineEdit(spin), m_spin(spin) { setMouseTracking(true); }

protected:
    void keyPressEvent(QKeyEvent *event) override { event->ignore(); }
    void keyReleaseEvent(QKeyEvent *event) override { event->ignore(); }
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }

    void paintEvent(QPaintEvent *event) override
    {
        QLineEdit::paintEvent(event);
        QPainter p(this);
        for (const bool up : {true, false}) {
            QStyleOptionToolButton option;
            option.initFrom(this);
            option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
            option.rect = buttonRectIn(size(), up);
            option.subControls = QStyle::SC_ToolButton;
            option.features = QStyleOptionToolButton::Arrow;
            option.arrowType = up ? Qt::UpArrow : Qt::DownArrow;
            option.toolButtonStyle = Qt::ToolButtonIconOnly;
            const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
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

    void mousePressEvent(QMouseEvent *event) override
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

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // A second click in quick succession is one more click, not a word selection.
        if (event->button() == Qt::LeftButton && buttonAt(event->position().toPoint()) != Pressed::None)
            mousePressEvent(event);
        else
            QLineEdit::mouseDoubleClickEvent(event);
    }

    void mouseMoveEvent(QMouseEvent *event) override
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

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_pressed == Pressed::None || event->button() != Qt::LeftButton) {
            QLineEdit::mouseReleaseEvent(event);
            return;
        }
        const Pressed was = m_pressed;
        m_pressed = Pressed::None;
        m_down = false;
        m_repeat.stop();
        update();
        event->accept();
        if (buttonAt(event->position().toPoint()) == was)
            step(was);
    }

    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != m_repeat.timerId()) {
            QLineEdit::timerEvent(event);
            return;
        }
        m_repeat.start(kRepeatIntervalMs, this);
        if (m_down)
            step(m_pressed);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QLineEdit::focusOutEvent(event);
        if (event->reason() != Qt::PopupFocusReason && m_pressed != Pressed::None) {
            // Another window took the pointer's press: the button comes back up.
            m_pressed = Pressed::None;
            m_down = false;
            m_repeat.stop();
            update();
        }
    }

private:
    enum class Pressed { None, Up, Down };

    Pressed buttonAt(const QPoint &pos) const
    {
        if (buttonRectIn(size(), true).contains(pos))
            return Pressed::Up;
        if (buttonRectIn(size(), false).contains(pos))
            return Pressed::Down;
        return Pressed::None;
    }

    void step(Pressed which)
    {
        if (which == Pressed::Up)
            m_spin->stepUp();
        else if (which == Pressed::Down)
            m_spin->stepDown();
    }

    SpinEdit *m_spin;
    Pressed m_pressed = Pressed::None;
    bool m_down = false; // held down and over the pressed button
    QBasicTimer m_repeat;
};

SpinEdit::SpinEdit(QWidget *parent) : QWidget(parent), m_edit(new SpinText(this))
{
    m_edit->setReadOnly(true);
    m_edit->setText(QStringLiteral("0"));
    m_edit->setContextMenuPolicy(Qt::NoContextMenu);
    m_edit->setAcceptDrops(false);
    m_edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_edit->setObjectName(QStringLiteral("text"));
    m_edit->setTextMargins(0, 0, kButtonWidth, 0);
    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);
    resize(sizeHint());
}

int SpinEdit::value() const
{
    bool ok = false;
    const int v = m_edit->text().toInt(&ok);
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
    if (text == m_edit->text())
        return;
    m_edit->setText(text);
    emit changed();
}

QString SpinEdit::text() const
{
    return m_edit->text();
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

void SpinEdit::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

void SpinEdit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_edit->setGeometry(rect());
}

QRect SpinEdit::buttonRect(bool up) const
{
    // The text part fills the spin edit: its coordinates are the spin edit's.
    return buttonRectIn(size(), up);
}

} // namespace avisora

// The header's moc in this object, so linking this file never pulls in the moc of
// another header of the library.
#include "moc_spin_edit.cpp"
