// The window "Repetição personalizada" driven through its controls: the rule each
// choice makes, the sentence as a live preview, the refusals that disable "&OK", a
// rule opened back into the controls, one the controls cannot say; and the drop-down's
// "Personalizada…": the window's result, cancel, and choosing it again.
#include "repetition_entry/avisora_repeticao.h"
#include "repetition_entry/repetition_choice.h"

#include "platform/grad_btn.h"
#include "reminders/rule_sentence.h"
#include "tests/support/ruling.h"
#include "tests/support/test_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>
#include <memory>

using namespace avisora;

namespace {

// 17/12/2026 08:30, a Thursday.
const QDateTime kInicio(QDate(2026, 12, 17), QTime(8, 30));

template <typename W>
W *child(QWidget &form, const QString &name)
{
    W *w = form.findChild<W *>(name);
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}

// The steps of one row: what a user does in the window.
using Passos = std::function<void(TformRepeticao &)>;

void escolhe(QComboBox *combo, int index)
{
    // As the user does: the list opened, an item chosen.
    combo->setCurrentIndex(index);
}

void digita(QSpinBox *spin, int value)
{
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(value));
    QTest::keyClick(spin, Qt::Key_Tab);
}

void marca(QAbstractButton *b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

} // namespace

class TestRepeticaoPersonalizada : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensOnTheReminderDay();
    void labelsClearOfRuling();
    void controlsMakeTheRule_data();
    void controlsMakeTheRule();
    void wordsAgreeWithTheChoices();
    void refusalsDisableOk_data();
    void refusalsDisableOk();
    void ruleOpensIntoTheControls_data();
    void ruleOpensIntoTheControls();
    void ruleTheControlsCannotSayIsKept();
    void okAndCancelEndTheWindow();

    void choiceOkShowsTheRule();
    void choiceCancelKeepsThePreviousItem();
    void choiceAgainOpensOnTheRuleChosen();
    void choiceKeepsStoredExclusionsWhenUnchanged();

private:
    std::unique_ptr<TformRepeticao> janela;
};

void TestRepeticaoPersonalizada::init()
{
    janela = std::make_unique<TformRepeticao>();
    janela->setRule(QString(), kInicio);
    janela->show();
}

void TestRepeticaoPersonalizada::cleanup()
{
    janela.reset();
}

// A new rule starts every week on the reminder's week day, ending never; the week days
// show, the month's day does not.
void TestRepeticaoPersonalizada::opensOnTheReminderDay()
{
    QCOMPARE(janela->windowTitle(), QStringLiteral("Repetição personalizada"));
    QCOMPARE(janela->rule(), QStringLiteral("FREQ=WEEKLY;BYDAY=TH"));
    QCOMPARE(janela->labelFrase->text(), QStringLiteral("Toda semana, às quintas"));
    QVERIFY(janela->groupSemana->isVisible());
    QVERIFY(!janela->groupDia->isVisible());
    QVERIFY(!janela->comboMes->isVisible());
    QVERIFY(janela->radioNunca->isChecked());
    QVERIFY(!janela->dateAte->isEnabled());
    QVERIFY(!janela->spinVezes->isEnabled());
    QCOMPARE(janela->dateAte->date(), QDate(2027, 12, 17));
    QVERIFY(janela->buttonOk->isEnabled());
    QCOMPARE(janela->comboUnidade->currentText(), QStringLiteral("semana"));
}

// The labels over the notebook page, the two lines of a long sentence among them, show
// no line of its ruling; nothing sticks out of the window.
void TestRepeticaoPersonalizada::labelsClearOfRuling()
{
    janela->setRule(QStringLiteral("FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO,WE,FR,SA;UNTIL=20270630T235959"), kInicio);
    QVERIFY(QTest::qWaitForWindowExposed(janela.get()));
    QVERIFY(janela->labelFrase->text().size() > 60);
    QCOMPARE(test::labelsStruckThrough(*janela), QStringList());
    for (QWidget *w : janela->findChildren<QWidget *>())
        if (w->isVisible() && w->parentWidget() == janela.get())
            QVERIFY2(janela->rect().contains(w->geometry()), qPrintable(w->objectName()));
}

