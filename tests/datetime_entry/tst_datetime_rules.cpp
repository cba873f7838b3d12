// The date-time entry rules on spin fields of their own, without any window.
#include "datetime_entry/datetime_rules.h"

#include "platform/core/datetime.h"
#include "platform/spin_edit.h"
#include "settings/avisora_configdados.h"
#include "store/avisora_dados.h"
#include "tests/support/core/test_alias.h"
#include "tests/support/test_main.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace avisora;

namespace {

// One group of five fields (or three, date-only) with its label, as a window has it.
struct Fields {
    // Exercises DateTimeGroup, the rules that tie day, month, year, hour and minute spin fields
    // together, on SpinEdits owned by a window that is never shown unless a case needs mouse
    // input. Fields builds one group the way a window would and logs each writeBack and
    // dayMonthWriteBack request as the text the fields show at that moment, so cases can check the
    // final values as well as the order and contents of nested requests. set() parses "d/m/yyyy
    // hh:mm", pushes the value through setDateTime or setDate and then clears both logs, so every
    // case starts from a settled group. initTestCase installs one alias with a small holiday
    // table, plus a data module, for the whole run, and the label cases land on the days of that
    // table.
    explicit Fields(bool withTime = true, bool withLabel = true)
    {
        dia = new SpinEdit(&parent);
        mes = new SpinEdit(&parent);
        ano = new SpinEdit(&parent);
        if (withTime) {
            hora = new SpinEdit(&parent);
            minuto = new SpinEdit(&parent);
        }
        if (withLabel)
            label = new QLabel(QStringLiteral("labelHoje"), &parent);
        int x = 0;
        // Absent hour and minute fields are skipped, but x still advances, so the fields that
        // exist keep the same places. Each field gets a real size, which the clicks on its buttons
        // in buttonsStep use.
        for (SpinEdit *field : {dia, mes, ano, hora, minuto}) {
            if (field)
                field->setGeometry(x, 0, 53, 22);
            x += 60;
        }
        if (label)
            label->setGeometry(0, 30, 232, 53);
        group = std::make_unique<DateTimeGroup>(dia, mes, ano, hora, minuto, label);
        // The lambdas capture this and record shown() at the moment of each request. A request
        // made in the middle of a cascade therefore logs intermediate values, such as minute 60.
        group->writeBack = [this] { writeBacks << shown(); };
        group->dayMonthWriteBack = [this] { dayMonthWriteBacks << shown(); };
    }

    // "d/m/yyyy hh:mm" of what the fields show, sentinels and all.
    QString shown() const
    {
        // Prints the raw spin values, so sentinels such as day 32 or minute 60 appear as they are.
        // Day and month are unpadded, while hour and minute use two digits.
        QString s = QStringLiteral("%1/%2/%3").arg(dia->value()).arg(mes->value()).arg(ano->value());
        if (hora)
            s += QStringLiteral(" %1:%2").arg(hora->value(), 2, 10, QLatin1Char('0')).arg(minuto->value(), 2, 10, QLatin1Char('0'));
        return s;
    }

    void set(const QString &text)
    {
        // The time part is optional so that date-only groups can be set with "d/m/yyyy".
        static const QRegularExpression re(QStringLiteral(R"(^(\d+)/(\d+)/(\d+)(?: (\d+):(\d+))?$)"));
        const auto m = re.match(text);
        Q_ASSERT(m.hasMatch());
        // EncodeDate takes year, month and day, so the captures are read in reverse of the
        // d/m/yyyy text.
        TDateTime value = EncodeDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (!m.captured(4).isEmpty())
            value += EncodeTime(m.captured(4).toInt(), m.captured(5).toInt());
        // A date-only group has no hour field and takes setDate instead.
        if (hora)
            group->setDateTime(value);
        else
            group->setDate(value);
        // Clearing both logs after setting means the requests made by set itself are never counted
        // by a case.
        writeBacks.clear();
        dayMonthWriteBacks.clear();
    }

    SpinEdit *field(const QString &name) const
    {
        if (name == u"dia") return dia;
        if (name == u"mes") return mes;
        if (name == u"ano") return ano;
        if (name == u"hora") return hora;
        // Any name other than the four above maps to the minute field.
        return minuto;
    }

    // The label as a refresh leaves it untouched: a marker text, shown.
    void markLabel()
    {
        // Together with labelRefreshed, the marker detects any refresh, because a refresh either
        // hides the label or replaces this text.
        label->setText(QStringLiteral("marcador"));
        label->show();
    }
    bool labelRefreshed() const { return label->isHidden() || label->text() != u"marcador"; }

