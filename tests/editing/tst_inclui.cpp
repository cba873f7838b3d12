// The new-reminder window: what "&OK" stores, the reset at every showing, the colours
// at activation, the window's own cursor beside the edit window's table, refused posts.
#include "editing/avisora_inclui.h"

#include "platform/core/datetime.h"
#include "platform/db_controls.h"
#include "platform/grad_btn.h"
#include "platform/memo.h"
#include "platform/message_box.h"
#include "platform/spin_edit.h"
#include "repetition_entry/avisora_repeticao.h"
#include "settings/avisora_configdados.h"
#include "store/avisora_dados.h"
#include "tests/support/modal.h"
#include "tests/support/program_fixture.h"
#include "tests/support/core/test_alias.h"
#include "tests/support/ruling.h"
#include "tests/support/test_main.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>
#include <functional>
#include <memory>

using namespace avisora;
using avisora::test::ProgramFixture;

namespace {

// The fixed start time for every test's clock. Its seconds are dropped when the fields are filled,
// so a one-minute step gives 14:38:00, and its date is 15 March 2026.
const QDateTime kAgora(QDate(2026, 3, 15), QTime(14, 37, 42));

// Finds a descendant widget of the given type by object name. A missing control stops the whole
// run with qFatal instead of returning null, so callers dereference the result without checking
// it.
template <typename W>
W *child(QWidget &form, const char *name)
{
    W *w = form.findChild<W *>(QLatin1String(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

} // namespace

// QtTest runs each private slot as a test, with init() before it and cleanup() after it. Every
// test therefore gets a fresh fixture and a fresh form.
class TestInclui : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void controlsAtTheirPlaces();
    void labelsClearOfRuling();
    void controlsNamedForScreenReaders();
    void emptyTextStoresNothingAndCloses();
    void storedText_data();
    void storedText();
    void softWrapsAreNotStored();
    void limitCountsCharactersNotWraps();
    void storedRow_data();
    void storedRow();
    void showingAgainResets();
    void customRepetitionStoresTheRule();
    void customRepetitionCancelledKeepsTheItem();
    void holidayLabelAtShowing_data();
    void holidayLabelAtShowing();
    void coloursAtNextActivation();
    void cancelStoresNothing();
    void enterPressesNoButton();
    void escapeCancelsFromEveryControl_data();
    void escapeCancelsFromEveryControl();
    void altLetterPressesOk();
    void editWindowTableLeftOpenAndPositioned();
    void refusedPostLeavesNothingAndReports();
    void missingTableReportsAndEnds();

private:
    // Shows the form modally, runs steps inside its loop, returns how it ended. A
    // form the steps leave open is cancelled, so a failed check cannot hang the test.
    Form::ModalResult runModal(const std::function<void()> &steps) { return test::runModal(*form, steps); }
    // Types into the memo as a user would, one key event per character, so the memo's own length
    // limit and line handling apply.
    void typeText(const QString &text);
    // Clicks GradBtn2, the "&OK" button, with the mouse, so the form's OK path runs and not just a
    // slot call.
    void pressOk() { QTest::mouseClick(child<GradBtn>(*form, "GradBtn2"), Qt::LeftButton); }
    // "Personalizada…" chosen from the keyboard (the drop-down's last item), with steps
    // played in the rule window it opens.
    void chooseCustom(const std::function<void(TformRepeticao &)> &steps);

    // Owns the program fixture that provides the clock and the database alias. It is built before
    // the form and destroyed after it.
    std::unique_ptr<ProgramFixture> f;
    // Rebuilt in each init(). It is reset before the fixture in cleanup(), so the form never
    // outlives the data it was opened on.
    std::unique_ptr<TformIncluiLembretes> form;
};

// The labels' texts over the notebook page, the holiday's among them, show no line
// of its ruling.
void TestInclui::labelsClearOfRuling()
{
    // Christmas Day, so the holiday label has text and its ruling check has something to examine.
    f->clock.set(QDateTime(QDate(2024, 12, 25), QTime(10, 0)));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(!child<QLabel>(*form, "labelHoje")->text().isEmpty());
    // An empty list means no label's text is crossed by a ruling line.
    QCOMPARE(test::labelsStruckThrough(*form), QStringList());
}

void TestInclui::controlsNamedForScreenReaders()
{
    form->show();
    // Pairs of an object name and the accessible name a screen reader should announce for that
    // control.
    const std::pair<const char *, const char *> names[] = {
        {"spinDia", "Dia (Alarme)"},   {"spinMes", "Mês (Alarme)"},       {"spinAno", "Ano (Alarme)"},
        {"spinHora", "Hora (Alarme)"}, {"spinMinuto", "Minuto (Alarme)"}, {"memoLembrete", "Texto do lembrete"},
        {"GradBtn2", "OK"}};
    for (const auto &[control, name] : names) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(child<QWidget>(*form, control));
        QVERIFY2(a, control);
        QCOMPARE(a->text(QAccessible::Name), QString::fromUtf8(name));
    }
    // The "Dia" label's buddy is the day field, which ties the label's text to that field.
    QCOMPARE(child<QLabel>(*form, "Label2")->buddy(), child<QWidget>(*form, "spinDia"));
    // A drop-down reads its current item; its label is told as the label relation.
    const auto labels = QAccessible::queryAccessibleInterface(child<QWidget>(*form, "comboRepeticao"))
                            ->relations(QAccessible::Label);
    // The relation list holds pairs of an interface and a relation kind. The first pair's
    // interface is the label that names the drop-down.
    QVERIFY(!labels.isEmpty());
    QCOMPARE(labels.first().first->text(QAccessible::Name), QStringLiteral("Repetição"));
}

void TestInclui::init()
{
    // Starts the fixture's clock at kAgora, so the date and time fields open on 15/03/2026 14:37.
    f = std::make_unique<ProgramFixture>(kAgora);
    // The colours are global and coloursAtNextActivation changes them. Resetting them here keeps
    // each test starting from white text background and black text.
    CorFundo = QColor(255, 255, 255);
    CorTexto = QColor(0, 0, 0);
    // Answers every message box with true so none waits for a user inside a modal loop. The boxes
    // are still recorded in MessageBox::shown() for the checks.
    MessageBox::setAnswerHook([](const MessageBox::Shown &) { return true; });
    form = std::make_unique<TformIncluiLembretes>();
}

void TestInclui::cleanup()
{
    form.reset();
    f.reset();
    // An empty hook removes the automatic answer, so no later test inherits it.
    MessageBox::setAnswerHook({});
}

void TestInclui::typeText(const QString &text)
{
    Memo *memo = child<Memo>(*form, "memoLembrete");
    // The loop index also advances inside the body, past the low half of a surrogate pair.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            // A newline is sent as the Return key, so the memo inserts a real line break the way
            // typing would.
            QTest::keyClick(memo, Qt::Key_Return);
            continue;
        }
        // As a key with its text (keyClicks takes Latin-1 letters only); an emoji is
        // one key whose text is its surrogate pair.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        // Key_unknown with explicit text makes the memo insert exactly that text, whatever the
        // keyboard layout.
        QTest::sendKeyEvent(QTest::Click, memo, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        // For an emoji n is 2, so i moves one extra step here and the loop's ++i lands after the
        // pair. A lone high surrogate at the very end is sent on its own with n of 1.
        i += n - 1;
    }
}

