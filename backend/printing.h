#pragma once

#include <QString>

namespace printing {

struct Outcome
{
    bool ok = false;
    QString reason; // for the user; never empty when ok is false
};

// How long lp may take to accept a job before it is killed.
constexpr int lpTimeoutMs = 60000;

// Hands the picture at path to lp (found by the caller) as it is shown: an
// unturned picture goes as its own file, a turned one as a temporary PNG that
// is removed before this returns. Blocks up to timeoutMs and, for an lp
// still running then, until it has been killed and reaped; so it belongs on
// a worker thread.
Outcome printPicture(const QString &lp, const QString &path, int rotation,
                     int timeoutMs = lpTimeoutMs);

} // namespace printing
