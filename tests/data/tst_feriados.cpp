// The delivered rows: repetition labels and the generated holiday calendar.
#include "data/delivered_rows.h"

#include <QHash>
#include <QSet>
#include <QTest>

using namespace avisora::data;

namespace {

// Checks the generated holiday table returned by feriados() and the repetition list returned by
// repeticoes(). Three helpers query the table: porDia indexes it by day into a hash, eventos and
// ehFeriado each keep one such hash in a static for cheap lookups, and pascoaDe scans rows for the
// one whose '#'-separated events include "Páscoa". The test slots check the table's shape: the
// 1999–2050 span, strictly rising days, and no duplicated or padded event names. They also check
// the movable days at fixed distances from Easter, the exact set of national holidays in each
// year, named days with their holiday flag, and the second-Sunday rule for Mothers' and Fathers'
// Day.
QHash<QDate, FeriadoRow> porDia()
{
    QHash<QDate, FeriadoRow> mapa;
    for (const FeriadoRow &row : feriados())
        mapa.insert(row.dia, row);
    return mapa;
}

// The events of a day, or an empty list when the day is not in the table.
QStringList eventos(const QDate &dia)
{
    // The hash is built on the first call and reused for every later lookup. eventos and ehFeriado
    // each hold their own static, so porDia runs once for each of them.
    static const QHash<QDate, FeriadoRow> mapa = porDia();
    const auto it = mapa.constFind(dia);
    // Splitting on '#' gives one entry per commemoration sharing the day, so "Tiradentes#Páscoa"
    // yields two entries.
    return it == mapa.cend() ? QStringList() : it->evento.split(QLatin1Char('#'));
}

// A day with no row counts as not a holiday. For a day with a row, the row's feriado flag decides.
bool ehFeriado(const QDate &dia)
{
    static const QHash<QDate, FeriadoRow> mapa = porDia();
    const auto it = mapa.constFind(dia);
    return it != mapa.cend() && it->feriado;
}

// Returns the first matching row in table order. When no row of that year lists Páscoa, it returns
// an invalid QDate, which easterEveryYear checks for.
QDate pascoaDe(int ano)
{
    for (const FeriadoRow &row : feriados())
        if (row.dia.year() == ano && row.evento.split(QLatin1Char('#')).contains(QStringLiteral("Páscoa")))
            return row.dia;
    return {};
}

} // namespace

