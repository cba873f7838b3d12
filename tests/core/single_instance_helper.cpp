// A second process for the single-instance test:
//   single_instance_helper <name> [hold|tell]
//   single_instance_helper --file <path> [hold]
//   single_instance_helper --end <name>
//   single_instance_helper --itself <path> [hold]   (the lock on the file itself)
// prints "acquired" or "refused"; with "hold" it keeps the guard until killed; with
// "tell", refused, it tells the holder to come forward and prints "told" or "not told";
// --end asks the holder to end, as the installer does, and prints "asked" or "not asked".
#include "platform/core/single_instance.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    if (QByteArray(argv[1]) == "--end" && argc > 2) {
        std::puts(avisora::SingleInstance::askToEnd(QString::fromLocal8Bit(argv[2])) ? "asked" : "not asked");
        return 0;
    }
    const bool itself = QByteArray(argv[1]) == "--itself";
    const bool byFile = itself || QByteArray(argv[1]) == "--file";
    if (byFile && argc < 3)
        return 2;
    const QString target = QString::fromLocal8Bit(argv[byFile ? 2 : 1]);
    const bool acquired = itself ? avisora::SingleInstance::acquireFileItself(target)
                          : byFile ? avisora::SingleInstance::acquireFile(target)
                                   : avisora::SingleInstance::acquire(target);
    std::puts(acquired ? "acquired" : "refused");
    std::fflush(stdout);
    const int holdAt = byFile ? 3 : 2;
    if (!acquired && !byFile && argc > 2 && QByteArray(argv[2]) == "tell") {
        std::puts(avisora::SingleInstance::tellRunning(target) ? "told" : "not told");
        std::fflush(stdout);
    }
    if (acquired && argc > holdAt && QByteArray(argv[holdAt]) == "hold")
        for (;;)
            QThread::sleep(60);
    return acquired ? 0 : 1;
}