void TestInclui::controlsAtTheirPlaces()
{
    form->show();
    QCOMPARE(form->windowTitle(), QStringLiteral("Novo Lembrete"));
    // Pixel sizes and positions are compared exactly, so moving any control in the form breaks
    // these checks.
    QCOMPARE(form->size(), QSize(428, 213));
    QCOMPARE(child<Memo>(*form, "memoLembrete")->geometry(), QRect(38, 55, 184, 154));
    // The memo's limit of 1023 characters is the one limitCountsCharactersNotWraps exercises
    // through typing.
    QCOMPARE(child<Memo>(*form, "memoLembrete")->maxLength(), 1023);
    QCOMPARE(child<SpinEdit>(*form, "spinAno")->geometry(), QRect(299, 88, 53, 22));
    QCOMPARE(child<SpinEdit>(*form, "spinMinuto")->geometry(), QRect(391, 87, 35, 22));
    QCOMPARE(child<GradBtn>(*form, "GradBtn2")->text(), QStringLiteral("&OK"));
    QCOMPARE(child<GradBtn>(*form, "GradBtn3")->geometry(), QRect(362, 185, 61, 25));
    QCOMPARE(child<QComboBox>(*form, "comboRepeticao")->geometry(), QRect(226, 128, 199, 21));
    QCOMPARE(child<QLabel>(*form, "labelRegra")->geometry(), QRect(226, 151, 199, 30));
    QCOMPARE(child<QLabel>(*form, "Label1")->text(), QStringLiteral("Alarme"));
    QCOMPARE(child<QLabel>(*form, "Label1")->pos(), QPoint(226, 53));
    QCOMPARE(child<QLabel>(*form, "Label7")->text(), QStringLiteral("Repetição"));
    // The data-bound memo exists in the form but stays hidden while the window shows.
    QVERIFY(!child<DBMemo>(*form, "DBMemoLembrete")->isVisible());

    QComboBox *combo = child<QComboBox>(*form, "comboRepeticao");
    QVERIFY(!combo->isEditable());
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    // The order matters: items 0 to 4 are stored as codes 1 to 5 in storedRow, and the last item
    // opens the rule window in chooseCustom.
    QCOMPARE(items, (QStringList{"Sem repetição", "Diária", "Semanal", "Mensal", "Anual", "Personalizada…"}));

    // Tab visits memo, the five fields, "&OK", "Cancelar", the repetition list.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // The list ends on the memo again, which checks that Tab wraps from the repetition list back
    // to the start.
    const char *order[] = {"memoLembrete", "spinDia", "spinMes", "spinAno", "spinHora",
                           "spinMinuto", "GradBtn2", "GradBtn3", "comboRepeticao", "memoLembrete"};
    child<QWidget>(*form, order[0])->setFocus(Qt::TabFocusReason);
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *expected = child<QWidget>(*form, order[i]);
        QWidget *focus = QApplication::focusWidget();
        // A spin field or drop-down may pass its focus to an inner widget, so landing on the focus
        // proxy also counts as reaching the control.
        QVERIFY2(focus == expected || focus == expected->focusProxy(), order[i]);
    }
    // Tab moves the focus and must not insert a tab character into the memo.
    QCOMPARE(child<Memo>(*form, "memoLembrete")->toPlainText(), QString()); // Tab typed nothing
}