    // Members are destroyed in reverse order, so group goes before parent, while the fields it
    // refers to still exist. parent owns the spin fields and the label.
    QWidget parent;
    SpinEdit *dia = nullptr, *mes = nullptr, *ano = nullptr, *hora = nullptr, *minuto = nullptr;
    QLabel *label = nullptr;
    std::unique_ptr<DateTimeGroup> group;
    QStringList writeBacks, dayMonthWriteBacks;
};

// month must be 1–12. It is used only to build readable row names.
QString monthName(int month)
{
    static const char *names[] = {"janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho",
                                  "agosto", "setembro", "outubro", "novembro", "dezembro"};
    return QString::fromUtf8(names[month - 1]);
}

} // namespace

class TestDateTimeRules : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void startingValues();
    void steps_data();
    void steps();
    void monthLengths_data();
    void monthLengths();
    void stepDownFromFirstDay_data();
    void stepDownFromFirstDay();
    void spanEnds_data();
    void spanEnds();
    void yearBoundRunsNoRule();
    void writeBackRequests();
    void settingShownValueRunsNoRule();
    void setDateTimeOrderAndClamps_data();
    void setDateTimeOrderAndClamps();
    void dateAndTimeReadBack();
    void keysAreDiscarded();
    void buttonsStep();
    void dateOnlyGroup();
    void nestedRulesReadFieldsAfresh();

    void labelRefreshedByDayMonthYear_data();
    void labelRefreshedByDayMonthYear();
    void labelShowsHolidayText();
    void labelBeforeAnyRule();

private:
    std::unique_ptr<test::TestAlias> m_alias;
    std::unique_ptr<TDataModule1> m_module;
};

void TestDateTimeRules::initTestCase()
{
    // One alias for the whole program (the rules only read it): a holiday table of
    // a few days the cases land on.
    AliasRows rows = test::smallRows();
    // These rows replace the holiday table of smallRows(). 5 March 2024 and 29 February 2024 are
    // non-holiday rows, and 1 January 2025 holds two commemorations.
    rows.feriados = {{QDate(2024, 3, 5), false, QStringLiteral("Dia do Teste")},
                     {QDate(2024, 12, 25), true, QStringLiteral("Natal")},
                     {QDate(2025, 1, 1), true, QStringLiteral("Confraternização Universal#Dia Mundial da Paz")},
                     {QDate(2024, 2, 29), false, QStringLiteral("Dia bissexto")}};
    m_alias = std::make_unique<test::TestAlias>(rows);
    m_module = std::make_unique<TDataModule1>();
}

void TestDateTimeRules::cleanupTestCase()
{
    // Torn down in the reverse order of creation.
    m_module.reset();
    m_alias.reset();
}

void TestDateTimeRules::startingValues()
{
    Fields f;
    // Before any set the fields show 1/1/1999 23:59.
    QCOMPARE(f.shown(), QString("1/1/1999 23:59"));
    // Each range runs one past its real ends (day 0–32, month 0–13, hour −1–24, minute −1–60). The
    // extra values are sentinels the rules turn into a carry into the neighbouring field. The year
    // range 1999–2050 has no sentinel, so at its ends the field simply stops.
    QCOMPARE(f.dia->minValue(), 0);
    QCOMPARE(f.dia->maxValue(), 32);
    QCOMPARE(f.mes->minValue(), 0);
    QCOMPARE(f.mes->maxValue(), 13);
    QCOMPARE(f.ano->minValue(), 1999);
    QCOMPARE(f.ano->maxValue(), 2050);
    QCOMPARE(f.hora->minValue(), -1);
    QCOMPARE(f.hora->maxValue(), 24);
    QCOMPARE(f.minuto->minValue(), -1);
    QCOMPARE(f.minuto->maxValue(), 60);
    QVERIFY(!f.group->holdsSentinel());
    // Before any rule ran the label keeps its design caption.
    QCOMPARE(f.label->text(), QString("labelHoje"));
}

