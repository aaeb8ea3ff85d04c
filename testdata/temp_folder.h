#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace qor::testdata {

// A fresh, empty folder under the system's temporary folder, named after the
// process and a counter so that parallel test processes and several folders
// in one process never meet; removed with everything in it when
// the object goes.
class TempFolder {
public:
    explicit TempFolder(std::string_view tag = "qor-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

    // Writes the bytes to the relative path (its folders made as needed) and
    // returns the full path.
    std::filesystem::path write(const std::filesystem::path& relative, const std::vector<std::uint8_t>& bytes) const;
    std::filesystem::path write(const std::filesystem::path& relative, std::string_view text) const;

private:
    std::filesystem::path path_;
};

} // namespace qor::testdata
