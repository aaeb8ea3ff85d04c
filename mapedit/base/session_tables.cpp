#include "mapedit/base/session_tables.h"

namespace qor::mapedit {

std::uint32_t memberColour(std::uint32_t memberId) {
    static constexpr std::array<std::array<std::uint32_t, 3>, 6> colours = {
        {{240, 200, 60}, {90, 200, 255}, {255, 110, 140}, {120, 230, 120}, {200, 140, 255}, {255, 160, 80}}};
    const auto& c = colours[memberId % colours.size()];
    return 0xFF000000u | c[2] << 16 | c[1] << 8 | c[0];
}

const std::array<PlayTestMode, 5>& playTestModes() {
    static constexpr std::array<PlayTestMode, 5> modes = {{{"Arena", 256},
                                                           {"Elimination", 1024},
                                                           {"Capture the Flag", 32},
                                                           {"King of the Realm", 16},
                                                           {"Flag Ball", 64}}};
    return modes;
}

} // namespace qor::mapedit