void TestDateTimeRules::steps_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("result");

    // The worked cascades.
    QTest::newRow("1: 31 de dezembro de 2024 23:59, minuto acima") << "31/12/2024 23:59" << "minuto" << 1 << "1/1/2025 00:00";
    QTest::newRow("2: 1 de março de 2024 00:00, minuto abaixo") << "1/3/2024 00:00" << "minuto" << -1 << "29/2/2024 23:59";
    QTest::newRow("3: 1 de abril de 2024, dia abaixo") << "1/4/2024 10:00" << "dia" << -1 << "31/3/2024 10:00";
    // April has 30 days, so the day 31 carried over from March is clamped to 30.
    QTest::newRow("4: 31 de março de 2024, mês acima") << "31/3/2024 10:00" << "mes" << 1 << "30/4/2024 10:00";
    QTest::newRow("5: 29 de fevereiro de 2024, ano acima") << "29/2/2024 10:00" << "ano" << 1 << "28/2/2025 10:00";
    QTest::newRow("6: 31 de dezembro de 2050 23:59, minuto acima") << "31/12/2050 23:59" << "minuto" << 1 << "31/12/2050 23:59";
    QTest::newRow("6: 1 de janeiro de 1999 00:00, minuto abaixo") << "1/1/1999 00:00" << "minuto" << -1 << "1/1/1999 00:00";

    // Across the year, both ways, by hour and by minute.
    QTest::newRow("1 de janeiro de 2025 00:00, minuto abaixo") << "1/1/2025 00:00" << "minuto" << -1 << "31/12/2024 23:59";
    QTest::newRow("31 de dezembro de 2024 23:10, hora acima") << "31/12/2024 23:10" << "hora" << 1 << "1/1/2025 00:10";
    QTest::newRow("1 de janeiro de 2025 00:10, hora abaixo") << "1/1/2025 00:10" << "hora" << -1 << "31/12/2024 23:10";
    QTest::newRow("hora acima no meio do dia") << "15/6/2024 10:59" << "hora" << 1 << "15/6/2024 11:59";
    QTest::newRow("minuto acima muda a hora") << "15/6/2024 10:59" << "minuto" << 1 << "15/6/2024 11:00";
    QTest::newRow("minuto abaixo muda a hora") << "15/6/2024 11:00" << "minuto" << -1 << "15/6/2024 10:59";
    QTest::newRow("hora acima no último dia do mês") << "30/4/2024 23:30" << "hora" << 1 << "1/5/2024 00:30";
    QTest::newRow("hora abaixo no primeiro dia de março não bissexto") << "1/3/2023 00:30" << "hora" << -1 << "28/2/2023 23:30";

    // Month and year changes clamp a day the new month lacks.
    QTest::newRow("31 de janeiro, mês acima (2023)") << "31/1/2023 08:00" << "mes" << 1 << "28/2/2023 08:00";
    QTest::newRow("30 de janeiro, mês acima (2024)") << "30/1/2024 08:00" << "mes" << 1 << "29/2/2024 08:00";
    QTest::newRow("31 de maio, mês abaixo") << "31/5/2024 08:00" << "mes" << -1 << "30/4/2024 08:00";
    QTest::newRow("31 de dezembro, mês abaixo") << "31/12/2024 08:00" << "mes" << -1 << "30/11/2024 08:00";
    QTest::newRow("31 de março, mês abaixo (bissexto)") << "31/3/2024 08:00" << "mes" << -1 << "29/2/2024 08:00";
    QTest::newRow("29 de fevereiro de 2024, ano abaixo") << "29/2/2024 08:00" << "ano" << -1 << "28/2/2023 08:00";
    QTest::newRow("28 de fevereiro de 2023, ano acima (bissexto)") << "28/2/2023 08:00" << "ano" << 1 << "28/2/2024 08:00";
    QTest::newRow("dezembro, mês acima vira o ano") << "31/12/2024 08:00" << "mes" << 1 << "31/1/2025 08:00";
    QTest::newRow("janeiro, mês abaixo volta o ano") << "31/1/2025 08:00" << "mes" << -1 << "31/12/2024 08:00";
    QTest::newRow("dezembro de 2050, mês acima") << "15/12/2050 08:00" << "mes" << 1 << "15/12/2050 08:00";
    QTest::newRow("janeiro de 1999, mês abaixo") << "15/1/1999 08:00" << "mes" << -1 << "15/1/1999 08:00";
    QTest::newRow("31 de dezembro de 2050, dia acima") << "31/12/2050 08:00" << "dia" << 1 << "31/12/2050 08:00";
    QTest::newRow("1 de janeiro de 1999, dia abaixo") << "1/1/1999 08:00" << "dia" << -1 << "1/1/1999 08:00";
}

