// Colour grid: painting and the mouse rules.
#include "platform/color_grid.h"

#include "platform/artwork.h"
#include "platform/core/palette.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <array>

namespace avisora {

namespace {

// The cell count is tied to the palette's size at compile time, so the indices 0..kCells-1 that
// every loop here walks are exactly the palette's entries; changing kColumns or kRows without the
// palette stops the build.
static_assert(ColorGrid::kCells == int(kPalette.size()), "one cell per colour of the palette");

bool validIndex(int index) { return isPaletteIndex(index); }

// One cell of the grid as a screen reader sees it.
class CellAccessible : public QAccessibleInterface {
public:
    // The grid is held through a QPointer, so once the grid is deleted isValid() turns false and
    // text, rect and state answer empty rather than reach a dead widget.
    CellAccessible(ColorGrid *grid, int index) : m_grid(grid), m_index(index) {}
    bool isValid() const override { return m_grid; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_grid); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        // Only the Name is provided: the colour's name alone, or followed by the lower-cased label
        // when the cell holds a choice, so a cell holding both reads like "Vermelho, texto/fundo".
        if (t != QAccessible::Name || !m_grid)
            return {};
        const QString label = m_grid->labelOf(m_index);
        const QString name = ColorGrid::colorName(m_index);
        return label.isEmpty() ? name : name + QStringLiteral(", ") + label.toLower();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!m_grid)
            return {};
        const QRect cell = m_grid->cellRect(m_index);
        // cellRect is in widget coordinates while a screen reader wants screen coordinates, so the
        // top-left corner is mapped to global and the size kept.
        return QRect(m_grid->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = true;
        s.selectable = true;
        // Selected means the cell carries the text or the background choice, so two cells can
        // report selected at once, or one when both choices share it.
        s.selected = m_grid && !m_grid->labelOf(m_index).isEmpty();
        // The focused cell follows the keyboard cursor, and only while the grid itself has focus.
        s.focused = m_grid && m_grid->hasFocus() && m_grid->cursorIndex() == m_index;
        return s;
    }

private:
    QPointer<ColorGrid> m_grid;
    int m_index;
};

// The grid: a list of its 16 cells.
class GridAccessible : public QAccessibleWidget {
public:
    // The cell interfaces are made and registered once, so child() hands out the same interface
    // for an index each time and indexOfChild can compare pointers; the destructor deletes them by
    // id.
    explicit GridAccessible(ColorGrid *grid) : QAccessibleWidget(grid, QAccessible::List)
    {
        for (int i = 0; i < ColorGrid::kCells; ++i)
            m_cells[i] = QAccessible::registerAccessibleInterface(new CellAccessible(grid, i));
    }
    ~GridAccessible() override
    {
        for (QAccessible::Id id : m_cells)
            QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return ColorGrid::kCells; }
    QAccessibleInterface *child(int index) const override
    {
        return validIndex(index) ? QAccessible::accessibleInterface(m_cells[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < ColorGrid::kCells; ++i)
            if (QAccessible::accessibleInterface(m_cells[i]) == child)
                return i;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        auto *grid = static_cast<ColorGrid *>(widget());
        // The screen point is mapped into the widget first; a point outside every cell gives -1
        // from cellAt and so no child.
        return child(grid->cellAt(grid->mapFromGlobal(QPoint(x, y))));
    }
    QAccessibleInterface *focusChild() const override
    {
        auto *grid = static_cast<ColorGrid *>(widget());
        return grid->hasFocus() ? child(grid->cursorIndex()) : nullptr;
    }

private:
    QAccessible::Id m_cells[ColorGrid::kCells];
};

// Qt asks each installed factory by class name; the name compared must carry the namespace, and
// anything else gets nullptr so other factories and the defaults still apply.
QAccessibleInterface *gridFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("avisora::ColorGrid") && object && object->isWidgetType())
        return new GridAccessible(static_cast<ColorGrid *>(object));
    return nullptr;
}

} // namespace

ColorGrid::ColorGrid(QWidget *parent) : QWidget(parent)
{
    // The function-local static runs its lambda only on the first grid constructed, so the factory
    // is installed once per process however many grids exist.
    static const bool factory = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    (void)factory;
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("Setas: escolher o quadro; Espaço ou T: cor do texto; F: cor de fundo"));
    // paintEvent fills the whole rectangle itself, so Qt is told not to erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(sizeHint());
}

QColor ColorGrid::standardColor(int index)
{
    if (!validIndex(index))
        return QColor(0, 0, 0);
    const PaletteColor &c = kPalette[std::size_t(index)];
    return QColor(c.r, c.g, c.b);
}

QColor ColorGrid::labelColor(const QColor &cell)
{
    // Each component goes to the far end from the cell's: a cell (255, 0, 0) gets (0, 255, 255),
    // and a mid grey (128, 128, 128) counts as light and gets black.
    auto flip = [](int component) { return component >= 128 ? 0 : 255; };
    return QColor(flip(cell.red()), flip(cell.green()), flip(cell.blue()));
}

void ColorGrid::setTextIndex(int index)
{
    // An unchanged index returns before update() and changed(), so the signal marks only real
    // changes.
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
    // Integer division: at 152 x 136 each cell is 76 x 17; at a width of 153 a one-pixel strip at
    // the right belongs to no cell.
    const int w = width() / kColumns;
    const int h = height() / kRows;
    return {(index % kColumns) * w, (index / kColumns) * h, w, h};
}

