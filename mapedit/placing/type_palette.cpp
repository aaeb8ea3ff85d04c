#include "mapedit/placing/type_palette.h"

#include "mapedit/placing/class_bits.h"

#include "qor/strings/string_table.h"
#include "qor/strings/text_conversion.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/thing_db.h"
#include "qor/things/thing_type.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <utility>

namespace qor::mapedit {

using namespace class_bit;

namespace {

bool hasWord(const std::vector<std::string>& words, std::string_view w) {
    return std::find(words.begin(), words.end(), w) != words.end();
}

template <std::size_t N>
bool hasAnyWord(const std::vector<std::string>& words, const std::array<std::string_view, N>& wanted) {
    for (std::string_view w : wanted)
        if (hasWord(words, w))
            return true;
    return false;
}

template <std::size_t N>
bool isOneOf(std::string_view s, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), s) != names.end();
}

std::string_view xferOf(const things::ThingType& type) {
    return type.lastField("XFER").value_or("DefaultXfer");
}

std::string_view hiddenFolder(std::uint32_t cls) {
    if (cls & MISSILE)
        return "Hidden/Missiles";
    if (cls & MONSTERGENERATOR)
        return "Hidden/Generators";
    if (cls & MONSTER)
        return "Hidden/Monsters";
    if (cls & (WAND | WEAPON | ARMOR))
        return "Hidden/Items";
    return "Hidden/Effects";
}

struct DecorationGroup {
    std::string_view folder;
    std::vector<std::string_view> words;
};

const std::vector<DecorationGroup>& decorationGroups() {
    static const std::vector<DecorationGroup> groups = {
        {"Bodies & Bones", {"Corpse", "Bone", "Skull"}},
        {"Containers", {"Chest", "Barrel", "Crate", "Sack", "Coffin", "CinderBin", "Cauldron", "Spitoon", "WaspNest"}},
        {"Bridges & Stairs", {"Bridge", "Stairs", "Dock", "Portcullis"}},
        {"Water & Shore", {"Water", "Ripples", "Fountain", "Well", "Pool", "Beach", "LillyPad", "Bubbles"}},
        {"Lava, Ice & Mud", {"Lava", "Ice", "Mud", "Snow"}},
        {"Trees & Plants",
         {"Tree",  "Bush",     "Plant",  "Conifer", "Aspen", "Decidious", "Stump",  "Foliage",  "Flowers", "Garden",
          "Grass", "Mushroom", "Leaves", "Log",     "Fern",  "Forest",    "Willow", "Mangrove", "Straw",   "Vine"}},
        {"Rocks & Crystals", {"Rock", "Boulder", "Stalagmite", "Pebble", "Brick", "Crystal", "Block"}},
        {"Tombs & Shrines", {"Tomb", "Crypt", "Cross", "Ankh", "Altar", "Shrine", "Grave"}},
        {"Columns & Statues",
         {"Column", "Pillar", "Statue", "Gargoyle", "Monument", "Ruins", "Tower", "Arch", "Sundial", "StoneHand",
          "StoneFist"}},
        {"Lights & Fire",
         {"Torch", "Lantern", "Lamp", "Candle", "Brazier", "Flame", "Fire", "Sconse", "Basin", "Candleabra", "FairyJar",
          "Vandegraf", "Light"}},
        {"Furniture",
         {"Chair",  "Table",   "Bench",      "Bed",      "Stool",   "Desk",     "Bookcase", "Book",   "Shelves",
          "Shelf",  "Cot",     "Nightstand", "Throne",   "Rug",     "Tapestry", "Painting", "Mirror", "Stove",
          "Rack",   "Hammock", "Pelt",       "Bearskin", "Trophy",  "Banner",   "Cushion",  "Alcove", "Stocks",
          "Maiden", "Torture", "Scroll",     "Curtain",  "Cabinet", "Dresser"}},
        {"Machines & Tools",
         {"Gear", "Pulley", "Mech", "Orrery", "Telescope", "Bellows", "Anvil", "Windmill", "Mine", "Mining",
          "StarChart", "Zodiac", "Workstation", "Alchemist", "Flying", "Hammer", "Tools", "Shovel", "Cart"}},
        {"Traders", {"Trader", "Tent", "Teepee"}},
        {"Ix Temple", {"IxTemple"}},
        {"Land of the Dead", {"LOTD"}},
        {"Dun Mir", {"DunMir"}},
        {"Galava", {"Galava"}},
        {"Ogres & Urchins", {"Ogre", "Urchin"}},
        {"Webs & Debris", {"Web", "Debris", "Bar", "Fence", "Rope", "Pole", "Post", "Sign", "Arrow"}},
    };
    return groups;
}

