// Whole-file reads and crash-safe writes.
#include <filesystem>
#include <fstream>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "temp_dir.h"

// The first content is longer than the second, so a tail of the first content would show if the
// second write did not fully replace the file. Afterwards the directory must hold only p.json,
// with no leftover temporary file.
TEST(FileIo, WriteReplacesContentAndLeavesNoTemporaryFile) {
    TempDir dir;
    const auto path = dir.path() / "p.json";
    ASSERT_TRUE(file_io::write_atomically(path, "first, longer content").ok());
    ASSERT_TRUE(file_io::write_atomically(path, "second").ok());
    EXPECT_EQ(*file_io::read_all(path), "second");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

// A missing file gives the OS text for error 2. Writing into a missing directory only has to give
// an Io error; its text is not checked.
TEST(FileIo, FailuresAreIoErrorsWithOsText) {
    TempDir dir;
    const auto missing = file_io::read_all(dir.path() / "missing.json");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().display(), "IO error: No such file or directory (os error 2)");
    const auto unwritable = file_io::write_atomically(dir.path() / "no-such-dir" / "x.json", "{}");
    ASSERT_FALSE(unwritable.ok());
    EXPECT_EQ(unwritable.error().kind(), AppError::Kind::Io);
}

// The producer pushes 3000 pieces of 1000 to 3999 bytes into the sink, 7,498,500 bytes in all, and
// the reader must return them joined in order. The empty write at the end must leave an empty file
// rather than keep the old content.
TEST(FileIo, ContentInPiecesAndLargeFilesReadWhole) {
    TempDir dir;
    const auto path = dir.path() / "large.json";
    // The second write replaces a large file, whose release happens on a thread of its own.
    for (const char first : {'a', 'A'}) {
        std::string expected;
        ASSERT_TRUE(file_io::write_atomically(path, [&](const file_io::ContentSink& sink) {
                        for (int i = 0; i < 3000; ++i) {
                            // The letter of each piece cycles through 26 characters from `first`,
                            // so neighbouring pieces differ and any misordered or dropped piece
                            // breaks the comparison.
                            const std::string piece(1000 + i, static_cast<char>(first + i % 26));
                            expected += piece;
                            sink(piece);
                        }
                    }).ok());
        EXPECT_EQ(*file_io::read_all(path), expected);
    }
    ASSERT_TRUE(file_io::write_atomically(path, "").ok());
    EXPECT_EQ(*file_io::read_all(path), "");
}

TEST(FileIo, FileWithoutKnownSizeIsReadWhole) {
    // Such files report size 0; the read goes on to the end all the same.
    const auto status = file_io::read_all("/proc/self/status");
    ASSERT_TRUE(status.ok());
    EXPECT_NE(status->find("Name:"), std::string::npos);
    EXPECT_NE(status->find("VmRSS:"), std::string::npos);
}

// Root passes over permission bits, so the write is tried in a child process that gives
// them back (as the user nobody) when the test runs as root.
TEST(FileIo, ADirectoryWithoutWritePermissionRefusesTheWriteAndStaysEmpty) {
    TempDir dir;
    const auto locked = dir.path() / "locked";
    std::filesystem::create_directory(locked);
    // The parent gets mode 0755 so that the user nobody can reach `locked`. Mode 0555 lets nobody
    // list and enter `locked` but not create files in it.
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    std::filesystem::permissions(locked, std::filesystem::perms(0555));
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        // The groups and the group id must be dropped before the user id, because after setuid to
        // nobody the process could no longer change them. Exit code 2 reports that this step
        // failed.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(2);
        // The child passes only if the write fails with exactly the EACCES error.
        const auto written = file_io::write_atomically(locked / "out.trc", "content");
        ::_exit(!written && written.error() == AppError::from_errno(EACCES) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not become nobody, 1: the write did not fail with EACCES";
    // No file may be left in `locked`, not even a temporary one.
    EXPECT_TRUE(std::filesystem::is_empty(locked));
}

// The C-level path of with_nul would stop at the NUL, at a.json. Each function must refuse the
// whole path with the same Io error, so a.json keeps "kept" and stays the only entry.
TEST(FileIo, APathWithANulByteIsRefusedAndNothingIsTouched) {
    TempDir dir;
    const std::filesystem::path cut_short = dir.path() / "a.json";
    // std::string carries its length, so the embedded NUL and ".ignored" stay part of the path.
    const std::filesystem::path with_nul = cut_short.string() + std::string(1, '\0') + ".ignored";
    std::ofstream(cut_short) << "kept";
    const AppError refused = AppError::io("path contains a NUL byte");
    EXPECT_EQ(file_io::write_atomically(with_nul, "new").error(), refused);
    EXPECT_EQ(file_io::read_all(with_nul).error(), refused);
    EXPECT_EQ(file_io::remove_if_exists(with_nul).error(), refused);
    EXPECT_EQ(file_io::create_directories(with_nul).error(), refused);
    EXPECT_EQ(*file_io::read_all(cut_short), "kept");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);
}
