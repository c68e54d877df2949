#pragma once

#include <QList>
#include <QString>

// What a program shows to screen readers (AT-SPI), read from the test's
// session bus while fakea11ybus.py serves there: the program then publishes
// its accessible objects on that same bus.
struct Accessible
{
    QString service;  // the unique bus name that serves it
    QString path;
    QString role;     // AT-SPI's role name, such as "push button"
    QString name;
    // Whether it is on screen now: Qt's visible, inside the window.
    bool showing = false;
};

// Every accessible object of the process, depth first from its application
// object; empty while it publishes none. Each object costs a few blocking
// calls on the bus, each bounded to five seconds.
QList<Accessible> accessiblesOf(qint64 pid);