std::string decorationFolder(std::string_view name) {
    for (const DecorationGroup& g : decorationGroups())
        for (std::string_view w : g.words)
            if (name.find(w) != std::string_view::npos)
                return "Decorations/" + std::string(g.folder);
    return "Decorations/Other";
}

std::string_view creatureFolder(const std::vector<std::string>& words, std::string_view xfer) {
    if (hasWord(words, "SHOPKEEPER"))
        return "NPCs/Shopkeepers";
    if (hasWord(words, "FEMALE_NPC"))
        return "NPCs/Maidens";
    if (hasWord(words, "WOUNDED_NPC"))
        return "NPCs/Wounded";
    if (hasWord(words, "NPC") || xfer == "NPCXfer")
        return "NPCs/NPCs";
    if (hasWord(words, "BOMBER"))
        return "Monsters/Bombers";
    if (hasWord(words, "UNDEAD"))
        return "Monsters/Undead";
    if (hasWord(words, "LARGE_MONSTER"))
        return "Monsters/Large";
    if (hasWord(words, "MEDIUM_MONSTER"))
        return "Monsters/Medium";
    if (hasWord(words, "SMALL_MONSTER"))
        return "Monsters/Small";
    return "Monsters/Other";
}

std::string_view weaponFolder(const std::vector<std::string>& words, std::uint32_t cls) {
    using A3 = std::array<std::string_view, 3>;
    using A2 = std::array<std::string_view, 2>;
    if (hasAnyWord(words, A3{"SWORD", "LONG_SWORD", "GREAT_SWORD"}))
        return "Weapons/Swords";
    if (hasAnyWord(words, A2{"AXE", "OGRE_AXE"}))
        return "Weapons/Axes";
    if (hasAnyWord(words, A2{"MACE", "HAMMER"}))
        return "Weapons/Maces & Hammers";
    if (hasAnyWord(words, A3{"BOW", "QUIVER", "ARROW"}))
        return "Weapons/Bows & Arrows";
    if (hasAnyWord(words, A2{"CROSSBOW", "BOLT"}))
        return "Weapons/Crossbows";
    if (hasAnyWord(words, A2{"CHAKRAM", "SHURIKEN"}))
        return "Weapons/Throwing";
    if (cls & WAND)
        return "Weapons/Staves & Wands";
    for (const std::string& w : words)
        if (w.starts_with("STAFF"))
            return "Weapons/Staves & Wands";
    return "Weapons/Other";
}

