// avisora.com, the console companion of avisora.exe on Windows. A console program:
// cmd and PowerShell wait for it and take its exit code, and it writes to their
// console. For a command ("avisora --lista") it runs the command line itself; for
// anything else ("avisora", "avisora minimize") it starts the windowed avisora.exe
// beside it with the same arguments and ends.
#include "commandline/commandline.h"
#include "platform/console.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTextStream>

int main(int argc, char **argv)
{
    if (avisora::cli::wanted(argc, argv))
        return avisora::cli::runProgram(argc, argv);
    QCoreApplication app(argc, argv);
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("avisora.exe"));
    if (!QProcess::startDetached(program, app.arguments().mid(1))) {
        const QString text = QStringLiteral("avisora: %1 não pôde ser iniciado.\n").arg(QDir::toNativeSeparators(program));
        if (const auto console = avisora::openConsole(stderr))
            QTextStream(console.get()) << text;
        else
            QTextStream(stderr) << text;
        return 1;
    }
    return 0;
}
