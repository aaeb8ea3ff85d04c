#pragma once

// The script APIs a mod's scripts see, read from the declaration texts the
// program carries: the server toolbox (side 0) and the UI API (side 1), as
// lists of entries for the Mod Reference, the analysis and hover help.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::mapedit {

struct ReferenceEntry {
    enum Kind : std::int32_t { Member = 0, Global = 1, Hook = 2 };
    std::int32_t kind = Member;
    std::string heading;
    std::string name;
    std::string detail;
    std::string doc;
};

// Side 1 the UI API's text, otherwise the server toolbox's; empty when the
// program lacks it.
std::string_view declarationText(int side);

// The entries of a declaration text in its order; lines it can't read are
// left out, so reading never fails.
std::vector<ReferenceEntry> readDeclarations(std::string_view text);

// The side's list (side 1 the UI API, otherwise the server toolbox), built
// for both sides on the first call from any thread and never changed.
std::span<const ReferenceEntry> referenceEntries(int side);

} // namespace qor::mapedit
