// Reads arbitrary bytes as a GUI section into the bars, then runs the bars'
// rules over the result with facts and numbers taken from the rest of the
// input: nothing may crash, and every index the rules use stays in range.

#include "qorsdl/src/spells/spell_bars.h"

#include "qor/player/list_sections.h"
#include "testdata/fuzz_input.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qor::testdata::FuzzInput in{data, size};
    const auto cut = static_cast<std::size_t>(in.take<std::uint16_t>()) % (in.size + 1);
    qor::player::SpellSets bars;
    try {
        bars = qor::player::spellSetsFromGui(qor::player::readGui(in.data, cut));
    } catch (const std::exception&) {
    }
    in.data += cut;
    in.size -= cut;
    qorsdl::SpellFacts facts;
    facts.playerClass = in.take<std::uint8_t>() % 4;
    facts.mixedBar = in.take<std::uint8_t>() & 1;
    facts.knowsGlyph = in.take<std::uint8_t>() & 1;
    facts.gameFlags = in.take<std::uint32_t>();
    facts.frameClock = in.take<std::uint32_t>();
    qorsdl::SpellBarState state;
    const qorsdl::SpellActions actions;
    while (in.size > 0) {
        const int op = in.take<std::uint8_t>() % 9;
        const int a = in.take<std::int8_t>(), b = in.take<std::int8_t>();
        const auto n = in.take<std::int32_t>();
        switch (op) {
            case 0:
                qorsdl::selectSpellSet(bars, state, facts, actions, a);
                break;
            case 1:
                qorsdl::stepSpellSet(bars, state, facts, actions, a);
                break;
            case 2:
                qorsdl::setSpellBarExpanded(bars, state, facts, actions, a & 1);
                break;
            case 3:
                qorsdl::invokeSlot(bars, state, facts, actions, a);
                break;
            case 4:
                qorsdl::castTrap(bars, state, facts, actions);
                break;
            case 5:
                qorsdl::dropOnTrap(bars, facts, actions, a, n);
                break;
            case 6:
                qorsdl::dropOnSlot(bars, facts, actions, a, b, {n, (b & 1) != 0}, a & 1);
                break;
            case 7:
                qorsdl::removeLost(bars, facts, a, n);
                break;
            default:
                state.trapBarDirection = a % 2;
                facts.frameClock += static_cast<std::uint32_t>(n);
                qorsdl::stepTrapBar(state, facts);
                break;
        }
        if (bars.currentSet > 4 || state.trapBarOffset < 0 || state.trapBarOffset > 2 * qorsdl::kTrapBarRise)
            std::abort();
    }
    return 0;
}