void TestInclui::emptyTextStoresNothingAndCloses()
{
    // OK with an empty memo still ends the window as Ok.
    const auto result = runModal([this] { pressOk(); });
    QCOMPARE(result, Form::ModalResult::Ok);
    QVERIFY(!form->isVisible());
    // No row is written and no message box warns about the empty text.
    QCOMPARE(f->alias.count(), 0);
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestInclui::storedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // Each typed line break is stored as a CR LF pair. Even text that is only a break is stored,
    // and spaces are kept as typed, without trimming.
    QTest::newRow("só uma quebra de linha") << "\n" << "\r\n";
    QTest::newRow("só espaços") << "   " << "   ";
    QTest::newRow("uma linha") << "Dentista" << "Dentista";
    QTest::newRow("espaço no fim da primeira linha") << "Dentista \nàs 15h " << "Dentista \r\nàs 15h ";
    QTest::newRow("duas linhas") << "Dentista\nàs 15h" << "Dentista\r\nàs 15h";
    QTest::newRow("quebra no fim") << "Dentista\n" << "Dentista\r\n";
    QTest::newRow("linha vazia no meio") << "a\n\nb" << "a\r\n\r\nb";
    // A character outside the basic plane is stored unchanged, both halves of its surrogate pair
    // together.
    QTest::newRow("emoji") << QStringLiteral("Festa 🎉 às 20h") << QStringLiteral("Festa 🎉 às 20h");
}

