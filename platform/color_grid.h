// Colour grid: the 16 colours of the standard palette, a text and a background choice.
//
// 2 columns x 8 rows; cell i lies in row i / 2, column i % 2, filled with
// standardColor(i). The text cell reads "Texto", the background cell "Fundo", a cell
// holding both "Texto/Fundo", centred, in labelColor() of the cell. The mouse: the
// left button makes the cell under it the text cell, any other button the background
// cell, and moving with the button held carries that choice to every cell passed over.
// The keyboard (it is a Tab stop): the arrows move a dotted cursor from cell to cell,
// Space or T makes the cursor's cell the text cell, F the background cell. changed() is
// raised for every change of either index, made by the user or by code. Screen
// readers see a list of 16 cells named by colour ("Vermelho, texto").
#pragma once

#include <QColor>
#include <QWidget>

namespace avisora {

class ColorGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 2;
    static constexpr int kRows = 8;
    static constexpr int kCells = kColumns * kRows;

    explicit ColorGrid(QWidget *parent = nullptr);

    // The standard 16-colour palette (entries 0-7 and 12-19 of the system's default
    // 20-entry palette); black outside 0..15.
    static QColor standardColor(int index);
    // Per component: 0 where the cell's component is 128 or more, 255 below.
    static QColor labelColor(const QColor &cell);

    int textIndex() const { return m_text; }
    int backgroundIndex() const { return m_background; }
    // An index outside 0..15 is ignored. Raises changed() when the index differs.
    void setTextIndex(int index);
    void setBackgroundIndex(int index);

    // The cell's rectangle in widget coordinates (the grid divided evenly: 76 x 17
    // at the grid's 152 x 136), and the cell at a point (-1 outside every cell).
    QRect cellRect(int index) const;
    int cellAt(const QPoint &pos) const;
    // "Texto", "Fundo", "Texto/Fundo" or "" for the cell.
    QString labelOf(int index) const;
    // The colour's name ("Preto" ... "Branco"), and the keyboard cursor's cell.
    static QString colorName(int index);
    int cursorIndex() const { return m_cursor; }

    QSize sizeHint() const override { return {152, 136}; }

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    enum class Drag { None, Text, Background };
    void carry(const QPoint &pos);
    void moveCursor(int index);

    int m_text = 0;
    int m_background = 0;
    Drag m_drag = Drag::None;
    int m_cursor = 0;
};

} // namespace avisora
