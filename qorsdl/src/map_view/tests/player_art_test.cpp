// The layers a character is drawn in, by facing, state and what it wears,
// and the colours of characters and poisoned drawables.
#include "qorsdl/src/map_view/player_art.h"

#include "qor/map/xfer_creatures.h"
#include "qor/tables/modifier_db.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <bit>
#include <optional>

namespace qorsdl {
namespace {

// Every part shows one image per direction: the body 10000 + its state,
// armour bit b 100 + b, weapon bit a 200 + a.
qor::things::DrawData playerDraw() {
    qor::things::DrawData draw;
    draw.playerStates.resize(55);
    const auto frames = [](int image) {
        qor::things::ImageRef ref;
        ref.index = image;
        qor::things::FacingFrames f;
        for (auto& list : f)
            list = {ref};
        return f;
    };
    for (const int s : {0, 4, 6, 37, 53}) {
        qor::things::PlayerState state;
        state.frameCount = 1;
        state.naked = frames(10000 + s);
        for (std::size_t b = 0; b < state.armorParts.size(); ++b)
            state.armorParts[b] = frames(100 + static_cast<int>(b));
        for (std::size_t a = 0; a < state.weaponParts.size(); ++a)
            state.weaponParts[a] = frames(200 + static_cast<int>(a));
        draw.playerStates[static_cast<std::size_t>(s)] = state;
    }
    qor::things::PlayerState empty;
    draw.playerStates[40] = empty; // no frames
    return draw;
}

constexpr std::uint32_t bit(int n) {
    return 1u << n;
}

TEST(LookLayers, OrderByFacingStateAndEquipment) {
    const auto draw = playerDraw();
    struct Case {
        const char* what;
        std::uint8_t facing;
        std::uint8_t state;
        std::uint32_t armour;
        std::uint32_t weapons;
        std::vector<int> images;
        std::int32_t motion = 0;
        bool forced = false;
        std::uint8_t forcedState = 0;
    };
    const std::uint32_t sword = bit(8), greatSword = bit(10), shirt = bit(10), roundShield = bit(24);
    const Case cases[] = {
        {"sword and shield facing 7", 7, 0, shirt | roundShield, sword, {10000, 110, 124, 208}},
        {"sword and shield facing 1", 1, 0, shirt | roundShield, sword, {10000, 208, 110, 124}},
        {"kite shield alone facing 0", 0, 0, bit(25), 0, {10000, 125}},
        {"both shields facing 3: the round one last", 3, 0, bit(24) | bit(25), 0, {10000, 124}},
        {"robe over a street shirt", 1, 0, bit(14) | shirt | bit(11), 0, {10000, 114}},
        {"cloak while idle facing 7", 7, 0, bit(1) | bit(2), 0, {10000, 101, 102}},
        {"cloak while running facing 7", 7, 6, bit(1) | bit(2), 0, {10006, 102, 101}},
        {"cloak facing 1", 1, 0, bit(1) | bit(2), 0, {10000, 102, 101}},
        {"great sword strike facing 1", 1, 37, shirt, greatSword, {10037, 110, 210}},
        {"flag and quiver never drawn", 1, 0, 0, bit(0) | bit(1) | bit(2), {10000, 202}},
        {"walking", 2, 4, 0, 0, {10004}},
        {"sneaking", 2, 4, 0, 0, {10053}, -1},
        {"an absent state falls back to idle", 2, 20, 0, 0, {10000}},
        {"a state beyond the list too", 2, 200, 0, 0, {10000}},
        {"forced absent: nothing", 2, 20, 0, 0, {}, 0, true, 8},
        {"forced: ordered by the forced state", 1, 37, shirt, sword, {10037, 208, 110}, 0, true, 8},
        {"a state without frames", 2, 40, 0, 0, {}, 0, true, 40},
    };
    for (const Case& c : cases) {
        AnimState state;
        state.facing = c.facing;
        state.state = c.state;
        Equipment equipment;
        equipment.armourBits = c.armour;
        equipment.weaponBits = c.weapons;
        equipment.motion = c.motion;
        equipment.forced = c.forced;
        equipment.forcedState = c.forcedState;
        std::vector<int> images;
        for (const auto& layer : layerFrames(draw, state, equipment)) {
            images.push_back(layer.image.index);
            // Kinds and bits follow the part.
            const int i = layer.image.index;
            const int kind = i >= 10000 ? 0 : i >= 200 ? 2 : 1;
            EXPECT_EQ(layer.layerKind, kind) << c.what;
            EXPECT_EQ(layer.partBit, kind == 0 ? 0u : bit(i % 100)) << c.what;
        }
        EXPECT_EQ(images, c.images) << c.what;
    }
    // No idle state at all: nothing to fall back on.
    auto noIdle = draw;
    noIdle.playerStates[0].reset();
    AnimState absent;
    absent.state = 20;
    EXPECT_TRUE(layerFrames(noIdle, absent, {}).empty());
}

// The layers with their colour sets: one set per layer with the modifier
// table (the body's from the look, flooded under the freeze flag), none
// without it, the images the same either way.
TEST(LookLayers, CharacterLayersPairEachImageWithItsSet) {
    const auto draw = playerDraw();
    AnimState state;
    state.facing = 7;
    Equipment equipment;
    equipment.armourBits = bit(10);
    equipment.weaponBits = bit(8);
    const std::array<std::uint8_t, 15> five = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const LookColours look = drawableLookColours(&five, 0, nullptr, nullptr);
    const qor::things::ModifierDb modifiers;
    ColourSet frozen;
    for (int slot = 1; slot <= 6; ++slot)
        frozen.set(slot, 0, 160, 255);
    struct Case {
        const char* what;
        const qor::things::ModifierDb* modifiers;
        std::int32_t flags;
        std::optional<ColourSet> body;
    };
    for (const Case& c :
         {Case{"no modifier table", nullptr, 0, std::nullopt}, Case{"the look's colours", &modifiers, 0, look.colours},
          Case{"frozen", &modifiers, 0x800000, frozen}}) {
        const auto layers = characterLayers(draw, state, equipment, look, c.modifiers, c.flags, 0);
        std::vector<int> images;
        for (const auto& layer : layers) {
            images.push_back(layer.image.index);
            EXPECT_EQ(layer.colours.has_value(), c.modifiers != nullptr) << c.what;
        }
        EXPECT_EQ(images, (std::vector<int>{10000, 110, 208})) << c.what;
        ASSERT_FALSE(layers.empty()) << c.what;
        EXPECT_EQ(layers.front().colours, c.body) << c.what;
    }
}

TEST(LookColours, CharactersCreaturesAndPoison) {
    const std::array<std::uint8_t, 15> five = {1, 2, 3, 4, 5, 6, 7, 200, 9, 10, 11, 12, 13, 14, 15};
    const ColourSet c = characterColours(five);
    ColourSet expected;
    expected.set(1, 1, 2, 3);
    expected.set(2, 10, 11, 12);
    expected.set(4, 13, 14, 15);
    expected.set(5, 7, 200, 9);
    expected.set(6, 4, 5, 6);
    EXPECT_EQ(c, expected);

    std::array<std::uint8_t, 18> six{};
    for (std::size_t i = 0; i < six.size(); ++i)
        six[i] = static_cast<std::uint8_t>(i * 10);
    ColourSet creature;
    for (int slot = 1; slot <= 6; ++slot)
        creature.set(slot, six[(slot - 1) * 3], six[(slot - 1) * 3 + 1], six[(slot - 1) * 3 + 2]);
    EXPECT_EQ(creatureColours(six), creature);

    // Poisoned: greens of slots 1 to 6 raised by 100, capped at 255.
    const LookColours poisoned = drawableLookColours(&five, 4, nullptr, nullptr);
    EXPECT_TRUE(poisoned.present);
    ColourSet green = expected;
    green.set(1, 1, 102, 3);
    green.set(2, 10, 111, 12);
    green.set(3, 255, 255, 255); // white: min(255, 155) + 100
    green.set(4, 13, 114, 15);
    green.set(5, 7, 255, 9); // 200 becomes 255
    green.set(6, 4, 105, 6);
    EXPECT_EQ(poisoned.colours, green);
    EXPECT_EQ(drawableLookColours(&five, 0xFB, nullptr, nullptr).colours, expected); // other status bits
    const LookColours none = drawableLookColours(nullptr, 4, nullptr, nullptr);
    EXPECT_FALSE(none.present);
    EXPECT_EQ(none.armour, nullptr);
    for (const auto b : none.colours.bytes)
        EXPECT_EQ(b, 0);

    RecordLook look;
    look.kind = 3;
    look.colours[4] = {7, 200, 9};
    look.tint = 1;
    const LookColours record = recordLookColours(look);
    EXPECT_TRUE(record.present);
    EXPECT_EQ(record.armour, &look.armourModifiers);
    ColourSet fromRecord;
    for (int slot = 1; slot <= 6; ++slot)
        fromRecord.set(slot, 0, 100, 0);
    fromRecord.set(5, 7, 255, 9);
    EXPECT_EQ(record.colours, fromRecord);
}

TEST(LookHash, NeverZeroForADressedLook) {
    RecordLook nothing;
    EXPECT_EQ(nothing.hash(), 0u);
    for (const std::uint8_t kind : {1, 2, 3}) {
        RecordLook look;
        look.kind = kind;
        EXPECT_NE(look.hash(), 0u) << int(kind);
    }
    RecordLook a;
    a.kind = 3;
    a.armourBits = bit(2);
    a.armourModifiers = {{bit(2), 0xFFFFFF01u}};
    RecordLook b = a;
    EXPECT_EQ(a.hash(), b.hash());
    b.armourModifiers[bit(2)] = 0xFFFFFF02u;
    EXPECT_NE(a.hash(), b.hash());
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

// What an NPC wears of its equipped items: one armour piece per kind (the
// last listed), one weapon (a quiver beside a bow), never a shield with a
// two-handed weapon.
TEST(ObjectLook, NpcEquipment) {
    qor::testdata::ThingDbBuilder b;
    b.addType("Sword", {"CLASS = WEAPON", "SUBCLASS = SWORD"});
    b.addType("GreatSword", {"CLASS = WEAPON", "SUBCLASS = GREAT_SWORD"});
    b.addType("Bow", {"CLASS = WEAPON", "SUBCLASS = BOW"});
    b.addType("Quiver", {"CLASS = WEAPON", "SUBCLASS = QUIVER"});
    b.addType("WoodenShield", {"CLASS = ARMOR", "SUBCLASS = SHIELD"});
    b.addType("LeatherHelm", {"CLASS = ARMOR", "SUBCLASS = HELMET"});
    b.addType("SteelHelm", {"CLASS = ARMOR", "SUBCLASS = HELMET"});
    b.addType("Apple", {"CLASS = FOOD"});
    const qor::things::ThingDb things = b.parsed();
    const qor::things::ModifierDb modifiers;
    TypeArt npc;
    npc.specialDraw = 2; // NPCDraw
    const qor::map::XferRecord record = qor::map::xfer::Npc{};

    const std::uint32_t sword = 0x100, greatSword = 0x400, bow = 0x4, quiver = 0x2;
    const std::uint32_t shield = 0x1000000, leather = 0x200000, steel = 0x400000;
    struct Case {
        const char* what;
        std::vector<const char*> items;
        std::uint32_t weapons, armour;
    };
    const Case cases[] = {
        {"two helmets: the last", {"LeatherHelm", "SteelHelm"}, 0, steel},
        {"great sword before a shield", {"GreatSword", "WoodenShield"}, greatSword, 0},
        {"shield before a great sword", {"WoodenShield", "GreatSword"}, 0, shield},
        {"sword and shield", {"Sword", "WoodenShield"}, sword, shield},
        {"bow and quiver", {"Bow", "Quiver"}, bow | quiver, 0},
        {"then a sword", {"Bow", "Quiver", "Sword"}, sword, 0},
        {"two quivers", {"Quiver", "Quiver"}, quiver, 0},
        {"two swords", {"Sword", "GreatSword"}, greatSword, 0},
        {"not worn or not known", {"Apple", "Mace"}, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<LookItem> items;
        for (const char* name : c.items)
            items.push_back({name, 1, std::nullopt});
        const RecordLook look = objectLook(npc, &record, items, things, modifiers);
        EXPECT_EQ(look.kind, 3) << c.what;
        EXPECT_EQ(look.weaponBits, c.weapons) << c.what;
        EXPECT_EQ(look.armourBits, c.armour) << c.what;
        EXPECT_EQ(look.weaponModifiers.size(), static_cast<std::size_t>(std::popcount(c.weapons))) << c.what;
        for (const auto& [bits, ids] : look.weaponModifiers)
            EXPECT_EQ(ids, 0xFFFFFFFFu) << c.what; // no modifier names: none
    }

    // An unequipped item is passed over.
    const RecordLook unequipped =
        objectLook(npc, &record, {{"SteelHelm", 0, std::nullopt}, {"LeatherHelm", 1, std::nullopt}}, things, modifiers);
    EXPECT_EQ(unequipped.armourBits, leather);

    // The same pieces listed in another order look alike.
    const RecordLook one = objectLook(npc, &record, {{"Sword", 1, {}}, {"LeatherHelm", 1, {}}}, things, modifiers);
    const RecordLook two = objectLook(npc, &record, {{"LeatherHelm", 1, {}}, {"Sword", 1, {}}}, things, modifiers);
    EXPECT_EQ(one.hash(), two.hash());
    EXPECT_NE(one.hash(), unequipped.hash());

    // A maiden whose record has no colours has no look; nor has an NPC with
    // another kind of record.
    TypeArt maiden;
    maiden.specialDraw = 3; // MaidenDraw
    const qor::map::XferRecord monster = qor::map::xfer::Monster{};
    EXPECT_EQ(objectLook(maiden, &monster, {}, things, modifiers).kind, 0);
    EXPECT_EQ(objectLook(npc, &monster, {}, things, modifiers).kind, 0);
    EXPECT_EQ(objectLook(npc, nullptr, {}, things, modifiers).hash(), 0u);
}

// A placed maiden's and an NPC's poison byte is their look's tint: a
// poisoned one draws poisoned and keys a picture of its own.
TEST(ObjectLook, ThePoisonByteTintsMaidensAndNpcs) {
    const qor::things::ThingDb things = qor::testdata::ThingDbBuilder{}.parsed();
    const qor::things::ModifierDb modifiers;
    TypeArt npc, maiden;
    npc.specialDraw = 2;
    maiden.specialDraw = 3;
    qor::map::xfer::Npc person;
    qor::map::xfer::Monster lady;
    lady.color.emplace();
    for (const std::uint8_t poison : {0, 1}) {
        person.poison = lady.poison = poison;
        const qor::map::XferRecord asNpc = person, asMaiden = lady;
        const RecordLook a = objectLook(npc, &asNpc, {}, things, modifiers);
        const RecordLook b = objectLook(maiden, &asMaiden, {}, things, modifiers);
        EXPECT_EQ(a.tint, poison);
        EXPECT_EQ(b.kind, 2);
        EXPECT_EQ(b.tint, poison);
    }
    person.poison = 0;
    const qor::map::XferRecord well = person;
    person.poison = 1;
    const qor::map::XferRecord poisoned = person;
    EXPECT_NE(objectLook(npc, &well, {}, things, modifiers).hash(),
              objectLook(npc, &poisoned, {}, things, modifiers).hash());
}

} // namespace
} // namespace qorsdl
