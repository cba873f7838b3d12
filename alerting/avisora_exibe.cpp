// The reminder window "Lembrete".
#include "alerting/avisora_exibe.h"

#include "alerting/passo_lembrete.h"
#include "alerting/repeticao.h"
#include "datetime_entry/datetime_rules.h"
#include "platform/geometry.h"
#include "platform/artwork.h"
#include "platform/db_controls.h"
#include "platform/grad_btn.h"
#include "platform/memo.h"
#include "platform/message_box.h"
#include "platform/spin_edit.h"
#include "repetition_entry/repetition_choice.h"
#include "settings/avisora_configdados.h"
#include "store/avisora_dados.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPixmapCache>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

namespace avisora {

namespace {

constexpr int kLargura = 430;
constexpr int kAltura = 213;
// The background picture is drawn at its own size and shows its top-left part.
const QSize kFigura{431, 223};

// One rendering for every reminder window (the due check may open 500 at once).
QPixmap figuraDeFundo()
{
    static const QString chave = QStringLiteral("avisora/exibe/fundo");
    QPixmap figura;
    if (!QPixmapCache::find(chave, &figura)) {
        figura = Artwork::notebookPage(kFigura);
        QPixmapCache::insert(chave, figura);
    }
    return figura;
}

QString textoDe(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// The standard error box, after the current handler has run to its end: never a
// nested message loop inside the show or close handling of a window. Through the
// program's single box: a failure that lasts (a locked database) meets every window's
// mark and write, and shows one box for all of them.
void reportaErro(const QString &texto)
{
    QTimer::singleShot(0, qApp, [texto] {
        if (Application *app = Application::instance())
            app->reportError(texto);
    });
}

QLabel *novoRotulo(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAutoFillBackground(false); // transparent over the background picture
    return label;
}

} // namespace

const QStringList TformExibeLembretes::kRepeticoes = {
    QStringLiteral("Sem repetição"), QStringLiteral("Diária"), QStringLiteral("Semanal"),
    QStringLiteral("Mensal"), QStringLiteral("Anual")};

QString TformExibeLembretes::textoAdiarAlem()
{
    return QStringLiteral("O lembrete não pode ser adiado para depois de 31/12/2050 23:59.");
}

const QStringList TformExibeLembretes::kAdiar = {
    QStringLiteral("5 minutos"), QStringLiteral("10 minutos"), QStringLiteral("15 minutos"),
    QStringLiteral("30 minutos"), QStringLiteral("1 hora"), QStringLiteral("Amanhã neste horário")};

QString TformExibeLembretes::textoExcluir()
{
    return QStringLiteral("Deseja realmente excluir este lembrete?");
}

QString TformExibeLembretes::textoErroIndice()
{
    return QStringLiteral("Erro de índice. Não é possível alterar registro");
}

QString TformExibeLembretes::textoNaoGravado()
{
    return QStringLiteral("O lembrete não foi alterado. A janela continua aberta: tente de novo.");
}

TformExibeLembretes::TformExibeLembretes(QWidget *owner)
    : Form(owner), m_lembretes(TDataModule1::newLembretesCursor())
{
    setWindowTitle(QStringLiteral("Lembrete"));
    setFont(Artwork::sansSerif(11));
    setClientSize(kLargura, kAltura);
    setMinimizeButton(true);
    setStayOnTop(true);
    setCentered(true);
    setFreeOnClose(true);
    // On top, but the keyboard stays where the user is typing (another program or
    // another window of ours); a click or Alt+Tab activates it as usual.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setBackground(QPixmap()); // Image1 holds the picture

    m_dataLembretes = new DataSource(m_lembretes.get(), this);
    createControls();
    createAcoesAdiar();
    placeControls();
    Artwork::keepRulingOffLabels(this);
    applyTabOrder();
}

TformExibeLembretes::~TformExibeLembretes()
{
    // The bound memo and the data source let go of the cursor before it goes.
    DBMemoLembrete->setDataSource(nullptr);
    m_dataLembretes->setDataSet(nullptr);
}

void TformExibeLembretes::createControls()
{
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(figuraDeFundo());
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Label1 = novoRotulo(this, "Label1", QStringLiteral("Transferir para:"));
    Label1->setFont(Artwork::arial(17, true));
    Label2 = novoRotulo(this, "Label2", QStringLiteral("Dia"));
    Label3 = novoRotulo(this, "Label3", QStringLiteral("Mês"));
    Label4 = novoRotulo(this, "Label4", QStringLiteral("Ano"));
    Label5 = novoRotulo(this, "Label5", QStringLiteral("Hora"));
    Label6 = novoRotulo(this, "Label6", QStringLiteral("Minuto"));
    Label7 = novoRotulo(this, "Label7", QStringLiteral("Repetição"));
    labelHoje = novoRotulo(this, "labelHoje", QStringLiteral("labelHoje"));
    labelHoje->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    labelHoje->setWordWrap(true);

    memoLembrete = new Memo(this);
    memoLembrete->setObjectName(QStringLiteral("memoLembrete"));
    memoLembrete->setMaxLength(kMaxTexto);
    memoLembrete->setWordWrap(true);
    memoLembrete->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoLembrete->setTabChangesFocus(true);

    auto spin = [this](const char *name) {
        auto *s = new SpinEdit(this);
        s->setObjectName(QString::fromLatin1(name));
        return s;
    };
    spinDia = spin("spinDia");
    spinMes = spin("spinMes");
    spinAno = spin("spinAno");
    spinHora = spin("spinHora");
    spinMinuto = spin("spinMinuto");
    // Bounds, starting values (1/1/1999 23:59), change rules and the key handler.
    grupo = new DateTimeGroup(spinDia, spinMes, spinAno, spinHora, spinMinuto, labelHoje, this);
    grupo->nameFields(QStringLiteral("Transferir para"));
    memoLembrete->setAccessibleName(QStringLiteral("Texto do lembrete"));
    // Each label names the field under it.
    Label2->setBuddy(spinDia);
    Label3->setBuddy(spinMes);
    Label4->setBuddy(spinAno);
    Label5->setBuddy(spinHora);
    Label6->setBuddy(spinMinuto);

    comboRepeticao = new QComboBox(this);
    comboRepeticao->setObjectName(QStringLiteral("comboRepeticao"));
    comboRepeticao->setEditable(false);
    Label7->setBuddy(comboRepeticao);
    comboRepeticao->addItems(kRepeticoes);
    labelRegra = novoRotulo(this, "labelRegra", QString());
    repeticao = new RepetitionChoice(comboRepeticao, labelRegra, [this] {
        return QDateTime(ToQDate(grupo->date()), ToQTime(grupo->time()));
    }, true);
    comboRepeticao->setCurrentIndex(-1);
    // The reminder goes to the rule's first occurrence from the date and time shown.
    connect(repeticao, &RepetitionChoice::ruleChosen, this, [this] {
        const QDateTime primeira = repeticao->firstOccurrence();
        if (primeira.isValid())
            grupo->setDateTime(FromQDate(primeira.date()) + FromQTime(primeira.time()));
    });

    DBMemoLembrete = new DBMemo(this);
    DBMemoLembrete->setObjectName(QStringLiteral("DBMemoLembrete"));
    DBMemoLembrete->setWordWrap(false);
    DBMemoLembrete->setMaxLength(kMaxTexto); // a longer row is never laid out whole
    DBMemoLembrete->setDataSource(m_dataLembretes);
    DBMemoLembrete->setDataField(QStringLiteral("Lembrete"));
    DBMemoLembrete->setVisible(false);
    DBMemoLembrete->setFocusPolicy(Qt::NoFocus);

    GradBtn2 = new GradBtn(QStringLiteral("&OK"), this);
    GradBtn2->setObjectName(QStringLiteral("GradBtn2"));
    connect(GradBtn2, &QPushButton::clicked, this, &TformExibeLembretes::buttonOkClick);
    GradBtn3 = new GradBtn(QStringLiteral("&Excluir"), this);
    GradBtn3->setObjectName(QStringLiteral("GradBtn3"));
    connect(GradBtn3, &QPushButton::clicked, this, &TformExibeLembretes::Button2Click);

    memoLembrete->setFocus();
}

void TformExibeLembretes::createAcoesAdiar()
{
    for (int i = 0; i < kAdiar.size(); ++i) {
        auto *acao = new QAction(kAdiar[i], this);
        acao->setObjectName(QStringLiteral("acaoAdiar%1").arg(i + 1));
        acao->setShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + i)));
        acao->setShortcutContext(Qt::WindowShortcut);
        connect(acao, &QAction::triggered, this, [this, i] { adia(i); });
        addAction(acao); // the shortcut works with no menu made or open
        acoesAdiar << acao;
    }
    // The drop-down takes context-menu events without a menu of its own.
    comboRepeticao->installEventFilter(this);
}

