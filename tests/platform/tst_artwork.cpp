// Artwork: every picture renders at the sizes the windows ask for, and the fonts
// fall back to a sans that is there.
#include "platform/artwork.h"
#include "tests/support/test_main.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QSet>
#include <QTest>

using avisora::Artwork;

namespace {

// Distinct colours in a coarse sample: a blank or failed render has one or two.
int colours(const QImage &image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}

// The box of the pixels of one colour class inside a region.
QRect boxOf(const QImage &image, const QRect &region, bool (*inClass)(QRgb))
{
    QRect box;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (inClass(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

bool logoBlue(QRgb c) { return qRed(c) < 80 && qBlue(c) > qRed(c) + 40 && qBlue(c) > qGreen(c) + 20; }
bool logoRed(QRgb c) { return qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80; }
bool logoWhite(QRgb c) { return qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235; }
bool logoYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 150 && qBlue(c) < 90; }

} // namespace

class TestArtwork : public QObject {
    Q_OBJECT
private slots:
    void pictures_data();
    void pictures();
    void notebookKeepsItsScale();
    void logoTextsApart_data();
    void logoTextsApart();
    void converterInstructionsOnPlainGround();
    void icon();
    void fonts();
};

void TestArtwork::pictures_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("ratio"); // device pixels per logical pixel
    QTest::newRow("caderno 431x195") << 0 << QSize(431, 195) << 1.0;
    QTest::newRow("caderno da janela principal") << 0 << QSize(346, 162) << 1.0;
    QTest::newRow("caderno da busca") << 0 << QSize(392, 322) << 1.0;
    QTest::newRow("créditos") << 1 << QSize(325, 235) << 1.0;
    QTest::newRow("conversor") << 2 << QSize(400, 164) << 1.0;
    QTest::newRow("configurações") << 3 << QSize(312, 315) << 1.0;
    QTest::newRow("caderno em tela 2x") << 0 << QSize(431, 195) << 2.0;
    QTest::newRow("créditos em tela 2x") << 1 << QSize(325, 235) << 2.0;
    QTest::newRow("conversor em tela 1,5x") << 2 << QSize(400, 164) << 1.5;
    QTest::newRow("configurações em tela 2x") << 3 << QSize(312, 315) << 2.0;
}

void TestArtwork::pictures()
{
    QFETCH(int, which);
    QFETCH(QSize, size);
    QFETCH(qreal, ratio);
    QPixmap picture;
    switch (which) {
    case 0: picture = Artwork::notebookPage(size, ratio); break;
    case 1: picture = Artwork::credits(size, ratio); break;
    case 2: picture = Artwork::converter(size, ratio); break;
    default: picture = Artwork::settings(size, ratio); break;
    }
    // Drawn at the window's logical size, with a device pixel for every device pixel
    // of the screen rather than one stretched over several.
    QCOMPARE(picture.deviceIndependentSize().toSize(), size);
    QCOMPARE(picture.devicePixelRatio(), ratio);
    QCOMPARE(picture.size(), (QSizeF(size) * ratio).toSize());
    QVERIFY(colours(picture.toImage()) > 8);
}

void TestArtwork::notebookKeepsItsScale()
{
    // A smaller page is the top-left part of the larger one, not a shrunk copy: the
    // rings, the margin and the logo stay where they are.
    const QImage big = Artwork::notebookPage(QSize(431, 195)).toImage();
    const QImage small = Artwork::notebookPage(QSize(346, 162)).toImage();
    int differing = 0;
    for (int y = 0; y < small.height(); y += 2)
        for (int x = 0; x < small.width(); x += 2)
            differing += small.pixel(x, y) != big.pixel(x, y);
    QVERIFY2(differing < 40, qPrintable(QString::number(differing)));
}

// The logo's name and version never overlap, whatever the font's widths: the boxes of
// their two colours lie apart, with a space between them.
void TestArtwork::logoTextsApart_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QRect>("logo"); // where the logo's two texts lie
    QTest::newRow("caderno") << 0 << QRect(72, 4, 200, 30);
    QTest::newRow("créditos") << 1 << QRect(44, 6, 270, 36);
    QTest::newRow("conversor") << 2 << QRect(8, 4, 270, 30);
    QTest::newRow("configurações") << 3 << QRect(34, 10, 250, 34);
}

