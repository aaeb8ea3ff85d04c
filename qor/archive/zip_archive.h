#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qor {

// Builds a zip archive of stored (uncompressed) entries in memory. No zip64,
// no encryption, no data descriptors. add() checks an entry completely before
// it changes anything, so an archive in progress stays valid after a refusal.
class ZipWriter {
public:
    struct Entry {
        std::string name;
        std::uint32_t crc = 0;
        std::uint32_t size = 0;   // compressed and uncompressed alike
        std::uint32_t offset = 0; // of the local header
        std::uint16_t dosTime = 0;
        std::uint16_t dosDate = 0;
    };

    // The local part so far: each entry's local header, name and data.
    std::vector<std::uint8_t> bytes;
    std::vector<Entry> entries;

    // Adds one entry; a name ending in '/' is a folder and carries no data.
    // Throws std::invalid_argument for a name that is not a relative '/' path,
    // a name given twice, a folder with data, or sizes past the format's limits.
    void add(std::string_view name, std::span<const std::uint8_t> data, std::uint16_t dosTime, std::uint16_t dosDate);

    // The whole archive: the local part, the central directory and the end
    // record. The writer is left as it was, so more entries may follow.
    std::vector<std::uint8_t> finish() const;

private:
    std::unordered_set<std::string> names_;
};

struct ZipEntry {
    std::string name;
    std::vector<std::uint8_t> data;
};

// Reads an archive of stored entries, checking every entry's CRC. Returns the
// entries in central-directory order; bad data throws FormatError labelled
// "zip" with the offset of the part at fault and, past the end record, the
// entry (index and name) as context.
std::vector<ZipEntry> readZip(std::span<const std::uint8_t> bytes);
// The same, returning none with the error's text in `error`. Never throws for
// bad data.
std::optional<std::vector<ZipEntry>> readZip(const std::uint8_t* data, std::size_t size, std::string& error);

} // namespace qor
