// The game-list and listing sessions over arbitrary server bytes.

#include "qor/lobby/game_list_session.h"
#include "qor/lobby/listing_session.h"
#include "qor/lobby/lobby_limits.h"

#include <cstdlib>
#include <string_view>

namespace {

void checkLines(const std::vector<std::string>& lines) {
    for (const auto& line : lines)
        if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::lobby;
    GameListSession list("QoRListcd", "");
    ListingSession listing("Ann", "WaIMMsbf", 13893824);
    const std::uint8_t record[69] = {0x10, 0xFF, 0, 3, 8};
    listing.setTopic(record, sizeof record);
    const std::size_t step = size == 0 ? 1 : 1 + data[0] % 64;
    for (std::size_t at = 0; at < size; at += step) {
        const std::size_t n = std::min(step, size - at);
        list.receive(data + at, n);
        listing.receive(data + at, n);
        if (list.bufferedBytes() > kMaxServerLine + 1 || listing.bufferedBytes() > kMaxServerLine + 1 ||
            list.games().size() > kMaxGameRows)
            std::abort();
        checkLines(list.takeOutgoing());
        checkLines(listing.takeOutgoing());
    }
    listing.leave();
    checkLines(listing.takeOutgoing());
    return 0;
}
