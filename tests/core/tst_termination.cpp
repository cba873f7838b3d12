// SIGTERM and SIGINT reach the event loop instead of ending the process; SIGPIPE is
// ignored.
#include "platform/core/termination.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#ifndef _WIN32
#include <unistd.h>
#endif

using avisora::TerminationRequests;

class TestTermination : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
#ifdef _WIN32
        QSKIP("sinais POSIX");
#endif
        QVERIFY(m_dir.isValid());
        qputenv("AVISORA_DB", QFile::encodeName(m_dir.filePath(QStringLiteral("avisora.db"))));
        qputenv("AVISORA_REGISTRY", QFile::encodeName(m_dir.filePath(QStringLiteral("registry.json"))));
    }

    void sinalVaiAoLaco_data()
    {
        QTest::addColumn<int>("sinal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    // Raised twice: the second is told as well, and the process lives through both.
    void sinalVaiAoLaco()
    {
#ifndef _WIN32
        QFETCH(int, sinal);
        TerminationRequests requests;
        QSignalSpy spy(&requests, &TerminationRequests::requested);
        ::raise(sinal);
        ::raise(sinal);
        QTRY_COMPARE(spy.size(), 2);
        QCOMPARE(spy.at(0).at(0).toInt(), sinal);
        QCOMPARE(spy.at(1).at(0).toInt(), sinal);
#endif
    }

    // Gone, it gives the signals back their default action; a new one takes them again.
    void outroDepoisDoPrimeiro()
    {
#ifndef _WIN32
        { TerminationRequests first; }
        struct sigaction current = {};
        ::sigaction(SIGTERM, nullptr, &current);
        QVERIFY(current.sa_handler == SIG_DFL);
        TerminationRequests second;
        QSignalSpy spy(&second, &TerminationRequests::requested);
        ::raise(SIGTERM);
        QTRY_COMPARE(spy.size(), 1);
#endif
    }

    // A write to a pipe whose reader is gone fails with EPIPE instead of ending the process.
    void escritaSemLeitor()
    {
#ifndef _WIN32
        avisora::ignoreBrokenPipes();
        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        ::close(fds[0]);
        const char byte = 'x';
        QCOMPARE(::write(fds[1], &byte, 1), ssize_t(-1));
        QCOMPARE(errno, EPIPE);
        ::close(fds[1]);
#endif
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestTermination)
#include "tst_termination.moc"
