// Reading and checking the Vadov's data module, step by step in the
// module's order.

#include "modes/delve_data/delve_data.h"

#include "modes/script/luau_data.h"
#include "modes/script_data/script_data.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace qor::server {

using qor::modes::LuauData;

DelveNames::DelveNames(std::vector<std::string> names) : strings(std::move(names)) {
    pointViews();
}

DelveNames::DelveNames(const DelveNames& other) : strings(other.strings) {
    pointViews();
}

DelveNames::DelveNames(DelveNames&& other) noexcept : strings(std::move(other.strings)) {
    pointViews();
    other.pointViews();
}

DelveNames& DelveNames::operator=(const DelveNames& other) {
    if (this != &other) {
        strings = other.strings;
        pointViews();
    }
    return *this;
}

DelveNames& DelveNames::operator=(DelveNames&& other) noexcept {
    if (this != &other) {
        strings = std::move(other.strings);
        pointViews();
        other.pointViews();
    }
    return *this;
}

void DelveNames::pointViews() {
    views.assign(strings.begin(), strings.end());
}

namespace {

[[noreturn]] void fail(const LuauData& value, const std::string& what) {
    throw std::runtime_error(value.place() + what);
}

// A list of exactly n strings.
void expectStrings(const LuauData& value, std::size_t n) {
    value.expectSize(n);
    for (const LuauData& item : value.list())
        item.asString();
}

std::vector<std::int32_t> spellList(const LuauData& value) {
    std::vector<std::int32_t> out;
    for (const LuauData& item : value.list())
        out.push_back(static_cast<std::int32_t>(spellIdOf(item)));
    return out;
}

// A table of exactly these number fields, no list items; the fields' count
// fault names what they are.
template <typename T, std::size_t N>
void readFixedFields(const LuauData& table, const std::pair<const char*, T*> (&fields)[N], const char* what,
                     T (LuauData::*read)() const) {
    table.expectSize(0);
    if (table.namedFields().size() != N)
        fail(table, " has " + std::to_string(table.namedFields().size()) + " " + what + ", not " + std::to_string(N));
    for (const auto& [name, out] : fields)
        *out = (table.field(name).*read)();
}

} // namespace

DelveNames readDelveNames(const LuauData& value) {
    std::vector<std::string> names;
    for (const LuauData& item : value.list())
        names.push_back(item.asString());
    if (names.empty())
        fail(value, ": none");
    DelveNames out;
    out.strings = std::move(names);
    return out;
}

void readDelveText(const LuauData& text, DelveData& data) {
    checkDelveTexts(textTable(text).field("text"), data);
}

