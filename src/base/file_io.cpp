#include "base/file_io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/large_buffer.h"

namespace file_io {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now so that a failing close is reported; the destructor then does nothing.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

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

void sync_directory(const std::filesystem::path& directory) {
    FileDescriptor dir(::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

// A replaced file's pages are given back when its last descriptor closes: tens of
// milliseconds for a recording of tens of megabytes. Holding it open over the rename and
// closing it on a thread of its own keeps that off the caller's time.
class ReplacedFile {
public:
    explicit ReplacedFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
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
            } catch (const std::system_error&) {
            }
        }
        ::close(fd_);
    }

private:
    int fd_;
};

Result<void> write_and_sync(const std::string& temporary, const Producer& produce) {
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (file.get() < 0) return AppError::from_errno(errno);
    Result<void> written = success();
    off_t offset = 0;
    produce([&](std::string_view piece) {
        if (!written) return;
        written = write_fully(file.get(), piece);
        // The transfer to disk starts now, so the fsync below has little left to wait for.
        if (written) ::sync_file_range(file.get(), offset, static_cast<off_t>(piece.size()), SYNC_FILE_RANGE_WRITE);
        offset += static_cast<off_t>(piece.size());
    });
    if (!written) return written;
    if (::fsync(file.get()) != 0) return AppError::from_errno(errno);
    if (!file.close()) return AppError::from_errno(errno);
    return success();
}

}  // namespace

Result<std::string> read_all(const std::filesystem::path& path) {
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
    // A unique name per process and call, so two writers never share a temporary file.
    static std::atomic<unsigned> counter{0};
    const std::string temporary = path.string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                                  std::to_string(counter.fetch_add(1));
    if (auto written = write_and_sync(temporary, produce); !written) {
        ::unlink(temporary.c_str());
        return written;
    }
    const ReplacedFile replaced(path);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error_number = errno;
        ::unlink(temporary.c_str());
        return AppError::from_errno(error_number);
    }
    sync_directory(path.parent_path());
    return success();
}

bool is_not_found(const AppError& error) { return error == AppError::from_errno(ENOENT); }

Result<void> create_directories(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) return AppError::from_error_code(error);
    return success();
}

Result<void> remove_if_exists(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return AppError::from_errno(errno);
    return success();
}

}  // namespace file_io
