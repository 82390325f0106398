// Whole-file reads and crash-safe writes.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "file_io.h"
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
