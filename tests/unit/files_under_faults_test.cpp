// Files and paths under faults, through korvanqx-drive: hostile paths for the trace-file
// commands, temporary names a killed process left taken, saves killed at random moments
// and the start-up clean-up of what killed saves left in the data directory.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "drive_session.h"

namespace {

namespace fs = std::filesystem;

// The fixed trace id names the recording file trace-data/<id>.json that the saves below write.
constexpr const char* trace_id = "5a0e8c4b-2f1d-4b3a-8c7e-6d5f4e3a2b1c";
// The user id named nobody. Root runs give the link target to this user so that a kept owner can
// be told apart from the driver's own.
constexpr uid_t nobody = 65534;

// A minimal trace file in which only the name changes. Tests recognise what was written by that
// name.
std::string trace_file(const std::string& name) {
    return "{\"version\":1,\"name\":" + json::quoted(name) +
           ",\"exportedAt\":1,\"variables\":[],\"data\":{\"buffers\":{}}}";
}

// `more` is spliced in raw before the closing brace, so it has to start with a comma, as in
// ",\"file\":{...}".
std::string path_args(const std::string& path, const std::string& more = "") {
    return "{\"path\":" + json::quoted(path) + more + "}";
}

// Only the direct entries of the directory, as file names, so a comparison against a set also
// catches any extra file.
std::set<std::string> names_in(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
    return names;
}

// Recursive, and any name containing ".tmp-" counts, the marker used by the temporary names built
// below (target.tmp-<pid>-<counter>).
std::vector<fs::path> temporary_files_under(const fs::path& directory) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos) found.push_back(entry.path());
    return found;
}

// lstat describes a symlink itself rather than its target. A failing call is reported as a test
// failure and returns a zeroed stat.
struct stat status_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Text without a "name" string field, including text that does not parse, gives false.
bool is_trace_file_named(const std::string& content, const std::string& name) {
    const json::Value parsed = DriveSession::parse(content);
    return parsed.find("name") != nullptr && parsed.find("name")->as_string() == name;
}

// One hostile path: the scene it is tried in, what export and import then answer, and how
// the files around look afterwards. Replies are the bodies after "ok": or "err":.
struct HostilePath {
    const char* what;
    // Builds the files of the case in `scene` and returns the path text to send, which may contain
    // a NUL.
    std::function<std::string(const fs::path& scene)> prepare;  // the path text sent
    std::string export_reply;
    // The ok body of an import is the whole file, so only its start is compared. "<not tried>"
    // skips the import.
    std::string import_reply;  // a prefix
    std::function<void(const fs::path& scene)> check;
};

class HostilePathTest : public ::testing::Test {
protected:
    std::string export_to(const std::string& path, const std::string& name) {
        // The exported file is named `name`, so a later read can tell whether this export reached
        // a given file.
        return drive.call("export_trace_file", path_args(path, ",\"file\":" + trace_file(name)));
    }
    DriveSession drive;
};

