// The main() of a window test: the program's own application object, pinned locale.
#pragma once

#include "platform/application.h"

#include <QLocale>
#include <QTest>

#define AVISORA_TEST_MAIN(TestClass)                                   \
    int main(int argc, char **argv)                                    \
    {                                                                  \
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); \
        avisora::Application app(argc, argv);                          \
        app.setAttribute(Qt::AA_Use96Dpi, true);                       \
        TestClass tc;                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                     \
        return QTest::qExec(&tc, argc, argv);                          \
    }