int ColorGrid::cellAt(const QPoint &pos) const
{
    const int w = width() / kColumns;
    const int h = height() / kRows;
    // A grid narrower than 2 or shorter than 8 pixels makes w or h zero, which would divide by
    // zero below; negative points are refused before dividing, since division truncates towards
    // zero and x = -5 would otherwise fall in column 0.
    if (w <= 0 || h <= 0 || pos.x() < 0 || pos.y() < 0)
        return -1;
    const int column = pos.x() / w;
    const int row = pos.y() / h;
    if (column >= kColumns || row >= kRows)
        return -1;
    // At 152 x 136 the point (100, 40) gives column 100 / 76 = 1, row 40 / 17 = 2, so cell 2 * 2 +
    // 1 = 5.
    return row * kColumns + column;
}

QString ColorGrid::colorName(int index)
{
    return validIndex(index) ? QString::fromUtf8(kPalette[std::size_t(index)].name) : QString();
}

QString ColorGrid::labelOf(int index) const
{
    // Both choices may rest on one cell, so that case is tested before either single label.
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
    // With the opaque-paint attribute nothing is erased beforehand, so this fill covers any strip
    // the evenly divided cells leave uncovered.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setFont(Artwork::sansSerif(11));
    for (int i = 0; i < kCells; ++i) {
        const QRect cell = cellRect(i);
        const QColor color = standardColor(i);
        painter.fillRect(cell, color);
        // A grey border, so that a cell as light as the panel behind (white) shows.
        painter.setPen(QColor(128, 128, 128));
        // Shrinking by one pixel keeps the one-pixel outline inside the cell, since drawRect draws
        // out to the rectangle's right and bottom edges.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        const QString label = labelOf(i);
        if (!label.isEmpty()) {
            painter.setPen(labelColor(color));
            painter.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, label);
        }
        // The dotted cursor shows only while focused; focusInEvent and focusOutEvent call update()
        // so it appears and vanishes.
        if (hasFocus() && i == m_cursor) {
            painter.setPen(QPen(labelColor(color), 1, Qt::DotLine));
            painter.drawRect(cell.adjusted(2, 2, -3, -3));
        }
    }
}

void ColorGrid::moveCursor(int index)
{
    // This check also bounds Up and Down: Up from row 0 gives a negative index and Down from the
    // last row 16 or more, both ignored.
    if (!validIndex(index) || index == m_cursor)
        return;
    m_cursor = index;
    update();
    // The focus event is built only while an accessibility client listens; its child index follows
    // GridAccessible's order of cells.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(index);
        QAccessible::updateAccessibility(&event);
    }
}

void ColorGrid::keyPressEvent(QKeyEvent *event)
{
    // Left and Right test the column so they never wrap: from cursor 2 (row 1, column 0) Left
    // would otherwise land on 1, the end of row 0.
    const int column = m_cursor % kColumns;
    switch (event->key()) {
    case Qt::Key_Left:
        if (column > 0)
            moveCursor(m_cursor - 1);
        break;
    case Qt::Key_Right:
        if (column < kColumns - 1)
            moveCursor(m_cursor + 1);
        break;
    case Qt::Key_Up:
        moveCursor(m_cursor - kColumns);
        break;
    case Qt::Key_Down:
        moveCursor(m_cursor + kColumns);
        break;
    case Qt::Key_Space:
    case Qt::Key_T:
        setTextIndex(m_cursor);
        break;
    case Qt::Key_F:
        setBackgroundIndex(m_cursor);
        break;
    default:
        // Keys not handled here go to the base class and return unaccepted, so Tab and the
        // dialog's keys still reach the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ColorGrid::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // A click sets the cursor itself through carry; focus gained any other way, such as Tab, puts
    // the cursor on the text cell.
    if (event->reason() != Qt::MouseFocusReason)
        m_cursor = m_text; // the keyboard starts from the text cell
    update();
}

void ColorGrid::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void ColorGrid::mousePressEvent(QMouseEvent *event)
{
    // The first button pressed decides the drag for its whole run: left makes it Text, any other
    // Background; a second button pressed meanwhile only carries the same choice to the new point.
    if (m_drag == Drag::None)
        m_drag = event->button() == Qt::LeftButton ? Drag::Text : Drag::Background;
    carry(event->position().toPoint());
    event->accept();
}

void ColorGrid::mouseMoveEvent(QMouseEvent *event)
{
    // Moves with no button held, as under mouse tracking, carry nothing.
    if (m_drag != Drag::None && event->buttons() != Qt::NoButton)
        carry(event->position().toPoint());
    event->accept();
}

void ColorGrid::mouseReleaseEvent(QMouseEvent *event)
{
    // The drag ends only once every button is up, so letting go of one of two held buttons keeps
    // it going.
    if (event->buttons() == Qt::NoButton)
        m_drag = Drag::None;
    event->accept();
}

void ColorGrid::carry(const QPoint &pos)
{
    const int cell = cellAt(pos);
    if (cell < 0)
        return;
    // The cursor is set directly, without the accessibility event of moveCursor, so the keyboard
    // goes on from the last cell clicked or passed over.
    m_cursor = cell;
    if (m_drag == Drag::Text)
        setTextIndex(cell);
    else if (m_drag == Drag::Background)
        setBackgroundIndex(cell);
}

} // namespace avisora
