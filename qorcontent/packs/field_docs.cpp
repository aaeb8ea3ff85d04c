#include "qorcontent/packs/field_docs.h"

#include "qorcontent/packs/gamedata_docs.h"

namespace videotools::content {
namespace {

// clang-format off

constexpr FieldDoc thingRows[] = {
    {"CLASS", FieldKind::text, ReadBy::both, "Its classes, joined by '+' (MONSTER, WEAPON, IMMOBILE...). They decide which of a map's objects each player loads itself and which the server sends: a player without the same value can see an object twice or not at all.", 0.0, 0.0, {}, "server/world; qorsdl/src/map_view", true, false},
    {"SUBCLASS", FieldKind::text, ReadBy::both, "Its subclasses, joined by '+' (SWORD, SMALL_MONSTER...).", 0.0, 0.0, {}, "server/world; qorsdl/src/thing_art", false, false},
    {"FLAGS", FieldKind::text, ReadBy::both, "Object flags, joined by '+' (NO_COLLIDE, SHADOW...); with CLASS, which objects players load themselves.", 0.0, 0.0, {}, "server/world; qorsdl/src/thing_art", true, false},
    {"COLLIDE", FieldKind::text, ReadBy::server, "Its collision function; part of the test of which map objects players load themselves.", 0.0, 0.0, {}, "server/world", true, false},
    {"XFER", FieldKind::text, ReadBy::both, "How a map stores the object's record: every map's objects of this type are read by it, on both sides.", 0.0, 0.0, {}, "map/xfer", true, false},
    {"EXTENT", FieldKind::text, ReadBy::both, "Its collision shape (CIRCLE r, BOX w h); players use their copy only for drawing.", 0.0, 0.0, {}, "server/world; qorsdl/src/thing_art", false, false},
    {"WEIGHT", FieldKind::wholeNumber, ReadBy::both, "Its weight.", 0.0, 0.0, {}, "server/world; qorsdl/src/inventory", false, false},
    {"MASS", FieldKind::number, ReadBy::server, "How hard it is to push.", 0.0, 0.0, {}, "server/world", false, false},
    {"SPEED", FieldKind::text, ReadBy::server, "Its speed.", 0.0, 0.0, {}, "server/world", false, false},
    {"MATERIAL", FieldKind::text, ReadBy::server, "What it's made of: picks its impact and drop sounds.", 0.0, 0.0, {}, "server/world", false, false},
    {"CARRYCAPACITY", FieldKind::wholeNumber, ReadBy::server, "How much it can carry.", 0.0, 0.0, {}, "server/world", false, false},
    {"HEALTH", FieldKind::wholeNumber, ReadBy::server, "Its health (a monster's comes from monster.bin).", 0.0, 0.0, {}, "server/world", false, false},
    {"EXPERIENCE", FieldKind::wholeNumber, ReadBy::server, "What its kill is worth in a solo game: a player with less experience gains a hundredth of the difference, plus one (2000 gives a new character 21); one with as much or more gains nothing.", 0.0, 0.0, {}, "server/world; server/players", false, false},
    {"WORTH", FieldKind::wholeNumber, ReadBy::server, "Its price in shops.", 0.0, 0.0, {}, "server/trade", false, false},
    {"PICKUP", FieldKind::functionName, ReadBy::server, "Its pick-up function.", 0.0, 0.0, {}, "server/world", false, false},
    {"DROP", FieldKind::functionName, ReadBy::server, "Its drop function.", 0.0, 0.0, {}, "server/world", false, false},
    {"USE", FieldKind::functionName, ReadBy::server, "Its use function (wands: charges, missile, rate, sound).", 0.0, 0.0, {}, "server/world", false, false},
    {"INIT", FieldKind::functionName, ReadBy::server, "Its init function.", 0.0, 0.0, {}, "server/world", false, false},
    {"CREATE", FieldKind::functionName, ReadBy::server, "Its create function.", 0.0, 0.0, {}, "server/world", false, false},
    {"UPDATE", FieldKind::functionName, ReadBy::server, "Its update function (and its numbers).", 0.0, 0.0, {}, "server/world", false, false},
    {"DIE", FieldKind::functionName, ReadBy::server, "Its death function.", 0.0, 0.0, {}, "server/world", false, false},
    {"DAMAGE", FieldKind::functionName, ReadBy::server, "Its damage function.", 0.0, 0.0, {}, "server/world", false, false},
    {"DAMAGESOUND", FieldKind::functionName, ReadBy::server, "The sound function when it's hit.", 0.0, 0.0, {}, "server/world", false, false},
    {"SIZE", FieldKind::text, ReadBy::client, "Its drawing box (w h).", 0.0, 0.0, {}, "qorsdl/src/thing_art", false, false},
    {"Z", FieldKind::wholeNumber, ReadBy::client, "How high it's drawn.", 0.0, 0.0, {}, "qorsdl/src/thing_art", false, false},
    {"ZSIZE", FieldKind::text, ReadBy::client, "Its drawing height range.", 0.0, 0.0, {}, "qorsdl/src/thing_art", false, false},
    {"LIGHTCOLOR", FieldKind::text, ReadBy::client, "The colour of the light it gives (r g b).", 0.0, 0.0, {}, "qorsdl/src/thing_art", false, false},
    {"LIGHTINTENSITY", FieldKind::number, ReadBy::client, "How bright its light is.", 0.0, 0.0, {}, "qorsdl/src/thing_art", false, false},
    {"LIGHTPENUMBRA", FieldKind::text, ReadBy::client, "Its light's soft edge.", 0.0, 0.0, {}, "qorsdl/src/thing_art", false, false},
    {"LIGHTDIRECTION", FieldKind::text, ReadBy::client, "Its light's direction.", 0.0, 0.0, {}, "qorsdl/src/thing_art", false, false},
    {"CLIENTUPDATE", FieldKind::functionName, ReadBy::client, "The drawing update players run for it.", 0.0, 0.0, {}, "qorsdl/src/thing_art", false, false},
    {"LIFETIME", FieldKind::wholeNumber, ReadBy::client, "How long players draw it (an effect).", 0.0, 0.0, {}, "qorsdl/src/effects", false, false},
    {"AUDIOLOOP", FieldKind::soundName, ReadBy::client, "The sound it plays all the time.", 0.0, 0.0, {}, "qorsdl/src/main", false, false},
    {"PRETTYNAME", FieldKind::stringId, ReadBy::client, "Its name's string id (tooltips).", 0.0, 0.0, {}, "qorsdl/src/item_names", false, false},
    {"DESCRIPTION", FieldKind::stringId, ReadBy::client, "Its description's string id (identify page).", 0.0, 0.0, {}, "qorsdl/src/inventory", false, false},
    {"MENUICON", FieldKind::wholeNumber, ReadBy::both, "Its inventory picture (a video.bag image). The server writes only types with one into saves.", 0.0, 0.0, {}, "server/object_save; qorsdl/src/map_preload", false, false},
    {"PRETTYIMAGE", FieldKind::wholeNumber, ReadBy::client, "Its large picture (a video.bag image).", 0.0, 0.0, {}, "qorsdl/src/map_preload", false, false},
    {"DRAW", FieldKind::text, ReadBy::both, "How it's drawn: its animations. The server times monsters' and players' blows by their frames.", 0.0, 0.0, {}, "server/monsters; qorsdl/src/thing_art", false, false},
    {"PREPROCESS", FieldKind::text, ReadBy::none, "The original game's type reader takes it; nothing in QoR Core reads it.", 0.0, 0.0, {}, "", false, false},
    {"DESTROY", FieldKind::text, ReadBy::none, "The original game's type reader takes it; nothing in QoR Core reads it.", 0.0, 0.0, {}, "", false, false},
};
constexpr std::string_view modifierAllowedPosition[] = {"PRIMARY", "SECONDARY"};

constexpr FieldDoc modifierRows[] = {
    {"COLOR", FieldKind::colour, ReadBy::client, "The colour it tints an item's slot with (r g b).", 0.0, 0.0, {}, "qorsdl/src/player_art", false, false},
    {"DESC", FieldKind::stringId, ReadBy::both, "The word it adds to an item's name (string id).", 0.0, 0.0, {}, "server/items; qorsdl/src/item_names", false, false},
    {"PRIMARYDESC", FieldKind::stringId, ReadBy::both, "Enchantments: the word it adds as the first one.", 0.0, 0.0, {}, "server/items; qorsdl/src/item_names", false, false},
    {"SECONDARYDESC", FieldKind::stringId, ReadBy::both, "Enchantments: the word it adds as the second one.", 0.0, 0.0, {}, "server/items; qorsdl/src/item_names", false, false},
    {"IDENTIFYDESC", FieldKind::stringId, ReadBy::client, "What the identify page says of it.", 0.0, 0.0, {}, "qorsdl/src/inventory", false, false},
    {"ATTACKEFFECT", FieldKind::effect, ReadBy::both, "On attack: an effect function and its number (the number also shows on the identify page).", 0.0, 0.0, {}, "server/item_effects; qorsdl/src/inventory", false, false},
    {"ATTACKPREHITEFFECT", FieldKind::effect, ReadBy::both, "Before a hit lands: stun, fire, push...", 0.0, 0.0, {}, "server/item_effects", false, false},
    {"ATTACKPREDAMAGEEFFECT", FieldKind::effect, ReadBy::both, "Before damage: vampirism, poison...", 0.0, 0.0, {}, "server/item_effects", false, false},
    {"DEFENDEFFECT", FieldKind::effect, ReadBy::both, "When the wearer is hit: armour or durability multipliers.", 0.0, 0.0, {}, "server/item_effects", false, false},
    {"DEFENDCOLLIDEEFFECT", FieldKind::effect, ReadBy::server, "When something touches the wearer.", 0.0, 0.0, {}, "server/item_effects", false, false},
    {"UPDATEEFFECT", FieldKind::effect, ReadBy::server, "Every so often while worn (regeneration...).", 0.0, 0.0, {}, "server/item_effects", false, false},
    {"ENGAGEEFFECT", FieldKind::effect, ReadBy::server, "When put on (speed...).", 0.0, 0.0, {}, "server/item_effects", false, false},
    {"DISENGAGEEFFECT", FieldKind::effect, ReadBy::server, "When taken off.", 0.0, 0.0, {}, "server/item_effects", false, false},
    {"ALLOWED_WEAPONS", FieldKind::nameList, ReadBy::server, "The weapons random rewards may put it on (names joined by + and -).", 0.0, 0.0, {}, "server/rewards", false, false},
    {"ALLOWED_ARMOR", FieldKind::nameList, ReadBy::server, "The armour random rewards may put it on.", 0.0, 0.0, {}, "server/rewards", false, false},
    {"ALLOWED_POSITION", FieldKind::flagNames, ReadBy::server, "PRIMARY, SECONDARY or both (joined by '+'), or NULL.", 0.0, 0.0, modifierAllowedPosition, "server/rewards", false, false},
    {"WORTH", FieldKind::wholeNumber, ReadBy::server, "What it adds to an item's price.", 0.0, 1000000.0, {}, "server/trade", false, false},
};
constexpr std::string_view weaponArmorClassuse[] = {"WARRIOR", "WIZARD", "CONJURER"};
constexpr std::string_view weaponArmorDamageType[] = {"DAMAGE_BLADE", "DAMAGE_FLAME", "DAMAGE_CRUSH", "DAMAGE_IMPALE", "DAMAGE_DRAIN", "DAMAGE_POISON", "DAMAGE_DISPEL_UNDEAD", "DAMAGE_EXPLOSION", "DAMAGE_BITE", "DAMAGE_ELECTRIC", "DAMAGE_CLAW", "DAMAGE_IMPACT", "DAMAGE_LAVA", "DAMAGE_DEATH_MAGIC", "DAMAGE_PLASMA", "DAMAGE_MANA_BOMB", "DAMAGE_ZAP_RAY", "DAMAGE_AIRBORNE_ELECTRIC"};

constexpr FieldDoc weaponArmorRows[] = {
    {"COLOR1", FieldKind::colour, ReadBy::client, "Material colour 1 (r g b) the item's grey parts are tinted with.", 0.0, 0.0, {}, "qorsdl/src/player_art", false, false},
    {"COLOR2", FieldKind::colour, ReadBy::client, "Material colour 2.", 0.0, 0.0, {}, "qorsdl/src/player_art", false, false},
    {"COLOR3", FieldKind::colour, ReadBy::client, "Material colour 3.", 0.0, 0.0, {}, "qorsdl/src/player_art", false, false},
    {"COLOR4", FieldKind::colour, ReadBy::client, "Material colour 4.", 0.0, 0.0, {}, "qorsdl/src/player_art", false, false},
    {"COLOR5", FieldKind::colour, ReadBy::client, "Material colour 5.", 0.0, 0.0, {}, "qorsdl/src/player_art", false, false},
    {"COLOR6", FieldKind::colour, ReadBy::client, "Material colour 6.", 0.0, 0.0, {}, "qorsdl/src/player_art", false, false},
    {"EFFECTIVENESS", FieldKind::colourSlot, ReadBy::client, "The colour slot its effectiveness modifier recolours.", 0.0, 0.0, {}, "qorsdl/src/player_art", false, false},
    {"MATERIAL", FieldKind::colourSlot, ReadBy::client, "The colour slot its material modifier recolours.", 0.0, 0.0, {}, "qorsdl/src/player_art", false, false},
    {"PRIMARYENCHANTMENT", FieldKind::colourSlot, ReadBy::client, "The colour slot its first enchantment recolours.", 0.0, 0.0, {}, "qorsdl/src/player_art", false, false},
    {"SECONDARYENCHANTMENT", FieldKind::colourSlot, ReadBy::client, "The colour slot its second enchantment recolours.", 0.0, 0.0, {}, "qorsdl/src/player_art", false, false},
    {"CLASSUSE", FieldKind::flagNames, ReadBy::both, "The classes that may use it, joined by '+' (absent: anyone). The host decides who may equip it; a player's own copy picks the Caution cursor and the automatic switch to another weapon, so a player without the pack sees those differ (no desync).", 0.0, 0.0, weaponArmorClassuse, "server/items; qorsdl/src/main (cursor); client/headless_client", false, true},
    {"DESC", FieldKind::stringId, ReadBy::both, "Its name's string id.", 0.0, 0.0, {}, "server/items (messages); qorsdl/src/item_names", false, false},
    {"ARMOR_VALUE", FieldKind::number, ReadBy::both, "Armour: the share of a blow's damage it stops.", 0.0, 1.0, {}, "server/combat; qorsdl/src/inventory", false, false},
    {"DURABILITY", FieldKind::wholeNumber, ReadBy::server, "Its health in network games.", 0.0, 65535.0, {}, "server/world", false, false},
    {"DAMAGE_MIN", FieldKind::wholeNumber, ReadBy::both, "Weapon: its least damage.", 0.0, 10000.0, {}, "server/combat; qorsdl/src/inventory", false, false},
    {"DAMAGE_COEFFICIENT", FieldKind::number, ReadBy::both, "Weapon: damage added per point of strength over REQUIRED_STRENGTH.", 0.0, 100.0, {}, "server/combat; qorsdl/src/inventory", false, false},
    {"REQUIRED_STRENGTH", FieldKind::wholeNumber, ReadBy::both, "Weapon: the strength needed to wield it.", 0.0, 1000.0, {}, "server/items; qorsdl/src/inventory", false, false},
    {"RANGE", FieldKind::number, ReadBy::both, "Weapon: how far a melee blow reaches past its wielder's edge, or a missile weapon's range. (Bots plan with their own copy.)", 0.0, 2000.0, {}, "server/player; bot/bot", false, false},
    {"DAMAGE_TYPE", FieldKind::oneName, ReadBy::none, "Weapon: a damage type. The original game's reader takes it (a name it doesn't know fails the whole file); nothing in QoR Core uses it.", 0.0, 0.0, weaponArmorDamageType, "", false, true},
};

constexpr FieldDoc soundSetRows[] = {
    {"LISTEN_SOUND", FieldKind::soundName, ReadBy::server, "When it hears something.", 0.0, 0.0, {}, "server/sound, server/monsters", false, false},
    {"TAUNT_SOUND", FieldKind::soundName, ReadBy::server, "After its blow lands.", 0.0, 0.0, {}, "server/sound, server/monsters", false, false},
    {"THREATEN_SOUND", FieldKind::soundName, ReadBy::server, "When it threatens.", 0.0, 0.0, {}, "server/sound, server/monsters", false, false},
    {"IDLE_SOUND", FieldKind::soundName, ReadBy::server, "Now and then while idle.", 0.0, 0.0, {}, "server/sound, server/monsters", false, false},
    {"ENGAGE_SOUND", FieldKind::soundName, ReadBy::server, "When it starts a fight.", 0.0, 0.0, {}, "server/sound, server/monsters", false, false},
    {"MELEE_ATTACK_INIT_SOUND", FieldKind::soundName, ReadBy::server, "As it winds up a blow.", 0.0, 0.0, {}, "server/sound, server/monsters", false, false},
    {"MELEE_ATTACK_SOUND", FieldKind::soundName, ReadBy::server, "As it strikes.", 0.0, 0.0, {}, "server/sound, server/monsters", false, false},
    {"MELEE_ATTACK_HITTING_SOUND", FieldKind::soundName, ReadBy::server, "When its blow hits.", 0.0, 0.0, {}, "server/sound, server/monsters", false, false},
    {"MELEE_ATTACK_MISSING_SOUND", FieldKind::soundName, ReadBy::server, "When its blow misses.", 0.0, 0.0, {}, "server/sound, server/monsters", false, false},
    {"MISSILE_ATTACK_INIT_SOUND", FieldKind::soundName, ReadBy::server, "As it aims a shot.", 0.0, 0.0, {}, "server/sound, server/monsters", false, false},
    {"MISSILE_ATTACK_SOUND", FieldKind::soundName, ReadBy::server, "As it shoots.", 0.0, 0.0, {}, "server/sound, server/monsters", false, false},
    {"FLEE_SOUND", FieldKind::soundName, ReadBy::server, "When it flees.", 0.0, 0.0, {}, "server/sound, server/monsters", false, false},
    {"RETREAT_SOUND", FieldKind::soundName, ReadBy::server, "When it retreats.", 0.0, 0.0, {}, "server/sound, server/monsters", false, false},
    {"SPELL_INIT_SOUND", FieldKind::soundName, ReadBy::server, "As it starts a spell.", 0.0, 0.0, {}, "server/sound, server/monsters", false, false},
    {"DIE_SOUND", FieldKind::soundName, ReadBy::server, "When it dies.", 0.0, 0.0, {}, "server/sound, server/monsters", false, false},
    {"INJURED_SOUND", FieldKind::soundName, ReadBy::server, "When it's hurt.", 0.0, 0.0, {}, "server/sound, server/monsters", false, false},
    {"RECOGNIZE_SOUND", FieldKind::soundName, ReadBy::server, "When it sees an enemy.", 0.0, 0.0, {}, "server/sound, server/monsters", false, false},
    {"MOVE_SOUND", FieldKind::soundName, ReadBy::server, "Its steps (on MOVE_SOUND_FRAME_A and _B).", 0.0, 0.0, {}, "server/sound, server/monsters", false, false},
};
constexpr std::string_view monsterStatus[] = {"DESTROY_WHEN_DEAD", "CHECK", "CAN_BLOCK", "CAN_DODGE", "CAN_CAST_SPELLS", "HOLD_YOUR_GROUND", "SUMMONED", "ALERT", "INJURED", "CAN_SEE_FRIENDS", "CAN_HEAL_SELF", "CAN_HEAL_OTHERS", "CAN_RUN", "RUNNING", "ALWAYS_RUN"};
constexpr std::string_view monsterMeleeAttackDamageType[] = {"BLADE", "FLAME", "CRUSH", "IMPALE", "DRAIN", "POISON", "DISPEL_UNDEAD", "EXPLOSION", "BITE", "ELECTRIC", "CLAW", "IMPACT", "LAVA", "DEATH_MAGIC", "PLASMA", "MANA_BOMB", "ZAP_RAY", "AIRBORNE_ELECTRIC"};

constexpr FieldDoc monsterRows[] = {
    {"HEALTH", FieldKind::wholeNumber, ReadBy::server, "Its health (over thing.bin's HEALTH).", 1.0, 65535.0, {}, "server/monsters", false, false},
    {"QUESTHEALTH", FieldKind::wholeNumber, ReadBy::server, "The health a quest scales by its difficulty.", 0.0, 65535.0, {}, "server/quest", false, false},
    {"SPEED", FieldKind::wholeNumber, ReadBy::server, "Walking speed (32 a unit a frame).", 0.0, 1000.0, {}, "server/monsters", false, false},
    {"RUN_MULTIPLIER", FieldKind::number, ReadBy::server, "Running speed as a multiple of walking.", 0.0, 10.0, {}, "server/monsters", false, false},
    {"RETREAT_RATIO", FieldKind::number, ReadBy::server, "The share of its health at which it retreats (0 never).", 0.0, 1.0, {}, "server/monsters", false, false},
    {"RESUME_RATIO", FieldKind::number, ReadBy::server, "The share of its health at which it fights again.", 0.0, 1.0, {}, "server/monsters", false, false},
    {"FLEE_RANGE", FieldKind::number, ReadBy::server, "How far it runs when fleeing.", 0.0, 2000.0, {}, "server/monsters", false, false},
    {"STATUS", FieldKind::flagNames, ReadBy::server, "Behaviour flags, joined by '+'. A creature keeps those from DESTROY_WHEN_DEAD to ALWAYS_RUN: the game's reader drops NEVER_RUN, BOT, MORPHED, ON_FIRE, STAY_DEAD and FRUSTRATED.", 0.0, 0.0, monsterStatus, "server/monsters", false, false},
    {"MELEE_ATTACK_FRAME", FieldKind::wholeNumber, ReadBy::server, "The animation frame its blow lands on.", 0.0, 255.0, {}, "server/monsters", false, false},
    {"MELEE_ATTACK_RANGE", FieldKind::number, ReadBy::server, "How far its blow reaches.", 0.0, 500.0, {}, "server/monsters", false, false},
    {"MELEE_ATTACK_DAMAGE", FieldKind::wholeNumber, ReadBy::server, "Damage a blow does.", 0.0, 10000.0, {}, "server/monsters", false, false},
    {"MELEE_ATTACK_IMPACT", FieldKind::number, ReadBy::server, "How hard a blow knocks back.", 0.0, 1000.0, {}, "server/monsters", false, false},
    {"MELEE_ATTACK_DAMAGE_TYPE", FieldKind::oneName, ReadBy::server, "The kind of damage a blow does.", 0.0, 0.0, monsterMeleeAttackDamageType, "server/monsters", false, false},
    {"MELEE_ATTACK_MIN_DELAY", FieldKind::wholeNumber, ReadBy::server, "Fewest frames between blows.", 0.0, 3000.0, {}, "server/monsters", false, false},
    {"MELEE_ATTACK_MAX_DELAY", FieldKind::wholeNumber, ReadBy::server, "Most frames between blows.", 0.0, 3000.0, {}, "server/monsters", false, false},
    {"MELEE_ATTACK_POISON_CHANCE", FieldKind::wholeNumber, ReadBy::server, "Chance (percent) a blow poisons.", 0.0, 100.0, {}, "server/monsters", false, false},
    {"MELEE_ATTACK_POISON_STRENGTH", FieldKind::wholeNumber, ReadBy::server, "Poison a blow adds.", 0.0, 255.0, {}, "server/monsters", false, false},
    {"MELEE_ATTACK_POISON_MAX", FieldKind::wholeNumber, ReadBy::server, "Most poison its blows build up.", 0.0, 255.0, {}, "server/monsters", false, false},
    {"MELEE_STRIKE_FUNCTION", FieldKind::functionName, ReadBy::server, "The engine function its blow runs (NULL none).", 0.0, 0.0, {}, "server/monsters", false, false},
    {"MISSILE_NAME", FieldKind::thingName, ReadBy::server, "The thing it shoots (NULL none).", 0.0, 0.0, {}, "server/monsters", false, false},
    {"MISSILE_ATTACK_RANGE", FieldKind::number, ReadBy::server, "How far away it shoots from.", 0.0, 2000.0, {}, "server/monsters", false, false},
    {"MISSILE_ATTACK_FRAME", FieldKind::wholeNumber, ReadBy::server, "The animation frame its shot leaves on.", 0.0, 255.0, {}, "server/monsters", false, false},
    {"MISSILE_ATTACK_MIN_DELAY", FieldKind::wholeNumber, ReadBy::server, "Fewest frames between shots.", 0.0, 3000.0, {}, "server/monsters", false, false},
    {"MISSILE_ATTACK_MAX_DELAY", FieldKind::wholeNumber, ReadBy::server, "Most frames between shots.", 0.0, 3000.0, {}, "server/monsters", false, false},
    {"MOVE_SOUND_FRAME_A", FieldKind::wholeNumber, ReadBy::server, "A walking frame that plays its step sound.", 0.0, 255.0, {}, "server/monsters", false, false},
    {"MOVE_SOUND_FRAME_B", FieldKind::wholeNumber, ReadBy::server, "The other walking frame with a step sound.", 0.0, 255.0, {}, "server/monsters", false, false},
    {"DIE_FUNCTION", FieldKind::functionName, ReadBy::server, "The engine function run when it dies (NULL none).", 0.0, 0.0, {}, "server/monsters", false, false},
    {"DEAD_FUNCTION", FieldKind::functionName, ReadBy::server, "The engine function run while it's dead (NULL none).", 0.0, 0.0, {}, "server/monsters", false, false},
    {"EXPERIENCE", FieldKind::wholeNumber, ReadBy::server, "Read only by mods (qor.monsterInfo): what a kill is worth is thing.bin's EXPERIENCE.", 0.0, 10000000.0, {}, "modes/script/src/scripted_mode", false, false},
};
// clang-format on

// ASCII only, so that the answer does not hang on the process locale and a
// byte past 0x7f never folds onto a letter.
constexpr unsigned char lowerAscii(unsigned char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(static_cast<unsigned char>(a[i])) != lowerAscii(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::span<const FieldDoc> thingFieldDocs() noexcept {
    return thingRows;
}
const FieldDoc* findFieldDocIn(std::span<const FieldDoc> rows, std::string_view key) noexcept {
    if (key.empty())
        return nullptr;
    for (const FieldDoc& row : rows)
        if (equalIgnoringCase(row.key, key))
            return &row;
    return nullptr;
}

const FieldDoc* findThingFieldDoc(std::string_view key) noexcept {
    return findFieldDocIn(thingRows, key);
}

std::span<const FieldDoc> fieldDocsOf(std::uint8_t table, std::string_view section) noexcept {
    switch (table) {
        case 0:
            return gamedataFieldDocs();
        case 1:
            return monsterRows;
        case 2:
            return soundSetRows;
        case 3:
            // The section is compared as written: a lower-case name is another section.
            if (section == "WEAPON_DEFINITIONS" || section == "ARMOR_DEFINITIONS")
                return weaponArmorRows;
            return modifierRows;
        default:
            return {};
    }
}

const FieldDoc* findFieldDoc(std::uint8_t table, std::string_view key, std::string_view section) noexcept {
    if (table == 0)
        return findGamedataFieldDoc(key);
    return findFieldDocIn(fieldDocsOf(table, section), key);
}

} // namespace videotools::content
