#pragma once
// Whole-file reads and crash-safe whole-file writes for the stores and the user's files.
// Every function refuses a path that holds a NUL byte with an Io error and touches nothing:
// the system would read such a path only up to that byte.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace file_io {

// Reads the whole file; a failure is an Io error with the operating system's text.
Result<std::string> read_all(const std::filesystem::path& path);

// Writes the bytes where the path leads: a symbolic link is followed (a dangling one gets
// its target created). A regular file, or a missing one, is replaced crash-safely: the bytes
// go to an unnamed temporary file beside it, are flushed to disk, and the file then takes
// the target's name in one rename, so a crash, a kill or a full disk leaves either the old
// content or the new one, never a truncated file. An existing file keeps its mode and,
// where the process may set it, its owner. A target that is no regular file (a device, a
// pipe) is written into directly.
Result<void> write_atomically(const std::filesystem::path& path, std::string_view bytes);

// Receives a file's content piece by piece.
using ContentSink = std::function<void(std::string_view)>;
using Producer = std::function<void(const ContentSink&)>;
// The same for content made in pieces: each piece goes to disk while the next is made.
Result<void> write_atomically(const std::filesystem::path& path, const Producer& produce);

// Removes, in the directory and the directories below it, the temporary files that writes of
// processes no longer running left behind (killed between naming the file and the rename).
// Nothing else is touched. Returns how many files were removed.
std::size_t remove_stale_temporary_files(const std::filesystem::path& directory);

// True when a read or removal failed because the file does not exist.
bool is_not_found(const AppError& error);

// Creates the directory and any missing parents; an existing directory is no error.
Result<void> create_directories(const std::filesystem::path& path);

// Removes the file; one that does not exist is no error, any other failure is Io.
Result<void> remove_if_exists(const std::filesystem::path& path);

}  // namespace file_io
