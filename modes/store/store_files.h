#pragma once

// A store file holds one value of a mod's store: "QXSV", version 1, a spare
// word, the value's length and CRC-32, then the value bytes (at most
// 256 KB). Files are replaced whole through a temporary file; a damaged one
// is renamed aside, never deleted.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::modes::script {

inline constexpr std::size_t kStoreHeaderBytes = 16;
inline constexpr std::size_t kMaxStoreValueBytes = 262144;
inline constexpr std::size_t kMaxStoreFileBytes = kStoreHeaderBytes + kMaxStoreValueBytes;

struct StoreFileRead {
    enum Status : std::uint8_t { Absent, Present, Damaged };
    Status status = Absent;
    std::string reason;
    std::vector<std::uint8_t> value;
};

std::vector<std::uint8_t> buildStoreImage(const std::vector<std::uint8_t>& value);
// Never throws: a file that can't be opened is absent, bad content damaged.
StoreFileRead readStoreFile(const std::filesystem::path& path);
// Renames the file aside (".bad-" and a UTC stamp, then "-2", "-3"... when
// that name is taken); the note for the problem text.
std::string setAsideDamaged(const std::filesystem::path& path);
// Error texts, empty on success; they never throw.
std::string writeTemporary(const std::filesystem::path& path, const std::vector<std::uint8_t>& image);
std::string replaceFromTemporary(const std::filesystem::path& path);
void discardTemporary(const std::filesystem::path& path);
void removeStoreFile(const std::filesystem::path& path);

} // namespace qor::modes::script
