// Spin edit: read-only decimal text, two step buttons inside its right edge.
#include "platform/spin_edit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QWheelEvent>

#include <climits>

namespace avisora {

namespace {

// The text part: shows the value, takes the focus, and passes every key it gets to
// the spin edit (an ignored key event goes on to the parent widget). Tab is handled
// by QWidget::event before keyPressEvent, so focus navigation still works.
class SpinText : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override { event->ignore(); }
    void keyReleaseEvent(QKeyEvent *event) override { event->ignore(); }
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }
};

constexpr int kButtonWidth = 15;

} // namespace

SpinEdit::SpinEdit(QWidget *parent)
    : QWidget(parent), m_edit(new SpinText(this)), m_up(new QToolButton(m_edit)),
      m_down(new QToolButton(m_edit))
{
    m_edit->setReadOnly(true);
    m_edit->setText(QStringLiteral("0"));
    m_edit->setContextMenuPolicy(Qt::NoContextMenu);
    m_edit->setAcceptDrops(false);
    m_edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_edit->setObjectName(QStringLiteral("text"));
    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);

    const struct {
        QToolButton *button;
        Qt::ArrowType arrow;
        const char *name;
    } buttons[] = {{m_up, Qt::UpArrow, "up"}, {m_down, Qt::DownArrow, "down"}};
    for (const auto &b : buttons) {
        b.button->setArrowType(b.arrow);
        b.button->setObjectName(QString::fromLatin1(b.name));
        b.button->setFocusPolicy(Qt::NoFocus);
        b.button->setAutoRepeat(true);
        b.button->setCursor(Qt::ArrowCursor);
    }
    connect(m_up, &QToolButton::clicked, this, [this] {
        m_edit->setFocus(Qt::MouseFocusReason);
        stepUp();
    });
    connect(m_down, &QToolButton::clicked, this, [this] {
        m_edit->setFocus(Qt::MouseFocusReason);
        stepDown();
    });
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
    // The buttons sit inside the text's frame, stacked at its right edge.
    const int frame = 2;
    const int inner = qMax(2, height() - 2 * frame);
    const int upHeight = inner / 2;
    const int x = width() - frame - kButtonWidth;
    m_up->setGeometry(x, frame, kButtonWidth, upHeight);
    m_down->setGeometry(x, frame + upHeight, kButtonWidth, inner - upHeight);
    m_edit->setTextMargins(0, 0, kButtonWidth, 0);
}

} // namespace avisora

// The header's moc in this object, so linking this file never pulls in the moc of
// another header of the library.
#include "moc_spin_edit.cpp"
