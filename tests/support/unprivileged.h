#pragma once

#include <QString>

// Root reads every file whatever its mode, so cases about unreadable files
// run the same test function again in a child process as the unprivileged
// user nobody (65534), which makes its own files and home:
//     if (isRoot()) {
//         QVERIFY(rerunUnprivileged(QStringLiteral("thisFunction")));
//         return;
//     }
bool isRoot();

// Runs this test program with only the given test function as uid and gid
// 65534; true when it passed. Its output is printed when it did not.
bool rerunUnprivileged(const QString &testFunction);
