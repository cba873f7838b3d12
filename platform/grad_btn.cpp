// Gradient button in its one look: a flat light-yellow face with a raised bevel.
#include "platform/grad_btn.h"

#include "platform/artwork.h"

#include <QPainter>
#include <QStyle>

namespace avisora {

GradBtn::GradBtn(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    setAutoDefault(false);
    setDefault(false);
    setFlat(true);
    setFocusPolicy(Qt::StrongFocus);
    setFont(Artwork::sansSerif(11));
}

void GradBtn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    const bool down = isDown() || isChecked();

    p.fillRect(r, beginColor());

    // Bevel: black outline, white and grey inner edges, swapped while pressed.
    const QColor light(255, 255, 255);
    const QColor shadow(128, 128, 128);
    p.setPen(QColor(0, 0, 0));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const QRect in = r.adjusted(1, 1, -2, -2);
    p.setPen(down ? shadow : light);
    p.drawLine(in.topLeft(), in.topRight());
    p.drawLine(in.topLeft(), in.bottomLeft());
    p.setPen(down ? light : shadow);
    p.drawLine(in.bottomLeft(), in.bottomRight());
    p.drawLine(in.topRight(), in.bottomRight());

    QRect textRect = r.adjusted(3, 2, -3, -2);
    if (down)
        textRect.translate(1, 1);
    p.setFont(font());
    p.setPen(isEnabled() ? QColor(0, 0, 0) : disabledColor());
    style()->drawItemText(&p, textRect, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), true,
                          text(), QPalette::NoRole);

    if (hasFocus()) {
        // A dotted frame around the caption, inside the bevel: a wide caption is never
        // crossed, and no style tints the face under it.
        const int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
        const QRect caption = p.fontMetrics().boundingRect(textRect, flags, text());
        const QRect mark = caption.adjusted(-2, -1, 2, 1) & r.adjusted(2, 2, -2, -2);
        p.setPen(QPen(QColor(0, 0, 0), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(mark.adjusted(0, 0, -1, -1));
    }
}

} // namespace avisora

// The header's moc in this object, so linking this file never pulls in the moc of
// another header of the library.
#include "moc_grad_btn.cpp"
