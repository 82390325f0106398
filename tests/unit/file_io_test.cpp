// Whole-file reads and crash-safe writes.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "temp_dir.h"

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

TEST(FileIo, FailuresAreIoErrorsWithOsText) {
    TempDir dir;
    const auto missing = file_io::read_all(dir.path() / "missing.json");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().display(), "IO error: No such file or directory (os error 2)");
    const auto unwritable = file_io::write_atomically(dir.path() / "no-such-dir" / "x.json", "{}");
    ASSERT_FALSE(unwritable.ok());
    EXPECT_EQ(unwritable.error().kind(), AppError::Kind::Io);
}

TEST(FileIo, ContentInPiecesAndLargeFilesReadWhole) {
    TempDir dir;
    const auto path = dir.path() / "large.json";
    // The second write replaces a large file, whose release happens on a thread of its own.
    for (const char first : {'a', 'A'}) {
        std::string expected;
        ASSERT_TRUE(file_io::write_atomically(path, [&](const file_io::ContentSink& sink) {
                        for (int i = 0; i < 3000; ++i) {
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
