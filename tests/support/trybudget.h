#pragma once

// Every test is compiled with this header first (tests/CMakeLists.txt).
//
// Qt's QTRY_* give a condition five seconds. On a loaded two-core machine
// under sanitizers an outside program, a file watch or a GStreamer state
// change can take several times that, and the test then fails for the
// machine, not for the code. A condition that holds returns at once, so only
// a test that fails waits out the longer budget.

#include <QTest>

inline constexpr int tryBudgetMs = 30000;

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, tryBudgetMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, tryBudgetMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, tryBudgetMs)