void TformExibeLembretes::createMenuAdiar()
{
    if (menuAdiar)
        return;
    menuAdiar = new QMenu(QStringLiteral("Adiar"), this);
    menuAdiar->setObjectName(QStringLiteral("menuAdiar"));
    QAction *titulo = menuAdiar->addAction(QStringLiteral("Adiar"));
    titulo->setEnabled(false);
    menuAdiar->addSeparator();
    menuAdiar->addActions(acoesAdiar);
}

bool TformExibeLembretes::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == comboRepeticao && event->type() == QEvent::ContextMenu) {
        contextMenuEvent(static_cast<QContextMenuEvent *>(event));
        return true;
    }
    return Form::eventFilter(watched, event);
}

void TformExibeLembretes::placeControls()
{
    // Place and size of every control; a width of 0 keeps the control's own size (labels
    // sized to their text).
    applyPlaces({
        // control          left  top  width height
        {Image1,                0,    0,  430,  213},
        {Label1,              226,   56,  123,   19},
        {Label2,              226,   78,    0,    0},
        {Label3,              263,   78,    0,    0},
        {Label4,              300,   78,    0,    0},
        {Label5,              354,   78,    0,    0},
        {Label6,              391,   78,    0,    0},
        {Label7,              226,  120,    0,    0},
        {labelHoje,           190,    2,  232,   53},
        {memoLembrete,         37,   58,  184,  126},
        {spinDia,             226,   92,   35,   22},
        {spinMes,             263,   92,   35,   22},
        {spinAno,             299,   92,   53,   22},
        {spinHora,            354,   92,   35,   22},
        {spinMinuto,          391,   92,   35,   22},
        {comboRepeticao,      226,  134,  198,   21},
        {labelRegra,          226,  157,  198,   28},  // the rule's sentence, two lines
        {DBMemoLembrete,        4,   78,  185,   89},
        {GradBtn2,            354,  186,   69,   23},
        {GradBtn3,            283,  186,   69,   23},
    });
    Image1->lower();
}

