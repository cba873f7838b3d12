// The edit and delete window "Alterar / Excluir Lembretes".
#include "editing/avisora_edita.h"

#include "editing/avisora_busca.h"
#include "datetime_entry/datetime_rules.h"
#include "platform/geometry.h"
#include "platform/artwork.h"
#include "platform/db_controls.h"
#include "platform/core/errors.h"
#include "platform/grad_btn.h"
#include "platform/message_box.h"
#include "platform/spin_edit.h"
#include "repetition_entry/repetition_choice.h"
#include "settings/avisora_configdados.h"
#include "store/avisora_dados.h"

#include <QLabel>
#include <QScopedValueRollback>
#include <QToolButton>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace avisora {

namespace {

// The same minute of the same day, whatever the rounding of the stored text.
bool mesmoInstante(TDateTime a, TDateTime b)
{
    return qRound64(a * 86400000.0) == qRound64(b * 86400000.0);
}

} // namespace

TformEditLembretes::TformEditLembretes(QWidget *owner)
    : Form(owner)
{
    setObjectName(QStringLiteral("formEditLembretes"));
    setWindowTitle(QStringLiteral("Alterar / Excluir Lembretes"));
    setClientSize(429, 214);
    setMinimizeButton(true);
    setCentered(true);
    setFont(Artwork::sansSerif(11)); // the dialog face at 11 px, as every edit window
    setBackground(QPixmap());        // Image1 holds the picture
    createControls();
    Artwork::keepRulingOffLabels(this);
}

TformEditLembretes::~TformEditLembretes() = default;

Table *TformEditLembretes::tabela() const
{
    return DataModule1->tableLembretes;
}

