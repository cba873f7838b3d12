// Colour grid: painting and the mouse rules.
#include "platform/color_grid.h"

#include "platform/artwork.h"

#include <QMouseEvent>
#include <QPainter>

#include <array>

namespace avisora {

namespace {

constexpr std::array<QRgb, ColorGrid::kCells> kStandard{{
    qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128),   qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),     qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255), qRgb(255, 255, 255),
}};

bool validIndex(int index) { return index >= 0 && index < ColorGrid::kCells; }

} // namespace

ColorGrid::ColorGrid(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(sizeHint());
}

QColor ColorGrid::standardColor(int index)
{
    return validIndex(index) ? QColor(kStandard[std::size_t(index)]) : QColor(0, 0, 0);
}

QColor ColorGrid::labelColor(const QColor &cell)
{
    auto flip = [](int component) { return component >= 128 ? 0 : 255; };
    return QColor(flip(cell.red()), flip(cell.green()), flip(cell.blue()));
}

void ColorGrid::setTextIndex(int index)
{
    if (!validIndex(index) || index == m_text)
        return;
    m_text = index;
    update();
    emit changed();
}

void ColorGrid::setBackgroundIndex(int index)
{
    if (!validIndex(index) || index == m_background)
        return;
    m_background = index;
    update();
    emit changed();
}

QRect ColorGrid::cellRect(int index) const
{
    const int w = width() / kColumns;
    const int h = height() / kRows;
    return {(index % kColumns) * w, (index / kColumns) * h, w, h};
}

int ColorGrid::cellAt(const QPoint &pos) const
{
    const int w = width() / kColumns;
    const int h = height() / kRows;
    if (w <= 0 || h <= 0 || pos.x() < 0 || pos.y() < 0)
        return -1;
    const int column = pos.x() / w;
    const int row = pos.y() / h;
    if (column >= kColumns || row >= kRows)
        return -1;
    return row * kColumns + column;
}

QString ColorGrid::labelOf(int index) const
{
    const bool text = index == m_text;
    const bool background = index == m_background;
    if (text && background)
        return QStringLiteral("Texto/Fundo");
    if (text)
        return QStringLiteral("Texto");
    if (background)
        return QStringLiteral("Fundo");
    return {};
}

void ColorGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setFont(Artwork::sansSerif(11));
    for (int i = 0; i < kCells; ++i) {
        const QRect cell = cellRect(i);
        const QColor color = standardColor(i);
        painter.fillRect(cell, color);
        // A grey border, so that a cell as light as the panel behind (white) shows.
        painter.setPen(QColor(128, 128, 128));
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        const QString label = labelOf(i);
        if (!label.isEmpty()) {
            painter.setPen(labelColor(color));
            painter.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, label);
        }
    }
}

void ColorGrid::mousePressEvent(QMouseEvent *event)
{
    if (m_drag == Drag::None)
        m_drag = event->button() == Qt::LeftButton ? Drag::Text : Drag::Background;
    carry(event->position().toPoint());
    event->accept();
}

void ColorGrid::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag != Drag::None && event->buttons() != Qt::NoButton)
        carry(event->position().toPoint());
    event->accept();
}

void ColorGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::NoButton)
        m_drag = Drag::None;
    event->accept();
}

void ColorGrid::carry(const QPoint &pos)
{
    const int cell = cellAt(pos);
    if (cell < 0)
        return;
    if (m_drag == Drag::Text)
        setTextIndex(cell);
    else if (m_drag == Drag::Background)
        setBackgroundIndex(cell);
}

} // namespace avisora