void TestDateTimeRules::steps()
{
    QFETCH(QString, start);
    QFETCH(QString, field);
    QFETCH(int, step);
    QFETCH(QString, result);
    Fields f;
    f.set(start);
    QCOMPARE(f.shown(), start);
    // keyClick sends the keys through the spin box's own key handling, while other cases call
    // stepUp and stepDown directly.
    if (step > 0)
        QTest::keyClick(f.field(field), Qt::Key_Up);
    else
        QTest::keyClick(f.field(field), Qt::Key_Down);
    QCOMPARE(f.shown(), result);
    QVERIFY(!f.group->holdsSentinel());
    // After any step the day field's maximum is the month's length plus one, the sentinel above
    // the last day. For February 2024 that gives 30.
    QDate d(f.ano->value(), f.mes->value(), 1);
    QCOMPARE(f.dia->maxValue(), d.daysInMonth() + 1);
}

void TestDateTimeRules::monthLengths_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("lastDay");

    // Month lengths for 2023, which is not a leap year.
    const int months[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m)
        QTest::addRow("%s de 2023", qPrintable(monthName(m))) << 2023 << m << months[m - 1];
    // Every fourth year from 2000 to 2048 is a leap year, 2000 included because it is divisible by
    // 400. The later loop samples the non-leap years, including both span ends.
    for (int y = 2000; y <= 2048; y += 4)
        QTest::addRow("fevereiro de %d (bissexto)", y) << y << 2 << 29;
    for (int y : {1999, 2001, 2002, 2003, 2025, 2049, 2050})
        QTest::addRow("fevereiro de %d", y) << y << 2 << 28;
}

void TestDateTimeRules::monthLengths()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, lastDay);
    Fields f;
    f.set(QStringLiteral("1/%1/%2 12:00").arg(month).arg(year));
    QCOMPARE(f.dia->maxValue(), lastDay + 1);
    // Stepping from day 2 up to the last day stays within the month and never touches the month
    // field.
    for (int d = 2; d <= lastDay; ++d) {
        f.dia->stepUp();
        QCOMPARE(f.dia->value(), d);
        QCOMPARE(f.mes->value(), month);
    }
    // One more step gives day 1 of the next month.
    f.dia->stepUp();
    const QDate next = QDate(year, month, lastDay).addDays(1);
    // Past 31 December 2050 the carry would leave the span, so the fields stay where they were.
    if (next.year() <= 2050)
        QCOMPARE(f.shown(), QStringLiteral("%1/%2/%3 12:00").arg(next.day()).arg(next.month()).arg(next.year()));
    else
        QCOMPARE(f.shown(), QStringLiteral("31/12/2050 12:00"));
}

void TestDateTimeRules::stepDownFromFirstDay_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");

    for (int m = 1; m <= 12; ++m)
        QTest::addRow("1 de %s de 2023", qPrintable(monthName(m))) << 2023 << m;
    QTest::newRow("1 de março de 2024 (bissexto)") << 2024 << 3;
    QTest::newRow("1 de março de 2000 (bissexto)") << 2000 << 3;
    QTest::newRow("1 de março de 2050") << 2050 << 3;
    QTest::newRow("1 de janeiro de 2000") << 2000 << 1;
}

void TestDateTimeRules::stepDownFromFirstDay()
{
    QFETCH(int, year);
    QFETCH(int, month);
    Fields f;
    f.set(QStringLiteral("1/%1/%2 07:45").arg(month).arg(year));
    // Stepping down from day 1 reaches the sentinel 0, which the rules turn into the previous
    // month's last day. For 1 March 2024 that is 29 February 2024, with a day maximum of 30.
    f.dia->stepDown();
    const QDate before = QDate(year, month, 1).addDays(-1);
    QCOMPARE(f.shown(), QStringLiteral("%1/%2/%3 07:45").arg(before.day()).arg(before.month()).arg(before.year()));
    QCOMPARE(f.dia->maxValue(), before.daysInMonth() + 1);
    // and back up again
    f.dia->stepUp();
    QCOMPARE(f.shown(), QStringLiteral("1/%1/%2 07:45").arg(month).arg(year));
}

void TestDateTimeRules::spanEnds_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("step");

    // Ten rows in all: every field, stepped outward at each end of the span.
    for (const char *field : {"dia", "mes", "ano", "hora", "minuto"}) {
        QTest::addRow("31/12/2050 23:59, %s acima", field) << "31/12/2050 23:59" << field << 1;
        QTest::addRow("1/1/1999 00:00, %s abaixo", field) << "1/1/1999 00:00" << field << -1;
    }
}