void TestRepeticaoPersonalizada::controlsMakeTheRule_data()
{
    QTest::addColumn<Passos>("passos");
    QTest::addColumn<QString>("regra");
    QTest::addColumn<QString>("frase");

    QTest::newRow("a cada 2 semanas, segundas e quartas, até 30/06/2027")
        << Passos([](TformRepeticao &j) {
               digita(j.spinIntervalo, 2);
               marca(j.findChild<QCheckBox *>("checkDia1"));
               marca(j.findChild<QCheckBox *>("checkDia3"));
               marca(j.findChild<QCheckBox *>("checkDia4")); // the Thursday off again
               marca(j.radioEm);
               j.dateAte->setDate(QDate(2027, 6, 30));
           })
        << "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;UNTIL=20270630T235959"
        << "A cada 2 semanas, às segundas e quartas, até 30/06/2027";
    QTest::newRow("a cada 3 dias, 5 vezes") << Passos([](TformRepeticao &j) {
        escolhe(j.comboUnidade, 0);
        digita(j.spinIntervalo, 3);
        marca(j.radioApos);
        digita(j.spinVezes, 5);
    }) << "FREQ=DAILY;INTERVAL=3;COUNT=5" << "A cada 3 dias, 5 vezes";
    QTest::newRow("todo mês no dia do lembrete") << Passos([](TformRepeticao &j) { escolhe(j.comboUnidade, 2); })
                                                 << "FREQ=MONTHLY;BYMONTHDAY=17" << "Todo mês, no dia 17";
    QTest::newRow("todo mês no dia 30") << Passos([](TformRepeticao &j) {
        escolhe(j.comboUnidade, 2);
        digita(j.spinDia, 30);
    }) << "FREQ=MONTHLY;BYMONTHDAY=28,29,30;BYSETPOS=-1"
       << "Todo mês, no dia 30 (ou no último dia, nos meses mais curtos)";
    QTest::newRow("terceira quinta, do dia do lembrete") << Passos([](TformRepeticao &j) {
        escolhe(j.comboUnidade, 2);
        marca(j.radioSemana);
    }) << "FREQ=MONTHLY;BYDAY=3TH" << "Todo mês, na terceira quinta";
    QTest::newRow("segunda terça") << Passos([](TformRepeticao &j) {
        escolhe(j.comboUnidade, 2);
        marca(j.radioSemana);
        escolhe(j.comboPosicao, 1);
        escolhe(j.comboDiaSemana, j.comboDiaSemana->findData(int(Qt::Tuesday)));
    }) << "FREQ=MONTHLY;BYDAY=2TU" << "Todo mês, na segunda terça";
    QTest::newRow("última sexta, a cada 2 meses") << Passos([](TformRepeticao &j) {
        escolhe(j.comboUnidade, 2);
        digita(j.spinIntervalo, 2);
        marca(j.radioSemana);
        escolhe(j.comboPosicao, 4);
        escolhe(j.comboDiaSemana, j.comboDiaSemana->findData(int(Qt::Friday)));
    }) << "FREQ=MONTHLY;INTERVAL=2;BYDAY=-1FR" << "A cada 2 meses, na última sexta";
    QTest::newRow("último dia do mês") << Passos([](TformRepeticao &j) {
        escolhe(j.comboUnidade, 2);
        marca(j.radioUltimo);
    }) << "FREQ=MONTHLY;BYMONTHDAY=-1" << "Todo mês, no último dia";
    QTest::newRow("todo ano, 10 de junho") << Passos([](TformRepeticao &j) {
        escolhe(j.comboUnidade, 3);
        escolhe(j.comboMes, 5);
        digita(j.spinDia, 10);
    }) << "FREQ=YEARLY;BYMONTH=6;BYMONTHDAY=10" << "Todo ano, em junho, no dia 10";
    QTest::newRow("29 de fevereiro") << Passos([](TformRepeticao &j) {
        escolhe(j.comboUnidade, 3);
        escolhe(j.comboMes, 1);
        digita(j.spinDia, 29);
    }) << "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=28,29;BYSETPOS=-1"
       << "Todo ano, em fevereiro, no dia 29 (ou no último dia, nos meses mais curtos)";
    QTest::newRow("o dia 31 em fevereiro fica 29") << Passos([](TformRepeticao &j) {
        escolhe(j.comboUnidade, 3);
        digita(j.spinDia, 31);
        escolhe(j.comboMes, 1);
    }) << "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=28,29;BYSETPOS=-1"
       << "Todo ano, em fevereiro, no dia 29 (ou no último dia, nos meses mais curtos)";
    QTest::newRow("quarta quinta de novembro") << Passos([](TformRepeticao &j) {
        escolhe(j.comboUnidade, 3);
        escolhe(j.comboMes, 10);
        marca(j.radioSemana);
        escolhe(j.comboPosicao, 3);
    }) << "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH" << "Todo ano, em novembro, na quarta quinta";
    QTest::newRow("dias úteis") << Passos([](TformRepeticao &j) {
        for (int d : {1, 2, 3, 5})
            marca(j.findChild<QCheckBox *>(QStringLiteral("checkDia%1").arg(d)));
    }) << "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR" << "Toda semana, de segunda a sexta";
}

