// The teardown deadline: a stalled exit still ends, with the program's code, and a
// quick one keeps its own code (and is not held until the deadline).
#include "tests/support/test_main.h"

#include <QProcess>
#include <QTest>

class TestExitDeadline : public QObject {
    Q_OBJECT
private slots:
    void exitCode_data();
    void exitCode();
};

void TestExitDeadline::exitCode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("code");
    QTest::newRow("teardown stalls") << "trava" << 7;
    QTest::newRow("teardown ends first") << "rapido" << 3;
}

void TestExitDeadline::exitCode()
{
    QFETCH(QString, mode);
    QFETCH(int, code);
    QProcess helper;
    helper.start(QStringLiteral(AVISORA_EXIT_DEADLINE_HELPER), {mode});
    QVERIFY(helper.waitForStarted());
    QVERIFY2(helper.waitForFinished(20000), "the process did not end");
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), code);
}

AVISORA_TEST_MAIN(TestExitDeadline)
#include "tst_exit_deadline.moc"