void TestInclui::storedText()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    const auto result = runModal([&] {
        typeText(typed);
        pressOk();
    });
    QCOMPARE(result, Form::ModalResult::Ok);
    const auto rows = f->alias.reminders();
    // Exactly one OK press leads to exactly one row.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().lembrete, stored);
}

// A sentence the memo shows on several lines is stored as the one line typed: the
// memo's soft wraps are no line breaks of the user's.
void TestInclui::softWrapsAreNotStored()
{
    form->show();
    Memo *memo = child<Memo>(*form, "memoLembrete");
    // Long enough to wrap several times in a memo 184 pixels wide.
    const QString frase = QStringLiteral("Aula de violao semanal com o professor Joao na escola de musica do bairro, "
                                         "levar partituras");
    typeText(frase);
    // On failure the message shows the memo's visual lines joined by '|'.
    QVERIFY2(memo->lines().size() >= 3, qPrintable(memo->lines().join(u'|')));
    pressOk();
    QVERIFY(!form->isVisible());
    // value(0) yields an empty row if nothing was stored, so the comparison fails instead of
    // crashing.
    QCOMPARE(f->alias.reminders().value(0).lembrete, frase);
}

// 1100 characters typed in one line: the memo takes 1023, and 1023 are stored, with
// no break in them; emojis count one each.
void TestInclui::limitCountsCharactersNotWraps()
{
    form->show();
    QString texto;
    // Repeats "palavra " until the text reaches at least 1100 characters (1104), then cuts it to
    // exactly 1100.
    while (texto.size() < 1100)
        texto += QStringLiteral("palavra ");
    texto.truncate(1100);
    typeText(texto);
    pressOk();
    // The memo accepted only the first 1023 characters, and those are what was stored.
    QCOMPARE(f->alias.reminders().value(0).lembrete, texto.left(1023));

    // Clears the table so that row 0 in the next check is the new save. Showing the form again
    // empties the memo.
    f->alias.exec(QStringLiteral("delete from lembretes"));
    form->show();
    const QString emoji = QStringLiteral("😀");
    // 1020 letters plus five emojis. Counting each emoji as one character, 1020 + 3 reaches the
    // limit of 1023, so the fourth and fifth emojis are refused.
    typeText(QString(1020, u'a') + emoji.repeated(5));
    pressOk();
    QCOMPARE(f->alias.reminders().value(0).lembrete, QString(1020, u'a') + emoji.repeated(3));
}

void TestInclui::storedRow_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("codigo");
    // Item index to stored repetition code: 0 gives 1, 1 gives 2, 4 gives 5.
    QTest::newRow("Sem repetição") << 0 << 1;
    QTest::newRow("Diária") << 1 << 2;
    QTest::newRow("Anual") << 4 << 5;
}

void TestInclui::storedRow()
{
    QFETCH(int, item);
    QFETCH(int, codigo);
    // A row saved beforehand supplies a code that the new row's engine-assigned code must exceed.
    const qlonglong before = f->alias.addReminder(QDate(2026, 1, 1), QTime(8, 0), QStringLiteral("antes"));
    runModal([&] {
        typeText(QStringLiteral("Consulta"));
        QComboBox *combo = child<QComboBox>(*form, "comboRepeticao");
        // The Down key moves the drop-down one item per press from item 0, the item a fresh
        // showing starts on.
        combo->setFocus();
        for (int i = 0; i < item; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentIndex(), item);
        // One minute up from 14:37 (the clock's seconds are dropped).
        child<SpinEdit>(*form, "spinMinuto")->stepUp();
        pressOk();
    });
    const auto rows = f->alias.reminders();
    QCOMPARE(rows.size(), 2);
    const auto &row = rows.last();
    QVERIFY(row.codigo > before); // numbered by the engine
    // The date field was not touched, so the stored date is the clock's date.
    QCOMPARE(row.data, QDate(2026, 3, 15));
    QCOMPARE(row.hora, QTime(14, 38, 0, 0));
    QCOMPARE(row.repeticao.toInt(), codigo);
    // A new reminder is stored with exibindo set to 0.
    QCOMPARE(row.exibindo, QVariant(0));
    QCOMPARE(row.lembrete, QStringLiteral("Consulta"));
}