// Every control as the user works it; the sentence under them follows at once.
void TestRepeticaoPersonalizada::controlsMakeTheRule()
{
    QFETCH(Passos, passos);
    QFETCH(QString, regra);
    QFETCH(QString, frase);
    passos(*janela);
    QCOMPARE(janela->rule(), regra);
    QCOMPARE(janela->labelFrase->text(), frase);
    QVERIFY(janela->buttonOk->isEnabled());
}

// The unit in the singular for 1, the nth week day agreeing with the week day, the
// month shown for years only, the fields of an end enabled with their choice.
void TestRepeticaoPersonalizada::wordsAgreeWithTheChoices()
{
    escolhe(janela->comboUnidade, 2);
    QCOMPARE(janela->comboUnidade->currentText(), QStringLiteral("mês"));
    digita(janela->spinIntervalo, 4);
    QCOMPARE(janela->comboUnidade->currentText(), QStringLiteral("meses"));
    QVERIFY(janela->groupDia->isVisible());
    QVERIFY(!janela->groupSemana->isVisible());
    QVERIFY(!janela->comboMes->isVisible());

    marca(janela->radioSemana);
    escolhe(janela->comboDiaSemana, janela->comboDiaSemana->findData(int(Qt::Sunday)));
    QCOMPARE(janela->radioSemana->text(), QStringLiteral("No"));
    QCOMPARE(janela->comboPosicao->currentText(), QStringLiteral("terceiro"));
    escolhe(janela->comboDiaSemana, janela->comboDiaSemana->findData(int(Qt::Monday)));
    QCOMPARE(janela->radioSemana->text(), QStringLiteral("Na"));
    QCOMPARE(janela->comboPosicao->currentText(), QStringLiteral("terceira"));
    QVERIFY(!janela->spinDia->isEnabled());

    escolhe(janela->comboUnidade, 3);
    QVERIFY(janela->comboMes->isVisible());
    QCOMPARE(janela->comboMes->currentText(), QStringLiteral("dezembro"));

    marca(janela->radioApos);
    QVERIFY(janela->spinVezes->isEnabled());
    QVERIFY(!janela->dateAte->isEnabled());
    QCOMPARE(janela->spinVezes->value(), 10);
}

