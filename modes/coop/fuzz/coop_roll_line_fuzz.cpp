// One party roll line as party.txt may hold it: read leniently, and a
// record read, written and read again is the same record (the writer's
// spaces standing for the CR bytes a field held).

#include "modes/coop/party_rules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

std::string spaced(std::string text) {
    for (char& c : text)
        if (c == '\r')
            c = ' ';
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    // party.txt is split at LF before a line is read.
    line = line.substr(0, line.find('\n'));
    const std::optional<qor::coop::PartyRecord> first = qor::coop::readRollLine(line);
    if (!first)
        return 0;
    const std::string written = qor::coop::rollLine(*first);
    if (written.find('\n') != std::string::npos)
        std::abort();
    const std::optional<qor::coop::PartyRecord> again = qor::coop::readRollLine(written);
    if (!again || again->key != spaced(first->key) || again->name != spaced(first->name) ||
        again->playerClass != first->playerClass || again->map != spaced(first->map) || again->x != first->x ||
        again->y != first->y || again->followers != first->followers)
        std::abort();
    return 0;
}
