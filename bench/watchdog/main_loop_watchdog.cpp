// Benchmark aid, never part of the program: loaded into it with LD_PRELOAD, it measures how
// long the GTK main thread stays busy. A high-priority timeout on the default main context
// is due every millisecond; each firing whose gap exceeds the threshold is appended to the
// file named by KQX_WATCHDOG_FILE as "<wall-clock ms at the end of the gap> <gap ms> <CPU ms
// the main thread used in the gap>". On a loaded machine a gap also holds time spent waiting
// for a core; the CPU time is the thread's own work.

#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr gint64 reported_gap_us = 5000;

FILE* output = nullptr;
gint64 last_fired_us = 0;
double last_cpu_ms = 0;

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

gboolean on_tick(gpointer) {
    const gint64 now = g_get_monotonic_time();
    const double cpu = thread_cpu_ms();
    const gint64 gap = now - last_fired_us;
    if (gap > reported_gap_us) {
        std::fprintf(output, "%lld %.1f %.1f\n", static_cast<long long>(g_get_real_time() / 1000),
                     static_cast<double>(gap) / 1000.0, cpu - last_cpu_ms);
        std::fflush(output);
    }
    last_fired_us = now;
    last_cpu_ms = cpu;
    return G_SOURCE_CONTINUE;
}

// Only the program itself: its web processes inherit LD_PRELOAD too.
__attribute__((constructor)) void start_watchdog() {
    const char* path = std::getenv("KQX_WATCHDOG_FILE");
    if (path == nullptr || std::strcmp(program_invocation_short_name, "korvanqx") != 0) return;
    output = std::fopen(path, "a");
    if (output == nullptr) return;
    last_fired_us = g_get_monotonic_time();
    last_cpu_ms = thread_cpu_ms();
    g_timeout_add_full(G_PRIORITY_HIGH, 1, on_tick, nullptr, nullptr);
}

}  // namespace