void TestRepeticaoPersonalizada::refusalsDisableOk_data()
{
    QTest::addColumn<Passos>("passos");
    QTest::addColumn<QString>("problema");
    QTest::newRow("nenhum dia da semana")
        << Passos([](TformRepeticao &j) { marca(j.findChild<QCheckBox *>("checkDia4")); })
        << "Marque ao menos um dia da semana.";
    QTest::newRow("fim antes do lembrete") << Passos([](TformRepeticao &j) {
        marca(j.radioEm);
        j.dateAte->setDate(QDate(2026, 12, 1));
    }) << "A data final, 01/12/2026, vem antes do lembrete (17/12/2026).";
    QTest::newRow("o fim chega antes da primeira vez") << Passos([](TformRepeticao &j) {
        marca(j.findChild<QCheckBox *>("checkDia1"));
        marca(j.findChild<QCheckBox *>("checkDia4"));
        marca(j.radioEm);
        j.dateAte->setDate(QDate(2026, 12, 20));
    }) << "A regra não tem ocorrência de 17/12/2026 até 20/12/2026.";
}

// The reason shows where the sentence was, and "&OK" neither works nor ends the window
// until a choice mends it.
void TestRepeticaoPersonalizada::refusalsDisableOk()
{
    QFETCH(Passos, passos);
    QFETCH(QString, problema);
    passos(*janela);
    QCOMPARE(janela->labelFrase->text(), problema);
    QVERIFY(!janela->buttonOk->isEnabled());
    QCOMPARE(janela->problem(), problema);
    marca(janela->radioNunca);
    marca(janela->findChild<QCheckBox *>("checkDia5"));
    QVERIFY(janela->buttonOk->isEnabled());
}

void TestRepeticaoPersonalizada::ruleOpensIntoTheControls_data()
{
    QTest::addColumn<QString>("regra");
    QTest::addColumn<QString>("controle"); // the radio or check box that shows it
    QTest::newRow("semanas") << "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;UNTIL=20270630T235959" << "radioEm";
    QTest::newRow("segunda terça, 6 vezes") << "FREQ=MONTHLY;BYDAY=2TU;COUNT=6" << "radioSemana";
    QTest::newRow("último dia") << "FREQ=MONTHLY;BYMONTHDAY=-1" << "radioUltimo";
    QTest::newRow("dia 30") << "FREQ=MONTHLY;BYMONTHDAY=28,29,30;BYSETPOS=-1" << "radioDia";
    QTest::newRow("29 de fevereiro") << "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=28,29;BYSETPOS=-1" << "radioDia";
    QTest::newRow("dias") << "FREQ=DAILY;INTERVAL=3" << "radioNunca";
}

// A reminder's rule opens with its choices shown: the same rule comes out, also in a
// window last left on 29 February.
void TestRepeticaoPersonalizada::ruleOpensIntoTheControls()
{
    QFETCH(QString, regra);
    QFETCH(QString, controle);
    janela->setRule(QStringLiteral("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=28,29;BYSETPOS=-1"), kInicio);
    janela->setRule(regra, kInicio);
    QCOMPARE(janela->rule(), regra);
    QVERIFY(child<QAbstractButton>(*janela, controle)->isChecked());
    QCOMPARE(janela->labelFrase->text(), ruleSentence(regra));
    QVERIFY(janela->buttonOk->isEnabled());
}

// An imported rule the controls cannot say: shown by its sentence and given back as it
// is until the user changes a choice, which then replaces it.
void TestRepeticaoPersonalizada::ruleTheControlsCannotSayIsKept()
{
    const QString importada = QStringLiteral("FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1");
    janela->setRule(importada, kInicio);
    QCOMPARE(janela->rule(), importada);
    QCOMPARE(janela->labelFrase->text(),
             QStringLiteral("Regra atual: Todo mês, no último dia útil. As opções acima a substituem."));
    QVERIFY(janela->buttonOk->isEnabled());
    escolhe(janela->comboUnidade, 0);
    QCOMPARE(janela->rule(), QStringLiteral("FREQ=DAILY"));
    QCOMPARE(janela->labelFrase->text(), QStringLiteral("Todos os dias"));
}

