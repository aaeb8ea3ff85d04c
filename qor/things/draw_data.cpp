#include "qor/things/draw_data.h"

#include "qor/core/byte_reader.h"
#include "qor/things/record_forms.h"
#include "qor/things/thing_type.h"

#include <string>

namespace qor::things {

const std::array<std::string_view, monsterStateCount> monsterStateNames = {
    "SPECIAL_3", "ATTACK",        "ATTACK_FINISH", "ATTACK_FAR", "ATTACK_FAR_FINISH",
    "DEFEND",    "DEFEND_FINISH", "CAST_SPELL",    "IDLE",       "DIE",
    "DEAD",      "HURT",          "MOVE",          "MOVE_2",     "SPECIAL_1",
    "SPECIAL_2"};

const std::array<std::string_view, playerStateCount> playerStateNames = {"IDLE",
                                                                         "DIE",
                                                                         "DEAD",
                                                                         "JUMP",
                                                                         "WALK",
                                                                         "WALK_AND_DRAG",
                                                                         "RUN",
                                                                         "RUNNING_JUMP",
                                                                         "PICKUP",
                                                                         "DODGE_LEFT",
                                                                         "DODGE_RIGHT",
                                                                         "ELECTROCUTED",
                                                                         "FALL",
                                                                         "TRIP",
                                                                         "GET_UP",
                                                                         "LAUGH",
                                                                         "POINT",
                                                                         "SIT",
                                                                         "SLEEP",
                                                                         "TALK",
                                                                         "TAUNT",
                                                                         "CAST_SPELL",
                                                                         "CONCENTRATE",
                                                                         "PUNCH_LEFT",
                                                                         "PUNCH_RIGHT",
                                                                         "PUNCH_RIGHT_HOOK",
                                                                         "MACE_STRIKE",
                                                                         "SWORD_STRIKE",
                                                                         "LONG_SWORD_STRIKE",
                                                                         "STAFF_STRIKE",
                                                                         "STAFF_BLOCK",
                                                                         "STAFF_SPELL_BLAST",
                                                                         "STAFF_THRUST",
                                                                         "SHOOT_BOW",
                                                                         "SHOOT_CROSSBOW",
                                                                         "AXE_STRIKE",
                                                                         "GREAT_SWORD_PARRY",
                                                                         "GREAT_SWORD_STRIKE",
                                                                         "GREAT_SWORD_IDLE",
                                                                         "HAMMER_STRIKE",
                                                                         "RAISE_SHIELD",
                                                                         "RECOIL_FORWARD",
                                                                         "RECOIL_BACKWARD",
                                                                         "RECOIL_SHIELD",
                                                                         "CHAKRAM_STRIKE",
                                                                         "BERSERKER_CHARGE",
                                                                         "WARCRY",
                                                                         "GREAT_SWORD_BLOCK_LEFT",
                                                                         "GREAT_SWORD_BLOCK_RIGHT",
                                                                         "GREAT_SWORD_BLOCK_DOWN",
                                                                         "ELECTRIC_ZAP",
                                                                         "DUST",
                                                                         "RECOIL",
                                                                         "SNEAK",
                                                                         "HARPOONTHROW"};

const std::array<std::string_view, armorPartCount> armorPartNames = {
    "STREET_SNEAKERS",  "MEDIEVAL_CLOAK", "STREET_PANTS",  "MEDIEVAL_PANTS",
    "LEATHER_LEGGINGS", "CHAIN_LEGGINGS", "LEATHER_BOOTS", "LEATHER_ARMORED_BOOTS",
    "PLATE_BOOTS",      "PLATE_LEGGINGS", "STREET_SHIRT",  "MEDIEVAL_SHIRT",
    "LEATHER_ARMBANDS", "PLATE_ARMS",     "WIZARD_ROBE",   "LEATHER_TUNIC",
    "CHAIN_TUNIC",      "PLATE_BREAST",   "CHAIN_COIF",    "WIZARD_HELM",
    "CONJURER_HELM",    "LEATHER_HELM",   "PLATE_HELM",    "ORNATE_HELM",
    "ROUND_SHIELD",     "KITE_SHIELD"};

const std::array<std::string_view, weaponPartCount> weaponPartNames = {"FLAG",
                                                                       "QUIVER",
                                                                       "BOW",
                                                                       "CROSSBOW",
                                                                       "ARROW",
                                                                       "BOLT",
                                                                       "CHAKRAM",
                                                                       "SHURIKEN",
                                                                       "SWORD",
                                                                       "LONG_SWORD",
                                                                       "GREAT_SWORD",
                                                                       "MACE",
                                                                       "AXE",
                                                                       "OGRE_AXE",
                                                                       "HAMMER",
                                                                       "STAFF",
                                                                       "STAFF_SULPHOROUS_FLARE",
                                                                       "STAFF_SULPHOROUS_SHOWER",
                                                                       "STAFF_LIGHTNING",
                                                                       "STAFF_FIREBALL",
                                                                       "STAFF_TRIPLE_FIREBALL",
                                                                       "STAFF_FORCE_OF_NATURE",
                                                                       "STAFF_DEATH_RAY",
                                                                       "STAFF_OBLIVION_HALBERD",
                                                                       "STAFF_OBLIVION_HEART",
                                                                       "STAFF_OBLIVION_WIERDLING",
                                                                       "STAFF_OBLIVION_ORB"};

namespace {

// Tags inside draw bytes, read as little-endian numbers.
constexpr std::uint32_t endTag = 0x454E4420;   // "END "
constexpr std::uint32_t stateTag = 0x53544154; // "STAT"

struct DrawKindName {
    std::string_view name;
    DrawKind kind;
};

constexpr DrawKindName drawKindNames[] = {
    {"StaticDraw", DrawKind::StaticImage},
    {"WeaponDraw", DrawKind::StaticImage},
    {"ArmorDraw", DrawKind::StaticImage},
    {"BaseDraw", DrawKind::StaticImage},
    {"StaticRandomDraw", DrawKind::ImageVariants},
    {"DoorDraw", DrawKind::ImageVariants},
    {"SlaveDraw", DrawKind::ImageVariants},
    {"BoulderDraw", DrawKind::ImageVariants},
    {"ArrowDraw", DrawKind::ImageVariants},
    {"WeakArrowDraw", DrawKind::ImageVariants},
    {"HarpoonDraw", DrawKind::ImageVariants},
    {"AnimateDraw", DrawKind::OneAnimation},
    {"GlyphDraw", DrawKind::OneAnimation},
    {"WeaponAnimateDraw", DrawKind::OneAnimation},
    {"ArmorAnimateDraw", DrawKind::OneAnimation},
    {"FlagDraw", DrawKind::OneAnimation},
    {"SphericalShieldDraw", DrawKind::OneAnimation},
    {"SummonEffectDraw", DrawKind::OneAnimation},
    {"ConditionalAnimateDraw", DrawKind::AnimationList},
    {"MonsterGeneratorDraw", DrawKind::AnimationList},
    {"VectorAnimateDraw", DrawKind::FacingAnimation},
    {"ReleasedSoulDraw", DrawKind::FacingAnimation},
    {"MonsterDraw", DrawKind::MonsterStates},
    {"MaidenDraw", DrawKind::MonsterStates},
    {"AnimateStateDraw", DrawKind::AnimationSlots},
    {"PlayerDraw", DrawKind::PlayerStates},
};

template <std::size_t N>
int indexOf(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

void readMonsterStates(ByteReader& reader, DrawData& draw) {
    while (reader.u32() != endTag) {
        std::uint8_t number = reader.u8();
        if (number >= monsterStateCount)
            reader.fail("monster state out of range");
        MonsterState state;
        state.storedName = readShortString(reader);
        state.sound = readShortString(reader);
        state.animation = FacingAnimation(reader);
        draw.monsterStates[number] = std::move(state);
    }
}

void readAnimationSlots(ByteReader& reader, DrawData& draw) {
    while (reader.u32() != endTag) {
        std::uint32_t flags = reader.u32();
        std::size_t slot;
        if (flags & 0x2)
            slot = 0;
        else if (flags & 0x4)
            slot = 1;
        else if (flags & 0x8)
            slot = 2;
        else
            reader.fail("animation state without a slot flag");
        std::string name = readShortString(reader);
        readShortString(reader); // a second name, not used
        Animation animation(reader);
        draw.slotNames[slot] = std::move(name);
        draw.slotAnimations[slot] = std::move(animation);
    }
}

void readPlayerStates(ByteReader& reader, DrawData& draw) {
    std::vector<std::optional<PlayerState>> states(playerStateCount);
    std::uint32_t tag = reader.u32();
    while (tag != endTag) {
        std::string stateName = readShortString(reader);
        int number = indexOf(playerStateNames, stateName);
        if (number < 0)
            reader.fail("unknown player state " + stateName);
        PlayerState state;
        state.frameCount = reader.u8();
        state.frameDelay = reader.u8();
        state.kindName = readShortString(reader);
        state.kind = animationKindFromName(state.kindName);
        tag = reader.u32();
        while (tag != endTag && tag != stateTag) {
            std::string partName = readShortString(reader);
            FacingFrames frames;
            for (auto& facing : frames)
                facing = readImageRefs(reader, state.frameCount);
            if (partName == "NAKED") {
                state.naked = std::move(frames);
            } else if (int armor = indexOf(armorPartNames, partName); armor >= 0) {
                state.armorParts[static_cast<std::size_t>(armor)] = std::move(frames);
            } else if (int weapon = indexOf(weaponPartNames, partName); weapon >= 0) {
                state.weaponParts[static_cast<std::size_t>(weapon)] = std::move(frames);
            } else {
                reader.fail("unknown player part " + partName);
            }
            tag = reader.u32();
        }
        states[static_cast<std::size_t>(number)] = std::move(state);
    }
    draw.playerStates = std::move(states);
}

const ImageRef* firstFrame(const std::vector<ImageRef>& frames) {
    return frames.empty() ? nullptr : &frames.front();
}

} // namespace

DrawKind drawKindFromName(std::string_view name) {
    for (const DrawKindName& entry : drawKindNames)
        if (entry.name == name)
            return entry.kind;
    return DrawKind::Unknown;
}

DrawData::DrawData(const DrawRecord& record) : DrawData(record.kindName, record.bytes) {}

DrawData::DrawData(std::string_view kindName, std::span<const std::uint8_t> bytes) {
    kind = drawKindFromName(kindName);
    if (kind == DrawKind::Unknown)
        return;
    ByteReader reader(bytes, kindName);
    switch (kind) {
        case DrawKind::StaticImage:
            images.push_back(readImageRef(reader));
            break;
        case DrawKind::ImageVariants: {
            std::uint8_t count = reader.u8();
            images = readImageRefs(reader, count);
            break;
        }
        case DrawKind::OneAnimation:
            animations.emplace_back(reader);
            break;
        case DrawKind::AnimationList: {
            std::uint8_t count = reader.u8();
            for (std::uint8_t i = 0; i < count; ++i)
                animations.emplace_back(reader);
            break;
        }
        case DrawKind::FacingAnimation:
            facingAnimation.emplace(reader);
            break;
        case DrawKind::MonsterStates:
            readMonsterStates(reader, *this);
            break;
        case DrawKind::AnimationSlots:
            readAnimationSlots(reader, *this);
            break;
        case DrawKind::PlayerStates:
            readPlayerStates(reader, *this);
            break;
        case DrawKind::Unknown:
            break;
    }
    reader.expectEnd();
}

std::optional<ImageRef> DrawData::firstImage() const {
    if (!images.empty())
        return images.front();
    for (const Animation& animation : animations)
        if (const ImageRef* frame = firstFrame(animation.frames))
            return *frame;
    if (facingAnimation) {
        if (const ImageRef* frame = firstFrame(facingAnimation->facings[6]))
            return *frame;
        return std::nullopt;
    }
    for (const auto& state : monsterStates)
        if (state)
            if (const ImageRef* frame = firstFrame(state->animation.facings[6]))
                return *frame;
    for (const auto& slot : slotAnimations)
        if (slot)
            if (const ImageRef* frame = firstFrame(slot->frames))
                return *frame;
    for (const auto& state : playerStates)
        if (state && state->naked)
            if (const ImageRef* frame = firstFrame((*state->naked)[6]))
                return *frame;
    return std::nullopt;
}

} // namespace qor::things
