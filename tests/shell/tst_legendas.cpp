// Every caption of every window fits its control in the font the program lays it out
// in: a label's text within the label (its lines within its height where it wraps)
// and the label within its parent, a button's caption within the button, a check
// box's caption beside its box. Run offscreen everywhere, and under Wine with the
// Windows platform and the raster fonts a Windows PC has (tests/windows).
#include "converter/conversor_main.h"
#include "editing/avisora_busca.h"
#include "editing/avisora_edita.h"
#include "editing/avisora_inclui.h"
#include "platform/message_box.h"
#include "settings/avisora_config.h"
#include "shell/avisora_creditos.h"
#include "shell/avisora_main.h"
#include "tests/support/program_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

using namespace avisora;
using namespace avisora::test;

namespace {

// Strips the mnemonic markers from a caption so it can be measured as drawn, keeping a doubled
// ampersand as one literal ampersand: "Sa&ir && voltar" becomes "Sair & voltar".
QString semAtalho(QString text)
{
    // Escaped "&&" pairs are parked as a control character first so the removal below cannot eat
    // them, e.g. "A&&B" becomes "A\x01B", stays as it is, then becomes "A&B".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// The captions of window that do not fit, one line each ("name: needs N px, has M").
QStringList cortadas(QWidget *window)
{
    QStringList out;
    // findChildren searches recursively, so controls inside group boxes and panels are checked
    // too, not just the window's direct children.
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Judged relative to the window itself, so controls hidden on purpose (an inactive page,
        // say) are skipped while the window's own visibility does not matter.
        if (!w->isVisibleTo(window))
            continue;
        const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        // Measured in the control's own font, which can differ from the window's.
        const QFontMetrics m(w->font());
        if (auto *label = qobject_cast<QLabel *>(w)) {
            const QString text = semAtalho(label->text());
            // Rich text is laid out by a document engine, so plain font metrics would not say
            // whether it fits.
            if (text.isEmpty() || Qt::mightBeRichText(text))
                continue;
            // contentsRect leaves out the frame and margins, so the text is compared with the room
            // it is really drawn in.
            const QRect box = label->contentsRect();
            if (label->wordWrap()) {
                // A very tall rectangle lets the text wrap at the label's width with no height
                // limit; the height it takes is then compared, e.g. three wrapped lines of 15 px
                // need 45 px.
                const int needed = m.boundingRect(QRect(0, 0, box.width(), 100000), Qt::TextWordWrap, text).height();
                if (needed > box.height())
                    out << QStringLiteral("%1 \"%2\": %3 px de altura, tem %4").arg(name, text).arg(needed).arg(box.height());
            } else {
                // Without word wrap each explicit line must fit the width on its own.
                for (const QString &line : text.split(QLatin1Char('\n'))) {
                    const int needed = m.horizontalAdvance(line);
                    if (needed > box.width())
                        out << QStringLiteral("%1 \"%2\": %3 px, tem %4").arg(name, line).arg(needed).arg(box.width());
                }
                const int lines = int(text.count(QLatin1Char('\n'))) + 1;
                // The leading is allowed once: with two lines of height 16 the text needs 32,
                // which fits a 31 px box when the leading is 1.
                if (lines * m.height() > box.height() + m.leading())
                    out << QStringLiteral("%1 \"%2\": %3 px de altura, tem %4").arg(name, text).arg(lines * m.height()).arg(box.height());
            }
            // Geometry is in the parent's coordinates, so a label that runs past its parent's edge
            // is reported even when its own text fits it.
            if (QWidget *parent = label->parentWidget(); parent && !parent->rect().contains(label->geometry()))
                out << QStringLiteral("%1 \"%2\": fora de %3").arg(name, text, parent->objectName());
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            const QString text = semAtalho(button->text());
            if (text.isEmpty())
                continue;
            int room = button->width();
            // For check boxes and radio buttons the caption sits beside the indicator, so the
            // style's indicator width and spacing are taken off the button's width.
            if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
                QStyleOptionButton option;
                option.initFrom(button);
                room -= button->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, button) +
                        button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, button);
            } else {
                room -= 4; // the frame on either side
            }
            for (const QString &line : text.split(QLatin1Char('\n'))) {
                const int needed = m.horizontalAdvance(line);
                if (needed > room)
                    out << QStringLiteral("%1 \"%2\": %3 px, tem %4").arg(name, line).arg(needed).arg(room);
            }
        }
    }
    // An empty list means every visible caption fits.
    return out;
}

} // namespace

class TestLegendas : public QObject {
    Q_OBJECT

private slots:
    // Each row gets a fresh program fixture; every message box is answered yes so none can block
    // the window being built.
    void init()
    {
        m_f = std::make_unique<ProgramFixture>();
        MessageBox::setAnswerHook([](const MessageBox::Shown &) { return true; });
    }
    void cleanup()
    {
        // The hook is cleared before the fixture goes, so no later test inherits the automatic
        // answer.
        MessageBox::setAnswerHook({});
        m_f.reset();
    }

    void everyCaptionFits_data()
    {
        QTest::addColumn<QString>("janela");
        // The row name is also the value compared below and the screenshot's file name.
        for (const char *name : {"principal", "Novo Lembrete", "edição", "busca", "configurações", "créditos", "conversor"})
            QTest::newRow(name) << QString::fromUtf8(name);
    }
    void everyCaptionFits()
    {
        QFETCH(QString, janela);
        std::unique_ptr<QWidget> w;
        if (janela == u"principal")
            w = std::make_unique<TformAvisora2Main>(QStringList{QStringLiteral("avisora")});
        else if (janela == u"Novo Lembrete")
            w = std::make_unique<TformIncluiLembretes>();
        else if (janela == u"edição")
            w = std::make_unique<TformEditLembretes>();
        else if (janela == u"busca")
            w = std::make_unique<TformProcuraLembretes>();
        else if (janela == u"configurações")
            w = std::make_unique<TformConfig>();
        else if (janela == u"créditos")
            w = std::make_unique<TformCreditos>();
        else
            w = std::make_unique<TformConversor>();
        // Shown and exposed before measuring, so layouts have given every control its final
        // geometry.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QStringList bad = cortadas(w.get());
        // When the variable names a folder, a picture of each window is saved there to look at; it
        // is taken after the check and does not change it.
        if (!qEnvironmentVariableIsEmpty("AVISORA_LEGENDAS_FOTOS"))
            w->grab().save(QStringLiteral("%1/%2.png").arg(qEnvironmentVariable("AVISORA_LEGENDAS_FOTOS"), janela));
        // The message names the font the window actually resolved to, so a failure with the
        // Windows raster fonts shows which font was used.
        QVERIFY2(bad.isEmpty(), qPrintable(QStringLiteral("%1 (fonte %2): %3")
                                               .arg(janela, QFontInfo(w->font()).family(), bad.join(QStringLiteral("; ")))));
        w->close();
    }

private:
    std::unique_ptr<ProgramFixture> m_f;
};

AVISORA_TEST_MAIN(TestLegendas)
#include "tst_legendas.moc"