void TestDateTimeRules::spanEnds()
{
    QFETCH(QString, start);
    QFETCH(QString, field);
    QFETCH(int, step);
    Fields f;
    f.set(start);
    // Three presses make sure that repeated steps at a bound also change nothing and leave no
    // sentinel behind.
    for (int i = 0; i < 3; ++i) {
        if (step > 0)
            f.field(field)->stepUp();
        else
            f.field(field)->stepDown();
        QCOMPARE(f.shown(), start);
    }
    QVERIFY(!f.group->holdsSentinel());
}

void TestDateTimeRules::yearBoundRunsNoRule()
{
    Fields f;
    f.set("15/6/2050 10:00");
    f.markLabel();
    // At its own maximum the year field does not change value, so no rule runs. That differs from
    // a carry, which does run the rules.
    f.ano->stepUp();
    QCOMPARE(f.shown(), QString("15/6/2050 10:00"));
    QVERIFY(f.writeBacks.isEmpty());
    QVERIFY(!f.labelRefreshed());

    f.set("15/6/1999 10:00");
    f.markLabel();
    f.ano->stepDown();
    QCOMPARE(f.shown(), QString("15/6/1999 10:00"));
    QVERIFY(f.writeBacks.isEmpty());
    QVERIFY(!f.labelRefreshed());
}

void TestDateTimeRules::writeBackRequests()
{
    Fields f;
    // Cascade 1: every hour, minute and year rule ends with a request, nested ones
    // too; the last one sees the settled values.
    f.set("31/12/2024 23:59");
    f.minuto->stepUp();
    QVERIFY(!f.writeBacks.isEmpty());
    QCOMPARE(f.writeBacks.last(), QString("1/1/2025 00:00"));
    QVERIFY(f.writeBacks.contains("1/1/2025 24:60")); // the year rule, inside the carry
    // The day and month rules request the added write-back at their ends.
    QVERIFY(!f.dayMonthWriteBacks.isEmpty());
    // The last day/month request still shows hour 24 and minute 60, so the day and month rules
    // finish before the hour and minute leave their sentinels.
    QCOMPARE(f.dayMonthWriteBacks.last(), QString("1/1/2025 24:60"));

    // The year rule requests it after its clamp.
    f.set("29/2/2024 10:00");
    f.ano->stepUp();
    // Exactly one request, made with the clamped day already in place.
    QCOMPARE(f.writeBacks, QStringList{"28/2/2025 10:00"});
    // the clamp set the day: the day rule ran inside the year rule, before its request
    QCOMPARE(f.dayMonthWriteBacks, QStringList{"28/2/2025 10:00"});

    // A day or month step that stays in the year requests only the added one.
    f.set("10/5/2024 10:00");
    f.dia->stepUp();
    // A step that stays within the year produces no general write-back.
    QCOMPARE(f.writeBacks, QStringList{});
    QCOMPARE(f.dayMonthWriteBacks, QStringList{"11/5/2024 10:00"});
    f.mes->stepUp();
    QCOMPARE(f.writeBacks, QStringList{});
    QCOMPARE(f.dayMonthWriteBacks, (QStringList{"11/5/2024 10:00", "11/6/2024 10:00"}));

    // An hour step that stays in the day: one request, no day or month request.
    f.set("10/5/2024 10:00");
    f.hora->stepUp();
    QCOMPARE(f.writeBacks, QStringList{"10/5/2024 11:00"});
    // An hour step that stays within the day runs no day or month rule.
    QCOMPARE(f.dayMonthWriteBacks, QStringList{});

    // Minute 59 up: the hour rule requests while the minute still shows 60 (the
    // window skips a request made with a sentinel shown); the minute rule, nested and
    // then its outer run, request again with the settled values.
    f.set("10/5/2024 10:59");
    f.minuto->stepUp();
    QCOMPARE(f.writeBacks, (QStringList{"10/5/2024 11:60", "10/5/2024 11:00", "10/5/2024 11:00"}));
}

void TestDateTimeRules::settingShownValueRunsNoRule()
{
    Fields f;
    f.set("5/3/2024 10:30");
    f.markLabel();
    // Setting a field to the value it already shows emits no change, so no rule runs.
    for (SpinEdit *field : {f.dia, f.mes, f.ano, f.hora, f.minuto})
        field->setValue(field->value());
    QVERIFY(f.writeBacks.isEmpty());
    QVERIFY(f.dayMonthWriteBacks.isEmpty());
    QVERIFY(!f.labelRefreshed());

    // Setting the group to the date it shows runs no rule, but the label is made
    // to match the date shown.
    f.set("5/3/2024 10:30");
    QVERIFY(f.writeBacks.isEmpty());
    QVERIFY(f.labelRefreshed());
    QVERIFY(!f.label->isHidden());
    QVERIFY(f.label->text().contains("Dia do Teste"));
}

