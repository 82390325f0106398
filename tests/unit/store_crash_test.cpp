// A process killed in the middle of a save never leaves a file that later reads trip over.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include "stores/projects.h"
#include "stores/trace_data.h"
#include "temp_dir.h"

namespace {

// True once a save has started: a file beside the target appeared, or the target itself
// changed (which a save that writes in place does first, by truncating it).
bool save_under_way(const std::filesystem::path& target, std::uintmax_t size_before) {
    // Given an error_code, file_size reports failure as (uintmax_t)-1, so a target that has
    // vanished also counts as changed.
    std::error_code error;
    if (std::filesystem::file_size(target, error) != size_before) return true;
    // Any entry besides the target counts, so before the kill the target must be alone in its
    // directory. A failed iteration simply ends the loop.
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), error))
        if (entry.path() != target) return true;
    return false;
}

// Runs `save_forever` in a child process and kills it while one of its writes is under way.
void kill_during_save(const std::filesystem::path& target, const std::function<void()>& save_forever) {
    // The starting size is the baseline that a save must change, so the target has to exist
    // already.
    const std::uintmax_t size_before = std::filesystem::file_size(target);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    // The child loops until it is killed; _exit, if it were ever reached, would skip gtest's and
    // other exit handlers.
    if (child == 0) {
        save_forever();
        ::_exit(0);
    }
    // The wait ends at the first sign of a save or after 120 seconds, and the kill follows either
    // way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!save_under_way(target, size_before) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // WIFSIGNALED confirms that the child died from the signal rather than by leaving its loop.
    EXPECT_TRUE(WIFSIGNALED(status));
}

Project large_project(const std::string& name) {
    Project project = Project::create(name, "a project with many variables");
    // Twenty thousand variables make each save large enough to be caught partway through.
    for (int i = 0; i < 20000; ++i)
        project.traces[0].variables.push_back({"var-" + std::to_string(i), name + " variable " + std::to_string(i),
                                               std::nullopt, Area::PerRow, "bar", "pressure", "#38bdf8", true, 0.0,
                                               10.0 + i, 4, 8.0, 9.5});
    return project;
}

TraceData large_recording(double offset) {
    TraceData data;
    data.last_ts = 1'700'000'000'000;
    for (int key = 0; key < 4; ++key) {
        auto& points = data.buffers["signal-" + std::to_string(key)];
        // There are four buffers of 100,000 points each, with values shifted by offset so the two
        // recordings differ.
        for (int i = 0; i < 100'000; ++i) points.emplace_back(1'700'000'000'000 + i * 100, offset + i * 0.25);
    }
    return data;
}

TEST(StoreCrash, KilledProjectSaveLeavesTheOldOrTheNewProject) {
    TempDir dir;
    const ProjectStore store(dir.path());
    const Project first = large_project("first");
    // The second project differs in name and holds half the variables, so its file differs in size
    // and alternating saves keep changing the target.
    Project second = first;
    second.name = "second";
    second.traces[0].variables.resize(10000);
    // The first save happens before the fork, which gives the baseline size and one of the two
    // contents the result must match.
    ASSERT_TRUE(store.save(first));

    kill_during_save(store.file_for(first.id), [&] {
        for (;;) {
            (void)store.save(second);
            (void)store.save(first);
        }
    });

    auto summaries = store.list();
    ASSERT_TRUE(summaries);
    // Exactly one summary means no partial or leftover file was listed as a second project.
    ASSERT_EQ(summaries->size(), 1u);
    auto project = store.get(first.id);
    ASSERT_TRUE(project) << project.error().display();
    EXPECT_TRUE(*project == first || *project == second);
}

TEST(StoreCrash, KilledRecordingSaveLeavesTheOldOrTheNewRecording) {
    TempDir dir;
    const TraceDataStore store(dir.path());
    const Uuid trace_id = Project::create("p", std::nullopt).traces[0].id;
    const TraceData first = large_recording(0.5);
    const TraceData second = large_recording(7.5);
    ASSERT_TRUE(store.save(trace_id, first));

    kill_during_save(store.file_for(trace_id), [&] {
        for (;;) {
            (void)store.save(trace_id, second);
            (void)store.save(trace_id, first);
        }
    });

    auto loaded = store.load(trace_id);
    ASSERT_TRUE(loaded);
    // Loading must both succeed and find a recording; an absent recording also fails the test.
    ASSERT_TRUE(loaded->has_value());
    EXPECT_TRUE(**loaded == first || **loaded == second);
}

}  // namespace