DelveData readDelveData(const LuauData& root) {
    DelveData d;
    const LuauData& tiers = root.field("tiers");
    tiers.expectSize(DelveData::kTiers);
    for (const LuauData& tier : tiers.list())
        readDelveNames(tier);

    const LuauData& guardians = root.field("guardians");
    if (guardians.list().empty())
        fail(guardians, ": none");
    for (const LuauData& set : guardians.list())
        readDelveNames(set);

    const LuauData& difficulties = root.field("difficulties");
    difficulties.expectSize(DelveData::kDifficulties);
    for (const LuauData& item : difficulties.list()) {
        d.difficultyNames.push_back(item.field("name").asString());
        item.field("about").asString();
    }
    d.rules = readDelveNames(root.field("rules"));

    const LuauData& rooms = root.field("rooms");
    rooms.expectSize(DelveData::kRooms);
    for (const LuauData& room : rooms.list()) {
        d.roomNames.push_back(room.field("name").asString());
        room.field("phrase").asString();
        room.field("told").asString();
        if (const LuauData* many = room.find("many"))
            many->asString();
    }
    expectStrings(root.field("mysteries"), DelveData::kMysteries);
    expectStrings(root.field("traits"), DelveData::kTraits);

    const LuauData& blessings = root.field("blessings");
    blessings.expectSize(DelveData::kBlessings);
    for (const LuauData& item : blessings.list())
        d.blessings.push_back({item.field("name").asString(), item.field("text").asString()});

    readDelveText(root.field("text"), d);

    const LuauData& climates = root.field("climates");
    for (const char* climate : {"Freezing", "Scorching"}) {
        const LuauData& c = climates.field(climate);
        c.field("line").asString();
        c.field("tag").asString();
    }
    readDelveNames(root.field("shopkeepers"));
    d.breakables = readDelveNames(root.field("breakables"));
    readDelveNames(root.field("barrelGems"));
    readDelveNames(root.field("champions"));

    const LuauData& classes = root.field("championClasses");
    classes.expectSize(DelveData::kClasses);
    for (const LuauData& item : classes.list()) {
        DelveData::ChampionClass c;
        c.word = item.field("word").asString();
        c.gear = readDelveNames(item.field("gear")).strings;
        c.spells = spellList(item.field("spells"));
        d.championClasses.push_back(std::move(c));
    }
    d.championLateSpell = static_cast<std::int32_t>(spellIdOf(root.field("championLateSpell")));
    d.things = qor::modes::readLobbyThings(root.field("things"));

    DelveData::Near& n = d.near;
    const std::pair<const char*, float*> reaches[] = {{"sign", &n.sign},         {"board", &n.board},
                                                      {"portal", &n.portal},     {"boss", &n.boss},
                                                      {"gateSign", &n.gateSign}, {"gateSignSpeaks", &n.gateSignSpeaks},
                                                      {"shrine", &n.shrine},     {"campfire", &n.campfire},
                                                      {"altar", &n.altar},       {"seal", &n.seal}};
    readFixedFields(root.field("near"), reaches, "reaches", &LuauData::asFloat);

    DelveData::Every& e = d.every;
    const LuauData& every = root.field("every");
    const std::pair<const char*, std::uint32_t*> cadences[] = {{"sign", &e.sign},
                                                               {"board", &e.board},
                                                               {"levelLine", &e.levelLine},
                                                               {"wipe", &e.wipe},
                                                               {"gateSign", &e.gateSign},
                                                               {"renewal", &e.renewal},
                                                               {"regenerate", &e.regenerate},
                                                               {"purge", &e.purge},
                                                               {"celebration", &e.celebration},
                                                               {"sparks", &e.sparks},
                                                               {"championWait", &e.championWait},
                                                               {"championFallen", &e.championFallen}};
    if (every.namedFields().size() != std::size(cadences))
        fail(every, " has " + std::to_string(every.namedFields().size()) + " cadences, not 12");
    for (const auto& [name, out] : cadences)
        *out = every.field(name).asUint32();
    if (e.renewal == 0 || e.regenerate == 0 || e.purge == 0 || e.sparks == 0)
        fail(every, ": a beat of 0 frames");

    const LuauData& firstSpells = root.field("firstSpells");
    firstSpells.expectSize(DelveData::kClasses);
    for (const LuauData& list : firstSpells.list())
        d.firstSpells.push_back(spellList(list));

    const LuauData& board = root.field("board");
    board.field("shown").asUint32();
    board.field("named").asUint32();
    d.boardSent = board.field("sent").asUint32();

    const LuauData& heat = root.field("heat");
    heat.field("damage").asInt();
    const LuauData& beat = heat.field("every");
    d.heatEvery = beat.asUint32();
    if (d.heatEvery == 0)
        fail(beat, ": not 0");
    return d;
}

DelveData readDelveData() {
    return readDelveData(qor::modes::readBuiltinData("delve", "server/data.luau"));
}

const DelveData& delveData() {
    static std::once_flag once;
    static std::unique_ptr<const DelveData> data;
    std::call_once(once, [] { data = std::make_unique<const DelveData>(readDelveData()); });
    return *data;
}

} // namespace qor::server

namespace qor::client {

std::string_view delveBlessingName(std::uint8_t blessing) {
    const auto& blessings = qor::server::delveData().blessings;
    return blessing < blessings.size() ? std::string_view(blessings[blessing].name) : std::string_view("?");
}

std::string_view delveBlessingText(std::uint8_t blessing) {
    const auto& blessings = qor::server::delveData().blessings;
    return blessing < blessings.size() ? std::string_view(blessings[blessing].text) : std::string_view();
}

} // namespace qor::client