void TformEditLembretes::createControls()
{
    auto label = [this](const char *name, const QString &caption) {
        auto *l = new QLabel(caption, this);
        l->setObjectName(QLatin1String(name));
        l->setAttribute(Qt::WA_TranslucentBackground);
        return l;
    };
    auto spin = [this](const char *name) {
        auto *s = new SpinEdit(this);
        s->setObjectName(QLatin1String(name));
        return s;
    };

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(Artwork::notebookPage(QSize(429, 214)));
    Image1->setScaledContents(true);

    Label1 = label("Label1", QStringLiteral("Alarme"));
    Label1->setFont(Artwork::arial(17, true));
    Label2 = label("Label2", QStringLiteral("Dia"));
    Label3 = label("Label3", QStringLiteral("Mês"));
    Label4 = label("Label4", QStringLiteral("Ano"));
    Label5 = label("Label5", QStringLiteral("Hora"));
    Label6 = label("Label6", QStringLiteral("Minuto"));
    Label7 = label("Label7", QStringLiteral("Repetição do lembrete:"));
    labelHoje = label("labelHoje", QStringLiteral("labelHoje"));
    labelHoje->setAlignment(Qt::AlignCenter);
    labelHoje->setWordWrap(true);

    dbmemoLembrete = new DBMemo(this);
    dbmemoLembrete->setObjectName(QStringLiteral("dbmemoLembrete"));
    dbmemoLembrete->setMaxLength(1023);
    dbmemoLembrete->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    spinDia = spin("spinDia");
    spinMes = spin("spinMes");
    spinAno = spin("spinAno");
    spinMinuto = spin("spinMinuto");
    spinHora = spin("spinHora");

    DBLookupComboBox1 = new DBLookupComboBox(this);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    labelRegra = label("labelRegra", QString());
    dbmemoLembrete->setAccessibleName(QStringLiteral("Texto do lembrete"));
    // Each label names the field under it.
    Label2->setBuddy(spinDia);
    Label3->setBuddy(spinMes);
    Label4->setBuddy(spinAno);
    Label5->setBuddy(spinHora);
    Label6->setBuddy(spinMinuto);
    Label7->setBuddy(DBLookupComboBox1);

    DBNavigator1 = new DBNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setHints({QStringLiteral("Primeiro lembrete"), QStringLiteral("Lembrete anterior"),
                            QStringLiteral("Próximo lembrete"), QStringLiteral("Último lembrete")});

    buttonExcluir = new GradBtn(QStringLiteral("&Excluir"), this);
    buttonExcluir->setObjectName(QStringLiteral("buttonExcluir"));
    buttonProcurar = new GradBtn(QStringLiteral("&Procurar"), this);
    buttonProcurar->setObjectName(QStringLiteral("buttonProcurar"));
    buttonFechar = new GradBtn(QStringLiteral("&Fechar"), this);
    buttonFechar->setObjectName(QStringLiteral("buttonFechar"));

    // Place and size within the client area; a width of 0 leaves a label at its own size.
    applyPlaces({
        // control          left top  width height
        {Image1,               0,   0,  429,  214},
        {Label1,             227,  54,    0,    0},
        {Label2,             227,  75,    0,    0},
        {Label3,             264,  75,    0,    0},
        {Label4,             301,  75,    0,    0},
        {Label5,             355,  75,    0,    0},
        {Label6,             392,  75,    0,    0},
        {Label7,             227, 115,    0,    0},
        {labelHoje,          190,   2,  232,   53},
        {dbmemoLembrete,      38,  56,  185,  123},
        {spinDia,            227,  88,   35,   22},
        {spinMes,            264,  88,   35,   22},
        {spinAno,            300,  88,   53,   22},
        {spinMinuto,         392,  88,   35,   22},
        {spinHora,           355,  88,   35,   22},
        {DBLookupComboBox1,  227, 129,  200,   21},
        {labelRegra,         227, 151,  200,   28},  // the rule's sentence, two lines
        {DBNavigator1,        38, 184,  184,   23},
        {buttonExcluir,      225, 184,   65,   23},
        {buttonProcurar,     292, 184,   65,   23},
        {buttonFechar,       359, 184,   65,   23},
    });
    Image1->lower();

    // Tab order: the minute comes before the hour.
    chainTabOrder({dbmemoLembrete, spinDia, spinMes, spinAno, spinMinuto, spinHora, DBLookupComboBox1,
                   DBNavigator1, buttonExcluir, buttonProcurar, buttonFechar});

    // Data links.
    dbmemoLembrete->setDataSource(DataModule1->dataLembretes);
    dbmemoLembrete->setDataField(QStringLiteral("Lembrete"));
    DBLookupComboBox1->setDataSource(DataModule1->dataLembretes);
    DBLookupComboBox1->setDataField(QStringLiteral("Repeticao"));
    DBLookupComboBox1->setListSource(DataModule1->DataLblRep);
    DBLookupComboBox1->setKeyField(QStringLiteral("Codigo"));
    DBLookupComboBox1->setListField(QStringLiteral("Repeticao"));
    DBLookupComboBox1->addExtraItem(RepetitionChoice::customItem(), RepetitionChoice::kCustomCode);
    repeticao = new RepetitionChoice(DBLookupComboBox1, labelRegra, [this] {
        return QDateTime(ToQDate(m_grupo->date()), ToQTime(m_grupo->time()));
    }, false);
    DBLookupComboBox1->confirmChoice = [this](const QVariant &key) {
        return key.toInt() != RepetitionChoice::kCustomCode || escolheRegra();
    };
    DBNavigator1->setDataSource(DataModule1->dataLembretes);

    // The depth of field changes is counted around the rules: connected before the
    // group connects each field to its rule, and after.
    SpinEdit *const campos[] = {spinDia, spinMes, spinAno, spinHora, spinMinuto};
    for (SpinEdit *campo : campos)
        connect(campo, &SpinEdit::changed, this, &TformEditLembretes::campoMudando);
    m_grupo = new DateTimeGroup(spinDia, spinMes, spinAno, spinHora, spinMinuto, labelHoje, this);
    m_grupo->nameFields(QStringLiteral("Alarme"));
    for (SpinEdit *campo : campos)
        connect(campo, &SpinEdit::changed, this, &TformEditLembretes::campoMudou);
    m_grupo->writeBack = [this] { pedeGravacao(); };
    m_grupo->dayMonthWriteBack = [this] { pedeGravacao(); };

    connect(dbmemoLembrete, &DBMemo::changed, this, &TformEditLembretes::dbmemoLembreteChange);
    // A new current reminder whose text equals the one shown raises no change.
    connect(dbmemoLembrete, &DBMemo::rowChanged, this, &TformEditLembretes::dbmemoLembreteChange);
    connect(dbmemoLembrete, &Memo::exited, this, &TformEditLembretes::dbmemoLembreteExit);
    connect(dbmemoLembrete, &Memo::keyDown, this, &TformEditLembretes::dbmemoLembreteKeyDown);
    connect(dbmemoLembrete, &Memo::keyUp, this, &TformEditLembretes::dbmemoLembreteKeyUp);
    connect(DBLookupComboBox1, &DBLookupComboBox::clicked, this,
            &TformEditLembretes::DBLookupComboBox1Click);
    // Moving away from an edited reminder posts it; write it back first, the safe way.
    for (int i = 0; i < 4; ++i) {
        connect(DBNavigator1->button(i), &QToolButton::pressed, this, [this] {
            if (Carregado && tabela()->isOpen() && tabela()->state() != DataSetState::Browse)
                GravaLembrete();
        });
    }
    connect(buttonExcluir, &QPushButton::clicked, this, &TformEditLembretes::buttonExcluirClick);
    connect(buttonProcurar, &QPushButton::clicked, this, &TformEditLembretes::buttonProcurarClick);
    connect(buttonFechar, &QPushButton::clicked, this, &TformEditLembretes::buttonFecharClick);
}