void TestDateTimeRules::setDateTimeOrderAndClamps_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("shown");

    // Seconds and milliseconds are dropped, not rounded: 08:30:59.999 shows as 08:30.
    QTest::newRow("seconds are dropped") << "1/1/2024 00:00" << QDateTime(QDate(2024, 7, 9), QTime(8, 30, 59, 999)) << "9/7/2024 08:30";
    QTest::newRow("31 January while January is shown") << "15/1/2024 10:00" << QDateTime(QDate(2024, 1, 31), QTime(10, 0)) << "31/1/2024 10:00";
    // Each start shows a month whose day range cannot hold the target day, for example February
    // with maximum 30 and a target of 31 March. The expected text shows that the day survives the
    // month change instead of being clamped.
    QTest::newRow("31 March from February") << "29/2/2024 10:00" << QDateTime(QDate(2024, 3, 31), QTime(10, 0)) << "31/3/2024 10:00";
    QTest::newRow("30 April from 31 March") << "31/3/2024 10:00" << QDateTime(QDate(2024, 4, 30), QTime(10, 0)) << "30/4/2024 10:00";
    QTest::newRow("29 February from another year") << "31/1/2023 10:00" << QDateTime(QDate(2024, 2, 29), QTime(10, 0)) << "29/2/2024 10:00";
    // Years outside 1999–2050 are clamped to the nearer end while day, month and time are kept. 29
    // February 2052 has no counterpart in 2050, so its day drops to 28.
    QTest::newRow("a year after the span") << "1/1/2024 00:00" << QDateTime(QDate(2060, 6, 15), QTime(9, 5)) << "15/6/2050 09:05";
    QTest::newRow("a year before the span") << "1/1/2024 00:00" << QDateTime(QDate(1990, 3, 3), QTime(9, 5)) << "3/3/1999 09:05";
    QTest::newRow("29 February after the span") << "1/1/2024 00:00" << QDateTime(QDate(2052, 2, 29), QTime(9, 5)) << "28/2/2050 09:05";
    // Only the year is clamped: 29 December is kept and becomes 29 December 1999.
    QTest::newRow("the day before the epoch") << "1/1/2024 00:00" << QDateTime(QDate(1899, 12, 29), QTime(0, 0)) << "29/12/1999 00:00";
}

void TestDateTimeRules::setDateTimeOrderAndClamps()
{
    QFETCH(QString, start);
    QFETCH(QDateTime, value);
    QFETCH(QString, shown);
    Fields f;
    f.set(start);
    f.group->setDateTime(FromQDateTime(value));
    QCOMPARE(f.shown(), shown);
    QVERIFY(!f.group->holdsSentinel());
    QCOMPARE(f.dia->maxValue(), QDate(f.ano->value(), f.mes->value(), 1).daysInMonth() + 1);
}

void TestDateTimeRules::dateAndTimeReadBack()
{
    Fields f;
    f.set("9/7/2001 08:30");
    // date() returns only the date part and time() only the time of day.
    QCOMPARE(f.group->date(), EncodeDate(2001, 7, 9));
    QCOMPARE(f.group->time(), EncodeTime(8, 30, 0, 0));
    QCOMPARE(FormatDate(f.group->date()), QString("09/07/2001"));
    // A field left at a sentinel (as a failed rule may leave it) does not encode.
    f.hora->blockSignals(true);
    f.hora->setValue(24);
    f.hora->blockSignals(false);
    QVERIFY(f.group->holdsSentinel());
    // Once a field holds a sentinel, time() throws ConvertError instead of encoding.
    QVERIFY_THROWS_EXCEPTION(ConvertError, f.group->time());
}

