// The window "Repetição personalizada".
#include "repetition_entry/avisora_repeticao.h"

#include "platform/artwork.h"
#include "platform/geometry.h"
#include "platform/grad_btn.h"
#include "reminders/rule_sentence.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>

namespace avisora {

namespace {

// The client area that placeControls fills: the buttons' row ends at 290 + 25 = 315, inside the
// height of 322.
constexpr int kClientWidth = 390;
constexpr int kClientHeight = 322;

// Sunday first, as the calendars of Brazil show the week.
const int kDiasDaSemana[] = {Qt::Sunday, Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday, Qt::Friday, Qt::Saturday};

// The weekday is a Qt::DayOfWeek value, 1 Monday to 7 Sunday, used directly as the index; slot 0
// is empty so the numbers line up. The short names label the week-day check boxes.
QString curto(int weekday)
{
    static const char *const nomes[] = {"", "Seg", "Ter", "Qua", "Qui", "Sex", "Sáb", "Dom"};
    return QString::fromUtf8(nomes[weekday]);
}

// Indexed like curto, by the Qt weekday number. These full names are the check boxes' accessible
// names and the items of comboDiaSemana.
QString longo(int weekday)
{
    static const char *const nomes[] = {"",           "segunda-feira", "terça-feira", "quarta-feira",
                                        "quinta-feira", "sexta-feira", "sábado",      "domingo"};
    return QString::fromUtf8(nomes[weekday]);
}

// In Portuguese "sábado" and "domingo" are masculine and the other week days are feminine.
// positionWords uses this to choose between "primeiro" and "primeira", and between "No" and "Na".
bool masculino(int weekday)
{
    return weekday == Qt::Saturday || weekday == Qt::Sunday;
}

// Returns the same pointer with its own type, so a control can be built, named and stored in one
// assignment.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

QString TformRepeticao::titulo()
{
    return QStringLiteral("Repetição personalizada");
}

// The controls must exist before placeControls positions them and before setRule fills them, so
// the order of these calls matters.
TformRepeticao::TformRepeticao(QWidget *owner)
    : Form(owner)
{
    setObjectName(QStringLiteral("formRepeticao"));
    setWindowTitle(titulo());
    setFont(Artwork::sansSerif(11));
    setClientSize(kClientWidth, kClientHeight);
    setMinimizeButton(false); // a small window over the one that opened it
    setCentered(true);
    createControls();
    placeControls();
    Artwork::keepRulingOffLabels(this);
    // Shows the defaults of 1 January 1999, the lowest date dateAte allows, so every control holds
    // a value before a caller gives the real rule and start.
    setRule(QString(), QDateTime(QDate(1999, 1, 1), QTime(0, 0)));
}

TformRepeticao::~TformRepeticao() = default;

void TformRepeticao::createControls()
{
    labelACada = named(new QLabel(QStringLiteral("A cada"), this), "labelACada");
    spinIntervalo = named(new QSpinBox(this), "spinIntervalo");
    spinIntervalo->setRange(1, kMaxInterval);
    spinIntervalo->setAccessibleName(QStringLiteral("Intervalo"));
    labelACada->setBuddy(spinIntervalo);
    comboUnidade = named(new QComboBox(this), "comboUnidade");
    // Four placeholder items whose text unitWords fills. Their order must match CustomRule::Unit,
    // because showChoices selects index int(r.unit) and choices() casts the index back to a Unit.
    comboUnidade->addItems({QString(), QString(), QString(), QString()}); // unitWords()
    comboUnidade->setAccessibleName(QStringLiteral("Unidade"));
    labelDoMes = named(new QLabel(QStringLiteral("de"), this), "labelDoMes");
    comboMes = named(new QComboBox(this), "comboMes");
    static const char *const meses[] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                        "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
    // The month number is stored as item data, but choices() and showChoices work from the index
    // (index + 1 is the month).
    for (int m = 1; m <= 12; ++m)
        comboMes->addItem(QString::fromUtf8(meses[m - 1]), m);
    comboMes->setAccessibleName(QStringLiteral("Mês"));
    labelDoMes->setBuddy(comboMes);

    groupSemana = named(new QGroupBox(QStringLiteral("Nos dias"), this), "groupSemana");
    // checkDias follows kDiasDaSemana, so checkDias[i] stands for weekday kDiasDaSemana[i].
    // showChoices and choices() both rely on this pairing.
    for (int weekday : kDiasDaSemana) {
        auto *dia = new QCheckBox(curto(weekday), groupSemana);
        // The name carries the Qt weekday number, not the position: Sunday's box, shown first, is
        // "checkDia7".
        dia->setObjectName(QStringLiteral("checkDia%1").arg(weekday)); // 1 Monday .. 7 Sunday
        dia->setAccessibleName(longo(weekday));
        checkDias << dia;
    }

    groupDia = named(new QGroupBox(QStringLiteral("No mês"), this), "groupDia");
    radioDia = named(new QRadioButton(QStringLiteral("No dia"), groupDia), "radioDia");
    spinDia = named(new QSpinBox(groupDia), "spinDia");
    spinDia->setRange(1, 31);
    spinDia->setAccessibleName(QStringLiteral("Dia do mês"));
    radioSemana = named(new QRadioButton(QStringLiteral("Na"), groupDia), "radioSemana");
    comboPosicao = named(new QComboBox(groupDia), "comboPosicao");
    // The data holds positions 1 to 4, and -1 for the last one; positionWords sets the text.
    // showChoices finds an item by this data, so any other position leaves no item selected.
    for (int position : {1, 2, 3, 4, -1})
        comboPosicao->addItem(QString(), position); // positionWords()
    comboPosicao->setAccessibleName(QStringLiteral("Qual semana"));
    comboDiaSemana = named(new QComboBox(groupDia), "comboDiaSemana");
    for (int weekday : kDiasDaSemana)
        comboDiaSemana->addItem(longo(weekday), weekday);
    comboDiaSemana->setAccessibleName(QStringLiteral("Dia da semana"));
    radioUltimo = named(new QRadioButton(QStringLiteral("No último dia do mês"), groupDia), "radioUltimo");

    groupFim = named(new QGroupBox(QStringLiteral("Termina"), this), "groupFim");
    radioNunca = named(new QRadioButton(QStringLiteral("Nunca"), groupFim), "radioNunca");
    radioEm = named(new QRadioButton(QStringLiteral("Em"), groupFim), "radioEm");
    dateAte = named(new QDateEdit(groupFim), "dateAte");
    dateAte->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The upper bound is the same 2050-12-31 cap that showChoices applies to its default end date.
    dateAte->setDateRange(QDate(1999, 1, 1), QDate(2050, 12, 31));
    dateAte->setCalendarPopup(true);
    dateAte->setAccessibleName(QStringLiteral("Data final"));
    radioApos = named(new QRadioButton(QStringLiteral("Após"), groupFim), "radioApos");
    spinVezes = named(new QSpinBox(groupFim), "spinVezes");
    spinVezes->setRange(1, kMaxCount);
    spinVezes->setAccessibleName(QStringLiteral("Número de vezes"));
    labelVezes = named(new QLabel(QStringLiteral("vezes"), groupFim), "labelVezes");

    labelFrase = named(new QLabel(this), "labelFrase");
    labelFrase->setWordWrap(true);
    labelFrase->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labelFrase->setAccessibleName(QStringLiteral("Regra"));

    buttonOk = named(new GradBtn(QStringLiteral("&OK"), this), "buttonOk");
    buttonCancelar = named(new GradBtn(QStringLiteral("Cancelar"), this), "buttonCancelar");
    // The button is already disabled while there is a problem; the check is repeated here so a
    // click is only accepted when the choices make a rule.
    connect(buttonOk, &QPushButton::clicked, this, [this] {
        if (problem().isEmpty())
            setModalResult(ModalResult::Ok);
    });
    connect(buttonCancelar, &QPushButton::clicked, this, [this] { setModalResult(ModalResult::Cancel); });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape goes through reject(), which gives the same Cancel result as "Cancelar".
    connect(escape, &QShortcut::activated, this, [this] { reject(); });

    // Every control's change goes to choicesChanged, which recomputes visibility, enabling and the
    // sentence. While showChoices is filling the controls, these calls return early.
    const auto changed = [this] { choicesChanged(); };
    connect(spinIntervalo, &QSpinBox::valueChanged, this, changed);
    connect(comboUnidade, &QComboBox::currentIndexChanged, this, changed);
    connect(comboMes, &QComboBox::currentIndexChanged, this, changed);
    for (QCheckBox *dia : checkDias)
        connect(dia, &QCheckBox::toggled, this, changed);
    for (QRadioButton *radio : {radioDia, radioSemana, radioUltimo, radioNunca, radioEm, radioApos})
        connect(radio, &QRadioButton::toggled, this, changed);
    connect(spinDia, &QSpinBox::valueChanged, this, changed);
    connect(comboPosicao, &QComboBox::currentIndexChanged, this, changed);
    connect(comboDiaSemana, &QComboBox::currentIndexChanged, this, changed);
    connect(dateAte, &QDateEdit::dateChanged, this, changed);
    connect(spinVezes, &QSpinBox::valueChanged, this, changed);

    // The tab order follows the on-screen reading order, with the week days in their Sunday-first
    // row.
    QList<QWidget *> ordem{spinIntervalo, comboUnidade, comboMes};
    for (QCheckBox *dia : checkDias)
        ordem << dia;
    ordem << QList<QWidget *>{radioDia,   spinDia, radioSemana, comboPosicao, comboDiaSemana, radioUltimo, radioNunca,
                              radioEm,    dateAte, radioApos,   spinVezes,    buttonOk,       buttonCancelar};
    // Links each control to the next one, pair by pair, from the first to the last.
    for (int i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);
}

void TformRepeticao::placeControls()
{
    // Place and size within the parent (the group boxes hold their own rows); a width of
    // 0 leaves a control at its own size. The week days and the month's day share a
    // place: one of the two shows, by the unit.
    applyPlaces({
        // control          left  top  width height
        {labelACada,          40,   14,    0,    0},
        {spinIntervalo,       90,   10,   52,   22},
        {comboUnidade,       148,   10,   88,   22},
        {labelDoMes,         244,   14,    0,    0},
        {comboMes,           262,   10,  108,   22},
        {groupSemana,         40,   42,  330,   50},
        {groupDia,            40,   42,  330,   98},
        {radioDia,             8,   20,   70,   20},
        {spinDia,             80,   19,   52,   22},
        {radioSemana,          8,   46,   70,   20},
        {comboPosicao,        80,   45,   90,   22},
        {comboDiaSemana,     176,   45,  120,   22},
        {radioUltimo,          8,   72,  200,   20},
        {groupFim,            40,  146,  330,   98},
        {radioNunca,           8,   20,   70,   20},
        {radioEm,              8,   46,   70,   20},
        {dateAte,             80,   45,  110,   22},
        {radioApos,            8,   72,   70,   20},
        {spinVezes,           80,   71,   60,   22},
        {labelVezes,         146,   75,    0,    0},
        {labelFrase,          40,  250,  330,   34},
        {buttonOk,           244,  290,   61,   25},  // "&OK"
        {buttonCancelar,     309,  290,   61,   25},  // "Cancelar"
    });
    // The check boxes are placed inside groupSemana. With 7 boxes 46 wide starting at 8, the last
    // one ends at 8 + 6·46 + 46 = 330, the group's width.
    for (int i = 0; i < checkDias.size(); ++i)
        checkDias[i]->setGeometry(8 + i * 46, 22, 46, 20);
}

// Leading and trailing blanks are ignored. An empty rule, or one customRuleOf cannot turn into
// choices, shows customRuleFrom(start's date). A rule that cannot be shown is kept verbatim in
// m_kept.
void TformRepeticao::setRule(const QString &rrule, const QDateTime &start)
{
    m_start = start;
    const std::optional<CustomRule> lida = rrule.trimmed().isEmpty() ? std::nullopt : customRuleOf(rrule, start.date());
    m_kept = (!rrule.trimmed().isEmpty() && !lida) ? rrule.trimmed() : QString();
    showChoices(lida.value_or(customRuleFrom(start.date())));
}

// Sets m_showing so each control's signal is ignored while the controls are filled. choicesChanged
// then runs once at the end.
void TformRepeticao::showChoices(const CustomRule &r)
{
    m_showing = true;
    spinIntervalo->setValue(r.interval);
    comboUnidade->setCurrentIndex(int(r.unit));
    comboMes->setCurrentIndex(r.month - 1);
    for (int i = 0; i < checkDias.size(); ++i)
        checkDias[i]->setChecked(r.weekdays.contains(kDiasDaSemana[i]));
    // Resets the maximum before setting the value, so a day such as 31 is not clamped by a smaller
    // maximum left over from an earlier yearly month.
    spinDia->setMaximum(31); // a yearly rule's month sets it again below
    spinDia->setValue(r.day);
    comboPosicao->setCurrentIndex(comboPosicao->findData(r.position));
    comboDiaSemana->setCurrentIndex(comboDiaSemana->findData(r.weekday));
    switch (r.monthDay) {
    case CustomRule::MonthDay::Day: radioDia->setChecked(true); break;
    case CustomRule::MonthDay::Weekday: radioSemana->setChecked(true); break;
    case CustomRule::MonthDay::LastDay: radioUltimo->setChecked(true); break;
    }
    // A rule with no end date defaults to one year after the start, capped at the range limit. For
    // example, a start in June 2050 gives 2051, which becomes 2050-12-31.
    dateAte->setDate(r.until.isValid() ? r.until : std::min(m_start.date().addYears(1), QDate(2050, 12, 31)));
    spinVezes->setValue(r.count);
    switch (r.end) {
    case CustomRule::End::Never: radioNunca->setChecked(true); break;
    case CustomRule::End::OnDate: radioEm->setChecked(true); break;
    case CustomRule::End::AfterCount: radioApos->setChecked(true); break;
    }
    m_showing = false;
    // choicesChanged clears m_kept as though the user had changed something. Saving it here and
    // restoring it afterwards keeps the rule the window was opened with.
    const QString kept = m_kept;
    choicesChanged();
    m_kept = kept;
    // choicesChanged judged the default choices rather than the kept rule, so the label and OK are
    // set again here. The raw rule text is shown when it has no sentence.
    if (!m_kept.isEmpty()) {
        // The choices cannot say the rule it has: shown as it is until they replace it.
        const QString frase = ruleSentence(m_kept);
        labelFrase->setText(QStringLiteral("Regra atual: %1. As opções acima a substituem.")
                                .arg(frase.isEmpty() ? m_kept : frase));
        buttonOk->setEnabled(true);
    }
}

CustomRule TformRepeticao::choices() const
{
    // Starts from the start date's defaults, then overwrites every field from the controls,
    // including those hidden for the current unit.
    CustomRule r = customRuleFrom(m_start.date());
    r.interval = spinIntervalo->value();
    // currentIndex is -1 when nothing is selected; this clamps it to the first unit.
    r.unit = CustomRule::Unit(std::max(0, comboUnidade->currentIndex()));
    r.month = comboMes->currentIndex() + 1;
    r.weekdays.clear();
    for (int i = 0; i < checkDias.size(); ++i)
        if (checkDias[i]->isChecked())
            r.weekdays << kDiasDaSemana[i];
    // Sorts by Qt weekday number, so Sunday (7) comes last, unlike the row on screen.
    std::sort(r.weekdays.begin(), r.weekdays.end());
    r.monthDay = radioSemana->isChecked() ? CustomRule::MonthDay::Weekday
               : radioUltimo->isChecked() ? CustomRule::MonthDay::LastDay
                                          : CustomRule::MonthDay::Day;
    r.day = spinDia->value();
    // With no item selected, the invalid data converts to 0.
    r.position = comboPosicao->currentData().toInt();
    r.weekday = comboDiaSemana->currentData().toInt();
    r.end = radioEm->isChecked()     ? CustomRule::End::OnDate
          : radioApos->isChecked()   ? CustomRule::End::AfterCount
                                     : CustomRule::End::Never;
    r.until = dateAte->date();
    r.count = spinVezes->value();
    return r;
}

QString TformRepeticao::problem() const
{
    // A kept rule is accepted without any check, which keeps OK available for it.
    if (!m_kept.isEmpty())
        return {};
    return customRuleProblem(choices(), m_start);
}

void TformRepeticao::choicesChanged()
{
    if (m_showing)
        return;
    // Any change the user makes drops the kept rule; from here on, the rule is the one the choices
    // make.
    m_kept.clear(); // the user's choices from now on
    // The labels are refreshed first: the unit words agree with the interval, and the position
    // words with the week day's gender.
    unitWords();
    positionWords();
    const CustomRule r = choices();
    // Monthly and yearly rules share the day-of-month group. Weekly rules show the week days
    // instead. Daily rules show neither.
    const bool meses = r.unit == CustomRule::Unit::Months || r.unit == CustomRule::Unit::Years;
    groupSemana->setVisible(r.unit == CustomRule::Unit::Weeks);
    groupDia->setVisible(meses);
    labelDoMes->setVisible(r.unit == CustomRule::Unit::Years);
    comboMes->setVisible(r.unit == CustomRule::Unit::Years);
    groupDia->setTitle(r.unit == CustomRule::Unit::Years ? QStringLiteral("No mês escolhido") : QStringLiteral("No mês"));
    radioUltimo->setText(r.unit == CustomRule::Unit::Years ? QStringLiteral("No último dia do mês escolhido")
                                                           : QStringLiteral("No último dia do mês"));
    {
        // A yearly rule names a day its month has (29 February at most).
        const QSignalBlocker quieto(spinDia);
        // Lowering the maximum may clamp the day (for example, 31 for February) and emit
        // valueChanged. The blocker stops that from re-entering this method, and the problem and
        // sentence below read the clamped value through choices().
        spinDia->setMaximum(r.unit == CustomRule::Unit::Years ? longestMonth(r.month) : 31);
    }
    spinDia->setEnabled(radioDia->isChecked());
    comboPosicao->setEnabled(radioSemana->isChecked());
    comboDiaSemana->setEnabled(radioSemana->isChecked());
    dateAte->setEnabled(radioEm->isChecked());
    spinVezes->setEnabled(radioApos->isChecked());

    // The label shows either the sentence of the resulting rule or the reason no rule can be made,
    // never both.
    const QString problema = problem();
    buttonOk->setEnabled(problema.isEmpty());
    labelFrase->setText(problema.isEmpty() ? ruleSentence(rule()) : problema);
}

QString TformRepeticao::rule() const
{
    // While the opened rule is kept, it is returned as it came in. Otherwise the rule is built
    // from the current choices.
    return m_kept.isEmpty() ? customRuleText(choices()) : m_kept;
}

void TformRepeticao::unitWords()
{
    // An interval of 1 gives the singular ("dia"); 2 or more gives the plural ("dias").
    // setItemText leaves the selected unit unchanged.
    const bool um = spinIntervalo->value() == 1;
    const QStringList nomes = um ? QStringList{QStringLiteral("dia"), QStringLiteral("semana"), QStringLiteral("mês"),
                                               QStringLiteral("ano")}
                                 : QStringList{QStringLiteral("dias"), QStringLiteral("semanas"),
                                               QStringLiteral("meses"), QStringLiteral("anos")};
    for (int i = 0; i < nomes.size(); ++i)
        comboUnidade->setItemText(i, nomes[i]);
}

// "primeira segunda-feira", "primeiro domingo".
void TformRepeticao::positionWords()
{
    // For example, "domingo" gives "primeiro" and "No", while "segunda-feira" gives "primeira" and
    // "Na".
    const bool m = masculino(comboDiaSemana->currentData().toInt());
    const QStringList nomes = m ? QStringList{QStringLiteral("primeiro"), QStringLiteral("segundo"),
                                              QStringLiteral("terceiro"), QStringLiteral("quarto"),
                                              QStringLiteral("último")}
                                : QStringList{QStringLiteral("primeira"), QStringLiteral("segunda"),
                                              QStringLiteral("terceira"), QStringLiteral("quarta"),
                                              QStringLiteral("última")};
    for (int i = 0; i < nomes.size(); ++i)
        comboPosicao->setItemText(i, nomes[i]);
    radioSemana->setText(m ? QStringLiteral("No") : QStringLiteral("Na"));
}

void TformRepeticao::FormShow()
{
    // The interval is where the window's sentence starts, so it takes the focus first.
    spinIntervalo->setFocus();
}

void TformRepeticao::reject()
{
    // The close box and Escape end the window with Cancel, the same result as "Cancelar".
    setModalResult(ModalResult::Cancel);
}

} // namespace avisora