void TformExibeLembretes::applyTabOrder()
{
    chainTabOrder({memoLembrete, spinDia, spinMes, spinAno, spinHora, spinMinuto, comboRepeticao, GradBtn3,
                   GradBtn2});
}

void TformExibeLembretes::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        joinActiveModal();
    Form::showEvent(event);
}

// A modal window blocks every window that is not its own (transient) descendant,
// also those shown while it waits. Joining the active modal window keeps this one
// usable; when that window goes, the next one up is joined instead. Without a modal
// window it is a top-level window of its own, transient for none: a compositor hides
// the transient children of a minimised window (GNOME under Wayland), and the main
// window is minimised whenever the program runs without a tray host.
void TformExibeLembretes::joinActiveModal()
{
    QWindow *mine = windowHandle();
    if (!mine)
        return;
    if (m_joinedModalHidden)
        disconnect(m_joinedModalHidden);

    QWidget *modal = QApplication::activeModalWidget();
    QWindow *alvo = (modal && modal->window() != this) ? modal->window()->windowHandle() : nullptr;
    if (alvo) {
        mine->setTransientParent(alvo);
        // visibleChanged comes before the modal window lets go of its block: look
        // again once it has.
        m_joinedModalHidden = connect(alvo, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible)
                QTimer::singleShot(0, this, &TformExibeLembretes::joinActiveModal);
        });
    } else {
        mine->setTransientParent(nullptr);
    }
}

void TformExibeLembretes::FormShow()
{
    // Also refreshes labelHoje when the date equals the starting values and no rule runs.
    grupo->setDateTime(DataLembrete + HoraLembrete);

    // A reminder with a rule of its own shows it, by its sentence under the drop-down.
    QString regra;
    if (RepeticaoLembrete == Personalizada) {
        try {
            regra = RegraArmazenada(*m_lembretes, chaveAtual());
        } catch (const std::exception &error) {
            reportaErro(textoDe(error));
        }
    }
    const bool codigoValido = RepeticaoLembrete >= SemRepeticao && RepeticaoLembrete <= Personalizada;
    repeticao->show(codigoValido ? RepeticaoLembrete : 0, regra);
    // Shown without being activated, so the colours come with the showing too.
    memoLembrete->setColors(CorFundo, CorTexto);

    marcaExibindo(true);
}

