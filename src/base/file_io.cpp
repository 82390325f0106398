#include "base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <optional>
#include <system_error>
#include <thread>

#include "base/large_buffer.h"

namespace file_io {
namespace {

constexpr std::string_view temporary_marker = ".tmp-";
// As the kernel counts them when it resolves a path.
constexpr int max_link_hops = 40;
// Taken names are skipped; this many in a row would mean something else is wrong.
constexpr int max_name_attempts = 1000;
constexpr mode_t new_file_mode = 0644;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now so that a failing close is reported; the destructor then does nothing.
    bool close() {
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

Result<void> refuse_nul_byte(const std::filesystem::path& path) {
    if (path.native().find('\0') != std::string::npos) return AppError::io("path contains a NUL byte");
    return success();
}

Result<void> write_fully(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return AppError::from_errno(errno);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return success();
}

Result<void> write_content(int fd, const Producer& produce) {
    Result<void> written = success();
    off_t offset = 0;
    produce([&](std::string_view piece) {
        if (!written) return;
        written = write_fully(fd, piece);
        // The transfer to disk starts now, so the fsync at the end has little left to wait for.
        if (written) ::sync_file_range(fd, offset, static_cast<off_t>(piece.size()), SYNC_FILE_RANGE_WRITE);
        offset += static_cast<off_t>(piece.size());
    });
    return written;
}

// Where the path leads once the symbolic links in its last component are followed. A path
// that cannot be looked at is returned as it is: the write that follows reports why.
Result<std::filesystem::path> follow_links(std::filesystem::path path) {
    for (int hop = 0; hop < max_link_hops; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) return AppError::from_error_code(error);
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return AppError::from_errno(ELOOP);
}

// "<target>.tmp-<pid>-<n>", the form remove_stale_temporary_files knows. A process with
// the PID of a killed one meets that one's names; take_free_name passes them over.
std::string temporary_name(const std::string& target_name) {
    static std::atomic<unsigned> counter{0};
    return target_name + std::string(temporary_marker) + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
}

// Calls `take` with fresh temporary names until it does not fail with EEXIST: a name that
// another writer holds, or a killed one left, is passed over. Returns the name taken.
Result<std::string> take_free_name(const std::string& target_name, const std::function<bool(const char*)>& take) {
    for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
        std::string name = temporary_name(target_name);
        if (take(name.c_str())) return name;
        if (errno != EEXIST) return AppError::from_errno(errno);
    }
    return AppError::from_errno(EEXIST);
}

// The directory a file is replaced in; opened for reading where allowed, so that the rename
// can be flushed to disk, else only as a handle for the calls below.
Result<FileDescriptor> open_directory(const std::filesystem::path& path) {
    const char* name = path.empty() ? "." : path.c_str();
    int directory = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0 && errno == EACCES) directory = ::open(name, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return AppError::from_errno(errno);
    return FileDescriptor(directory);
}

// The replacement's file: unnamed (`name` empty) until it is complete, so a killed write
// leaves nothing behind. Where the file system cannot make unnamed files, a named one.
struct Replacement {
    FileDescriptor file;
    std::string name;
};

Result<Replacement> create_replacement(int directory, const std::string& target_name) {
    const int unnamed = ::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, new_file_mode);
    if (unnamed >= 0) return Replacement{FileDescriptor(unnamed), ""};
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return AppError::from_errno(errno);
    int named = -1;
    Result<std::string> name = take_free_name(target_name, [&](const char* candidate) {
        named = ::openat(directory, candidate, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode);
        return named >= 0;
    });
    if (!name) return std::move(name).error();
    return Replacement{FileDescriptor(named), std::move(*name)};
}

// Gives the unnamed file a name in the directory, the step before the rename.
Result<void> name_replacement(Replacement& replacement, int directory, const std::string& target_name) {
    if (!replacement.name.empty()) return success();
    const std::string by_descriptor = "/proc/self/fd/" + std::to_string(replacement.file.get());
    Result<std::string> name = take_free_name(target_name, [&](const char* candidate) {
        if (::linkat(AT_FDCWD, by_descriptor.c_str(), directory, candidate, AT_SYMLINK_FOLLOW) == 0) return true;
        // Without /proc, linking the descriptor itself (allowed to fewer processes).
        return errno == ENOENT && ::linkat(replacement.file.get(), "", directory, candidate, AT_EMPTY_PATH) == 0;
    });
    if (!name) return std::move(name).error();
    replacement.name = std::move(*name);
    return success();
}

// The replacement keeps what the user set on the replaced file: its mode, and its owner
// where the process may give files away (as root).
Result<void> adopt_owner_and_mode(int fd, const struct stat& replaced) {
    if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0 && errno != EPERM) return AppError::from_errno(errno);
    if (::fchmod(fd, replaced.st_mode & 07777) != 0) return AppError::from_errno(errno);
    return success();
}