void TestInclui::chooseCustom(const std::function<void(TformRepeticao &)> &steps)
{
    // Queued before the End key opens the rule window. The timer then fires inside that window's
    // own modal loop, where the window can be found as a child of the form.
    QTimer::singleShot(0, form.get(), [this, steps] {
        auto *regra = form->findChild<TformRepeticao *>();
        QVERIFY(regra && regra->isVisible());
        steps(*regra);
        // If the steps left the rule window open, the test is failed and the window cancelled, so
        // its loop ends and the test cannot hang.
        if (regra->isVisible()) {
            QTest::qFail("the rule window did not end", __FILE__, __LINE__);
            regra->setModalResult(Form::ModalResult::Cancel);
        }
    });
    QComboBox *combo = child<QComboBox>(*form, "comboRepeticao");
    combo->setFocus();
    // End jumps to the last item, "Personalizada…", which opens the rule window. The checks after
    // chooseCustom expect that window to have ended by the time the key click returns.
    QTest::keyClick(combo, Qt::Key_End);
}

// 15/03/2026 is a Sunday: every week on Mondays moves the reminder to Monday the 16th; "&OK" stores code 6 with the rule. Shown again, the window is back on "Sem
// repetição" with no sentence.
void TestInclui::customRepetitionStoresTheRule()
{
    runModal([&] {
        typeText(QStringLiteral("Reunião"));
        chooseCustom([](TformRepeticao &r) {
            // The rule offered first repeats weekly on the weekday of the date in the fields.
            QCOMPARE(r.rule(), QStringLiteral("FREQ=WEEKLY;BYDAY=SU"));
            // The two clicks toggle two weekday boxes, and together they turn the Sunday rule into
            // a Monday one.
            r.findChild<QCheckBox *>(QStringLiteral("checkDia1"))->click();
            r.findChild<QCheckBox *>(QStringLiteral("checkDia7"))->click();
            QTest::mouseClick(r.buttonOk, Qt::LeftButton);
        });
        QComboBox *combo = child<QComboBox>(*form, "comboRepeticao");
        QCOMPARE(combo->currentText(), QStringLiteral("Personalizada…"));
        QCOMPARE(child<QLabel>(*form, "labelRegra")->text(), QStringLiteral("Toda semana, às segundas"));
        // Choosing the rule moved the day to the first date that matches it. The minute is
        // unchanged.
        QCOMPARE(child<SpinEdit>(*form, "spinDia")->value(), 16);
        QCOMPARE(child<SpinEdit>(*form, "spinMinuto")->value(), 37);
        pressOk();
    });
    const auto rows = f->alias.reminders();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].data, QDate(2026, 3, 16));
    QCOMPARE(rows[0].hora, QTime(14, 37));
    // Code 6 marks a custom repetition. Its rule text goes to the Rule column, read next.
    QCOMPARE(rows[0].repeticao.toInt(), 6);
    QCOMPARE(f->alias.scalar(QStringLiteral("SELECT Rule FROM lembretes")).toString(),
             QStringLiteral("FREQ=WEEKLY;BYDAY=MO"));

    // A second showing must not carry over the custom choice or its sentence. GradBtn3Click
    // cancels it directly.
    runModal([&] {
        QCOMPARE(child<QComboBox>(*form, "comboRepeticao")->currentIndex(), 0);
        QCOMPARE(child<QLabel>(*form, "labelRegra")->text(), QString());
        form->GradBtn3Click();
    });
}

