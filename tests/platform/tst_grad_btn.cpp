// GradBtn: its one look, mnemonics, Tab stop, and no default or cancel role.
#include "platform/application.h"
#include "platform/grad_btn.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QTest>

using avisora::Form;
using avisora::GradBtn;

// Each slot builds its own Form holding GradBtn children, shows it, and judges the button by its
// grabbed pixels, by where focus goes, or by its clicked signal. No state carries over from one
// slot to the next.
class TestGradBtn : public QObject {
    Q_OBJECT
private slots:
    void look();
    void enterAndEscapeDoNotPress();
    void altMnemonicPresses();
    void tabReachesIt();
    void focusMarkClearOfCaption_data();
    void focusMarkClearOfCaption();
};

// Each row pairs a caption with the size the button is drawn at. The first caption carries an
// ampersand, so its mnemonic underline is among the dark pixels that are measured.
void TestGradBtn::focusMarkClearOfCaption_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    QTest::newRow("Iniciar Conversão, 97 x 23") << "&Iniciar Conversão" << QSize(97, 23);
    QTest::newRow("Ouvir, 73 x 22") << "Ouvir" << QSize(73, 22);
    QTest::newRow("Ver lembretes cadastrados, 144 x 25") << "Ver lembretes cadastrados" << QSize(144, 25);
}

// The focus mark surrounds the caption and never crosses it: the pixels focus changes
// lie outside the box of the caption's dark pixels.
void TestGradBtn::focusMarkClearOfCaption()
{
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    Form form;
    form.setBackground(QPixmap());
    // The client area is 10 pixels wider than the button on each side. It is 40 pixels taller, so
    // the second button, at y = height + 14 and 20 high, ends at height + 34, inside the form.
    form.setClientSize(size.width() + 20, size.height() + 40);
    auto *button = new GradBtn(caption, &form);
    button->setGeometry(10, 10, size.width(), size.height());
    // The second button holds focus first, so that Tab can bring keyboard focus to the button
    // under test.
    auto *other = new GradBtn(QStringLiteral("x"), &form);
    other->setGeometry(10, size.height() + 14, 20, 20);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    // This grab is taken while the other button has focus, so it shows the button with no focus
    // mark.
    const QImage plain = button->grab().toImage();
    QTest::keyClick(other, Qt::Key_Tab); // the mark shows for keyboard focus
    QTRY_VERIFY(button->hasFocus());
    const QImage focused = button->grab().toImage();
    QRect text;
    // The scan skips a 2-pixel border so the bevel's edges are not counted. Each pixel with a grey
    // level below 90 widens the text box, so dark pixels at (20, 8) and (60, 14) give a box from
    // (20, 8) to (60, 14).
    for (int y = 2; y < plain.height() - 2; ++y)
        for (int x = 2; x < plain.width() - 2; ++x)
            if (qGray(plain.pixel(x, y)) < 90)
                text |= QRect(x, y, 1, 1);
    // An empty box would mean no caption was found, and then no pixel could fall inside it.
    QVERIFY(!text.isEmpty());
    // Marked counts the pixels that differ between the two grabs, and inText counts those inside
    // the caption box. Contains() yields a bool, so each one adds 0 or 1.
    int marked = 0, inText = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != focused.pixel(x, y)) {
                ++marked;
                inText += text.contains(x, y);
            }
    // A nonzero count proves that focus changed some pixels, so that the mark was drawn at all.
    QVERIFY(marked > 0);
    QCOMPARE(inText, 0);
}

