// The program's pictures, compiled in from SVG, and its fonts.
#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>

namespace avisora {

class Artwork {
public:
    // Ruled notebook page with spiral rings down the left edge, a red margin line and
    // the product logo in the top-left corner, rendered at size.
    static QPixmap notebookPage(const QSize &size);
    static QPixmap credits(const QSize &size);
    static QPixmap converter(const QSize &size);
    static QPixmap settings(const QSize &size);
    static QIcon appIcon();

    // "MS Sans Serif" / "Arial" at a pixel height, falling back to a metric-compatible
    // sans where they are missing.
    static QFont sansSerif(int pixelHeight, bool bold = false);
    static QFont arial(int pixelHeight, bool bold = false);
};

} // namespace avisora
