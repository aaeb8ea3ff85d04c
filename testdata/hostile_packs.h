#pragma once

// Image packs that claim far more than they hold, made by hand so that the
// loaders' bounds are tried against the layout itself: a header whose index
// and names would take gigabytes of a sparse file, and slots of a huge size
// that all name one small compressed frame.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace qor::testdata {

// A header claiming entryCount index entries and namesSize bytes of names,
// the file made as long as they need by truncate (sparse: only the header is
// written, so the file takes no room however much it claims).
void writeSparsePack(const std::filesystem::path& path, std::uint32_t entryCount, std::uint32_t namesSize,
                     std::uint32_t sourceCrc);

// A pack of entryCount slots whose first `slots` are present, each side x side
// colour pixels at that size as their stock size too, every one naming the
// same frame of runs: a few kilobytes that decode to side * side * 4 bytes
// for each slot.
void writeSharedFramePack(const std::filesystem::path& path, std::uint32_t entryCount, std::uint32_t slots,
                          std::uint32_t side, std::uint32_t sourceCrc);

// The frame writeSharedFramePack stores: `size` zero bytes in runs.
std::vector<std::uint8_t> zeroRunFrame(std::uint32_t size);

} // namespace qor::testdata