class TestFeriados : public QObject {
    Q_OBJECT

private slots:
    // Codes are 1-based positions: the row at index i must carry code i + 1 and the label at index
    // i, and every label must fit in 15 characters.
    void repeticoesPairCodesWithLabels()
    {
        const QList<RepeticaoRow> rows = repeticoes();
        const QStringList labels{"Sem repetição", "Diária", "Semanal", "Mensal", "Anual"};
        QCOMPARE(rows.size(), 5);
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i).codigo, i + 1);
            QCOMPARE(rows.at(i).repeticao, labels.at(i));
            QVERIFY(rows.at(i).repeticao.size() <= 15);
        }
    }

    void everyRowInRangeSortedOncePerDay()
    {
        const QList<FeriadoRow> rows = feriados();
        // The span 1999–2050 covers 52 years, so this requires more than 20 rows per year on
        // average.
        QVERIFY(rows.size() > 52 * 20);
        QCOMPARE(rows.first().dia, QDate(1999, 1, 1));
        QCOMPARE(rows.last().dia, QDate(2050, 12, 31));
        QDate anterior;
        for (const FeriadoRow &row : rows) {
            QVERIFY2(row.dia.isValid(), qPrintable(row.evento));
            QVERIFY(row.dia >= QDate(1999, 1, 1) && row.dia <= QDate(2050, 12, 31));
            // Requiring each day to be strictly later than the one before proves the table is
            // sorted with at most one row per day. On the first row anterior is still invalid, so
            // the check passes.
            QVERIFY2(!anterior.isValid() || row.dia > anterior, qPrintable(row.dia.toString(Qt::ISODate)));
            anterior = row.dia;
            const QStringList partes = row.evento.split(QLatin1Char('#'));
            // If a name appears twice within one day's events, the set is smaller than the list
            // and this fails.
            QCOMPARE(QSet<QString>(partes.cbegin(), partes.cend()).size(), partes.size());
            // Each part must be non-empty and carry no surrounding spaces, so text such as "A##B"
            // or "A# B" fails.
            for (const QString &parte : partes)
                QVERIFY2(!parte.trimmed().isEmpty() && parte == parte.trimmed(), qPrintable(row.evento));
        }
    }

    void easterDays_data()
    {
        // The rows include an Easter in March (2008) and the latest possible one (25 April 2038),
        // so the offsets are checked near both ends of the Easter range.
        QTest::addColumn<QDate>("pascoa");
        QTest::newRow("2000") << QDate(2000, 4, 23);
        QTest::newRow("2008, março") << QDate(2008, 3, 23);
        QTest::newRow("2024") << QDate(2024, 3, 31);
        QTest::newRow("2025") << QDate(2025, 4, 20);
        QTest::newRow("2038, a mais tardia") << QDate(2038, 4, 25);
    }
    void easterDays()
    {
        QFETCH(QDate, pascoa);
        QCOMPARE(pascoaDe(pascoa.year()), pascoa);
        // Carnaval covers the Monday and Tuesday before Ash Wednesday. With Easter on 31 March
        // 2024, 48 days back is 12 February and 47 days back is 13 February.
        QVERIFY(eventos(pascoa.addDays(-48)).contains("Carnaval"));
        QVERIFY(eventos(pascoa.addDays(-47)).contains("Carnaval"));
        QVERIFY(eventos(pascoa.addDays(-46)).contains("Quarta-feira de Cinzas"));
        QVERIFY(eventos(pascoa.addDays(-2)).contains("Sexta-feira Santa"));
        // Corpus Christi falls 60 days after Easter: 31 March 2024 plus 60 days is 30 May.
        QVERIFY(eventos(pascoa.addDays(60)).contains("Corpus Christi"));
        QVERIFY(ehFeriado(pascoa.addDays(-2)));
        // Among these movable days only Good Friday is a holiday. Carnaval, Ash Wednesday, Easter
        // and Corpus Christi have rows, but their flag is false.
        for (int d : {-48, -47, -46, 0, 60})
            QVERIFY2(!ehFeriado(pascoa.addDays(d)), qPrintable(pascoa.addDays(d).toString(Qt::ISODate)));
    }

    // Every year: Easter on a Sunday between 22 March and 25 April, and the days that
    // move with it at their distance.
    void easterEveryYear()
    {
        for (int ano = 1999; ano <= 2050; ++ano) {
            const QDate pascoa = pascoaDe(ano);
            QVERIFY2(pascoa.isValid(), qPrintable(QString::number(ano)));
            QCOMPARE(pascoa.dayOfWeek(), int(Qt::Sunday));
            // 22 March and 25 April bound the possible dates of Easter in the Gregorian calendar.
            QVERIFY(pascoa >= QDate(ano, 3, 22) && pascoa <= QDate(ano, 4, 25));
            QVERIFY(eventos(pascoa.addDays(-2)).contains("Sexta-feira Santa"));
            QVERIFY(eventos(pascoa.addDays(60)).contains("Corpus Christi"));
            // 60 days is 8 weeks plus 4 days, so a Sunday plus 60 days lands on a Thursday.
            QCOMPARE(pascoa.addDays(60).dayOfWeek(), int(Qt::Thursday));
        }
    }

    // The national holidays, year by year, are exactly the law's list.
    void nationalHolidaysEveryYear()
    {
        for (int ano = 1999; ano <= 2050; ++ano) {
            // Eight fixed dates plus Good Friday, which is derived from that year's Easter.
            QSet<QDate> esperados{QDate(ano, 1, 1),   QDate(ano, 4, 21),  QDate(ano, 5, 1),
                                  QDate(ano, 9, 7),   QDate(ano, 10, 12), QDate(ano, 11, 2),
                                  QDate(ano, 11, 15), QDate(ano, 12, 25), pascoaDe(ano).addDays(-2)};
            // 20 November joins the list from 2024 on, matching the 2023 (false) and 2024 (true)
            // rows in namedDays.
            if (ano >= 2024)
                esperados.insert(QDate(ano, 11, 20));
            QSet<QDate> achados;
            for (const FeriadoRow &row : feriados())
                if (row.dia.year() == ano && row.feriado)
                    achados.insert(row.dia);
            // Set equality fails on a missing holiday as well as on an extra day flagged as a
            // holiday.
            QCOMPARE(achados, esperados);
            QVERIFY(eventos(QDate(ano, 4, 21)).contains("Tiradentes"));
        }
    }

    void namedDays_data()
    {
        QTest::addColumn<QDate>("dia");
        QTest::addColumn<bool>("feriado");
        QTest::addColumn<QString>("evento");
        // Rows whose text holds '#' check both that commemorations share the day and the order in
        // which they are stored, because namedDays compares the joined text as a whole.
        QTest::newRow("1º de janeiro") << QDate(1999, 1, 1) << true << "Confraternização Universal";
        QTest::newRow("Sexta-feira Santa em Tiradentes")
            << QDate(2000, 4, 21) << true << "Tiradentes#Sexta-feira Santa";
        QTest::newRow("Páscoa em Tiradentes") << QDate(2019, 4, 21) << true << "Tiradentes#Páscoa";
        QTest::newRow("Aparecida e Crianças") << QDate(2010, 10, 12) << true << "Nossa Senhora Aparecida#Dia das Crianças";
        // In 2031 Corpus Christi falls on 12 June and keeps its false flag even though it shares
        // the day.
        QTest::newRow("Corpus Christi nos Namorados")
            << QDate(2031, 6, 12) << false << "Dia dos Namorados#Corpus Christi";
        QTest::newRow("Consciência Negra, 2023") << QDate(2023, 11, 20) << false
                                                 << "Dia Nacional de Zumbi e da Consciência Negra";
        QTest::newRow("Consciência Negra, 2024") << QDate(2024, 11, 20) << true
                                                 << "Dia Nacional de Zumbi e da Consciência Negra";
        // The 19 April entry carries a different name in 2022 and in 2023. Both rows are checked.
        QTest::newRow("Dia do Índio, 2022") << QDate(2022, 4, 19) << false << "Dia do Índio";
        QTest::newRow("Dia dos Povos Indígenas, 2023") << QDate(2023, 4, 19) << false << "Dia dos Povos Indígenas";
        QTest::newRow("Dia das Mães 2025") << QDate(2025, 5, 11) << false << "Dia das Mães";
        QTest::newRow("Dia das Mães no 13 de maio")
            << QDate(2001, 5, 13) << false << "Abolição da Escravatura#Dia das Mães";
        QTest::newRow("Dia dos Pais 2025") << QDate(2025, 8, 10) << false << "Dia dos Pais";
        QTest::newRow("Dia da Mulher") << QDate(2030, 3, 8) << false << "Dia Internacional da Mulher";
        QTest::newRow("Dia do Professor") << QDate(2012, 10, 15) << false << "Dia do Professor";
        QTest::newRow("Finados") << QDate(2001, 11, 2) << true << "Finados";
        QTest::newRow("Véspera de Natal") << QDate(2050, 12, 24) << false << "Véspera de Natal";
        QTest::newRow("Natal") << QDate(2050, 12, 25) << true << "Natal";
        QTest::newRow("Véspera de Ano-Novo") << QDate(2050, 12, 31) << false << "Véspera de Ano-Novo";
    }
    void namedDays()
    {
        QFETCH(QDate, dia);
        QFETCH(bool, feriado);
        QFETCH(QString, evento);
        // Joining with '#' rebuilds the stored text, so the order of the commemorations matters
        // here.
        QCOMPARE(eventos(dia).join('#'), evento);
        QCOMPARE(ehFeriado(dia), feriado);
    }

    void ordinaryDayIsMissing()
    {
        // Days with no commemoration have no row at all, so eventos returns an empty list.
        QVERIFY(eventos(QDate(2001, 7, 9)).isEmpty());
        QVERIFY(eventos(QDate(2026, 2, 3)).isEmpty());
    }

    void mothersAndFathersDayEveryYear()
    {
        for (int ano = 1999; ano <= 2050; ++ano) {
            // nome is a narrow string literal and is converted from UTF-8, because the names hold
            // non-ASCII letters.
            for (const auto &[mes, nome] : {std::pair{5, "Dia das Mães"}, std::pair{8, "Dia dos Pais"}}) {
                // The first Sunday of a month falls on day 1–7, so the second falls on day 8–14
                // and the loop advances at most six days. For May 2025, the 8th is a Thursday, so
                // the loop stops at the 11th, matching "Dia das Mães 2025".
                QDate dia(ano, mes, 8); // the second Sunday lies between the 8th and the 14th
                while (dia.dayOfWeek() != Qt::Sunday)
                    dia = dia.addDays(1);
                QVERIFY2(eventos(dia).contains(QString::fromUtf8(nome)), qPrintable(dia.toString(Qt::ISODate)));
            }
        }
    }
};

// Only data is checked here, so no GUI application object is created.
QTEST_GUILESS_MAIN(TestFeriados)
#include "tst_feriados.moc"