// Cancelled in the rule window: the drop-down is back on the item it showed, the date
// stays, and "&OK" stores that item with no rule.
void TestInclui::customRepetitionCancelledKeepsTheItem()
{
    runModal([&] {
        typeText(QStringLiteral("Consulta"));
        QComboBox *combo = child<QComboBox>(*form, "comboRepeticao");
        // Item 3, "Mensal", which is stored as code 4.
        combo->setCurrentIndex(3);
        chooseCustom([](TformRepeticao &r) {
            // A change made in the rule window before Cancel is discarded along with the window.
            r.comboUnidade->setCurrentIndex(0);
            QTest::mouseClick(r.buttonCancelar, Qt::LeftButton);
        });
        QCOMPARE(combo->currentText(), QStringLiteral("Mensal"));
        QCOMPARE(child<QLabel>(*form, "labelRegra")->text(), QString());
        // The date is not moved when the rule window is cancelled.
        QCOMPARE(child<SpinEdit>(*form, "spinDia")->value(), 15);
        pressOk();
    });
    const auto rows = f->alias.reminders();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].data, QDate(2026, 3, 15));
    QCOMPARE(rows[0].repeticao.toInt(), 4);
    // No rule text is stored for a non-custom item.
    QVERIFY(f->alias.scalar(QStringLiteral("SELECT Rule FROM lembretes")).isNull());
}

