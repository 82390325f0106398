// Benchmark aid, never part of the program: loaded into it with LD_PRELOAD, it measures how
// long the GTK main thread stays busy. A high-priority timeout on the default main context
// is due every millisecond; each later firing whose gap exceeds the threshold is appended to
// the file named by KQX_WATCHDOG_FILE as "<wall-clock ms at the end of the gap> <gap ms>".

#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr gint64 reported_gap_us = 5000;

FILE* output = nullptr;
gint64 last_fired_us = 0;

gboolean on_tick(gpointer) {
    const gint64 now = g_get_monotonic_time();
    const gint64 gap = now - last_fired_us;
    last_fired_us = now;
    if (gap > reported_gap_us) {
        std::fprintf(output, "%lld %.1f\n", static_cast<long long>(g_get_real_time() / 1000), static_cast<double>(gap) / 1000.0);
        std::fflush(output);
    }
    return G_SOURCE_CONTINUE;
}

// Only the program itself: its web processes inherit LD_PRELOAD too.
__attribute__((constructor)) void start_watchdog() {
    const char* path = std::getenv("KQX_WATCHDOG_FILE");
    if (path == nullptr || std::strcmp(program_invocation_short_name, "korvanqx") != 0) return;
    output = std::fopen(path, "a");
    if (output == nullptr) return;
    last_fired_us = g_get_monotonic_time();
    g_timeout_add_full(G_PRIORITY_HIGH, 1, on_tick, nullptr, nullptr);
}

}  // namespace