TEST_F(HostilePathTest, TraceFileCommandsAnswerAndLeaveTheFilesAroundAsExpected) {
    const bool as_root = ::geteuid() == 0;
    const std::string no_nul = "{\"Io\":\"path contains a NUL byte\"}";
    const HostilePath cases[] = {
        {"a NUL byte",
         [](const fs::path& scene) {
             std::ofstream(scene / "in.trc") << trace_file("kept");
             // The part after the NUL never reaches the filesystem. Both commands must refuse the
             // path, and in.trc must still be the file named "kept".
             return (scene / "in.trc").string() + std::string(1, '\0') + "/anything";
         },
         no_nul, no_nul,
         [](const fs::path& scene) {
             EXPECT_EQ(names_in(scene), std::set<std::string>{"in.trc"});
             EXPECT_TRUE(is_trace_file_named(DriveSession::read_file(scene / "in.trc"), "kept"));
         }},
        {"a link to a file",
         [as_root](const fs::path& scene) {
             std::ofstream(scene / "target.trc") << "old content";
             // The mode 0640, and as root the owner nobody, are checked again after the export
             // through the link, so the written target must keep them.
             fs::permissions(scene / "target.trc", fs::perms(0640));
             if (as_root) {
                 EXPECT_EQ(::chown((scene / "target.trc").c_str(), nobody, nobody), 0);
             }
             // The link target is relative, so it resolves inside the scene.
             fs::create_symlink("target.trc", scene / "link.trc");
             return (scene / "link.trc").string();
         },
         "null", "{\"version\":1,",
         [as_root](const fs::path& scene) {
             EXPECT_EQ(names_in(scene), (std::set<std::string>{"link.trc", "target.trc"}));
             EXPECT_TRUE(fs::is_symlink(scene / "link.trc"));
             EXPECT_TRUE(is_trace_file_named(DriveSession::read_file(scene / "target.trc"), "exported"));
             const struct stat target = status_of(scene / "target.trc");
             EXPECT_EQ(target.st_mode & 07777, 0640u);
             if (as_root) {
                 EXPECT_EQ(target.st_uid, nobody);
                 EXPECT_EQ(target.st_gid, nobody);
             }
         }},
        {"a link to a missing file",
         [](const fs::path& scene) {
             // A dangling link: the export is expected to create missing.trc at the link's target
             // and to leave link.trc a link.
             fs::create_symlink("missing.trc", scene / "link.trc");
             return (scene / "link.trc").string();
         },
         "null", "{\"version\":1,",
         [](const fs::path& scene) {
             EXPECT_EQ(names_in(scene), (std::set<std::string>{"link.trc", "missing.trc"}));
             EXPECT_TRUE(fs::is_symlink(scene / "link.trc"));
             EXPECT_TRUE(is_trace_file_named(DriveSession::read_file(scene / "missing.trc"), "exported"));
         }},
        {"a directory",
         [](const fs::path& scene) {
             fs::create_directory(scene / "folder.trc");
             return (scene / "folder.trc").string();
         },
         "{\"Io\":\"Is a directory (os error 21)\"}", "{\"Io\":\"Is a directory (os error 21)\"}",
         [](const fs::path& scene) {
             EXPECT_EQ(names_in(scene), std::set<std::string>{"folder.trc"});
             EXPECT_TRUE(fs::is_empty(scene / "folder.trc"));
         }},
        {"a pipe nobody reads",
         [](const fs::path& scene) {
             EXPECT_EQ(::mkfifo((scene / "pipe").c_str(), 0644), 0);
             return (scene / "pipe").string();
         },
         "{\"Io\":\"No such device or address (os error 6)\"}", "<not tried>",
         [](const fs::path& scene) {
             EXPECT_EQ(names_in(scene), std::set<std::string>{"pipe"});
             EXPECT_TRUE(S_ISFIFO(status_of(scene / "pipe").st_mode));
         }},
    };
    int number = 0;
    for (const HostilePath& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own directory under the drive's home, so names_in sees only the files
        // of that case.
        const fs::path scene = drive.home() / ("scene-" + std::to_string(++number));
        fs::create_directory(scene);
        const std::string path = c.prepare(scene);
        const std::string exported = export_to(path, "exported");
        // The expected reply "null" selects the ok body; any other expected reply is compared with
        // the err body.
        EXPECT_EQ(c.export_reply == "null" ? DriveSession::ok_of(exported) : DriveSession::err_of(exported),
                  c.export_reply);
        if (c.import_reply != "<not tried>") {
            const std::string imported = drive.call("import_trace_file", path_args(path));
            // An expected reply that starts with {"version" means a successful import.
            const std::string body = c.import_reply.starts_with("{\"version\"") ? DriveSession::ok_of(imported)
                                                                                : DriveSession::err_of(imported);
            EXPECT_TRUE(body.starts_with(c.import_reply)) << imported;
        }
        c.check(scene);
    }
}

