// The program's pictures, compiled in from SVG, and its fonts.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>

class QWidget;

namespace avisora {

class Artwork {
public:
    // Every picture is rendered at the screens' device pixel ratio (2 under
    // QT_SCALE_FACTOR=2 or on a 2x screen), so it stays crisp at any scale; the size
    // is in logical pixels. A ratio of 0 asks the application for it.

    // Ruled notebook page with spiral rings down the left edge, a red margin line and
    // the product logo in the top-left corner, rendered at size.
    static QPixmap notebookPage(const QSize &size, qreal ratio = 0);
    static QPixmap credits(const QSize &size, qreal ratio = 0);
    static QPixmap converter(const QSize &size, qreal ratio = 0);
    static QPixmap settings(const QSize &size, qreal ratio = 0);
    static QIcon appIcon();

    // The notebook page's blue ruling: one pixel row every kRulingStep pixels from
    // kRulingFirst down, counted from the page's top.
    static constexpr int kRulingFirst = 40;
    static constexpr int kRulingStep = 16;
    static QColor paperColor() { return QColor(253, 253, 246); }
    static QColor rulingColor() { return QColor(169, 196, 230); }
    // Keeps the ruling of a notebook page drawn from the window's top-left corner out
    // of the text of the window's transparent labels: each label paints the paper over
    // the ruling rows its text covers, whatever text it shows at the time.
    static void keepRulingOffLabels(QWidget *window);

    // "MS Sans Serif" / "Arial" at a pixel height, falling back to a metric-compatible
    // sans where they are missing.
    static QFont sansSerif(int pixelHeight, bool bold = false);
    static QFont arial(int pixelHeight, bool bold = false);
};

} // namespace avisora