void TformEditLembretes::FormShow()
{
    m_profundidade = 0;
    m_gravacaoPendente = false;
    if (!tabela()->isOpen())
        tabela()->open();
    if (!DataModule1->tableLblRep->isOpen())
        DataModule1->tableLblRep->open();
    Digitando = false;
}

void TformEditLembretes::FormActivate()
{
    dbmemoLembrete->setColors(CorFundo, CorTexto);
    // A rule that failed half-way left its count behind; nothing runs now.
    m_profundidade = 0;
    m_gravacaoPendente = false;
    // No key held in another window is typing here.
    Digitando = false;
    // Another window may have changed, moved or deleted the reminder meanwhile.
    if (!tabela()->isEmpty())
        releLembrete();
    dbmemoLembreteChange();
}

void TformEditLembretes::FormClose()
{
    const ClosedOnExit fechaLembretes(*DataModule1->tableLembretes);
    const ClosedOnExit fechaRotulos(*DataModule1->tableLblRep);
    if (Carregado)
        GravaLembrete();
}

void TformEditLembretes::dbmemoLembreteChange()
{
    if (Digitando || m_relendo)
        return;
    Carregado = false;
    m_gravacaoPendente = false;
    TDateTime quando;
    if (tabela()->isEmpty()) {
        quando = Now();
        buttonProcurar->setEnabled(false);
        buttonExcluir->setEnabled(false);
    } else {
        buttonProcurar->setEnabled(true);
        buttonExcluir->setEnabled(true);
        quando = DateOf(tabela()->asDateTime(QStringLiteral("Data")))
               + TimeOf(tabela()->asDateTime(QStringLiteral("Hora")));
    }
    m_grupo->setDateTime(quando);
    if (tabela()->isEmpty())
        repeticao->show(0, QString());
    else
        repeticao->show(int(tabela()->asInteger(QStringLiteral("Repeticao"))), tabela()->asString(QStringLiteral("Rule")));
    // What the load shows (a year clamped to the fields' range, the seconds dropped)
    // is no change of the user's: it is never written back.
    m_camposMudados = false;
    Carregado = true;
}

void TformEditLembretes::campoMudando()
{
    ++m_profundidade;
    // Any change but the load's own: the fields no longer show what was read.
    m_camposMudados = true;
}

void TformEditLembretes::campoMudou()
{
    if (m_profundidade > 0)
        --m_profundidade;
    if (m_profundidade == 0 && m_gravacaoPendente) {
        m_gravacaoPendente = false;
        if (Carregado)
            GravaLembrete();
    }
}

void TformEditLembretes::pedeGravacao()
{
    if (!Carregado)
        return;
    // Inside a cascade the fields are not settled yet: write once, when the step ends.
    if (m_profundidade > 0)
        m_gravacaoPendente = true;
    else
        GravaLembrete();
}

bool TformEditLembretes::releLembrete()
{
    Table *t = tabela();
    if (t->isEmpty())
        return false;
    const QScopedValueRollback relendo(m_relendo, true);
    // The cancel and the values put back below would reload the memo twice (its caret,
    // scroll and undo gone); its controls see only the outcome, and a text left as
    // shown leaves the memo alone.
    const ControlsDisabled quietos(*t);

    // This window's unposted changes: what differs from the row as it was read (a
    // rule chosen comes with its Rule and Anchor).
    static const QString kProprios[] = {QStringLiteral("Lembrete"), QStringLiteral("Repeticao"),
                                        QStringLiteral("Rule"), QStringLiteral("Anchor")};
    std::optional<QVariant> novos[std::size(kProprios)];
    if (t->state() != DataSetState::Browse) {
        emit t->updateRecordRequested(); // a modified memo puts its text into the row
        QVariant editados[std::size(kProprios)];
        for (std::size_t i = 0; i < std::size(kProprios); ++i)
            editados[i] = t->value(kProprios[i]);
        t->cancel();
        for (std::size_t i = 0; i < std::size(kProprios); ++i)
            if (editados[i] != t->value(kProprios[i]))
                novos[i] = editados[i];
    }
    // The key as read: the edit buffer never holds a changed Data or Hora.
    const auto chave = [t] {
        return QVariantList{t->value(QStringLiteral("Data")), t->value(QStringLiteral("Hora")),
                            t->value(QStringLiteral("Codigo"))};
    };
    const QVariantList antes = chave();
    t->refresh();
    if (t->isEmpty() || chave() != antes)
        return false;
    if (std::any_of(std::begin(novos), std::end(novos), [](const auto &v) { return v.has_value(); })) {
        t->edit();
        for (std::size_t i = 0; i < std::size(kProprios); ++i)
            if (novos[i])
                t->setValue(kProprios[i], *novos[i]);
    }
    return true;
}

