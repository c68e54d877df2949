#pragma once

#include "testhome.h"

#include <QGuiApplication>
#include <QTest>

// QTEST_MAIN for tests that need a QGuiApplication: the private home with its
// runtime folder is in place before the application reads the environment,
// so that Qt prints no warning about it.
#define PELMORA_GUI_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestHome home;                                                                             \
        QGuiApplication app(argc, argv);                                                           \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

