// Fills a client world at random (known spells, creatures and abilities, the
// allowed mask, the mixed and trap switches) and runs the book over it:
// rebuilds, presses, releases and drags anywhere, and random award lists,
// placing what the book names on the bars. Nothing may crash, every index
// stays in range and the book's glows never pass 2048.

#include "qorsdl/src/spells/spell_bars.h"
#include "qorsdl/src/spells/spell_book.h"

#include "client/world.h"
#include "qor/player/spell_sets.h"
#include "qor/things/thing_db.h"
#include "testdata/fuzz_input.h"
#include "testdata/thing_db_builder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        // A spell record under every tenth id, with flags of every kind.
        for (std::uint32_t id = 1; id <= 136; id += 3)
            b.addSpell(id, static_cast<std::uint8_t>(id)).flags = id * 0x9E3779B1u;
        for (int a = 0; a < 5; ++a)
            b.addAbility("ABILITY").title = "ABILITY";
        return b.parsed();
    }();
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qor::testdata::FuzzInput in{data, size};
    qor::client::World world(&things());
    const int spells = in.take<std::uint8_t>();
    for (int i = 0; i < spells; ++i) {
        const auto spell = in.take<std::uint8_t>();
        world.spellLevels[spell] = in.take<std::uint8_t>();
    }
    const int creatures = in.take<std::uint8_t>() % 64;
    for (int i = 0; i < creatures; ++i)
        world.guideEntries.insert(in.take<std::uint8_t>());
    for (auto& level : world.abilityLevel)
        level = in.take<std::uint8_t>();
    for (auto& byte : world.allowedSpells)
        byte = in.take<std::uint8_t>();

    qorsdl::PlayerView view;
    view.world = &world;
    view.playerClass = in.take<std::uint8_t>() % 4;
    const auto switches = in.take<std::uint8_t>();
    view.quest = switches & 1;
    view.everythingKnown = switches & 2;
    view.mixedBar = switches & 4;
    view.trapsOff = switches & 8;
    const int w = 1 + in.take<std::uint16_t>() % 4000, h = 1 + in.take<std::uint16_t>() % 3000;

    qorsdl::SpellBook book(things(), nullptr, nullptr, nullptr);
    qor::player::SpellSets bars;
    qorsdl::SpellBarState state;
    qorsdl::SpellFacts facts;
    facts.playerClass = view.playerClass;
    facts.mixedBar = view.mixedBar;
    facts.things = &things();
    const qorsdl::SpellActions actions;
    qorsdl::BookActions bookActions;
    bookActions.drop = [&](std::uint32_t entry, float, float) {
        qorsdl::dropOnSlot(bars, facts, actions, static_cast<int>(entry % 7), static_cast<int>(entry % 6),
                           {static_cast<std::int32_t>(entry), false}, true);
    };
    while (in.size > 0) {
        const int op = in.take<std::uint8_t>() % 8;
        const float x = static_cast<float>(in.take<std::int16_t>()), y = static_cast<float>(in.take<std::int16_t>());
        view.frameClock += in.take<std::uint8_t>();
        switch (op) {
            case 0:
                book.rebuild(view);
                break;
            case 1:
                book.toggle(view);
                break;
            case 2:
                book.press(w, h, view, x, y);
                break;
            case 3:
                book.release(w, h, view, bookActions, x, y);
                break;
            case 4:
                book.drag(w, h, x, y);
                break;
            case 5:
                book.openAt(static_cast<int>(x), view);
                break;
            case 6: {
                // A list of awards as one frame brings them.
                const int count = in.take<std::uint8_t>() % 8;
                for (int i = 0; i < count; ++i) {
                    qor::client::AwardEvent e;
                    e.kind = in.take<std::uint8_t>() % 7;
                    e.id = in.take<std::uint8_t>();
                    e.flagA = in.take<std::uint8_t>() & 1;
                    e.flagB = in.take<std::uint8_t>() & 1;
                    qorsdl::removeLost(bars, facts, e.kind, e.id);
                    qorsdl::BookContext context;
                    context.solo = e.flagB;
                    if (const auto entry = book.onBookEvent(e, view, context)) {
                        const bool ability = e.kind == qor::client::AwardEvent::AbilityAwarded;
                        if (const auto target =
                                qorsdl::awardTarget(bars, state, facts, actions, *entry, ability, e.flagA))
                            qorsdl::landAwardSlot(bars, state, facts, actions, *entry, ability, *target);
                    }
                }
                break;
            }
            default:
                book.layoutPages(view, x, y, {}, {});
                book.tooltip(view, w, h, x, y);
                break;
        }
        if (book.sparkles.glows().size() > qorsdl::GlowOverlay::kMaxGlows || bars.currentSet > 4)
            std::abort();
    }
    return 0;
}