void TformEditLembretes::GravaLembrete()
{
    // A rule still carrying a step asks again once the fields have settled.
    if (m_grupo->holdsSentinel())
        return;
    Table *t = tabela();
    if (t->isEmpty())
        return;
    const TDateTime data = m_grupo->date();
    const TDateTime hora = m_grupo->time();

    if (!releLembrete()) {
        // Deleted or moved by another window: nothing is written, the reminder now
        // current shows.
        dbmemoLembreteChange();
        return;
    }
    const bool novoInstante = m_camposMudados
        && !(mesmoInstante(t->asDateTime(QStringLiteral("Data")), data)
             && mesmoInstante(t->asDateTime(QStringLiteral("Hora")), hora));
    if (t->state() == DataSetState::Browse && !novoInstante)
        return; // stored as shown, or only shown

    const QScopedValueRollback relendo(m_relendo, true);
    try {
        t->edit();
        if (novoInstante) {
            t->setAsDateTime(QStringLiteral("Data"), data);
            t->setAsDateTime(QStringLiteral("Hora"), hora);
        }
        t->post();
        m_camposMudados = false;
    } catch (const Error &error) {
        // Refused: nothing stays half-edited; the window shows the reminder as stored.
        t->cancel();
        m_relendo = false;
        dbmemoLembreteChange();
        if (auto *app = Application::instance())
            app->showException(error);
        else
            throw;
    }
}

void TformEditLembretes::dbmemoLembreteExit()
{
    Digitando = false;
    if (Carregado)
        GravaLembrete();
}

void TformEditLembretes::dbmemoLembreteKeyDown(int)
{
    Digitando = true;
}

void TformEditLembretes::dbmemoLembreteKeyUp(int)
{
    Digitando = false;
}

void TformEditLembretes::DBLookupComboBox1Click()
{
    if (std::exchange(m_moveParaRegra, false) && Carregado) {
        // The reminder starts on the rule's first occurrence from the day shown,
        // written with the rule in one post.
        const QDateTime primeira = repeticao->firstOccurrence();
        if (primeira.isValid() && !m_grupo->holdsSentinel()) {
            Carregado = false; // no write-back per field
            m_grupo->setDateTime(FromQDate(primeira.date()) + FromQTime(primeira.time()));
            Carregado = true;
            m_camposMudados = true;
        }
    }
    GravaLembrete();
}

bool TformEditLembretes::escolheRegra()
{
    Table *t = tabela();
    if (t->isEmpty() || !repeticao->pickRule())
        return false;
    t = tabela();
    if (!t->isOpen() || t->isEmpty())
        return false;
    if (repeticao->ruleChanged()) {
        if (t->state() == DataSetState::Browse)
            t->edit();
        t->setAsString(QStringLiteral("Rule"), repeticao->ruleColumn());
        t->setValue(QStringLiteral("Anchor"), QVariant()); // the date shown starts the rule
    }
    m_moveParaRegra = true;
    return true;
}

void TformEditLembretes::buttonExcluirClick()
{
    if (!MessageBox::ask(this, QStringLiteral("Deseja realmente apagar este lembrete?")))
        return;
    Table *t = tabela();
    if (t->isEmpty())
        return;
    {
        // An unposted edit of the reminder goes with it.
        const QScopedValueRollback relendo(m_relendo, true);
        if (t->state() != DataSetState::Browse)
            t->cancel();
        t->remove();
    }
    dbmemoLembreteChange();
}

void TformEditLembretes::buttonProcurarClick()
{
    if (!m_busca)
        return;
    if (m_busca->showModal() != ModalResult::Ok)
        return;
    Table *t = tabela();
    if (!t->isOpen())
        return;
    if (Carregado && t->state() != DataSetState::Browse)
        GravaLembrete();
    bool achou;
    {
        const QScopedValueRollback relendo(m_relendo, true);
        achou = t->findKey({QVariant(m_busca->DataEscolhida), QVariant(m_busca->HoraEscolhida),
                            QVariant(m_busca->CodigoEscolhido)});
    }
    if (achou)
        dbmemoLembreteChange();
}

void TformEditLembretes::buttonFecharClick()
{
    setModalResult(ModalResult::Cancel);
}

} // namespace avisora
