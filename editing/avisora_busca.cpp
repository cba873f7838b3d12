// The search window "Lembretes cadastrados".
#include "editing/avisora_busca.h"

#include "datetime_entry/datetime_rules.h"
#include "platform/geometry.h"
#include "platform/artwork.h"
#include "platform/db_controls.h"
#include "platform/grad_btn.h"
#include "platform/spin_edit.h"
#include "settings/avisora_configdados.h"
#include "store/engine.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include <iterator>

namespace avisora {

namespace {

// Client area size and fixed screen position; the form is placed at these coordinates rather than
// centred.
constexpr int kClientWidth = 392;
constexpr int kClientHeight = 322;
constexpr int kLeft = 235;
constexpr int kTop = 128;

// Returns the same pointer with its type, so each control is created, named and stored in one
// assignment.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// Matches one exact day, with the newest time first.
const QString TformProcuraLembretes::kSqlDoDia = QStringLiteral(
    "select * from lembretes where data = :now order by data descending,hora descending");
// Both bounds are inclusive and are not reordered, so a first day later than the last day returns
// no rows.
const QString TformProcuraLembretes::kSqlEntre = QStringLiteral(
    "select * from lembretes where data >= :now1 and data <= :now2 order by data descending,hora descending");
// A reminder counts as future when its date is after today, or when it is today at or after the
// current time. At 14:30:00, a reminder today at 14:30:00 is included, one today at 14:29 is not,
// and any later date is included at any hour.
const QString TformProcuraLembretes::kSqlFuturos = QStringLiteral(
    "select * from lembretes where (data > :dnow) or ((hora >= :hnow) and (data = :dnow)) order by data descending,hora descending");

// The query and its data source are built before createControls, because the grid and the memo
// bind to DataSource1 there.
TformProcuraLembretes::TformProcuraLembretes(QWidget *owner) : Form(owner)
{
    setObjectName(QStringLiteral("formProcuraLembretes"));
    setWindowTitle(QStringLiteral("Lembretes cadastrados"));
    setFont(Artwork::sansSerif(11));
    setClientSize(kClientWidth, kClientHeight); // the form draws the shared background picture
    setMinimizeButton(true);
    setCentered(false);
    move(kLeft, kTop);

    QueryBusca = named(new Query(this), "QueryBusca");
    // "Futuros" holds nearly every stored reminder: the grid reads them as it scrolls.
    QueryBusca->setFetchOnDemand(true);
    // The grid and the memo share this source, so the memo shows the text of whichever row is
    // current in the grid.
    DataSource1 = named(new DataSource(QueryBusca, this), "DataSource1");
    createControls();
    placeControls();
}

TformProcuraLembretes::~TformProcuraLembretes() = default;

void TformProcuraLembretes::createControls()
{
    GroupBox1 = named(new QGroupBox(QStringLiteral("Procura lembretes"), this), "GroupBox1");
    // A white Window colour with auto-fill makes the group box paint an opaque panel over the
    // form's background picture.
    QPalette white = GroupBox1->palette();
    white.setColor(QPalette::Window, Qt::white);
    GroupBox1->setPalette(white);
    GroupBox1->setAutoFillBackground(true);

    Radio1 = named(new QRadioButton(QStringLiteral("Do dia"), GroupBox1), "Radio1");
    spinDia = named(new SpinEdit(GroupBox1), "spinDia");
    spinMes = named(new SpinEdit(GroupBox1), "spinMes");
    spinAno = named(new SpinEdit(GroupBox1), "spinAno");
    Radio2 = named(new QRadioButton(QStringLiteral("Entre"), GroupBox1), "Radio2");
    spinDia1 = named(new SpinEdit(GroupBox1), "spinDia1");
    spinMes1 = named(new SpinEdit(GroupBox1), "spinMes1");
    spinAno1 = named(new SpinEdit(GroupBox1), "spinAno1");
    Label1 = named(new QLabel(QStringLiteral("e"), GroupBox1), "Label1");
    spinDia2 = named(new SpinEdit(GroupBox1), "spinDia2");
    spinMes2 = named(new SpinEdit(GroupBox1), "spinMes2");
    spinAno2 = named(new SpinEdit(GroupBox1), "spinAno2");
    Radio3 = named(new QRadioButton(QStringLiteral("Futuros"), GroupBox1), "Radio3");
    Button1 = named(new GradBtn(QStringLiteral("Procurar"), GroupBox1), "Button1");
    // "Do dia" is checked only here; FormShow does not reset it, so the mode chosen survives
    // between showings.
    Radio1->setChecked(true);

    // Date-only groups without a holiday label.
    grupoDia = new DateTimeGroup(spinDia, spinMes, spinAno, nullptr, nullptr, nullptr, this);
    // The three null arguments leave out the hour, the minute and the label, so each group edits a
    // date only.
    grupoDe = new DateTimeGroup(spinDia1, spinMes1, spinAno1, nullptr, nullptr, nullptr, this);
    grupoAte = new DateTimeGroup(spinDia2, spinMes2, spinAno2, nullptr, nullptr, nullptr, this);
    grupoDia->nameFields(QStringLiteral("Do dia"));
    grupoDe->nameFields(QStringLiteral("Entre, primeiro dia"));
    grupoAte->nameFields(QStringLiteral("Entre, último dia"));

    DBGrid1 = named(new DBGrid(this), "DBGrid");
    DBGrid1->setDataSource(DataSource1);
    // The two columns are there from the start, with their titles over the empty
    // grid; each search binds them again to the result's fields.
    DBGrid1->setColumns({QStringLiteral("Data"), QStringLiteral("Hora")});

    DBMemoLembretes = named(new DBMemo(this), "DBMemoLembretes");
    DBMemoLembretes->setDataSource(DataSource1);
    DBMemoLembretes->setAccessibleName(QStringLiteral("Texto do lembrete"));
    DBGrid1->setAccessibleName(QStringLiteral("Lembretes encontrados"));
    DBMemoLembretes->setReadOnlyLink(true);
    DBMemoLembretes->setMaxLength(1023); // a longer row shows its first 1023 characters
    DBMemoLembretes->setWordWrap(true);
    DBMemoLembretes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBMemoLembretes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    ButtonOk = named(new GradBtn(QStringLiteral("&OK"), this), "ButtonOk");

    connect(Button1, &QPushButton::clicked, this, &TformProcuraLembretes::Button1Click);
    connect(ButtonOk, &QPushButton::clicked, this, &TformProcuraLembretes::ButtonOkClick);

    // Tab order follows the layout: each mode's radio button, then its fields from left to right,
    // then the search button, the results and OK.
    chainTabOrder({Radio1, spinDia, spinMes, spinAno, Radio2, spinDia1, spinMes1, spinAno1, spinDia2, spinMes2,
                   spinAno2, Radio3, Button1, DBGrid1, DBMemoLembretes, ButtonOk});
}

// Must run after createControls, since it positions the controls created there.
void TformProcuraLembretes::placeControls()
{
    // Left, top, width, height; inside GroupBox1 relative to the group box. A width of 0
    // leaves a label or radio button at its own size.
    applyPlaces({
        // control          left  top  width height
        {GroupBox1,            39,   58,  349,   91},  // "Procura lembretes"
        {Radio1,                8,   19,    0,    0},  //   "Do dia"
        {spinDia,              66,   16,   35,   22},
        {spinMes,             103,   16,   35,   22},
        {spinAno,             139,   16,   53,   22},
        {Radio2,                8,   43,    0,    0},  //   "Entre"
        {spinDia1,             66,   40,   35,   22},
        {spinMes1,            103,   40,   35,   22},
        {spinAno1,            139,   40,   53,   22},
        {Label1,              201,   44,    0,    0},  //   "e"
        {spinDia2,            216,   40,   35,   22},
        {spinMes2,            253,   40,   35,   22},
        {spinAno2,            289,   40,   53,   22},
        {Radio3,                8,   67,    0,    0},  //   "Futuros"
        {Button1,             272,   66,   69,   20},  //   "Procurar"
        {DBGrid1,              39,  155,  163,  130},
        {DBMemoLembretes,     202,  155,  186,  130},
        {ButtonOk,            317,  291,   69,   25},  // "&OK"
    });
}

// Closing the query empties the grid and the memo on every showing. TDateTime counts days, so hoje
// + 7 is one week ahead: shown on the 10th, "Entre" starts as the 10th to the 17th.
void TformProcuraLembretes::FormShow()
{
    QueryBusca->close();
    const TDateTime hoje = Date();
    grupoDia->setDate(hoje);
    grupoDe->setDate(hoje);
    grupoAte->setDate(hoje + 7);
}

// The memo colours are applied again on every activation, not once at construction.
void TformProcuraLembretes::FormActivate()
{
    DBMemoLembretes->setColors(CorFundo, CorTexto);
}

void TformProcuraLembretes::Button1Click()
{
    // The query is closed before its SQL and parameters are replaced, and it stays closed if
    // preparing or opening throws.
    QueryBusca->close();
    try {
        // The three radio buttons share one group box, so the final else branch is the "Futuros"
        // mode.
        if (Radio1->isChecked()) {
            QueryBusca->setSql(kSqlDoDia);
            // Sent as a Date parameter, so only the day is compared.
            QueryBusca->setParam(QStringLiteral("now"), Query::ParamType::Date, grupoDia->date());
        } else if (Radio2->isChecked()) {
            QueryBusca->setSql(kSqlEntre);
            QueryBusca->setParam(QStringLiteral("now1"), Query::ParamType::Date, grupoDe->date());
            QueryBusca->setParam(QStringLiteral("now2"), Query::ParamType::Date, grupoAte->date());
        } else {
            // One reading of the clock for both values, so that a search run across
            // midnight cannot pair one day's date with the other day's time.
            const QDateTime agora = Clock::current().now();
            // The seconds are kept and the milliseconds set to zero. At 14:30:45.678 the parameter
            // is 14:30:45.000, so a reminder stored at 14:30:45 still counts as future.
            const QTime hora = agora.time();
            QueryBusca->setSql(kSqlFuturos);
            QueryBusca->setParam(QStringLiteral("dnow"), Query::ParamType::Date, FromQDate(agora.date()));
            QueryBusca->setParam(QStringLiteral("hnow"), Query::ParamType::Time,
                                 EncodeTime(hora.hour(), hora.minute(), hora.second(), 0));
        }
        // An exception from either prepare or open lands in the catch below.
        QueryBusca->prepare();
        QueryBusca->open();
    } catch (const std::exception &error) {
        QueryBusca->close(); // the grid and the memo stay empty
        Application::instance()->showException(error);
        return;
    }
    // Reached only when the query opened; a failed search returns above and leaves these bindings
    // as they were.
    DBMemoLembretes->setDataField(QStringLiteral("lembrete"));
    DBGrid1->setColumns({QStringLiteral("Data"), QStringLiteral("Hora")});
}

// The pick is the query's current row, which is the row selected in the grid.
void TformProcuraLembretes::ButtonOkClick()
{
    // With no current row the result fields keep their previous values and the caller sees Cancel.
    if (QueryBusca->isEmpty()) {
        setModalResult(ModalResult::Cancel);
        return;
    }
    // Codigo, Data and Hora together form the key the caller uses to find the reminder.
    CodigoEscolhido = static_cast<int>(QueryBusca->asInteger(QStringLiteral("Codigo")));
    DataEscolhida = QueryBusca->asDateTime(QStringLiteral("Data"));
    // Hora is read as a TDateTime, the same type as Data.
    HoraEscolhida = QueryBusca->asDateTime(QStringLiteral("Hora"));
    setModalResult(ModalResult::Ok);
}

} // namespace avisora
