#include "programleaks.h"

void checkProgramLeaks(QProcessEnvironment &env)
{
#ifdef PELMORA_KEPT_AT_EXIT
    // The fast unwinder: the full one slows every allocation of the whole
    // program, and its main thread then misses Qt's one-second wait when the
    // video sink starts. The libraries without frame pointers are recorded
    // down to their allocator only, hence suppressions of its own
    // (tests/lsan-fastunwind.supp); our code has frame pointers, so its
    // leaks keep their stacks.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    const QString ours = QStringLiteral("detect_leaks=1:fast_unwind_on_malloc=1"
                                        // the library below comes before the sanitizer's own
                                        ":verify_asan_link_order=0");
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan.isEmpty() ? ours : asan + QLatin1Char(':') + ours);
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PELMORA_KEPT_AT_EXIT));
    env.insert(QStringLiteral("LSAN_OPTIONS"),
               QStringLiteral("suppressions=" PELMORA_PROGRAM_SUPPRESSIONS ":print_suppressions=0"));
#else
    Q_UNUSED(env);
#endif
}