void TestRepeticaoPersonalizada::okAndCancelEndTheWindow()
{
    janela->hide();
    QTimer::singleShot(0, janela.get(), [this] { QTest::mouseClick(janela->buttonOk, Qt::LeftButton); });
    QCOMPARE(janela->showModal(), Form::ModalResult::Ok);
    QTimer::singleShot(0, janela.get(), [this] { QTest::mouseClick(janela->buttonCancelar, Qt::LeftButton); });
    QCOMPARE(janela->showModal(), Form::ModalResult::Cancel);
    QTimer::singleShot(0, janela.get(), [this] { QTest::keyClick(janela->spinIntervalo, Qt::Key_Escape); });
    QCOMPARE(janela->showModal(), Form::ModalResult::Cancel);
    // A refused rule: "&OK" does nothing, the window waits.
    QTimer::singleShot(0, janela.get(), [this] {
        marca(janela->findChild<QCheckBox *>("checkDia4"));
        janela->buttonOk->click();
        QVERIFY(janela->isVisible());
        janela->setModalResult(Form::ModalResult::Cancel);
    });
    QCOMPARE(janela->showModal(), Form::ModalResult::Cancel);
}

namespace {

// A plain drop-down of the five codes, with its sentence label, in a window.
struct Janela {
    Janela()
    {
        combo = new QComboBox(&w);
        combo->addItems({"Sem repetição", "Diária", "Semanal", "Mensal", "Anual"});
        frase = new QLabel(&w);
        escolha = new RepetitionChoice(combo, frase, [] { return kInicio; }, true);
        escolha->show(4, QString());
        w.show();
    }
    // Chooses "Personalizada…" and plays steps in the rule window that opens.
    void personalizada(const std::function<void(TformRepeticao &)> &steps)
    {
        QTimer::singleShot(0, combo, [this, steps] {
            TformRepeticao *j = escolha->ruleWindow();
            QVERIFY(j->isVisible());
            steps(*j);
        });
        const int item = combo->findText(QStringLiteral("Personalizada…"));
        combo->setCurrentIndex(item);
        emit combo->activated(item);
    }
    QWidget w;
    QComboBox *combo;
    QLabel *frase;
    RepetitionChoice *escolha;
};

} // namespace

void TestRepeticaoPersonalizada::choiceOkShowsTheRule()
{
    Janela j;
    QCOMPARE(j.combo->count(), 6);
    QCOMPARE(j.combo->itemText(5), QStringLiteral("Personalizada…"));
    QCOMPARE(j.frase->text(), QString());
    bool escolhida = false;
    connect(j.escolha, &RepetitionChoice::ruleChosen, this, [&] { escolhida = true; });
    j.personalizada([](TformRepeticao &r) {
        digita(r.spinIntervalo, 2);
        marca(r.findChild<QCheckBox *>("checkDia1"));
        QTest::mouseClick(r.buttonOk, Qt::LeftButton);
    });
    QVERIFY(escolhida);
    QCOMPARE(j.combo->currentText(), QStringLiteral("Personalizada…"));
    QCOMPARE(j.escolha->code(), 6);
    QCOMPARE(j.escolha->ruleColumn(), QStringLiteral("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH"));
    QVERIFY(j.escolha->ruleChanged());
    QCOMPARE(j.frase->text(), QStringLiteral("A cada 2 semanas, às segundas e quintas"));
    // The first occurrence from 17/12/2026 08:30 is that Thursday itself.
    QCOMPARE(j.escolha->firstOccurrence(), kInicio);

    // Another item: the sentence goes.
    j.combo->setCurrentIndex(1);
    emit j.combo->activated(1);
    QCOMPARE(j.escolha->code(), 2);
    QCOMPARE(j.frase->text(), QString());
}

