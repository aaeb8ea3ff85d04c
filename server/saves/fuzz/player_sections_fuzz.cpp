// Hands arbitrary bytes to what the host reads from clients and save slots
// before any world is touched: the upload copy of an enciphered character
// file, the lenient split and the saved next-extent counter. None may throw;
// the upload copy splits again into host sections only, and a split file
// encodes back to sections that split the same.

#include "server/saves/player_sections.h"

#include "qor/player/host_sections.h"
#include "testdata/player_file_builder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qor::StockKeys keys = qor::testdata::testPlayerKeys();
    const std::vector<std::uint8_t> copy = qor::player::decipherPlayerFile(data, size, keys);
    if (copy.size() < 4)
        std::abort();
    const auto hostOnly = qor::server::splitPlayerSections(copy.data(), copy.size());
    if (!hostOnly)
        std::abort();
    for (const auto& s : hostOnly->sections)
        if (!qor::player::isHostSection(s.id))
            std::abort();

    (void)qor::server::readNextExtent(data, size, true, keys);
    (void)qor::server::readNextExtent(data, size / 8 * 8, true, keys);

    if (const auto file = qor::server::splitPlayerSections(data, size)) {
        const std::vector<std::uint8_t> again = file->encode();
        const auto back = qor::server::splitPlayerSections(again.data(), again.size());
        if (!back || back->sections != file->sections)
            std::abort();
    }
    return 0;
}
