// Reading and checking the Tide's data module, in the module's field order.

#include "modes/tide_data/tide_data.h"

#include "modes/script/luau_data.h"
#include "modes/script_data/script_data.h"
#include "qor/things/thing_type.h"

#include <memory>
#include <mutex>
#include <stdexcept>

namespace qor::server {

using qor::modes::LuauData;

TideData::Weapon::Weapon(const Weapon& other)
    : name(other.name), text(other.text), classes(other.classes), iconItemName(other.iconItemName), icon(other.icon) {
    icon.item = iconItemName;
}

TideData::Weapon::Weapon(Weapon&& other) noexcept
    : name(std::move(other.name)),
      text(std::move(other.text)),
      classes(other.classes),
      iconItemName(std::move(other.iconItemName)),
      icon(other.icon) {
    icon.item = iconItemName;
    other.icon.item = other.iconItemName;
}

TideData::Weapon& TideData::Weapon::operator=(const Weapon& other) {
    if (this != &other) {
        name = other.name;
        text = other.text;
        classes = other.classes;
        iconItemName = other.iconItemName;
        icon = other.icon;
        icon.item = iconItemName;
    }
    return *this;
}

TideData::Weapon& TideData::Weapon::operator=(Weapon&& other) noexcept {
    if (this != &other) {
        name = std::move(other.name);
        text = std::move(other.text);
        classes = other.classes;
        iconItemName = std::move(other.iconItemName);
        icon = other.icon;
        icon.item = iconItemName;
        other.icon.item = other.iconItemName;
    }
    return *this;
}

namespace {

// A class name; a fault names the weapon it belongs to.
std::uint8_t classBit(const LuauData& weapon, const LuauData& value) {
    const std::string& text = value.asString();
    if (text == "warrior")
        return 1;
    if (text == "wizard")
        return 2;
    if (text == "conjurer")
        return 4;
    throw std::runtime_error(weapon.place() + ": no class " + text);
}

void checkAim(const LuauData& aim) {
    static constexpr std::string_view kAims[] = {"custom", "atFoe", "onFoe", "atSelf", "onSelf", "onStrongest"};
    const std::string& text = aim.asString();
    for (std::string_view known : kAims)
        if (text == known)
            return;
    throw std::runtime_error(aim.place() + ": no aim " + text);
}

TideData::Weapon readWeapon(const LuauData& item) {
    TideData::Weapon w;
    w.name = item.field("name").asString();
    w.text = item.field("text").asString();
    for (const LuauData& c : item.field("classes").list())
        w.classes = static_cast<std::uint8_t>(w.classes | classBit(item, c));
    if (const LuauData* spell = item.find("spell"))
        spellIdOf(*spell);
    checkAim(item.field("aim"));
    item.field("reach").asNumber();
    if (const LuauData* enchant = item.find("enchant"))
        checkEnchantment(*enchant);
    if (const LuauData* out = item.find("out"))
        out->asString();
    const LuauData& icon = item.field("icon");
    icon.expect(LuauData::Table);
    if (const LuauData* spell = icon.find("spell"))
        w.icon.spell = static_cast<std::int32_t>(spellIdOf(*spell));
    if (const LuauData* name = icon.find("item"))
        w.iconItemName = name->asString();
    if (const LuauData* ability = icon.find("ability"))
        w.icon.ability = ability->asInt();
    w.icon.item = w.iconItemName;
    return w;
}

std::uint64_t widenedCount(const LuauData& value) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(value.asInt()));
}

SetNames readCreatureSets(const LuauData& creatures) {
    SetNames names;
    for (const auto& [name, set] : creatures.namedFields()) {
        const bool low = !stringList(set.field("low")).empty();
        const bool mid = !stringList(set.field("mid")).empty();
        const bool hard = !stringList(set.field("hard")).empty();
        stringList(set.field("special"));
        if (!low || !mid || !hard)
            throw std::runtime_error(set.place() + " needs low, mid and hard creatures");
        names.insert(name);
    }
    return names;
}

} // namespace

