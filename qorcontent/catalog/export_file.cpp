#include "qorcontent/catalog/export_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace videotools {

void writeExportFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        throw std::system_error(errno, std::generic_category(), "cannot create " + path.string());
    errno = 0;
    const bool written = (size == 0 || std::fwrite(data, 1, size, file.get()) == size) && std::fflush(file.get()) == 0;
    if (!written)
        throw std::system_error(errno ? errno : EIO, std::generic_category(), "cannot write " + path.string());
}

} // namespace videotools
