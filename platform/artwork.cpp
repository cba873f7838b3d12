// The pictures, rendered from the SVGs compiled in from art/, and the fonts.
#include "platform/artwork.h"

#include <QFontDatabase>
#include <QPainter>
#include <QSvgRenderer>

// The resources live in the static platform library; registering them by hand keeps
// the linker from dropping them from programs that never name them.
static void initArtResources()
{
    Q_INIT_RESOURCE(art);
}

namespace avisora {

namespace {

void ensureResources()
{
    static const bool done = [] {
        initArtResources();
        return true;
    }();
    (void)done;
}

// Renders the whole picture scaled to size.
QPixmap renderScaled(const QString &resource, const QSize &size)
{
    ensureResources();
    QPixmap pixmap(size.isValid() && !size.isEmpty() ? size : QSize(1, 1));
    pixmap.fill(Qt::white);
    QSvgRenderer renderer(resource);
    if (renderer.isValid()) {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
    }
    return pixmap;
}

// Renders the top-left part of a large picture at its own scale, so that the rings,
// the margin and the logo keep their places and size whatever the window's size.
QPixmap renderCropped(const QString &resource, const QSize &size)
{
    ensureResources();
    QPixmap pixmap(size.isValid() && !size.isEmpty() ? size : QSize(1, 1));
    pixmap.fill(QColor(253, 253, 246));
    QSvgRenderer renderer(resource);
    if (renderer.isValid()) {
        renderer.setViewBox(QRectF(0, 0, pixmap.width(), pixmap.height()));
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
    }
    return pixmap;
}

QFont pickFont(const QStringList &families, int pixelHeight, bool bold)
{
    QString family = QStringLiteral("Sans Serif");
    for (const QString &f : families) {
        if (QFontDatabase::hasFamily(f)) {
            family = f;
            break;
        }
    }
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

} // namespace

QPixmap Artwork::notebookPage(const QSize &size)
{
    return renderCropped(QStringLiteral(":/art/notebook.svg"), size);
}

QPixmap Artwork::credits(const QSize &size)
{
    return renderScaled(QStringLiteral(":/art/credits.svg"), size);
}

QPixmap Artwork::converter(const QSize &size)
{
    return renderScaled(QStringLiteral(":/art/converter.svg"), size);
}

QPixmap Artwork::settings(const QSize &size)
{
    return renderScaled(QStringLiteral(":/art/settings.svg"), size);
}

QIcon Artwork::appIcon()
{
    ensureResources();
    // Pixmaps at the usual sizes rather than the SVG icon engine, which is a plugin
    // that may be missing.
    QIcon icon;
    QSvgRenderer renderer(QStringLiteral(":/art/icon.svg"));
    if (!renderer.isValid())
        return icon;
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, side, side));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Liberation Sans and Arimo have Arial's metrics, so captions laid out for the
// originals fit.
QFont Artwork::sansSerif(int pixelHeight, bool bold)
{
    return pickFont({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                     QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                     QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")},
                    pixelHeight, bold);
}

QFont Artwork::arial(int pixelHeight, bool bold)
{
    return pickFont({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                     QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")},
                    pixelHeight, bold);
}

} // namespace avisora
