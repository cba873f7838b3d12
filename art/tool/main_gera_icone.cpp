// gera_icone: renders the application icon (icon.svg) into a Windows icon file.
//
//   gera_icone <icon.svg> <avisora.ico>
//
// One PNG-compressed image for each size Windows asks of a program icon (16 to 256
// pixels, 32-bit with alpha), as Windows since Vista reads them. Exit code non-zero,
// with a message, when the SVG cannot be read or the file cannot be written.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cstdio>

namespace {

void putLe(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

} // namespace

int main(int argc, char **argv)
{
    // No window is ever shown; the offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("Uso: gera_icone <icon.svg> <avisora.ico>\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "gera_icone: %s não é um SVG legível\n", argv[1]);
        return 1;
    }

    const QList<int> sides{16, 24, 32, 48, 64, 256};
    QList<QByteArray> images;
    for (int side : sides) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            std::fputs("gera_icone: a imagem PNG não pôde ser gerada\n", stderr);
            return 1;
        }
        images.append(png);
    }

    // ICONDIR, then one ICONDIRENTRY per image, then the images.
    QByteArray ico;
    putLe(ico, 0, 2);
    putLe(ico, 1, 2);
    putLe(ico, quint32(sides.size()), 2);
    quint32 offset = quint32(6 + 16 * sides.size());
    for (qsizetype i = 0; i < sides.size(); ++i) {
        const int side = sides[i];
        ico.append(char(side >= 256 ? 0 : side)); // 0 stands for 256
        ico.append(char(side >= 256 ? 0 : side));
        ico.append(char(0)); // no palette
        ico.append(char(0));
        putLe(ico, 1, 2);  // planes
        putLe(ico, 32, 2); // bits per pixel
        putLe(ico, quint32(images[i].size()), 4);
        putLe(ico, offset, 4);
        offset += quint32(images[i].size());
    }
    for (const QByteArray &png : images)
        ico.append(png);

    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(ico) != ico.size() || !out.commit()) {
        std::fprintf(stderr, "gera_icone: %s não pôde ser gravado: %s\n", argv[2],
                     qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
