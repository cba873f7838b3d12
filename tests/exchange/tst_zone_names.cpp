// Windows zone names (as Windows, Wine and Outlook report them) to the IANA names
// calendars write.
#include "exchange/zone_names.h"

#include <QTest>

using namespace avisora::ical;

class TestZoneNames : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a zone name given to ianaZoneId with the name it must return. IANA names,
    // UTC, unknown text and an empty array must all come back unchanged, so any name the lookup
    // does not recognize passes through as it is.
    void windowsNamesBecomeIana_data()
    {
        QTest::addColumn<QByteArray>("nome");
        QTest::addColumn<QByteArray>("iana");
        QTest::newRow("Brasília pelo Windows") << QByteArray("E. South America Standard Time") << QByteArray("America/Sao_Paulo");
        // The mapped zone need not match the city in the row title: this Windows name must give
        // America/La_Paz, and "GMT Standard Time" below must give Europe/London.
        QTest::newRow("Manaus pelo Windows") << QByteArray("SA Western Standard Time") << QByteArray("America/La_Paz");
        QTest::newRow("Lisboa pelo Windows") << QByteArray("GMT Standard Time") << QByteArray("Europe/London");
        QTest::newRow("Nova York pelo Windows") << QByteArray("Eastern Standard Time") << QByteArray("America/New_York");
        QTest::newRow("já IANA") << QByteArray("America/Sao_Paulo") << QByteArray("America/Sao_Paulo");
        QTest::newRow("UTC") << QByteArray("UTC") << QByteArray("UTC");
        QTest::newRow("desconhecido fica como está") << QByteArray("Hora de Marte") << QByteArray("Hora de Marte");
        QTest::newRow("vazio") << QByteArray() << QByteArray();
    }
    void windowsNamesBecomeIana()
    {
        QFETCH(QByteArray, nome);
        QFETCH(QByteArray, iana);
        QCOMPARE(ianaZoneId(nome), iana);
    }
};

QTEST_GUILESS_MAIN(TestZoneNames)
#include "tst_zone_names.moc"
