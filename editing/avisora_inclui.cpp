// The new-reminder window "Novo Lembrete".
#include "editing/avisora_inclui.h"

#include "datetime_entry/datetime_rules.h"
#include "platform/geometry.h"
#include "platform/artwork.h"
#include "platform/db_controls.h"
#include "platform/grad_btn.h"
#include "platform/memo.h"
#include "platform/spin_edit.h"
#include "repetition_entry/repetition_choice.h"
#include "settings/avisora_configdados.h"
#include "store/avisora_dados.h"

#include <QComboBox>
#include <QLabel>
#include <QShortcut>

#include <iterator>

namespace avisora {

namespace {

constexpr int kClientWidth = 428;
constexpr int kClientHeight = 213;

template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    return named(new QLabel(text, parent), name);
}

} // namespace

const QStringList TformIncluiLembretes::kRepeticoes = {
    QStringLiteral("Sem repetição"), QStringLiteral("Diária"), QStringLiteral("Semanal"),
    QStringLiteral("Mensal"), QStringLiteral("Anual"),
};

TformIncluiLembretes::TformIncluiLembretes(QWidget *owner)
    : Form(owner), m_lembretes(TDataModule1::newLembretesCursor())
{
    setObjectName(QStringLiteral("formIncluiLembretes"));
    setWindowTitle(QStringLiteral("Novo Lembrete"));
    setFont(Artwork::sansSerif(11)); // the dialog face at 11 px, as every edit window
    setClientSize(kClientWidth, kClientHeight); // the form draws the shared background picture
    setMinimizeButton(true);
    setCentered(true);

    m_dataLembretes = new DataSource(m_lembretes.get(), this);
    createControls();
    Artwork::keepRulingOffLabels(this);
    placeControls();
}

TformIncluiLembretes::~TformIncluiLembretes() = default;

void TformIncluiLembretes::createControls()
{
    Label1 = label(this, "Label1", QStringLiteral("Alarme"));
    Label1->setFont(Artwork::arial(17, true));
    Label2 = label(this, "Label2", QStringLiteral("Dia"));
    Label3 = label(this, "Label3", QStringLiteral("Mês"));
    Label4 = label(this, "Label4", QStringLiteral("Ano"));
    Label5 = label(this, "Label5", QStringLiteral("Hora"));
    Label6 = label(this, "Label6", QStringLiteral("Minuto"));
    Label7 = label(this, "Label7", QStringLiteral("Repetição"));

    labelHoje = label(this, "labelHoje", QString());
    labelHoje->setAlignment(Qt::AlignCenter);
    labelHoje->setWordWrap(true);

    memoLembrete = named(new Memo(this), "memoLembrete");
    memoLembrete->setMaxLength(kMaxTexto);
    memoLembrete->setWordWrap(true);
    memoLembrete->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoLembrete->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    spinDia = named(new SpinEdit(this), "spinDia");
    spinMes = named(new SpinEdit(this), "spinMes");
    spinAno = named(new SpinEdit(this), "spinAno");
    spinHora = named(new SpinEdit(this), "spinHora");
    spinMinuto = named(new SpinEdit(this), "spinMinuto");
    grupo = new DateTimeGroup(spinDia, spinMes, spinAno, spinHora, spinMinuto, labelHoje, this);
    grupo->nameFields(QStringLiteral("Alarme"));
    memoLembrete->setAccessibleName(QStringLiteral("Texto do lembrete"));

    DBMemoLembrete = named(new DBMemo(this), "DBMemoLembrete");
    DBMemoLembrete->setDataSource(m_dataLembretes);
    DBMemoLembrete->setDataField(QStringLiteral("Lembrete"));
    DBMemoLembrete->setVisible(false);
    DBMemoLembrete->setMaxLength(kMaxTexto); // follows the cursor: a longer row is never laid out whole
    DBMemoLembrete->setFocusPolicy(Qt::NoFocus);

    // Each label names the field under it.
    Label2->setBuddy(spinDia);
    Label3->setBuddy(spinMes);
    Label4->setBuddy(spinAno);
    Label5->setBuddy(spinHora);
    Label6->setBuddy(spinMinuto);

    GradBtn2 = named(new GradBtn(QStringLiteral("&OK"), this), "GradBtn2");
    GradBtn3 = named(new GradBtn(QStringLiteral("Cancelar"), this), "GradBtn3");
    connect(GradBtn2, &QPushButton::clicked, this, &TformIncluiLembretes::buttonOkClick);
    connect(GradBtn3, &QPushButton::clicked, this, &TformIncluiLembretes::GradBtn3Click);
    // Escape from any control, those that keep every key to themselves (the spin
    // edits) among them: a shortcut of the window comes before the control's keys.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { reject(); });

    comboRepeticao = named(new QComboBox(this), "comboRepeticao");
    comboRepeticao->setEditable(false);
    comboRepeticao->addItems(kRepeticoes);
    Label7->setBuddy(comboRepeticao);
    labelRegra = label(this, "labelRegra", QString());
    repeticao = new RepetitionChoice(comboRepeticao, labelRegra, [this] {
        return QDateTime(ToQDate(grupo->date()), ToQTime(grupo->time()));
    }, true);
    // The reminder starts on the rule's first occurrence from the day shown.
    connect(repeticao, &RepetitionChoice::ruleChosen, this, [this] {
        const QDateTime primeira = repeticao->firstOccurrence();
        if (primeira.isValid())
            grupo->setDateTime(FromQDate(primeira.date()) + FromQTime(primeira.time()));
    });

    // Tab order; the hidden DBMemoLembrete is never visited.
    chainTabOrder({memoLembrete, spinDia, spinMes, spinAno, spinHora, spinMinuto, GradBtn2, GradBtn3,
                   comboRepeticao});
}