std::string_view armourFolder(const std::vector<std::string>& words) {
    using A2 = std::array<std::string_view, 2>;
    if (hasWord(words, "HELMET"))
        return "Armour/Helmets";
    if (hasWord(words, "SHIELD"))
        return "Armour/Shields";
    if (hasAnyWord(words, A2{"BREASTPLATE", "SHIRT"}))
        return "Armour/Body";
    if (hasWord(words, "ARM_ARMOR"))
        return "Armour/Arms";
    if (hasAnyWord(words, A2{"PANTS", "LEG_ARMOR"}))
        return "Armour/Legs";
    if (hasWord(words, "BOOTS"))
        return "Armour/Boots";
    if (hasWord(words, "BACK"))
        return "Armour/Back";
    return "Armour/Other";
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void appendLower(std::string& out, std::string_view s) {
    for (char c : s)
        out.push_back(lowerAscii(c));
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A text of the table under that key, converted; empty when absent.
std::string tableText(const strings::StringTable& table, std::string_view key) {
    const std::optional<std::u16string_view> text = table.text(key);
    return text ? strings::toUtf8(*text) : std::string();
}

// A WEIGHT value read as a decimal integer: optional sign and digits, what
// follows ignored; 0 when no digits start it.
long long decimalValue(std::string_view s) {
    long long v = 0;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (first != last && *first == '+')
        ++first;
    std::from_chars(first, last, v);
    return v;
}

// The top folders in browser order; any other comes after them.
constexpr std::array<std::string_view, 22> topFolders = {"Monsters",
                                                         "NPCs",
                                                         "Generators",
                                                         "Weapons",
                                                         "Armour",
                                                         "Potions & Food",
                                                         "Books",
                                                         "Keys, Treasure & Flags",
                                                         "Items",
                                                         "Doors",
                                                         "Exits & Travel",
                                                         "Triggers & Plates",
                                                         "Traps & Hazards",
                                                         "Lights",
                                                         "Readables & Signs",
                                                         "Obelisks",
                                                         "Quest Rewards",
                                                         "Movers",
                                                         "Decorations",
                                                         "Ambient Sounds",
                                                         "Markers",
                                                         "Hidden"};

std::size_t folderRank(std::string_view path) {
    const std::string_view top = path.substr(0, path.find('/'));
    for (std::size_t i = 0; i < topFolders.size(); ++i)
        if (topFolders[i] == top)
            return i;
    return topFolders.size();
}

// The next component of a path from pos, moving pos past its "/".
std::string_view nextComponent(std::string_view path, std::size_t& pos) {
    const std::size_t slash = path.find('/', pos);
    const std::string_view c = path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    pos = slash == std::string_view::npos ? path.size() + 1 : slash + 1;
    return c;
}

} // namespace

std::vector<std::string> subclassWords(const things::ThingType& type) {
    std::vector<std::string> words;
    const std::optional<std::string_view> value = type.field("SUBCLASS");
    if (!value)
        return words;
    std::string word;
    auto flush = [&] {
        if (!word.empty() && word != "NULL")
            words.push_back(word);
        word.clear();
    };
    for (char c : *value) {
        if (c == ' ' || c == '\t' || c == '+' || c == '|') {
            flush();
            continue;
        }
        word.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    flush();
    return words;
}

bool typeHasImage(const things::ThingType& type) {
    return type.menuIcon.has_value() && type.menuIcon->index != -1;
}

std::string defaultFolder(const things::ThingType& type) {
    const std::uint32_t cls = type.classBits();
    if (!typeHasImage(type))
        return std::string(hiddenFolder(cls));
    const std::string_view name = type.name;
    const std::string_view xfer = xferOf(type);
    const std::vector<std::string> words = subclassWords(type);
    using A2 = std::array<std::string_view, 2>;
    using A3 = std::array<std::string_view, 3>;

    if (name == "PlayerStart" || name == "SaveGameLocation")
        return "Markers/Starts";
    if (name.starts_with("Extent"))
        return "Markers/Blockers";
    if ((name.size() >= 6 && name.ends_with("Marker")) || isOneOf(name, A3{"TeamBase", "HomeBase", "GameBallStart"}))
        return "Markers/Other";
    if (name.starts_with("Amb") && type.field("AUDIOLOOP"))
        return "Ambient Sounds";
    if (cls & MONSTERGENERATOR)
        return "Generators";
    if ((cls & MONSTER) || xfer == "MonsterXfer" || xfer == "NPCXfer")
        return std::string(creatureFolder(words, xfer));
    if (cls & FLAG)
        return "Keys, Treasure & Flags/Flags & Balls";
    if ((cls & (WAND | WEAPON)) || xfer == "WeaponXfer" || xfer == "AmmoXfer")
        return std::string(weaponFolder(words, cls));
    if ((cls & ARMOR) || xfer == "ArmorXfer")
        return std::string(armourFolder(words));
    if (cls & FOOD) {
        for (const std::string& w : words)
            if (w.find("POTION") != std::string::npos)
                return "Potions & Food/Potions";
        return "Potions & Food/Food";
    }
    if ((cls & INFO_BOOK) || isOneOf(xfer, A3{"SpellRewardXfer", "AbilityRewardXfer", "FieldGuideXfer"}))
        return "Books";
    if (cls & KEY)
        return "Keys, Treasure & Flags/Keys";
    if ((cls & TREASURE) || xfer == "GoldXfer")
        return "Keys, Treasure & Flags/Treasure & Gold";
    if (xfer == "TeamXfer" || isOneOf(name, A2{"GameBall", "Crown"}))
        return "Keys, Treasure & Flags/Flags & Balls";
    if (cls & DOOR)
        return "Doors";
    if (cls & EXIT)
        return "Exits & Travel/Exits";
    if (cls & TRANSPORTER)
        return "Exits & Travel/Teleporters";
    if (cls & (ELEVATOR | ELEVATOR_SHAFT))
        return "Exits & Travel/Elevators";
    if (cls & HOLE)
        return "Exits & Travel/Pits";
    if (cls & TRIGGER)
        return "Triggers & Plates";
    if (cls & READABLE)
        return "Readables & Signs";
    if (xfer == "ObeliskXfer")
        return "Obelisks";
    if (xfer == "InvisibleLightXfer")
        return "Lights";
    if (isOneOf(xfer, A3{"SentryXfer", "GlyphXfer", "ToxicCloudXfer"}) || (cls & (FIRE | DANGEROUS)))
        return "Traps & Hazards";
    if (isOneOf(xfer, A2{"RewardMarkerXfer", "SpellPagePedestalXfer"}))
        return "Quest Rewards";
    if (xfer == "MoverXfer")
        return "Movers";
    if (type.field("PICKUP") && !(cls & IMMOBILE))
        return "Items";
    return decorationFolder(name);
}

std::string typeDisplayName(const things::ThingType& type, const strings::StringTable* strings,
                            const things::ModifierDb* modifiers) {
    if (!strings)
        return {};
    const std::uint32_t cls = type.classBits();
    if (modifiers && (cls & (WAND | WEAPON | ARMOR | FLAG))) {
        const things::ItemDef* def =
            (cls & (FLAG | WEAPON | WAND)) ? modifiers->weapon(type.name) : modifiers->armor(type.name);
        if (def && !def->description.empty())
            if (std::string text = tableText(*strings, def->description); !text.empty())
                return text;
    }
    std::string key;
    if (const std::optional<std::string_view> pretty = type.field("PRETTYNAME"))
        key = *pretty;
    else if (const std::optional<std::string_view> weight = type.field("WEIGHT"); weight && decimalValue(*weight) != 0)
        key = "thing.db:" + type.name + "PrettyName";
    if (!key.empty())
        if (std::string text = tableText(*strings, key); !text.empty())
            return text;
    if (cls & MONSTER)
        return tableText(*strings, "creature:" + type.name);
    return {};
}

std::vector<std::string> pickupTypeNames(const things::ThingDb& things) {
    std::vector<std::string> names;
    for (const things::ThingType& t : things.types) {
        if (!typeHasImage(t) || (t.classBits() & (MONSTER | PLAYER)))
            continue;
        const std::optional<std::string_view> pickup = t.lastField("PICKUP");
        if (pickup && !pickup->empty())
            names.push_back(t.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool folderLess(std::string_view a, std::string_view b) {
    const std::size_t ra = folderRank(a), rb = folderRank(b);
    if (ra != rb)
        return ra < rb;
    std::size_t pa = 0, pb = 0;
    for (;;) {
        const bool endA = pa > a.size(), endB = pb > b.size();
        if (endA || endB)
            return endA && !endB;
        const std::string_view ca = nextComponent(a, pa), cb = nextComponent(b, pb);
        if (ca == cb)
            continue;
        if (ca == "Other")
            return false;
        if (cb == "Other")
            return true;
        return ca < cb;
    }
}

TypePalette::TypePalette(const things::ThingDb& things) {
    entries.reserve(things.types.size());
    std::set<std::string> used;
    for (std::size_t i = 0; i < things.types.size(); ++i) {
        const things::ThingType& t = things.types[i];
        Entry e;
        e.typeIndex = i;
        e.name = t.name;
        e.folder = defaultFolder(t);
        e.classBits = t.classBits();
        e.subclasses = subclassWords(t);
        e.xfer = std::string(xferOf(t));
        e.hasImage = typeHasImage(t);
        for (std::size_t slash = e.folder.find('/'); slash != std::string::npos; slash = e.folder.find('/', slash + 1))
            used.insert(e.folder.substr(0, slash));
        used.insert(e.folder);
        entries.push_back(std::move(e));
    }
    folders.assign(used.begin(), used.end());
    std::sort(folders.begin(), folders.end(),
              [](const std::string& x, const std::string& y) { return folderLess(x, y); });
}

void TypePalette::describe(const things::ThingDb& things, const strings::StringTable* strings,
                           const things::ModifierDb* modifiers) {
    for (Entry& e : entries)
        e.prettyName = e.typeIndex < things.types.size()
                           ? typeDisplayName(things.types[static_cast<std::size_t>(e.typeIndex)], strings, modifiers)
                           : std::string();
}

const TypePalette::Entry* TypePalette::find(std::string_view name) const {
    for (const Entry& e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

std::vector<const TypePalette::Entry*> TypePalette::inFolder(std::string_view folder, bool withSubfolders) const {
    std::vector<const Entry*> out;
    for (const Entry& e : entries) {
        const std::string_view f = e.folder;
        if (f == folder || (withSubfolders && (folder.empty() || (f.size() > folder.size() && f.starts_with(folder) &&
                                                                  f[folder.size()] == '/'))))
            out.push_back(&e);
    }
    return out;
}

bool TypePalette::Entry::matches(std::string_view query, std::string_view altName) const {
    // One buffer per thread: the browser searches every entry every frame.
    thread_local std::string text;
    text.clear();
    appendLower(text, name);
    text.push_back(' ');
    appendLower(text, altName.empty() ? std::string_view(prettyName) : altName);
    text.push_back(' ');
    appendLower(text, folder);
    text.push_back(' ');
    appendLower(text, xfer);
    for (const std::string& w : subclasses) {
        text.push_back(' ');
        appendLower(text, w);
    }
    for (std::size_t bit = 0; bit < classBitNames.size(); ++bit)
        if (classBits & (1u << bit)) {
            text.push_back(' ');
            text.append(classBitNames[bit]);
        }

    thread_local std::string word;
    std::size_t pos = 0;
    while (pos < query.size()) {
        while (pos < query.size() && isBlank(query[pos]))
            ++pos;
        if (pos >= query.size())
            break;
        std::size_t end = query.find(' ', pos);
        if (end == std::string_view::npos)
            end = query.size();
        word.clear();
        appendLower(word, query.substr(pos, end - pos));
        if (text.find(word) == std::string::npos)
            return false;
        pos = end + 1;
    }
    return true;
}

} // namespace qor::mapedit
