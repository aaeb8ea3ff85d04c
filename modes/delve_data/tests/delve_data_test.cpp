// The Vadov's data: the built-in module read whole, each check's text on a
// changed copy of it, and the one-time read of the process-wide record.
#include "modes/delve_data/delve_data.h"

#include "modes/script/luau_data.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace qor::server {
namespace {

using qor::modes::LuauData;

const LuauData& builtinRoot() {
    static const LuauData root = qor::modes::readBuiltinData("delve", "server/data.luau");
    return root;
}

std::string errorWith(const std::function<void(LuauData&)>& change) {
    LuauData root = builtinRoot();
    change(root);
    try {
        readDelveData(root);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

LuauData valueAt(std::string path, LuauData::Kind kind, double number = 0, std::string text = {}) {
    LuauData v;
    v.kind = kind;
    v.number = number;
    v.text = std::move(text);
    v.path = std::move(path);
    return v;
}

LuauData& at(LuauData& root, std::initializer_list<const char*> names) {
    LuauData* v = &root;
    for (const char* n : names)
        v = &v->fields.at(n);
    return *v;
}

TEST(DelveData, TheBuiltInModuleReadsWhole) {
    const DelveData& d = delveData();
    EXPECT_EQ(d.difficultyNames, (std::vector<std::string>{"Adventurer", "Veteran", "Nightmare", "Oblivion"}));
    EXPECT_EQ(d.roomNames.size(), 7u);
    ASSERT_EQ(d.blessings.size(), 8u);
    EXPECT_EQ(d.blessings[0].name, "Vigor");
    EXPECT_EQ(d.blessings[7].name, "Fortune");
    EXPECT_EQ(d.listedLobby, "DELVE lobby");
    EXPECT_EQ(d.listedLevel, "DELVE {depth}");
    EXPECT_EQ(d.levelTitle, "Vadov {depth}");
    EXPECT_EQ(d.championTeam, "Champion");
    EXPECT_EQ(d.championClasses.size(), 3u);
    EXPECT_EQ(d.championLateSpell, static_cast<std::int32_t>(*qor::things::spellId("SPELL_FIREBALL")));
    EXPECT_EQ(d.firstSpells.size(), 3u);
    EXPECT_TRUE(d.firstSpells[0].empty());
    EXPECT_NE(d.every.renewal, 0u);
    EXPECT_EQ(d.near.seal, 30.0f);
    EXPECT_EQ(d.boardSent, 10u);
    EXPECT_EQ(d.heatEvery, 30u);
    ASSERT_EQ(d.rules.views.size(), d.rules.strings.size());
    EXPECT_EQ(d.rules.views[0].data(), d.rules.strings[0].data());
    EXPECT_EQ(d.breakables.views, (std::vector<std::string_view>{"Barrel", "Crate"}));
    EXPECT_EQ(&delveData(), &d) << "read once";
}

TEST(DelveData, NamesKeepTheirViewsThroughCopies) {
    DelveData d = readDelveData(builtinRoot());
    const DelveData copy = d;
    std::vector<DelveNames> many(40, copy.rules);
    for (const DelveNames* n : std::initializer_list<const DelveNames*>{&d.rules, &copy.rules, &many[39]})
        for (std::size_t i = 0; i < n->strings.size(); ++i)
            EXPECT_EQ(n->views[i].data(), n->strings[i].data());
}

TEST(DelveData, ChecksAndTheirTexts) {
    using K = LuauData::Kind;
    struct Row {
        const char* what;
        std::function<void(LuauData&)> change;
        std::string error;
    };
    const Row rows[] = {
        {"tiers of four", [](LuauData& r) { at(r, {"tiers"}).items.pop_back(); }, "tiers has 4, not 5"},
        {"an empty tier", [](LuauData& r) { at(r, {"tiers"}).items[1].items.clear(); }, "tiers[2]: none"},
        {"no guardians", [](LuauData& r) { at(r, {"guardians"}).items.clear(); }, "guardians: none"},
        {"an empty guardian list", [](LuauData& r) { at(r, {"guardians"}).items[0].items.clear(); },
         "guardians[1]: none"},
        {"a room without many", [](LuauData& r) { at(r, {"rooms"}).items[0].fields.erase("many"); }, ""},
        {"a number for many",
         [](LuauData& r) { at(r, {"rooms"}).items[0].fields["many"] = valueAt("rooms[1].many", K::Number, 2); },
         "rooms[1].many is a number, not a string"},
        {"six mysteries", [](LuauData& r) { at(r, {"mysteries"}).items.pop_back(); }, "mysteries has 6, not 7"},
        {"partyFallen naming depth twice",
         [](LuauData& r) {
             at(r, {"text", "partyFallen"}).text = "{depth} {depth}";
         },
         "text.partyFallen must name the fields depth, each once"},
        {"partyFallen naming nothing",
         [](LuauData& r) {
             at(r, {"text", "partyFallen"}).text = "fallen";
         },
         "text.partyFallen must name the fields depth, each once"},
        {"listComma with a placeholder",
         [](LuauData& r) {
             at(r, {"text", "listComma"}).text = "{x}, ";
         },
         "text.listComma must name no fields, each once"},
        {"blank braces are no placeholder",
         [](LuauData& r) {
             at(r, {"text", "listComma"}).text = "{ x}, ";
         },
         ""},
        {"an extra line",
         [](LuauData& r) {
             at(r, {"text"}).fields["zz"] = valueAt("text.zz", K::String, 0, "Z");
             at(r, {"text"}).fields["aa"] = valueAt("text.aa", K::String, 0, "A");
         },
         "text.aa: the Vadov has no such line"},
        {"an extra key and a bad line",
         [](LuauData& r) {
             at(r, {"text"}).fields["aa"] = valueAt("text.aa", K::String, 0, "A");
             at(r, {"text", "recordMore"}).text = "more";
         },
         "text.recordMore must name the fields count, each once"},
        {"an eleventh reach", [](LuauData& r) { at(r, {"near"}).fields["far"] = valueAt("near.far", K::Number, 5); },
         "near has 11 reaches, not 10"},
        {"seal misspelled",
         [](LuauData& r) {
             LuauData& near = at(r, {"near"});
             near.fields["seel"] = near.fields.at("seal");
             near.fields.erase("seal");
         },
         "near has no seal"},
        {"a reach as a list item",
         [](LuauData& r) { at(r, {"near"}).items.push_back(valueAt("near[1]", K::Number, 5)); }, "near has 1, not 0"},
        {"sparks 0",
         [](LuauData& r) {
             at(r, {"every", "sparks"}).number = 0;
         },
         "every: a beat of 0 frames"},
        {"sign 0",
         [](LuauData& r) {
             at(r, {"every", "sign"}).number = 0;
         },
         ""},
        {"a thirteenth cadence",
         [](LuauData& r) { at(r, {"every"}).fields["more"] = valueAt("every.more", K::Number, 5); },
         "every has 13 cadences, not 12"},
        {"heat every 0",
         [](LuauData& r) {
             at(r, {"heat", "every"}).number = 0;
         },
         "heat.every: not 0"},
        {"negative heat damage",
         [](LuauData& r) {
             at(r, {"heat", "damage"}).number = -3;
         },
         ""},
        {"heat damage 2.5",
         [](LuauData& r) {
             at(r, {"heat", "damage"}).number = 2.5;
         },
         "heat.damage isn't a whole number in an int's range"},
        {"a champion class without spells",
         [](LuauData& r) { at(r, {"championClasses"}).items[1].fields.at("spells").items.clear(); }, ""},
        {"a first spell the table lacks",
         [](LuauData& r) { at(r, {"firstSpells"}).items[1].items[0].text = "SPELL_NOTHING"; },
         "firstSpells[2][1]: no spell SPELL_NOTHING"},
        {"a late spell the table lacks", [](LuauData& r) { at(r, {"championLateSpell"}).text = "FIRE"; },
         "championLateSpell: no spell FIRE"},
        {"no breakables", [](LuauData& r) { at(r, {"breakables"}).items.clear(); }, "breakables: none"},
        {"a lobby thing too many",
         [](LuauData& r) { at(r, {"things"}).fields["gate"] = valueAt("things.gate", K::String, 0, "Exit"); },
         "things has 4 fields, not 3 (signs, portal, board)"},
        {"no Scorching climate", [](LuauData& r) { at(r, {"climates"}).fields.erase("Scorching"); },
         "climates has no Scorching"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(errorWith(r.change), r.error) << r.what;
}

TEST(DelveData, TheFixtureGameMakesEveryTypeTheDataNames) {
    qor::testdata::TempFolder folder{"qor-delve-data"};
    qor::testdata::writeFixtureGame(folder.path());
    const auto things =
        qor::things::loadThingDb(folder.path() / "thing.bin", qor::StockKeys(qor::testdata::testKeyTable()));
    const LuauData& root = builtinRoot();
    std::vector<std::string> names;
    for (const char* list : {"tiers", "guardians"})
        for (const LuauData& set : root.field(list).list())
            for (const LuauData& n : set.list())
                names.push_back(n.asString());
    for (const char* list : {"shopkeepers", "breakables", "barrelGems"})
        for (const LuauData& n : root.field(list).list())
            names.push_back(n.asString());
    for (const LuauData& c : root.field("championClasses").list())
        for (const LuauData& n : c.field("gear").list())
            names.push_back(n.asString());
    const DelveData& d = delveData();
    names.insert(names.end(), d.things.signs.begin(), d.things.signs.end());
    names.push_back(d.things.portal);
    names.push_back(d.things.board);
    for (const std::string& n : names)
        EXPECT_NE(things.find(n), nullptr) << n;
}

TEST(DelveData, BlessingWordsPastTheLast) {
    EXPECT_EQ(qor::client::delveBlessingName(0), "Vigor");
    EXPECT_EQ(qor::client::delveBlessingName(8), "?");
    EXPECT_EQ(qor::client::delveBlessingText(7), "gold at every level");
    EXPECT_EQ(qor::client::delveBlessingText(255), "");
}

TEST(DelveData, ConcurrentFirstCallsShareOneRecord) {
    const DelveData* seen[4] = {};
    std::vector<std::thread> threads;
    for (auto& s : seen)
        threads.emplace_back([&s] { s = &delveData(); });
    for (auto& t : threads)
        t.join();
    for (const DelveData* s : seen)
        EXPECT_EQ(s, seen[0]);
}

} // namespace
} // namespace qor::server
