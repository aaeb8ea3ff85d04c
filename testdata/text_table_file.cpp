#include "testdata/text_table_file.h"

#include "qor/core/files.h"
#include "testdata/test_key_table.h"

#include <unistd.h>
#include <string>
#include <system_error>
#include <vector>

namespace qor::testdata {

namespace {

// The process's folder of table files, removed when the process ends.
struct TableFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qor-table-files-" + std::to_string(::getpid()));
    TableFolder() { std::filesystem::create_directories(path); }
    ~TableFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

std::filesystem::path writeEncipheredTable(std::string_view fileName, int keyIndex, std::string_view text) {
    static const TableFolder tableFolder;
    const auto& folder = tableFolder.path;
    const auto path = folder / fileName;
    const auto bytes = encipherFile(keyIndex, std::vector<std::uint8_t>(text.begin(), text.end()),
                                    /*padWithZeros=*/true);
    writeFile(path, bytes.data(), bytes.size());
    return path;
}

} // namespace qor::testdata
