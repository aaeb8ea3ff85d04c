#include "testdata/text_table_file.h"

#include "qor/files.h"
#include "testdata/test_key_table.h"

#include <string>
#include <unistd.h>
#include <vector>

namespace qor::testdata {

std::filesystem::path writeEncipheredTable(std::string_view fileName, int keyIndex,
                                           std::string_view text) {
    installTestKeyTable();
    const auto folder =
        std::filesystem::temp_directory_path() / ("qor-table-files-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto path = folder / fileName;
    const auto bytes = encipherFile(keyIndex, std::vector<std::uint8_t>(text.begin(), text.end()),
                                    /*padWithZeros=*/true);
    writeFile(path, bytes.data(), bytes.size());
    return path;
}

}  // namespace qor::testdata
