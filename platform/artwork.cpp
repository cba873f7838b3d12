// The pictures, rendered from the SVGs compiled in from art/, and the fonts.
#include "platform/artwork.h"

#include <QEvent>
#include <QFontDatabase>
#include <QtMath>
#include <QGuiApplication>
#include <QLabel>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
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

qreal ratioOr(qreal ratio)
{
    if (ratio > 0)
        return ratio;
    return qGuiApp ? qMax<qreal>(1, qGuiApp->devicePixelRatio()) : 1;
}

// A pixmap of size logical pixels at the ratio, filled with paper.
QPixmap blank(const QSize &size, qreal ratio, const QColor &paper)
{
    const QSize logical = size.isValid() && !size.isEmpty() ? size : QSize(1, 1);
    QPixmap pixmap(QSize(qCeil(logical.width() * ratio), qCeil(logical.height() * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(paper);
    return pixmap;
}

// Renders the whole picture scaled to size.
QPixmap renderScaled(const QString &resource, const QSize &size, qreal ratio)
{
    ensureResources();
    QPixmap pixmap = blank(size, ratio, Qt::white);
    QSvgRenderer renderer(resource);
    if (renderer.isValid()) {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(QPointF(0, 0), pixmap.deviceIndependentSize()));
    }
    return pixmap;
}

// Renders the top-left part of a large picture at its own scale, so that the rings,
// the margin and the logo keep their places and size whatever the window's size.
QPixmap renderCropped(const QString &resource, const QSize &size, qreal ratio)
{
    ensureResources();
    QPixmap pixmap = blank(size, ratio, Artwork::paperColor());
    QSvgRenderer renderer(resource);
    if (renderer.isValid()) {
        const QSizeF logical = pixmap.deviceIndependentSize();
        renderer.setViewBox(QRectF(QPointF(0, 0), logical));
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(QPointF(0, 0), logical));
    }
    return pixmap;
}

// The rectangle a label's text takes, in the label's coordinates.
QRect textRectOf(const QLabel *label)
{
    if (label->text().isEmpty())
        return {};
    const int m = label->margin();
    const QRect box = label->contentsRect().adjusted(m, m, -m, -m);
    int flags = int(label->alignment()) | Qt::TextShowMnemonic;
    if (label->wordWrap())
        flags |= Qt::TextWordWrap;
    return label->fontMetrics().boundingRect(box, flags, label->text()) & label->rect();
}

// Paints the paper over the ruling rows behind a label's text before the label
// draws it.
class RulingEraser : public QObject {
public:
    RulingEraser(QWidget *window) : QObject(window), m_window(window) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_window)
            erase(static_cast<QLabel *>(watched));
        return false;
    }

private:
    void erase(QLabel *label) const
    {
        const QRect text = textRectOf(label);
        if (text.isEmpty())
            return;
        const int top = label->mapTo(m_window, QPoint(0, 0)).y();
        // The row of the first ruling line at or below the text's top.
        const int pageTop = top + text.top();
        int row = Artwork::kRulingFirst;
        if (pageTop > row)
            row += (pageTop - row + Artwork::kRulingStep - 1) / Artwork::kRulingStep * Artwork::kRulingStep;
        QPainter p(label);
        for (; row <= top + text.bottom(); row += Artwork::kRulingStep)
            p.fillRect(QRect(text.left() - 1, row - top, text.width() + 2, 1), Artwork::paperColor());
    }

    QPointer<QWidget> m_window;
};

// Whether the label shows its text straight over the window's picture: neither it nor
// a container between it and the window fills its own background.
bool overPicture(const QLabel *label, const QWidget *window)
{
    if (!label->pixmap().isNull())
        return false; // the picture itself
    for (const QWidget *w = label; w && w != window; w = w->parentWidget())
        if (w->autoFillBackground())
            return false;
    return true;
}

} // namespace

void Artwork::keepRulingOffLabels(QWidget *window)
{
    auto *eraser = new RulingEraser(window);
    for (QLabel *label : window->findChildren<QLabel *>())
        if (overPicture(label, window))
            label->installEventFilter(eraser);
}

namespace {

// The font of the first of families the system has, chosen by Qt when text is first
// laid out in it: naming the families does not read the font database, which a
// program that starts into the tray then never loads before it has text to show.
QFont pickFont(const QStringList &families, int pixelHeight, bool bold)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

} // namespace

QPixmap Artwork::notebookPage(const QSize &size, qreal ratio)
{
    return renderCropped(QStringLiteral(":/art/notebook.svg"), size, ratioOr(ratio));
}

QPixmap Artwork::credits(const QSize &size, qreal ratio)
{
    return renderScaled(QStringLiteral(":/art/credits.svg"), size, ratioOr(ratio));
}

QPixmap Artwork::converter(const QSize &size, qreal ratio)
{
    return renderScaled(QStringLiteral(":/art/converter.svg"), size, ratioOr(ratio));
}

QPixmap Artwork::settings(const QSize &size, qreal ratio)
{
    return renderScaled(QStringLiteral(":/art/settings.svg"), size, ratioOr(ratio));
}

namespace {

// The application icon, rendered from its SVG at each size the first time that size
// is asked for (the SVG icon engine is a plugin that may be missing). The tray asks
// for one small size; a window shown on X asks for every size listed here. The
// largest sizes are painted by Qt on threads of its pool, which then linger: a
// program that only waits in the tray renders none of them.
class SvgIconEngine final : public QIconEngine {
public:
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        if (size.isEmpty())
            return {};
        QPixmap &rendered = m_rendered[QPair<int, int>(size.width(), size.height())];
        if (rendered.isNull()) {
            ensureResources();
            QSvgRenderer renderer(QStringLiteral(":/art/icon.svg"));
            if (!renderer.isValid())
                return {};
            rendered = QPixmap(size);
            rendered.fill(Qt::transparent);
            QPainter p(&rendered);
            p.setRenderHint(QPainter::Antialiasing);
            renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        return rendered;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1;
        painter->drawPixmap(rect, pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}};
    }

    QIconEngine *clone() const override { return new SvgIconEngine(*this); }
    QString key() const override { return QStringLiteral("avisora-svg"); }

private:
    QHash<QPair<int, int>, QPixmap> m_rendered;
};

} // namespace

QIcon Artwork::appIcon()
{
    // One icon (one engine) shared by the application, the tray and the windows; its
    // pixmaps go with the application object, which pixmaps need.
    static QIcon *shared = nullptr;
    if (shared)
        return *shared;
    const QIcon icon(new SvgIconEngine);
    if (QCoreApplication::instance()) {
        shared = new QIcon(icon);
        qAddPostRoutine([] {
            delete shared;
            shared = nullptr;
        });
    }
    return icon;
}

// Liberation Sans and Arimo have Arial's metrics, so captions laid out for the
// originals fit. On Windows "MS Sans Serif" is a raster font (sserife.fon) that comes in
// a few fixed sizes, and Qt takes a raster font's cell height for its size, so a
// request between two of them gets the larger, wider one and the captions of the
// windows' tables are cut: there the windows use Arial, scalable and on every Windows,
// with the metrics the tables are laid out for (as Liberation Sans elsewhere).
QFont Artwork::sansSerif(int pixelHeight, bool bold)
{
#ifdef Q_OS_WIN
    return pickFont({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                     QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma")},
                    pixelHeight, bold);
#else
    return pickFont({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                     QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                     QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")},
                    pixelHeight, bold);
#endif
}

QFont Artwork::arial(int pixelHeight, bool bold)
{
    return pickFont({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                     QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")},
                    pixelHeight, bold);
}

} // namespace avisora
