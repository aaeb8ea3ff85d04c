#include "mapedit/mod_access/mod_file_write.h"

#include "mapedit/mod_access/mod_paths.h"

#include <cerrno>
#include <exception>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::mapedit {

namespace fs = std::filesystem;

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// Closes a descriptor when it leaves scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Where the opened folder really is; the same folder's canonical path when
// the system can't say.
bool openedInside(int dirfd, const fs::path& parent, const fs::path& confinedTo) {
    std::error_code ec;
    fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(dirfd), ec);
    if (ec) {
        struct stat opened {};
        struct stat named {};
        const fs::path canonical = fs::weakly_canonical(parent, ec);
        if (ec || ::fstat(dirfd, &opened) != 0 || ::stat(canonical.c_str(), &named) != 0 ||
            opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
            return false;
        real = canonical;
    }
    std::error_code same;
    if (fs::equivalent(real, confinedTo, same))
        return true;
    return liesInside(confinedTo, real);
}

} // namespace

ReplaceResult replaceThroughTemporary(const fs::path& target, const std::uint8_t* data, std::size_t size,
                                      const fs::path* confinedTo) {
    ReplaceResult result;
    try {
        const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
        const std::string leaf = target.filename().string();
        const std::string temporary = leaf + ".saving";
        Descriptor dir;
        dir.fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir.fd < 0)
            return {ReplaceResult::Writing, lastError()};
        if (confinedTo && !openedInside(dir.fd, parent, *confinedTo))
            return {ReplaceResult::Outside, {}};

        bool written = false;
        {
            // A leftover (a file or a link planted there) goes first, so the
            // new file is made here, never opened through a link.
            ::unlinkat(dir.fd, temporary.c_str(), 0);
            Descriptor file;
            file.fd = ::openat(dir.fd, temporary.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (file.fd >= 0) {
                std::size_t done = 0;
                written = true;
                while (done < size) {
                    const ::ssize_t n = ::write(file.fd, data + done, size - done);
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0) {
                        written = false;
                        break;
                    }
                    done += static_cast<std::size_t>(n);
                }
                const int fd = file.fd;
                file.fd = -1;
                if (::close(fd) != 0)
                    written = false;
            }
        }
        if (!written) {
            result = {ReplaceResult::Writing, lastError()};
            ::unlinkat(dir.fd, temporary.c_str(), 0);
            return result;
        }
        if (::renameat(dir.fd, temporary.c_str(), dir.fd, leaf.c_str()) != 0) {
            result = {ReplaceResult::Renaming, lastError()};
            ::unlinkat(dir.fd, temporary.c_str(), 0);
            return result;
        }
        return result;
    } catch (const std::exception&) {
        return {ReplaceResult::Writing, std::make_error_code(std::errc::not_enough_memory)};
    }
}

bool writeModFile(const fs::path& folder, std::string_view name, const std::uint8_t* data, std::size_t size,
                  std::string& error) {
    const std::string quoted = "\"" + std::string(name) + "\"";
    try {
        std::error_code ignored;
        fs::create_directories(folder, ignored);
        const auto first = modFilePath(folder, name);
        if (!first) {
            error = quoted + " isn't a path inside the mod";
            return false;
        }
        fs::create_directories(first->parent_path(), ignored);
        // The folders exist now, so links among them are resolved.
        const auto path = modFilePath(folder, name);
        if (!path) {
            error = quoted + " leads out of the mod";
            return false;
        }
        const fs::path confined = fs::weakly_canonical(folder);
        const ReplaceResult r = replaceThroughTemporary(*path, data, size, &confined);
        switch (r.failure) {
            case ReplaceResult::None:
                return true;
            case ReplaceResult::Outside:
                error = quoted + " leads out of the mod";
                return false;
            case ReplaceResult::Writing:
                error = "can't write " + std::string(name);
                return false;
            case ReplaceResult::Renaming:
                error = "can't write " + std::string(name) + ": " + r.error.message();
                return false;
        }
        return false;
    } catch (const std::exception& e) {
        error = std::string(name) + ": " + e.what();
        return false;
    }
}

bool removeModFile(const fs::path& folder, std::string_view name, std::string& error) {
    try {
        const auto path = modFilePath(folder, name);
        if (!path) {
            error = "\"" + std::string(name) + "\" isn't a path inside the mod";
            return false;
        }
        std::error_code ec;
        if (fs::is_directory(fs::status(*path, ec))) {
            error = std::string(name) + " is a folder";
            return false;
        }
        fs::remove(*path, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        error = std::string(name) + ": " + e.what();
        return false;
    }
}

} // namespace qor::mapedit
