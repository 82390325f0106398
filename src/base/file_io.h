#pragma once
// Whole-file reads and crash-safe whole-file writes for the stores.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace file_io {

// Reads the whole file; a failure is an Io error with the operating system's text.
Result<std::string> read_all(const std::filesystem::path& path);

// Writes the bytes to a temporary file beside the target (its name does not end in
// ".json"), flushes it to disk and renames it over the target, so a crash, a kill or a
// full disk leaves either the old content or the new one, never a truncated file.
Result<void> write_atomically(const std::filesystem::path& path, std::string_view bytes);

// Receives a file's content piece by piece.
using ContentSink = std::function<void(std::string_view)>;
using Producer = std::function<void(const ContentSink&)>;
// The same for content made in pieces: each piece goes to disk while the next is made.
Result<void> write_atomically(const std::filesystem::path& path, const Producer& produce);

// True when a read or removal failed because the file does not exist.
bool is_not_found(const AppError& error);

// Creates the directory and any missing parents; an existing directory is no error.
Result<void> create_directories(const std::filesystem::path& path);

// Removes the file; one that does not exist is no error, any other failure is Io.
Result<void> remove_if_exists(const std::filesystem::path& path);

}  // namespace file_io