void TformIncluiLembretes::placeControls()
{
    // Place and size within the client area; a width of 0 leaves a label at its own size.
    applyPlaces({
        // control          left  top  width height
        {Label1,              226,   53,    0,    0},  // "Alarme"
        {Label2,              226,   75,    0,    0},  // "Dia"
        {Label3,              263,   75,    0,    0},  // "Mês"
        {Label4,              300,   75,    0,    0},  // "Ano"
        {Label5,              354,   74,    0,    0},  // "Hora"
        {Label6,              391,   74,    0,    0},  // "Minuto"
        {Label7,              226,  114,    0,    0},  // "Repetição"
        {labelHoje,           190,    2,  232,   53},
        {memoLembrete,         38,   55,  184,  154},
        {spinDia,             226,   88,   35,   22},
        {spinMes,             263,   88,   35,   22},
        {spinAno,             299,   88,   53,   22},
        {spinHora,            354,   87,   35,   22},
        {spinMinuto,          391,   87,   35,   22},
        {DBMemoLembrete,       40,  136,  185,   89},
        {GradBtn2,            298,  185,   61,   25},  // "&OK"
        {GradBtn3,            362,  185,   61,   25},  // "Cancelar"
        {comboRepeticao,      226,  128,  199,   21},
        {labelRegra,          226,  151,  199,   30},  // the rule's sentence, two lines
    });
}

void TformIncluiLembretes::FormShow()
{
    grupo->setDateTime(Now());
    // A date equal to the one shown runs no rule; the label must still match it.
    grupo->refreshLabel();
    repeticao->show(1, QString()); // "Sem repetição"
    memoLembrete->clear();
}

void TformIncluiLembretes::FormActivate()
{
    memoLembrete->setColors(CorFundo, CorTexto);
}

void TformIncluiLembretes::buttonOkClick()
{
    setEnabled(false); // a second press cannot start a second save
    try {
        if (!memoLembrete->isEmptyText())
            gravaLembrete();
    } catch (const std::exception &error) {
        setEnabled(true);
        Application::instance()->showException(error);
        setModalResult(ModalResult::Ok);
        return;
    }
    setEnabled(true);
    setModalResult(ModalResult::Ok);
}

void TformIncluiLembretes::GradBtn3Click()
{
    setModalResult(ModalResult::Cancel);
}

void TformIncluiLembretes::reject()
{
    // Not while "&OK" stores the row (the window is disabled meanwhile).
    if (isEnabled())
        GradBtn3Click();
}

void TformIncluiLembretes::gravaLembrete()
{
    // Read before the row is begun: a bad date leaves nothing to undo.
    const TDateTime data = grupo->date();
    const TDateTime hora = grupo->time();
    const int codigo = repeticao->code();
    const QString regra = repeticao->ruleColumn();
    // The user's own line breaks only: the memo's soft wraps are no part of the text.
    const QString texto = memoLembrete->storedText();

    Table &lembretes = *m_lembretes;
    // Nothing half-made may stay behind: a refused row is dropped with the cursor.
    const ClosedOnExit fecha(lembretes);
    lembretes.open();
    lembretes.insert();
    lembretes.setAsDateTime(QStringLiteral("Data"), data);
    lembretes.setAsDateTime(QStringLiteral("Hora"), hora);
    lembretes.setAsInteger(QStringLiteral("Repeticao"), codigo);
    if (codigo == RepetitionChoice::kCustomCode)
        lembretes.setAsString(QStringLiteral("Rule"), regra);
    lembretes.setAsBoolean(QStringLiteral("Exibindo"), false);
    // Set on the field itself. The hidden DBMemoLembrete, never typed into, follows
    // the field and writes nothing.
    lembretes.setAsString(QStringLiteral("Lembrete"), texto);
    lembretes.post();
}

} // namespace avisora
