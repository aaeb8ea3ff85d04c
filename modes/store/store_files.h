#pragma once

// A store file holds one value of a mod's store: "QXSV", version 1, a spare
// word, the value's length and CRC-32, then the value bytes (at most
// 256 KB). Files are replaced whole through a temporary file; a damaged one
// is renamed aside, never deleted.

#include "qor/core/files.h"

#include <cstdint>
#include <filesystem>
#include <memory>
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
// A value's file being written: a temporary file of its own beside the
// key's file (made exclusively under a unique name, so two writers of one
// key, in one process or two, never write one file), which replaceFromTemporary
// renames over it; dropped without that, it is removed.
using StoreTemporary = std::unique_ptr<qor::ReplacementFile>;
// Error texts, empty on success; they never throw.
std::string writeTemporary(const std::filesystem::path& path, const std::vector<std::uint8_t>& image,
                           StoreTemporary& temporary);
std::string replaceFromTemporary(const std::filesystem::path& path, StoreTemporary& temporary);
void discardTemporary(StoreTemporary& temporary);
void removeStoreFile(const std::filesystem::path& path);

} // namespace qor::modes::script