// A replaced file's pages are given back when its last descriptor closes: tens of
// milliseconds for a recording of tens of megabytes. Holding it open over the rename and
// closing it on a thread of its own keeps that off the caller's time.
class ReplacedFile {
public:
    ReplacedFile(int directory, const std::string& name)
        : fd_(::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)) {}
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;
    ~ReplacedFile() {
        if (fd_ < 0) return;
        constexpr off_t kLarge = off_t{1} << 20;
        struct stat info {};
        if (::fstat(fd_, &info) == 0 && info.st_size >= kLarge) {
            try {
                std::thread([fd = fd_] { ::close(fd); }).detach();
                return;
            } catch (const std::system_error&) {}
        }
        ::close(fd_);
    }

private:
    int fd_;
};

// Fills, flushes and names the replacement, then renames it over the target.
Result<void> complete_replacement(Replacement& replacement, int directory, const std::string& target_name,
                                  const struct stat* replaced, const Producer& produce) {
    const int fd = replacement.file.get();
    if (replaced != nullptr) {
        if (auto adopted = adopt_owner_and_mode(fd, *replaced); !adopted) return adopted;
    }
    if (auto written = write_content(fd, produce); !written) return written;
    if (::fsync(fd) != 0) return AppError::from_errno(errno);
    if (auto named = name_replacement(replacement, directory, target_name); !named) return named;
    if (!replacement.file.close()) return AppError::from_errno(errno);
    const ReplacedFile old_file(directory, target_name);
    if (::renameat(directory, replacement.name.c_str(), directory, target_name.c_str()) != 0)
        return AppError::from_errno(errno);
    replacement.name.clear();
    return success();
}

// Replaces a regular file (or creates a missing one) crash-safely; `replaced` describes
// the existing file, if any.
Result<void> replace_file(const std::filesystem::path& target, const struct stat* replaced, const Producer& produce) {
    const std::string target_name = target.filename();
    if (target_name.empty()) return AppError::from_errno(EISDIR);
    Result<FileDescriptor> directory = open_directory(target.parent_path());
    if (!directory) return std::move(directory).error();
    Result<Replacement> replacement = create_replacement(directory->get(), target_name);
    if (!replacement) return std::move(replacement).error();
    Result<void> replaced_it = complete_replacement(*replacement, directory->get(), target_name, replaced, produce);
    if (!replacement->name.empty()) ::unlinkat(directory->get(), replacement->name.c_str(), 0);
    if (replaced_it) ::fsync(directory->get());
    return replaced_it;
}