void TestGradBtn::look()
{
    Form form;
    form.setBackground(QPixmap());
    form.setClientSize(200, 60);
    auto *button = new GradBtn(QStringLiteral("&OK"), &form);
    button->setGeometry(10, 10, 144, 25);
    auto *off = new GradBtn(QStringLiteral("Cancelar"), &form);
    off->setGeometry(10, 35, 144, 25);
    off->setEnabled(false);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QCOMPARE(GradBtn::beginColor(), QColor(255, 255, 188));
    // 12386303 is 0xBCFFFF, which reads as red 0xFF, green 0xFF and blue 0xBC, that is 255, 255,
    // 188, the same colour as the check above.
    const int bgr = 12386303; // as the colour settings store it: 0x00BBGGRR
    QCOMPARE(GradBtn::beginColor(), QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff));
    QCOMPARE(button->font().pixelSize(), 11);
    // Neither autoDefault nor default is set, so Enter in the form has no button to press.
    QVERIFY(!button->autoDefault());
    QVERIFY(!button->isDefault());

    const QImage face = button->grab().toImage();
    // Pixel (6, 4) lies inside the bevel and left of the caption, so it shows the gradient's
    // starting colour unchanged.
    QCOMPARE(face.pixelColor(6, 4), GradBtn::beginColor());
    // The darkest pixel inside the bevel belongs to the caption: black when enabled,
    // silver (blended with the face at its edges) when disabled.
    const auto darkest = [](const QImage &image) {
        // The lambda scans inside a 4-pixel margin and returns the lowest grey level it finds,
        // from 0 to 255.
        int least = 255;
        for (int x = 4; x < image.width() - 4; ++x)
            for (int y = 4; y < image.height() - 4; ++y)
                least = qMin(least, qGray(image.pixel(x, y)));
        return least;
    };
    QVERIFY(darkest(face) < 40);
    const int grey = darkest(off->grab().toImage());
    // When the check fails, the grey level it found is printed.
    QVERIFY2(grey >= 180 && grey <= 200, qPrintable(QString::number(grey)));
}

void TestGradBtn::enterAndEscapeDoNotPress()
{
    Form form;
    auto *button = new GradBtn(QStringLiteral("&Excluir"), &form);
    button->setGeometry(10, 10, 69, 23);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    button->setFocus();
    QSignalSpy clicked(button, &GradBtn::clicked);
    // The three keys go to the form and not the button, so any default or cancel role would have
    // fired here.
    QTest::keyClick(&form, Qt::Key_Return);
    QTest::keyClick(&form, Qt::Key_Enter);
    QTest::keyClick(&form, Qt::Key_Escape);
    QCOMPARE(clicked.count(), 0);
    QVERIFY(form.isVisible());
    QTest::keyClick(button, Qt::Key_Space); // the focused button still takes Space
    QCOMPARE(clicked.count(), 1);
}

void TestGradBtn::altMnemonicPresses()
{
    Form form;
    auto *ok = new GradBtn(QStringLiteral("&OK"), &form);
    ok->setGeometry(10, 10, 69, 23);
    auto *del = new GradBtn(QStringLiteral("&Excluir"), &form);
    del->setGeometry(90, 10, 69, 23);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QSignalSpy okClicked(ok, &GradBtn::clicked);
    QSignalSpy delClicked(del, &GradBtn::clicked);
    // Alt+E matches only the mnemonic of the delete button's caption.
    QTest::keyClick(&form, Qt::Key_E, Qt::AltModifier);
    QTRY_COMPARE(delClicked.count(), 1); // a mnemonic animates the click first
    QCOMPARE(okClicked.count(), 0);
    del->setEnabled(false);
    // Once the button is disabled, Alt+E must leave the count at one.
    QTest::keyClick(&form, Qt::Key_E, Qt::AltModifier);
    QTRY_COMPARE(delClicked.count(), 1); // a mnemonic animates the click first
}

void TestGradBtn::tabReachesIt()
{
    Form form;
    auto *a = new GradBtn(QStringLiteral("&A"), &form);
    auto *b = new GradBtn(QStringLiteral("&B"), &form);
    a->setGeometry(10, 10, 50, 23);
    b->setGeometry(70, 10, 50, 23);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    a->setFocus();
    // Focus moving from a to b shows that GradBtn takes part in the Tab order.
    QTest::keyClick(a, Qt::Key_Tab);
    QVERIFY(b->hasFocus());
}

AVISORA_TEST_MAIN(TestGradBtn)
#include "tst_grad_btn.moc"
