// The main() of a window test: the program's own application object, pinned locale,
// offscreen windows unless the environment asks for a real display.
#pragma once

#include "platform/application.h"

#include <QLocale>
#include <QTest>

#define AVISORA_TEST_MAIN(TestClass)                                        \
    int main(int argc, char **argv)                                         \
    {                                                                       \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                 \
            qputenv("QT_QPA_PLATFORM", "offscreen");                        \
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); \
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);              \
        avisora::Application app(argc, argv);                               \
        TestClass tc;                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                          \
        return QTest::qExec(&tc, argc, argv);                               \
    }