// A device, a pipe or the like: the user chose it, so the bytes go straight in; there is no
// file to replace.
Result<void> write_in_place(const std::filesystem::path& target, const Producer& produce) {
    // Opening a pipe that nobody reads would otherwise wait for ever.
    FileDescriptor file(::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) return AppError::from_errno(errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return AppError::from_errno(errno);
    // It became a regular file since it was looked at.
    if (S_ISREG(info.st_mode)) return replace_file(target, &info, produce);
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return AppError::from_errno(errno);
    if (auto written = write_content(file.get(), produce); !written) return written;
    // Only some devices keep data to flush; the others refuse the call.
    if (::fsync(file.get()) != 0 && errno != EINVAL && errno != EROFS) return AppError::from_errno(errno);
    if (!file.close()) return AppError::from_errno(errno);
    return success();
}

// The PID in a temporary file's name, or nothing for a name of another form.
std::optional<pid_t> temporary_file_writer(std::string_view file_name) {
    const auto marker = file_name.rfind(temporary_marker);
    if (marker == std::string_view::npos || marker == 0) return std::nullopt;
    const std::string_view numbers = file_name.substr(marker + temporary_marker.size());
    const auto dash = numbers.find('-');
    const auto all_digits = [](std::string_view text) {
        return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == std::string_view::npos || !all_digits(numbers.substr(0, dash)) || !all_digits(numbers.substr(dash + 1)))
        return std::nullopt;
    pid_t pid = 0;
    const auto parsed = std::from_chars(numbers.data(), numbers.data() + dash, pid);
    if (parsed.ec != std::errc() || pid <= 0) return std::nullopt;
    return pid;
}

// Another process that may still be writing. A file named with this process's own PID
// comes from an earlier process that had the same PID.
bool is_other_running_process(pid_t pid) { return pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

Result<std::string> read_all(const std::filesystem::path& path) {
    if (auto checked = refuse_nul_byte(path); !checked) return std::move(checked).error();
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return AppError::from_errno(errno);
    // Read straight into a buffer of the file's size (one byte more to see the end at once);
    // a file that grows meanwhile is read on in larger steps.
    struct stat info {};
    std::string content;
    reserve_large(content, (::fstat(file.get(), &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0) + 1);
    for (;;) {
        if (content.size() == content.capacity()) reserve_large(content, 2 * content.capacity());
        const std::size_t filled = content.size();
        content.resize(content.capacity());
        const ssize_t count = ::read(file.get(), content.data() + filled, content.size() - filled);
        const int error_number = errno;
        content.resize(filled + static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
        if (count < 0) {
            if (error_number == EINTR) continue;
            return AppError::from_errno(error_number);
        }
        if (count == 0) return content;
    }
}

Result<void> write_atomically(const std::filesystem::path& path, std::string_view bytes) {
    return write_atomically(path, [bytes](const ContentSink& sink) { sink(bytes); });
}

Result<void> write_atomically(const std::filesystem::path& path, const Producer& produce) {
    if (auto checked = refuse_nul_byte(path); !checked) return checked;
    Result<std::filesystem::path> target = follow_links(path);
    if (!target) return std::move(target).error();
    struct stat info {};
    if (::stat(target->c_str(), &info) != 0) return replace_file(*target, nullptr, produce);
    if (!S_ISREG(info.st_mode)) return write_in_place(*target, produce);
    return replace_file(*target, &info, produce);
}

std::size_t remove_stale_temporary_files(const std::filesystem::path& directory) {
    std::size_t removed = 0;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator
             entry(directory, std::filesystem::directory_options::skip_permission_denied, error),
         end;
         !error && entry != end; entry.increment(error)) {
        if (!std::filesystem::is_regular_file(entry->symlink_status())) continue;
        const std::optional<pid_t> writer = temporary_file_writer(entry->path().filename().native());
        if (!writer || is_other_running_process(*writer)) continue;
        std::error_code not_removed;
        if (std::filesystem::remove(entry->path(), not_removed)) ++removed;
    }
    return removed;
}

bool is_not_found(const AppError& error) { return error == AppError::from_errno(ENOENT); }

Result<void> create_directories(const std::filesystem::path& path) {
    if (auto checked = refuse_nul_byte(path); !checked) return checked;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) return AppError::from_error_code(error);
    return success();
}

Result<void> remove_if_exists(const std::filesystem::path& path) {
    if (auto checked = refuse_nul_byte(path); !checked) return checked;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return AppError::from_errno(errno);
    return success();
}

}  // namespace file_io