void TestRepeticaoPersonalizada::choiceCancelKeepsThePreviousItem()
{
    Janela j;
    j.personalizada([](TformRepeticao &r) {
        escolhe(r.comboUnidade, 0);
        QTest::mouseClick(r.buttonCancelar, Qt::LeftButton);
    });
    QCOMPARE(j.combo->currentText(), QStringLiteral("Mensal"));
    QCOMPARE(j.escolha->code(), 4);
    QCOMPARE(j.frase->text(), QString());
    QVERIFY(!j.escolha->ruleChanged());

    // With a rule shown, a cancel keeps that rule and its sentence.
    j.escolha->show(6, QStringLiteral("FREQ=MONTHLY;BYDAY=2TU"));
    QCOMPARE(j.frase->text(), QStringLiteral("Todo mês, na segunda terça"));
    j.personalizada([](TformRepeticao &r) {
        escolhe(r.comboUnidade, 0);
        QTest::keyClick(r.spinIntervalo, Qt::Key_Escape);
    });
    QCOMPARE(j.escolha->code(), 6);
    QCOMPARE(j.escolha->ruleColumn(), QStringLiteral("FREQ=MONTHLY;BYDAY=2TU"));
    QCOMPARE(j.frase->text(), QStringLiteral("Todo mês, na segunda terça"));
}

void TestRepeticaoPersonalizada::choiceAgainOpensOnTheRuleChosen()
{
    Janela j;
    j.escolha->show(6, QStringLiteral("FREQ=MONTHLY;BYDAY=2TU"));
    QCOMPARE(j.combo->currentText(), QStringLiteral("Personalizada…"));
    QString aberta;
    j.personalizada([&aberta](TformRepeticao &r) {
        aberta = r.rule();
        marca(r.radioApos);
        digita(r.spinVezes, 6);
        QTest::mouseClick(r.buttonOk, Qt::LeftButton);
    });
    QCOMPARE(aberta, QStringLiteral("FREQ=MONTHLY;BYDAY=2TU"));
    QCOMPARE(j.escolha->ruleColumn(), QStringLiteral("FREQ=MONTHLY;BYDAY=2TU;COUNT=6"));
    QCOMPARE(j.frase->text(), QStringLiteral("Todo mês, na segunda terça, 6 vezes"));
    // The second Tuesday at or after 17/12/2026 08:30: 12/01/2027.
    QCOMPARE(j.escolha->firstOccurrence(), QDateTime(QDate(2027, 1, 12), QTime(8, 30)));
}

// An imported rule with its exclusions, opened and confirmed as it is, stays as stored:
// text and EXDATE line. Written the window's way (FREQ=WEEKLY, no BYDAY, is the
// reminder's week day) it still counts as unchanged.
void TestRepeticaoPersonalizada::choiceKeepsStoredExclusionsWhenUnchanged()
{
    Janela j;
    const QString coluna = QStringLiteral("FREQ=WEEKLY\nEXDATE:20261224T083000");
    j.escolha->show(6, coluna);
    j.personalizada([](TformRepeticao &r) { QTest::mouseClick(r.buttonOk, Qt::LeftButton); });
    QCOMPARE(j.escolha->ruleColumn(), coluna);
    QVERIFY(!j.escolha->ruleChanged());

    j.personalizada([](TformRepeticao &r) {
        digita(r.spinIntervalo, 2);
        QTest::mouseClick(r.buttonOk, Qt::LeftButton);
    });
    QCOMPARE(j.escolha->ruleColumn(), QStringLiteral("FREQ=WEEKLY;INTERVAL=2;BYDAY=TH"));
    QVERIFY(j.escolha->ruleChanged());
}

AVISORA_TEST_MAIN(TestRepeticaoPersonalizada)
#include "tst_repeticao_personalizada.moc"