void TestDateTimeRules::keysAreDiscarded()
{
    Fields f;
    f.set("5/3/2024 10:30");
    for (SpinEdit *field : {f.dia, f.mes, f.ano, f.hora, f.minuto}) {
        // Letters, digits, editing and paging keys, and typed digits like "12", must all leave
        // every field unchanged.
        for (Qt::Key key : {Qt::Key_A, Qt::Key_Z, Qt::Key_0, Qt::Key_9, Qt::Key_Delete, Qt::Key_Backspace,
                            Qt::Key_Minus, Qt::Key_Space, Qt::Key_PageUp, Qt::Key_Home})
            QTest::keyClick(field, key);
        QTest::keyClicks(field, "12");
    }
    QCOMPARE(f.shown(), QString("5/3/2024 10:30"));
    int key = Qt::Key_A;
    // spinKeyDown discards a key by setting its code to 0. The same happens to an arrow pressed
    // with Shift.
    DateTimeGroup::spinKeyDown(key, Qt::NoModifier);
    QCOMPARE(key, 0);
    key = Qt::Key_Up;
    DateTimeGroup::spinKeyDown(key, Qt::ShiftModifier);
    QCOMPARE(key, 0);
    // The arrows still step.
    QTest::keyClick(f.minuto, Qt::Key_Up);
    QCOMPARE(f.shown(), QString("5/3/2024 10:31"));
}

void TestDateTimeRules::buttonsStep()
{
    Fields f;
    // The window is shown so that the mouse clicks reach the buttons. buttonRect(true) is the up
    // button and buttonRect(false) the down button.
    f.parent.show();
    f.set("31/12/2024 23:59");
    QTest::mouseClick(f.minuto, Qt::LeftButton, {}, f.minuto->buttonRect(true).center());
    QCOMPARE(f.shown(), QString("1/1/2025 00:00"));
    QTest::mouseClick(f.minuto, Qt::LeftButton, {}, f.minuto->buttonRect(false).center());
    QCOMPARE(f.shown(), QString("31/12/2024 23:59"));
}

void TestDateTimeRules::dateOnlyGroup()
{
    Fields f(false, false);
    QCOMPARE(f.shown(), QString("1/1/1999"));
    f.group->setDate(EncodeDate(2024, 12, 31) + EncodeTime(15, 0));
    QCOMPARE(f.shown(), QString("31/12/2024"));
    QCOMPARE(f.group->date(), EncodeDate(2024, 12, 31));
    // A date-only group reports a time of 0.0, even after being set to a value that included
    // 15:00.
    QCOMPARE(f.group->time(), 0.0);
    f.dia->stepUp();
    QCOMPARE(f.shown(), QString("1/1/2025"));
    f.dia->stepDown();
    QCOMPARE(f.shown(), QString("31/12/2024"));
    f.mes->stepDown();
    QCOMPARE(f.shown(), QString("30/11/2024"));
    // setDateTime on a date-only group sets the date only.
    f.group->setDateTime(EncodeDate(2030, 2, 28) + EncodeTime(23, 0));
    QCOMPARE(f.shown(), QString("28/2/2030"));
    f.group->refreshLabel(); // no label: nothing to do
    QVERIFY(!f.group->holdsSentinel());
}

void TestDateTimeRules::nestedRulesReadFieldsAfresh()
{
    // Two groups side by side never touch each other's fields.
    Fields a(false, false), b(false, false);
    a.group->setDate(EncodeDate(2024, 1, 31));
    b.group->setDate(EncodeDate(2024, 2, 7));
    // Group a carries from 31 January into February, while b, already in February 2024, keeps its
    // own day maximum of 30 (29 days plus one).
    a.dia->stepUp();
    QCOMPARE(a.shown(), QString("1/2/2024"));
    QCOMPARE(b.shown(), QString("7/2/2024"));
    QCOMPARE(b.dia->maxValue(), 30);

    // A rule run directly on a settled group changes nothing.
    Fields f;
    f.set("5/3/2024 10:30");
    // With no field holding a sentinel, calling the rules directly leaves every value as it was.
    f.group->spinDiaChange();
    f.group->spinMesChange();
    f.group->spinAnoChange();
    f.group->spinHoraChange();
    f.group->spinMinutoChange();
    QCOMPARE(f.shown(), QString("5/3/2024 10:30"));
}