void TestInclui::showingAgainResets()
{
    runModal([&] {
        // The first showing starts from the clock: day 15, 14:37.
        QCOMPARE(child<SpinEdit>(*form, "spinDia")->value(), 15);
        QCOMPARE(child<SpinEdit>(*form, "spinHora")->value(), 14);
        QCOMPARE(child<SpinEdit>(*form, "spinMinuto")->value(), 37);
        typeText(QStringLiteral("primeiro"));
        // These changes are made only to see whether the next showing keeps any of them.
        child<QComboBox>(*form, "comboRepeticao")->setCurrentIndex(4);
        child<SpinEdit>(*form, "spinDia")->stepUp();
        child<SpinEdit>(*form, "spinHora")->stepDown();
        pressOk();
    });
    QCOMPARE(f->alias.count(), 1);

    // The last second of the year. The fields show 23:59 with the seconds dropped.
    f->clock.set(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    runModal([&] {
        QCOMPARE(child<SpinEdit>(*form, "spinDia")->value(), 31);
        QCOMPARE(child<SpinEdit>(*form, "spinMes")->value(), 12);
        QCOMPARE(child<SpinEdit>(*form, "spinAno")->value(), 2026);
        QCOMPARE(child<SpinEdit>(*form, "spinHora")->value(), 23);
        QCOMPARE(child<SpinEdit>(*form, "spinMinuto")->value(), 59);
        QCOMPARE(child<QComboBox>(*form, "comboRepeticao")->currentIndex(), 0);
        QVERIFY(child<Memo>(*form, "memoLembrete")->isEmptyText());
        // Cancel on this second showing, so the count stays at the single row from the first.
        child<GradBtn>(*form, "GradBtn3")->click();
    });
    QCOMPARE(f->alias.count(), 1);
}

void TestInclui::holidayLabelAtShowing_data()
{
    QTest::addColumn<QDateTime>("agora");
    QTest::addColumn<QString>("evento");
    QTest::newRow("Natal") << QDateTime(QDate(2026, 12, 25), QTime(9, 30)) << "Natal";
    // The fields' starting values: setting them runs no rule, the label is filled all the same.
    QTest::newRow("1 de janeiro de 1999, 23:59, como os campos começam")
        << QDateTime(QDate(1999, 1, 1), QTime(23, 59)) << "Confraternização";
}

void TestInclui::holidayLabelAtShowing()
{
    QFETCH(QDateTime, agora);
    QFETCH(QString, evento);
    f->clock.set(agora);
    form->show();
    QLabel *hoje = child<QLabel>(*form, "labelHoje");
    QVERIFY(hoje->isVisible());
    QVERIFY2(hoje->text().contains(evento), qPrintable(hoje->text()));
    // The label's geometry is fixed at this size when a holiday is shown.
    QCOMPARE(hoje->geometry(), QRect(190, 2, 232, 53));
}

void TestInclui::coloursAtNextActivation()
{
    // Set before showing, so the memo takes these colours the first time the window becomes
    // active.
    CorFundo = QColor(0, 0, 128);
    CorTexto = QColor(255, 255, 0);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    Memo *memo = child<Memo>(*form, "memoLembrete");
    QCOMPARE(memo->palette().color(QPalette::Base), QColor(0, 0, 128));
    QCOMPARE(memo->palette().color(QPalette::Text), QColor(255, 255, 0));

    // The settings window changes them while this one is open ...
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    CorFundo = QColor(128, 0, 0);
    CorTexto = QColor(255, 255, 255);
    // The memo keeps the old colours while the form is inactive.
    QCOMPARE(memo->palette().color(QPalette::Base), QColor(0, 0, 128));
    // ... and the memo takes them when this window is active again.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(memo->palette().color(QPalette::Base), QColor(128, 0, 0));
    QCOMPARE(memo->palette().color(QPalette::Text), QColor(255, 255, 255));
}

void TestInclui::cancelStoresNothing()
{
    // Three ways to leave without saving: the Cancel button, the close box and minimising. Each
    // must end as Cancel with typed text in the memo.
    const auto viaButton = runModal([&] {
        typeText(QStringLiteral("não gravar"));
        QTest::mouseClick(child<GradBtn>(*form, "GradBtn3"), Qt::LeftButton);
    });
    QCOMPARE(viaButton, Form::ModalResult::Cancel);
    const auto viaCloseBox = runModal([&] {
        typeText(QStringLiteral("não gravar"));
        form->close();
    });
    QCOMPARE(viaCloseBox, Form::ModalResult::Cancel);
    const auto viaMinimise = runModal([&] {
        typeText(QStringLiteral("não gravar"));
        form->systemMinimize();
    });
    QCOMPARE(viaMinimise, Form::ModalResult::Cancel);
    // Brings the application back after the minimise above.
    Application::instance()->restore();
    QCOMPARE(f->alias.count(), 0);
}

void TestInclui::enterPressesNoButton()
{
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    typeText(QStringLiteral("texto"));
    // With the focus on a spin field, the drop-down and even the Cancel button, Return closes
    // nothing, so the window has no default button.
    for (const char *name : {"spinDia", "comboRepeticao", "GradBtn3"}) {
        QWidget *w = child<QWidget>(*form, name);
        w->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY2(form->isVisible(), name);
    }
    QCOMPARE(f->alias.count(), 0);
}

// Escape ends the window as "Cancelar", from whichever control has the focus, and
// stores nothing.
void TestInclui::escapeCancelsFromEveryControl_data()
{
    QTest::addColumn<QString>("controle");
    QTest::newRow("no texto") << QStringLiteral("memoLembrete");
    QTest::newRow("no dia") << QStringLiteral("spinDia");
    QTest::newRow("na repetição") << QStringLiteral("comboRepeticao");
    // Escape cancels even while the OK button has the focus.
    QTest::newRow("no botão OK") << QStringLiteral("GradBtn2");
}

void TestInclui::escapeCancelsFromEveryControl()
{
    QFETCH(QString, controle);
    const auto result = runModal([&] {
        typeText(QStringLiteral("não gravar"));
        // The window must be active for the key event to reach the focused control.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QWidget *w = form->findChild<QWidget *>(controle);
        QVERIFY(w);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Escape);
        // The window may close after the key event is handled, so the check retries until it is
        // hidden.
        QTRY_VERIFY(!form->isVisible());
    });
    QCOMPARE(result, Form::ModalResult::Cancel);
    QCOMPARE(f->alias.count(), 0);
}

