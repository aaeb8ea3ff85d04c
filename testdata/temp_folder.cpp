#include "testdata/temp_folder.h"

#include "qor/core/files.h"

#include <atomic>
#include <string>
#include <system_error>

#include <unistd.h>

namespace qor::testdata {

namespace {
std::atomic<unsigned> counter{0};
} // namespace

TempFolder::TempFolder(std::string_view tag) {
    const std::string name = std::string(tag) + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempFolder::write(const std::filesystem::path& relative,
                                        const std::vector<std::uint8_t>& bytes) const {
    const std::filesystem::path full = path_ / relative;
    std::filesystem::create_directories(full.parent_path());
    qor::writeFile(full, bytes.data(), bytes.size());
    return full;
}

std::filesystem::path TempFolder::write(const std::filesystem::path& relative, std::string_view text) const {
    return write(relative, std::vector<std::uint8_t>(text.begin(), text.end()));
}

} // namespace qor::testdata
