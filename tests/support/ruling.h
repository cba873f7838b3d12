// Pixel checks of a window's picture as the user sees it: the notebook's blue ruling
// behind a label's text.
#pragma once

#include "platform/artwork.h"

#include <QImage>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace avisora::test {

inline bool isRulingPixel(QRgb c)
{
    const QColor ruling = Artwork::rulingColor();
    return qAbs(qRed(c) - ruling.red()) < 12 && qAbs(qGreen(c) - ruling.green()) < 12 &&
           qAbs(qBlue(c) - ruling.blue()) < 12;
}

// The labels of the window, shown straight over its picture, in whose text a pixel of
// the ruling shows. A label's text is the box of its dark pixels.
inline QStringList labelsStruckThrough(QWidget &window)
{
    const QImage image = window.grab().toImage();
    QStringList struck;
    for (QLabel *label : window.findChildren<QLabel *>()) {
        if (label->parentWidget() != &window || !label->isVisible() || label->text().isEmpty())
            continue;
        const QRect area = label->geometry() & image.rect();
        QRect text;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(image.pixel(x, y)) < 100)
                    text |= QRect(x, y, 1, 1);
        int ruling = 0;
        for (int y = text.top(); y <= text.bottom(); ++y)
            for (int x = text.left(); x <= text.right(); ++x)
                ruling += isRulingPixel(image.pixel(x, y));
        if (ruling > 0)
            struck << QStringLiteral("%1 \"%2\": %3").arg(label->objectName(), label->text()).arg(ruling);
    }
    return struck;
}

} // namespace avisora::test