void TestDateTimeRules::labelRefreshedByDayMonthYear_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("refreshed");

    // Day, month and year steps refresh the label. Hour and minute steps refresh it only when they
    // carry into another day, and a year step at its bound refreshes nothing.
    QTest::newRow("dia acima") << "4/3/2024 10:00" << "dia" << 1 << true;
    QTest::newRow("dia abaixo") << "6/3/2024 10:00" << "dia" << -1 << true;
    QTest::newRow("mês acima") << "5/2/2024 10:00" << "mes" << 1 << true;
    QTest::newRow("mês abaixo") << "5/4/2024 10:00" << "mes" << -1 << true;
    QTest::newRow("ano acima") << "5/3/2023 10:00" << "ano" << 1 << true;
    QTest::newRow("ano abaixo") << "5/3/2025 10:00" << "ano" << -1 << true;
    QTest::newRow("hora acima no mesmo dia") << "5/3/2024 10:00" << "hora" << 1 << false;
    QTest::newRow("hora abaixo no mesmo dia") << "5/3/2024 10:00" << "hora" << -1 << false;
    QTest::newRow("minuto acima na mesma hora") << "5/3/2024 10:00" << "minuto" << 1 << false;
    QTest::newRow("minuto acima muda a hora") << "5/3/2024 10:59" << "minuto" << 1 << false;
    QTest::newRow("minuto abaixo muda a hora") << "5/3/2024 10:00" << "minuto" << -1 << false;
    QTest::newRow("hora acima muda o dia") << "4/3/2024 23:00" << "hora" << 1 << true;
    QTest::newRow("minuto abaixo muda o dia") << "6/3/2024 00:00" << "minuto" << -1 << true;
    QTest::newRow("ano acima no limite") << "5/3/2050 10:00" << "ano" << 1 << false;
}

void TestDateTimeRules::labelRefreshedByDayMonthYear()
{
    QFETCH(QString, start);
    QFETCH(QString, field);
    QFETCH(int, step);
    QFETCH(bool, refreshed);
    Fields f;
    f.set(start);
    f.markLabel();
    if (step > 0)
        f.field(field)->stepUp();
    else
        f.field(field)->stepDown();
    QCOMPARE(f.labelRefreshed(), refreshed);
    // Every refreshing row lands on 5 March 2024, the table's "Dia do Teste" day, so the label
    // text can be checked exactly.
    if (refreshed && f.shown().startsWith("5/3/2024")) {
        // the day reached holds a row: its text is shown
        QVERIFY(!f.label->isHidden());
        // The text is a heading line followed by one line per commemoration.
        QCOMPARE(f.label->text(), QString("Neste dia comemora-se:\nDia do Teste"));
    }
}

void TestDateTimeRules::labelShowsHolidayText()
{
    Fields f;
    f.parent.show();
    f.set("24/12/2024 10:00");
    // 24 December has no row in this table, so the label is hidden.
    QVERIFY(f.label->isHidden());
    f.dia->stepUp();
    QVERIFY(f.label->isVisible());
    QCOMPARE(f.label->text(), QString("Neste dia comemora-se:\nNatal"));
    // A holiday row shows in red, while the non-holiday row below shows in black.
    QCOMPARE(f.label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    f.dia->stepUp();
    // 26 December has no row either, so the label is hidden again.
    QVERIFY(f.label->isHidden());

    // Cascade 1 lands on 1 January 2025, whose two commemorations show.
    f.set("31/12/2024 23:59");
    f.minuto->stepUp();
    QVERIFY(f.label->isVisible());
    // The two '#'-separated commemorations of that day each get a line of their own.
    QCOMPARE(f.label->text(), QString("Neste dia comemora-se:\nConfraternização Universal\nDia Mundial da Paz"));

    // Cascade 2 lands on 29 February 2024.
    f.set("1/3/2024 00:00");
    f.minuto->stepDown();
    QCOMPARE(f.label->text(), QString("Neste dia comemora-se:\nDia bissexto"));
    QCOMPARE(f.label->palette().color(QPalette::WindowText), QColor(0, 0, 0));
}

void TestDateTimeRules::labelBeforeAnyRule()
{
    // A group set to the date it starts with runs no rule; the label still shows
    // that day's entry (here none: hidden), never its design caption.
    Fields f;
    f.parent.show();
    QCOMPARE(f.label->text(), QString("labelHoje"));
    // 1/1/1999 23:59 is the starting value, so no rule runs, yet the label is refreshed. That day
    // has no row in this table, so the label ends up hidden.
    f.group->setDateTime(EncodeDate(1999, 1, 1) + EncodeTime(23, 59));
    QVERIFY(f.label->isHidden());

    Fields g;
    g.parent.show();
    g.group->setDateTime(EncodeDate(2024, 3, 5) + EncodeTime(8, 0));
    QVERIFY(g.label->isVisible());
    QCOMPARE(g.label->text(), QString("Neste dia comemora-se:\nDia do Teste"));
    // A further refresh on the same day gives the same text.
    g.group->refreshLabel();
    QCOMPARE(g.label->text(), QString("Neste dia comemora-se:\nDia do Teste"));
}

AVISORA_TEST_MAIN(TestDateTimeRules)

#include "tst_datetime_rules.moc"