void TformExibeLembretes::mostraAlteracao(TDateTime data, TDateTime hora, int repeticao, const QString &texto)
{
    DataLembrete = data;
    HoraLembrete = hora;
    RepeticaoLembrete = repeticao;
    grupo->setDateTime(DataLembrete + HoraLembrete);
    const bool codigoValido = RepeticaoLembrete >= SemRepeticao && RepeticaoLembrete <= Anual;
    comboRepeticao->setCurrentIndex(codigoValido ? RepeticaoLembrete - 1 : -1);
    memoLembrete->setStoredText(Memo::cutToLength(texto, memoLembrete->maxLength()));
}

void TformExibeLembretes::FormActivate()
{
    memoLembrete->setColors(CorFundo, CorTexto);
}

ChaveLembrete TformExibeLembretes::chaveAtual() const
{
    return {DataLembrete, HoraLembrete, CodigoLembrete};
}

// Exibindo := value on the row with the window's key. Failures are reported, never
// raised: the show and close handling go on.
void TformExibeLembretes::marcaExibindo(bool exibindo)
{
    try {
        MarcaExibindo(*m_lembretes, chaveAtual(), exibindo);
    } catch (const std::exception &error) {
        reportaErro(textoDe(error));
    }
}

void TformExibeLembretes::buttonOkClick()
{
    // Both computed before anything is written.
    const int item = repeticao->code();
    Transferencia t{grupo->date(), grupo->time(), item, memoLembrete->storedText(), std::nullopt};
    if (item == Personalizada && repeticao->ruleChanged())
        t.regra = repeticao->ruleColumn();
    executa(t);
}

void TformExibeLembretes::Button2Click()
{
    bool sim = false;
    if (!caixa([this, &sim] { sim = MessageBox::ask(this, textoExcluir()); }) || !sim)
        return;
    const int item = repeticao->code();
    executa(Exclusao{item, RepeticaoLembrete, item == Personalizada ? repeticao->ruleColumn() : QString()});
}

void TformExibeLembretes::executa(const PassoLembrete &passo)
{
    setEnabled(false);
    ChaveLembrete chave = chaveAtual();
    QString erro;
    bool achou = true;
    try {
        achou = AplicaPasso(*m_lembretes, chave, passo);
    } catch (const std::exception &error) {
        erro = textoDe(error);
    }
    DataLembrete = chave.data;
    HoraLembrete = chave.hora;
    if (!achou && !caixa([this] { MessageBox::notice(this, textoErroIndice()); }))
        return;
    setEnabled(true);
    if (!erro.isEmpty()) {
        // Nothing was stored: the window stays open with what the user typed, so
        // the step can be tried again.
        reportaErro(erro + QStringLiteral("\n\n") + textoNaoGravado());
        return;
    }
    close();
}

// The message loop of a box lets everything else run, going to the tray too, which
// closes this window (the platform frees it only once the box has ended). Returns
// whether the window is still open afterwards (false: the handler stops there).
bool TformExibeLembretes::caixa(const std::function<void()> &mostra)
{
    mostra();
    return isVisible();
}

void TformExibeLembretes::FormClose()
{
    if (m_joinedModalHidden)
        disconnect(m_joinedModalHidden);
    marcaExibindo(false);
}

// Reaches the window from every control without a menu of its own (the memo and the
// spin fields keep theirs). popup(), not exec(): a nested loop could close the window
// under its own menu.
void TformExibeLembretes::contextMenuEvent(QContextMenuEvent *event)
{
    if (!isEnabled())
        return;
    const QPoint onde = event->reason() == QContextMenuEvent::Mouse
        ? event->globalPos()
        : mapToGlobal(QPoint(width() / 2, height() / 2));
    createMenuAdiar();
    menuAdiar->popup(onde);
    event->accept();
}

void TformExibeLembretes::adia(int opcao)
{
    if (!isEnabled() || !isVisible() || opcao < 0 || opcao >= kAdiar.size())
        return;
    static constexpr int kMinutos[] = {5, 10, 15, 30, 60};
    const QDateTime agora = Clock::current().now();
    const QDateTime alvo = opcao < 5 ? agora.addSecs(kMinutos[opcao] * 60) : agora.addDays(1);
    const QDate dia = alvo.date();
    const QTime minuto(alvo.time().hour(), alvo.time().minute());
    if (QDateTime(dia, minuto) > QDateTime(QDate(2050, 12, 31), QTime(23, 59))) {
        caixa([this] { MessageBox::notice(this, textoAdiarAlem()); });
        return;
    }
    // The fields then hold the new time, and "&OK" stores it with what else is shown.
    grupo->setDateTime(FromQDate(dia) + FromQTime(minuto));
    buttonOkClick();
}

} // namespace avisora
