#include "testdata/hostile_files.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace qor::testdata {

void writeSparseFile(const std::filesystem::path& path, std::uint64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "cannot create " + path.string());
    const bool grown = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    const int error = errno;
    ::close(fd);
    if (!grown)
        throw std::system_error(error, std::generic_category(), "cannot grow " + path.string());
}

void makeFifo(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0600) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot make the FIFO " + path.string());
}

std::string twoByteLines(std::uint64_t size, char c) {
    std::string text;
    text.reserve(size);
    while (text.size() + 2 <= size) {
        text.push_back(c);
        text.push_back('\n');
    }
    if (text.size() < size)
        text.push_back(c);
    return text;
}

void resetPeakMemory() {
    // "5" resets the peak the kernel keeps (VmHWM) to the current size.
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::uint64_t peakMemoryBytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmHWM:") {
            std::uint64_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

} // namespace qor::testdata
