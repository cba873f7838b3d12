// Windows zone IDs and the display names Outlook writes as TZIDs, to IANA zones.
#include "platform/core/windows_zones.h"

#include <QTest>

using namespace avisora;

// Data-driven checks of windows_zones: each *_data slot fills a table, and QTest runs every row of
// it through the slot of the same name without the suffix.
class TestWindowsZones : public QObject {
    Q_OBJECT
private slots:
    void ianaId_data();
    void ianaId();
    void offset_data();
    void offset();
};

void TestWindowsZones::ianaId_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("iana");
    QTest::newRow("nome de exibição do Outlook") << "(UTC-05:00) Eastern Time (US & Canada)" << QByteArray("America/New_York");
    // The same zone in the older form (GMT for UTC, "and" for "&") must give the same IANA ID as
    // the newer form.
    QTest::newRow("Windows antigo: GMT e \"and\"") << "(GMT-05:00) Eastern Time (US and Canada)" << QByteArray("America/New_York");
    QTest::newRow("Windows em português, com acento") << QStringLiteral("(UTC-03:00) Brasília") << QByteArray("America/Sao_Paulo");
    QTest::newRow("Europa com vírgulas") << "(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna"
                                         << QByteArray("Europe/Berlin");
    // The comparison is exact, so the expected ID is Asia/Calcutta as written here.
    QTest::newRow("meia hora") << "(UTC+05:30) Chennai, Kolkata, Mumbai, New Delhi" << QByteArray("Asia/Calcutta");
    QTest::newRow("UTC sem deslocamento") << "(UTC) Coordinated Universal Time" << QByteArray("UTC");
    // A bare Windows ID with no "(UTC...)" head is accepted as well as a display name.
    QTest::newRow("ID do Windows") << "E. South America Standard Time" << QByteArray("America/Sao_Paulo");
    // An unknown name gives an empty QByteArray even though its head carries an offset, so no zone
    // is picked from the offset alone.
    QTest::newRow("desconhecido") << "(UTC+03:00) Cidade Inventada" << QByteArray();
    QTest::newRow("vazio") << "" << QByteArray();
}

void TestWindowsZones::ianaId()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, iana);
    const QByteArray got = windows_zones::ianaId(name);
    // Qt may name UTC "Etc/UTC" or "UTC"; either is the zone.
    if (iana == "UTC")
        QVERIFY2(got == "UTC" || got == "Etc/UTC", got.constData());
    else
        QCOMPARE(got, iana);
}

void TestWindowsZones::offset_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("seconds"); // -1: none
    QTest::newRow("a oeste") << "(UTC-03:00) Brasília" << -3 * 3600;
    // Worked: "+05:30" is 5*3600 + 30*60 = 19800 seconds, and "-03:00" is -10800.
    QTest::newRow("a leste, meia hora") << "(UTC+05:30) Chennai" << 5 * 3600 + 1800;
    // A bare "(GMT)" head gives offset 0, which is distinct from the empty result of a name with
    // no head.
    QTest::newRow("GMT sem deslocamento") << "(GMT) Greenwich Mean Time : Dublin" << 0;
    QTest::newRow("sem cabeça") << "Eastern Standard Time" << -1;
}

void TestWindowsZones::offset()
{
    QFETCH(QString, name);
    QFETCH(int, seconds);
    const auto got = windows_zones::offsetOfDisplayName(name);
    // value_or(-1) turns an empty optional into -1 so it can be compared with the table.
    QCOMPARE(got.value_or(-1), seconds);
}

QTEST_GUILESS_MAIN(TestWindowsZones)
#include "tst_windows_zones.moc"