TideData readTideData(const LuauData& root) {
    TideData d;
    const LuauData& weapons = root.field("weapons");
    weapons.expectSize(TideData::kWeapons);
    for (const LuauData& item : weapons.list())
        d.weapons.push_back(readWeapon(item));
    d.weaponMost = root.field("weaponMost").asInt();

    const LuauData& passives = root.field("passives");
    passives.expectSize(TideData::kPassives);
    for (const LuauData& item : passives.list())
        d.passives.push_back(
            {item.field("name").asString(), item.field("text").asString(), item.field("most").asInt()});
    const LuauData& difficulties = root.field("difficulties");
    difficulties.expectSize(TideData::kDifficulties);
    for (const LuauData& item : difficulties.list())
        d.difficulties.push_back({item.field("name").asString(), item.field("about").asString()});

    const SetNames sets = readCreatureSets(root.field("creatures"));
    for (const auto& [biome, set] : root.field("biomeCreatures").namedFields())
        checkCreatureSet(sets, set);
    checkCreatureSet(sets, root.field("otherBiomeCreatures"));

    for (const LuauData& item : root.field("pickups").list()) {
        d.pickupTypes.push_back(item.field("type").asString());
        item.field("says").asString();
        item.field("weight").asInt();
        spellIdOf(item.field("sound"));
    }
    const bool noChests = stringList(root.field("chests")).empty();
    d.shrineReach = root.field("shrine").field("reach").asFloat();

    const LuauData& lobby = root.field("lobby");
    d.lobby.signNear = lobby.field("signNear").asFloat();
    d.lobby.signEvery = lobby.field("signEvery").asInt();
    d.lobby.boardNear = lobby.field("boardNear").asFloat();
    d.lobby.gateNear = lobby.field("gateNear").asFloat();
    d.lobby.askWait = lobby.field("askWait").asInt();
    d.things = qor::modes::readLobbyThings(root.field("things"));

    const LuauData& gems = root.field("gems");
    d.gems.take = gems.field("take").asFloat();
    d.gems.base = gems.field("base").asFloat();
    d.gems.jitter = gems.field("jitter").asInt();
    d.gems.pull = gems.field("pull").asFloat();
    d.gems.near = gems.field("near").asFloat();
    d.gems.life = gems.field("life").asInt();
    d.gems.most = widenedCount(gems.field("most"));
    const LuauData& field = root.field("pickupField");
    d.pickupField.touch = field.field("touch").asFloat();
    d.pickupField.life = field.field("life").asInt();
    d.pickupField.most = widenedCount(field.field("most"));

    const LuauData& timers = root.field("timers");
    d.timers.glow = timers.field("glow").asInt();
    d.timers.body = timers.field("body").asInt();
    d.timers.openChest = timers.field("openChest").asInt();
    d.timers.ended = timers.field("ended").asInt();
    d.timers.passives = timers.field("passives").asInt();
    d.timers.charms = timers.field("charms").asInt();
    d.timers.offer = timers.field("offer").asInt();

    const LuauData& scenery = root.field("scenery");
    d.scenery.classes = qor::things::classBitsFromText(scenery.field("classes").asString());
    d.scenery.working = qor::things::classBitsFromText(scenery.field("working").asString());
    d.scenery.collides = stringList(scenery.field("collides"));
    d.scenery.collidePrefix = scenery.field("collidePrefix").asString();
    d.disarm = qor::things::classBitsFromText(root.field("disarm").asString());
    if (noChests)
        throw std::runtime_error("chests: none");

    d.rules = stringList(root.field("rules"));
    for (const auto& [name, guardian] : root.field("guardians").namedFields())
        guardian.asString();
    root.field("otherGuardian").asString();

    checkTideTexts(textTable(root.field("text")).field("text"), d);
    return d;
}

TideData readTideData() {
    return readTideData(qor::modes::readBuiltinData("tide", "server/data.luau"));
}

const TideData& tideData() {
    static std::once_flag once;
    static std::unique_ptr<const TideData> data;
    std::call_once(once, [] { data = std::make_unique<const TideData>(readTideData()); });
    return *data;
}

} // namespace qor::server