void TestInclui::altLetterPressesOk()
{
    const auto result = runModal([&] {
        typeText(QStringLiteral("pelo teclado"));
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Alt+O is the "&OK" button's mnemonic.
        QTest::keyClick(form.get(), Qt::Key_O, Qt::AltModifier);
        QTRY_VERIFY(!form->isVisible()); // a mnemonic animates the click first
    });
    QCOMPARE(result, Form::ModalResult::Ok);
    QCOMPARE(f->alias.reminders().value(0).lembrete, QStringLiteral("pelo teclado"));
}

void TestInclui::editWindowTableLeftOpenAndPositioned()
{
    // Three reminders on 20, 10 and 1 March, all at 9:00. Only the middle one's code is kept.
    f->alias.addReminder(QDate(2026, 3, 20), QTime(9, 0), QStringLiteral("primeiro"));
    const qlonglong meio = f->alias.addReminder(QDate(2026, 3, 10), QTime(9, 0), QStringLiteral("do meio"));
    f->alias.addReminder(QDate(2026, 3, 1), QTime(9, 0), QStringLiteral("último"));

    // The edit window holds the shared table open on the middle reminder.
    Table *table = DataModule1->tableLembretes;
    table->open();
    // The key is date, time and code, and it places the shared table's cursor on the middle
    // reminder.
    QVERIFY(table->findKey({FromQDate(QDate(2026, 3, 10)), FromQTime(QTime(9, 0)), meio}));

    runModal([&] {
        typeText(QStringLiteral("novo"));
        pressOk();
    });
    // The three rows from before plus the new one.
    QCOMPARE(f->alias.count(), 4);
    // Saving went through the form's own cursor. The shared table is still open, in browse state
    // and on the same record.
    QVERIFY(table->isOpen());
    QCOMPARE(table->state(), DataSetState::Browse);
    QCOMPARE(table->asInteger(QStringLiteral("Codigo")), meio);
    QCOMPARE(table->asString(QStringLiteral("Lembrete")), QStringLiteral("do meio"));
    table->close();
}

void TestInclui::refusedPostLeavesNothingAndReports()
{
    // A SQLite trigger that aborts every insert into lembretes with a known message.
    f->alias.exec(QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT ON lembretes "
                               "BEGIN SELECT RAISE(ABORT, 'lembrete recusado pelo teste'); END"));
    const auto result = runModal([&] {
        typeText(QStringLiteral("será recusado"));
        pressOk();
    });
    // The window ends as Ok even though the database refused the row.
    QCOMPARE(result, Form::ModalResult::Ok); // the window still ends
    QCOMPARE(f->alias.count(), 0);
    // Exactly one box is shown, and it carries the database's refusal text.
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY2(MessageBox::shown().first().text.contains(QStringLiteral("lembrete recusado pelo teste")),
             qPrintable(MessageBox::shown().first().text));
    // The form is left enabled after the failure.
    QVERIFY(form->isEnabled());

    // Nothing of the refused row is left waiting: the next save stores only its own.
    f->alias.exec(QStringLiteral("DROP TRIGGER recusa"));
    MessageBox::clearShown();
    runModal([&] {
        typeText(QStringLiteral("aceito"));
        pressOk();
    });
    const auto rows = f->alias.reminders();
    // Only the accepted row exists: the refused one was not kept and written again with it.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().lembrete, QStringLiteral("aceito"));
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestInclui::missingTableReportsAndEnds()
{
    // Without the table, the insert on OK fails.
    f->alias.exec(QStringLiteral("DROP TABLE lembretes"));
    const auto result = runModal([&] {
        typeText(QStringLiteral("sem tabela"));
        pressOk();
    });
    QCOMPARE(result, Form::ModalResult::Ok);
    QCOMPARE(MessageBox::shown().size(), 1);
    // Only checks that the message has text, since its wording comes from the database.
    QVERIFY(!MessageBox::shown().first().text.isEmpty());
    QVERIFY(form->isEnabled());
}

// Produces the test program's main, which runs every slot of TestInclui.
AVISORA_TEST_MAIN(TestInclui)
#include "tst_inclui.moc"