// A device node of the test's own (the machine's /dev/null is not put at risk): the
// export goes into it and the node stays what it was.
TEST_F(HostilePathTest, ExportToADeviceWritesIntoItAndKeepsTheNode) {
    const fs::path device = drive.home() / "null-device";
    // Making a character device needs privilege, so the test is skipped where mknod fails.
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "no device nodes here";
    EXPECT_EQ(DriveSession::ok_of(export_to(device.string(), "exported")), "null");
    const struct stat after = status_of(device);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    // The export must not replace the node: it stays a character device with the same device
    // numbers.
    EXPECT_EQ(after.st_rdev, makedev(1, 3));
    // The device gives back no trace JSON, so the import fails with a Json error. Only the first 8
    // characters are compared, the length of {"Json":.
    EXPECT_EQ(DriveSession::err_of(drive.call("import_trace_file", path_args(device.string()))).substr(0, 8),
              "{\"Json\":");
    // Home must hold exactly the data directory, the driver's stderr log and the node, with no
    // temporary file beside the device.
    EXPECT_EQ(names_in(drive.home()), (std::set<std::string>{"data", "drive-stderr.log", "null-device"}));
}

TEST_F(HostilePathTest, ExportToAPipeHandsTheFileToItsReader) {
    const fs::path pipe = drive.home() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    // The reader is there before the export; the small file fits in the pipe's buffer.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(DriveSession::ok_of(export_to(pipe.string(), "through a pipe")), "null");
    // A single read into a 64 KiB buffer is expected to take the whole small file.
    std::string received(65536, '\0');
    const ssize_t count = ::read(reader, received.data(), received.size());
    ::close(reader);
    // A failed read (count -1) leaves the text empty, so the name check below fails instead of
    // reading garbage.
    received.resize(static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
    EXPECT_TRUE(is_trace_file_named(received, "through a pipe")) << received;
    EXPECT_TRUE(S_ISFIFO(status_of(pipe).st_mode));
}

// A process in a fresh PID namespace always gets the same PID: the temporary names a killed
// run of it left are this run's names too.
TEST_F(HostilePathTest, SavesPassOverTemporaryNamesThatAreTaken) {
    const fs::path recording = drive.data_dir() / "trace-data" / (std::string(trace_id) + ".json");
    const fs::path exported = drive.home() / "export.trc";
    std::vector<fs::path> taken;
    for (const fs::path& target : {recording, exported}) {
        // 64 taken names per target, counters 0 to 63, built from the running driver's own PID.
        // The saves must choose other names and leave each of these files untouched.
        for (int counter = 0; counter < 64; ++counter) {
            taken.push_back(target.string() + ".tmp-" + std::to_string(drive.process().pid()) + "-" +
                            std::to_string(counter));
            std::ofstream(taken.back()) << "left by a killed save";
        }
    }
    // One buffer "a" holding the point [1,2.5]; the 2.5 is then looked for in the recording file.
    EXPECT_EQ(DriveSession::ok_of(drive.call("save_trace_data", std::string("{\"traceId\":\"") + trace_id +
                                                                    "\",\"data\":{\"buffers\":{\"a\":[[1,2.5]]}}}")),
              "null");
    EXPECT_EQ(DriveSession::ok_of(export_to(exported.string(), "exported")), "null");
    EXPECT_NE(DriveSession::read_file(recording).find("2.5"), std::string::npos);
    EXPECT_TRUE(is_trace_file_named(DriveSession::read_file(exported), "exported"));
    for (const fs::path& path : taken) EXPECT_EQ(DriveSession::read_file(path), "left by a killed save") << path;
}

// Only regular files under the data directory are removed, and only when their name ends in
// .tmp-<pid>-<digits> with a PID that is no longer running. The stale files sit at three depths of
// the data directory.
TEST(StartUpCleanUp, RemovesOnlyTheTemporaryFilesOfEndedSaves) {
    TempDir home;
    const fs::path data = home.path() / "data" / "com.korvan.qx";
    fs::create_directories(data / "trace-data");
    fs::create_directories(data / "pki" / "own");
    // Far above the largest PID the kernel hands out: a process that has ended.
    const std::string ended = "99999999";
    const std::vector<fs::path> stale = {
        data / ("measures.json.tmp-" + ended + "-3"),
        data / "trace-data" / (std::string(trace_id) + ".json.tmp-" + ended + "-0"),
        data / "pki" / "own" / ("cert.der.tmp-" + ended + "-12"),
    };
    // Each kept file breaks one part of that pattern: a counter that is not a number, text after
    // the counter, an empty counter, no base name, a running PID, or a place outside the data
    // directory.
    const std::vector<fs::path> kept = {
        data / "notes.tmp-1-x",
        data / ("keep.tmp-" + ended + "-1.json"),
        data / ("no-counter.tmp-" + ended + "-"),
        data / (".tmp-" + ended + "-4"),
        data / "running.json.tmp-1-5",  // PID 1 runs as long as the machine does
        home.path() / ("export.trc.tmp-" + ended + "-1"),
    };
    for (const fs::path& path : stale) std::ofstream(path) << "stale";
    for (const fs::path& path : kept) std::ofstream(path) << "kept";
    // A directory and a symlink with stale-looking names must survive too; the clean-up only
    // removes regular files.
    fs::create_directory(data / ("folder.tmp-" + ended + "-1"));
    fs::create_symlink(kept.front(), data / ("link.tmp-" + ended + "-2"));

    // A bare DriveProcess, so the first line sent is list_projects. The checks below take the
    // clean-up to be done once the driver has answered.
    DriveProcess drive(home.path());
    drive.write_line("{\"id\":1,\"cmd\":\"list_projects\"}");
    EXPECT_EQ(drive.read_line(), "{\"id\":1,\"ok\":[]}");
    for (const fs::path& path : stale) EXPECT_FALSE(fs::exists(path)) << path;
    for (const fs::path& path : kept) EXPECT_EQ(DriveSession::read_file(path), "kept") << path;
    EXPECT_TRUE(fs::is_directory(data / ("folder.tmp-" + ended + "-1")));
    EXPECT_TRUE(fs::is_symlink(data / ("link.tmp-" + ended + "-2")));
}

// A recording of about 150 kB: a save takes long enough to be killed in, yet the rounds stay quick.
std::string large_recording(double offset) {
    std::string points;
    for (int i = 0; i < 3000; ++i) {
        if (i > 0) points += ',';
        // The literal is too large for int and so has a wider type, and each point is 100 ms after
        // the one before.
        points.append("[").append(std::to_string(1'700'000'000'000 + i * 100)).append(",");
        points.append(std::to_string(offset + i * 0.25)).append("]");
    }
    // Both buffers hold the same 3000 points. `offset` alone tells the two versions apart (0.5 or
    // 7.25 for the first value).
    return "{\"lastTs\":1700000002000,\"buffers\":{\"a\":[" + points + "],\"b\":[" + points + "]}}";
}

class KilledSavesTest : public ::testing::Test {
protected:
    fs::path data_dir() const { return home.path() / "data" / "com.korvan.qx"; }
    fs::path recording_file() const { return data_dir() / "trace-data" / (std::string(trace_id) + ".json"); }
    fs::path exported_file() const { return home.path() / "export.trc"; }

    std::string save_line(int id, int version) const {
        return "{\"id\":" + std::to_string(id) + ",\"cmd\":\"save_trace_data\",\"args\":{\"traceId\":\"" + trace_id +
               "\",\"data\":" + recordings[version] + "}}";
    }
    std::string export_line(int id, int version) const {
        // The exported file is named "v0" or "v1" and carries the same recording as save_line for
        // that version.
        return "{\"id\":" + std::to_string(id) + ",\"cmd\":\"export_trace_file\",\"args\":" +
               path_args(exported_file().string(),
                         ",\"file\":{\"version\":1,\"name\":\"v" + std::to_string(version) +
                             "\",\"exportedAt\":1,\"variables\":[],\"data\":" + recordings[version] + "}") +
               "}";
    }

    // Runs one driver until it has answered its first line.
    std::unique_ptr<DriveProcess> start() const {
        // The driver's first reply shows its data directory is ready. If no reply comes, the
        // driver's log is printed with the failure.
        auto drive = std::make_unique<DriveProcess>(home.path());
        drive->write_line("{\"id\":0,\"cmd\":\"get_app_info\"}");
        EXPECT_TRUE(drive->read_line()) << drive->log();
        return drive;
    }

    // The file as each of the two versions leaves it, from saves that were not interrupted.
    void record_complete_files() {
        auto drive = start();
        for (int version = 0; version < 2; ++version) {
            // Both lines are written before either reply is read; the replies are expected in
            // order, ids 1 then 2, and the files are read only after both replies.
            drive->write_line(save_line(1, version));
            drive->write_line(export_line(2, version));
            EXPECT_EQ(drive->read_line(), "{\"id\":1,\"ok\":null}");
            EXPECT_EQ(drive->read_line(), "{\"id\":2,\"ok\":null}");
            complete_recording[version] = DriveSession::read_file(recording_file());
            complete_export[version] = DriveSession::read_file(exported_file());
        }
        // The two versions must differ, or the old-or-new check below would pass even for the
        // wrong file.
        ASSERT_NE(complete_recording[0], complete_recording[1]);
        ASSERT_NE(complete_export[0], complete_export[1]);
    }

    static bool is_one_of(const std::string& content, const std::string (&complete)[2]) {
        return content == complete[0] || content == complete[1];
    }

    TempDir home;
    const std::string recordings[2] = {large_recording(0.5), large_recording(7.25)};
    std::string complete_recording[2];
    std::string complete_export[2];
};

TEST_F(KilledSavesTest, EveryFileIsTheOldOrTheNewContentAndTheNextStartLeavesNoTemporaryFile) {
    record_complete_files();
    // A fresh seed each run, so the number of saves, their versions and the moment of the kill
    // vary between runs.
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto drive = start();
        // The driver reads the next line only after the save before it, so the writes below
        // return while saves run; the kill then comes at a random moment of one of them.
        const int saves = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < saves; ++i) {
            const int version = static_cast<int>(random() % 2);
            drive->write_line(i % 2 == 0 ? save_line(i + 1, version) : export_line(i + 1, version));
        }
        // A sleep of up to 30 ms picks the moment of the kill.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
        drive.reset();  // SIGKILL
        // After each kill, each file must equal one complete version, never a mix or a cut. The
        // files exist from the start because record_complete_files already wrote both.
        EXPECT_TRUE(is_one_of(DriveSession::read_file(recording_file()), complete_recording));
        EXPECT_TRUE(is_one_of(DriveSession::read_file(exported_file()), complete_export));
    }
    auto drive = start();
    // The new start must have removed the temporary files the killed saves left under the data
    // directory.
    EXPECT_EQ(temporary_files_under(data_dir()), std::vector<fs::path>{});
    // A final save and export must still complete, and the files must then hold exactly these
    // versions.
    drive->write_line(save_line(1, 1));
    drive->write_line(export_line(2, 0));
    EXPECT_EQ(drive->read_line(), "{\"id\":1,\"ok\":null}");
    EXPECT_EQ(drive->read_line(), "{\"id\":2,\"ok\":null}");
    EXPECT_EQ(DriveSession::read_file(recording_file()), complete_recording[1]);
    EXPECT_EQ(DriveSession::read_file(exported_file()), complete_export[0]);
}

}  // namespace
