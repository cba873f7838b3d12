// A second process for the single-instance test:
//   single_instance_helper <name> [hold|tell]
// prints "acquired" or "refused"; with "hold" it keeps the guard until killed; with
// "tell", refused, it tells the holder to come forward and prints "told" or "not told".
#include "platform/core/single_instance.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const bool acquired = avisora::SingleInstance::acquire(QString::fromLocal8Bit(argv[1]));
    std::puts(acquired ? "acquired" : "refused");
    std::fflush(stdout);
    if (!acquired && argc > 2 && QByteArray(argv[2]) == "tell") {
        std::puts(avisora::SingleInstance::tellRunning(QString::fromLocal8Bit(argv[1])) ? "told" : "not told");
        std::fflush(stdout);
    }
    if (acquired && argc > 2 && QByteArray(argv[2]) == "hold")
        for (;;)
            QThread::sleep(60);
    return acquired ? 0 : 1;
}