void TestArtwork::logoTextsApart()
{
    QFETCH(int, which);
    QFETCH(QRect, logo);
    QImage picture;
    bool (*name)(QRgb) = logoBlue;
    bool (*version)(QRgb) = logoRed;
    switch (which) {
    case 0: picture = Artwork::notebookPage(QSize(431, 195)).toImage(); break;
    case 1:
        picture = Artwork::credits(QSize(325, 235)).toImage();
        name = logoWhite;
        version = logoYellow;
        break;
    case 2: picture = Artwork::converter(QSize(400, 164)).toImage(); break;
    default: picture = Artwork::settings(QSize(312, 315)).toImage(); break;
    }
    const QRect nameBox = boxOf(picture, logo, name);
    const QRect versionBox = boxOf(picture, logo, version);
    QVERIFY(nameBox.width() > 40 && versionBox.width() > 8);
    const QString boxes = QStringLiteral("nome %1,%2 %3x%4, versão %5,%6 %7x%8")
                              .arg(nameBox.x()).arg(nameBox.y()).arg(nameBox.width()).arg(nameBox.height())
                              .arg(versionBox.x()).arg(versionBox.y()).arg(versionBox.width()).arg(versionBox.height());
    QVERIFY2(nameBox.right() + 4 < versionBox.left(), qPrintable(boxes));
}

// The converter's instructions (left 44, top 66, 349 x 58) lie on the plain ground of
// its picture: no drawing there has a colour far from the ground's gradient.
void TestArtwork::converterInstructionsOnPlainGround()
{
    const QImage picture = Artwork::converter(QSize(400, 164), 1).toImage();
    const QRect instructions(44, 66, 349, 58);
    int drawn = 0;
    for (int y = instructions.top(); y <= instructions.bottom(); ++y)
        for (int x = instructions.left(); x <= instructions.right(); ++x) {
            const QRgb c = picture.pixel(x, y);
            // The ground runs from (238, 244, 255) to (201, 217, 242).
            drawn += !(qRed(c) >= 195 && qGreen(c) >= 212 && qBlue(c) >= 238 && qBlue(c) >= qRed(c));
        }
    QCOMPARE(drawn, 0);
}

void TestArtwork::icon()
{
    const QIcon icon = Artwork::appIcon();
    QVERIFY(!icon.isNull());
    for (int side : {16, 32, 64}) {
        const QImage image = icon.pixmap(side, side).toImage();
        QCOMPARE(image.size(), QSize(side, side));
        QVERIFY(colours(image) > 3);
    }
}

void TestArtwork::fonts()
{
    for (const QFont &font : {Artwork::sansSerif(11), Artwork::arial(16, true),
                              Artwork::arial(13)}) {
        // The first of its families that the system has.
        const QString chosen = QFontInfo(font).family();
        QVERIFY2(font.families().contains(chosen, Qt::CaseInsensitive), qPrintable(chosen));
        for (const QString &before : font.families().mid(0, font.families().indexOf(chosen)))
            QVERIFY2(!QFontDatabase::hasFamily(before), qPrintable(before));
        QVERIFY(QFontInfo(font).pixelSize() == font.pixelSize());
    }
    QCOMPARE(Artwork::sansSerif(11).pixelSize(), 11);
    QVERIFY(Artwork::arial(16, true).bold());
    if (!QFontDatabase::hasFamily(QStringLiteral("Arial")) &&
        QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")))
        QCOMPARE(QFontInfo(Artwork::arial(13)).family(), QStringLiteral("Liberation Sans"));
}

AVISORA_TEST_MAIN(TestArtwork)
#include "tst_artwork.moc"
