// The built-in Tide script's rules on a real game host: the rule table and
// its two calling forms, the small rules, the spawns, the fall, the run and
// the words; the shared script and the data's figures and texts.
#include "modes/tide/tests/tide_script_fixture.h"

#include "modes/common/checked_number.h"
#include "modes/common/shared_routines.h"
#include "modes/script/builtin_sources.h"
#include "modes/script/data_text.h"
#include "modes/script/luau_data.h"
#include "modes/server/toolbox_support.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

namespace qor::server::test {
namespace {

using R = TideDirector::Rule;

TEST_F(TideScriptTest, EveryRuleIsLookedUpInItsPlace) {
    for (std::size_t i = 0; i < TideDirector::kRules; ++i)
        EXPECT_EQ(refs[i], static_cast<std::int32_t>(i)) << TideDirector::kRuleNames[i];
    EXPECT_STREQ(TideDirector::kRuleNames[static_cast<std::size_t>(R::stageBack)], "stageBack");
    EXPECT_TRUE(script->hasRule(refs[static_cast<std::size_t>(R::spawn)]));
    EXPECT_TRUE(script->hasRule(refs[static_cast<std::size_t>(R::gainXp)]));
    // Every rule now has its function; a rule that fails is reported by its name.
    for (std::size_t i = 0; i < TideDirector::kRules; ++i)
        EXPECT_TRUE(script->hasRule(refs[i])) << TideDirector::kRuleNames[i];
    try {
        call(R::xpFor, {});
        ADD_FAILURE() << "a rule given no level answered";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("the Tide's rule xpFor failed: ", 0), 0u) << e.what();
    }
}

TEST_F(TideScriptTest, TheExperienceCurveAndTheWeaponsWaits) {
    const std::vector<std::pair<double, double>> levels{{0, -5}, {1, 5}, {19, 185}, {20, 195}, {21, 208}};
    for (const auto& [level, need] : levels) {
        EXPECT_EQ(call(R::xpFor, {level})[0], need) << level;
        EXPECT_EQ(TideDirector::xpFor(static_cast<int>(level)), need) << "the shared script, level " << level;
    }
    EXPECT_EQ(call(R::xpFor, {1}, 2), (std::vector<double>{5, 0})) << "a second result it lacks reads 0";
    EXPECT_EQ(call(R::cooldown, {40, 1, 0})[0], 450) << "a weapon past the table waits as the last row";
    EXPECT_EQ(call(R::cooldown, {0, 1, 5})[0], 14) << "24 frames less 40% for Haste 5";
    EXPECT_EQ(call(R::cooldown, {4, 5, 0})[0], 34) << "54 less 5 a level past the first";
    EXPECT_EQ(call(R::cooldown, {11, 9, 5})[0], 6) << "never below 6";
}

TEST_F(TideScriptTest, PassivesDamageAndTheGuardiansTime) {
    EXPECT_EQ(call(R::passiveHealth, {100, 5, 2}, 2), (std::vector<double>{175, 2}));
    EXPECT_EQ(call(R::passiveHealth, {60000, 5, 0})[0], 65535);
    EXPECT_EQ(call(R::stageDamage, {0, 1200, 1})[0], static_cast<double>(0.15f));
    EXPECT_EQ(call(R::stageDamage, {1200, 1200, 1})[0], static_cast<double>(std::nextafter(1.0f, 0.0f)));
    EXPECT_EQ(call(R::stageDamage, {1200, 1200, 20})[0], 4);
    const std::vector<std::pair<std::vector<double>, double>> guardian{
        {{0, 1, 1200}, 1080}, {{0, 1, 400}, 300}, {{0, 0, 1200}, 1200}, {{90, 1, 1200}, 90}};
    for (const auto& [args, at] : guardian)
        EXPECT_EQ(call(R::guardianAt, args)[0], at) << args[1] << " " << args[2];
}

TEST_F(TideScriptTest, ARepellingCharmWithNoFoeShowsNothing) {
    ServerObject* item = make("Crate", 1300, 1300);
    EXPECT_EQ(call(R::charm, {static_cast<double>(item->id), static_cast<double>(unit->id), 0, 100})[0], 340);
    EXPECT_EQ(callsStartingWith("effect"), 0u);
    EXPECT_EQ(callsStartingWith("applyForce"), 0u);
    EXPECT_EQ(call(R::charm, {static_cast<double>(item->id), static_cast<double>(unit->id), 1, 100})[0], 700);
    EXPECT_EQ(callsStartingWith("cast SPELL_SHIELD"), 1u) << "Warding shields the wearer";
}

// The spawn rule's arguments: five numbers, the biome and the units.
double spawnAt(TideScriptTest& t, ScriptedMode& script, const TideRuleRefs& refs, std::vector<double> args,
               std::string biome, std::vector<std::uint32_t> units) {
    double next = -1;
    callTideRule(
        script, refs, R::spawn, 1,
        [&](lua_State* L) {
            for (double a : args)
                lua_pushnumber(L, a);
            lua_pushlstring(L, biome.data(), biome.size());
            qor::modes::script::pushIdList(L, units);
            return static_cast<int>(args.size()) + 2;
        },
        [&](lua_State* L) { next = lua_tonumber(L, -1); });
    (void)t;
    return next;
}

class TideSpawnTest : public TideScriptTest {
protected:
    double spawn(std::vector<double> args, std::string biome = "Shop") {
        return spawnAt(*this, *script, refs, std::move(args), std::move(biome), {unit->id});
    }
    std::pair<std::optional<double>, std::string> boss(std::vector<double> args, std::string biome,
                                                       std::optional<double> near) {
        std::pair<std::optional<double>, std::string> out;
        callTideRule(
            *script, refs, R::spawnBoss, 2,
            [&](lua_State* L) {
                for (double a : args)
                    lua_pushnumber(L, a);
                lua_pushlstring(L, biome.data(), biome.size());
                if (near)
                    lua_pushnumber(L, *near);
                else
                    lua_pushnil(L);
                return static_cast<int>(args.size()) + 2;
            },
            [&](lua_State* L) {
                if (lua_isnumber(L, -2))
                    out.first = lua_tonumber(L, -2);
                out.second = textAt(L, -1);
            });
        return out;
    }
    std::size_t toldLike(std::string_view start) const {
        std::size_t n = 0;
        for (const std::string& t : told)
            n += t.rfind(start, 0) == 0 ? 1 : 0;
        return n;
    }
};

TEST_F(TideSpawnTest, TheFirstMinuteBringsOneCreatureAboutEachPlayerNoneWhenEightAre) {
    EXPECT_EQ(call(R::beginStage, {100, 0, 1})[0], 100 + 5 * 30) << "the grace before the first spawn";
    EXPECT_EQ(spawn({200, 0, 0, 1, 1}), 290) << "every 3 s in the first minute";
    ASSERT_EQ(foes.size(), 1u);
    const ServerObject* made = world().objectById(static_cast<std::uint32_t>(foes[0].id));
    ASSERT_NE(made, nullptr);
    const float d = std::hypot(made->x - unit->x, made->y - unit->y);
    EXPECT_GE(d, 419.0f);
    EXPECT_LE(d, 521.0f) << "just out of a player's view";
    EXPECT_EQ(foes[0].worth, 1);
    EXPECT_EQ(foes[0].rank, 0);
    EXPECT_EQ(foes[0].nextLook, 200 + 20 + made->id % 16);
    EXPECT_EQ(foes[0].most, 50);
    for (int i = 0; i < 7; ++i)
        make("Ghoul", 1300 + static_cast<float>(i) * 10, 1300);
    EXPECT_EQ(spawn({290, 0, 0, 1, 1}), 380);
    EXPECT_EQ(foes.size(), 1u) << "eight about already: none";
}

TEST_F(TideSpawnTest, MinuteTwelveOnNightmareWantsFourteenFromTheDungeonSet) {
    call(R::beginStage, {100, 2, 1});
    EXPECT_EQ(spawn({200, 720, 2, 1, 1}), 245) << "every 1.5 s from the eighth minute";
    EXPECT_EQ(foes.size(), 14u) << "min(lround(13.5), 60 - 0, 15)";
    std::set<std::string> dungeon{"Zombie", "GiantLeech", "SmallSpider",  "Bat",   "Skeleton",  "Spider",
                                  "Ghost",  "Swordsman",  "SkeletonLord", "Troll", "OgreBrute", "Shade"};
    for (const Foe& f : foes) {
        const ServerObject* o = world().objectById(static_cast<std::uint32_t>(f.id));
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(dungeon.contains(std::string(things.types[o->typeId - 1u].name))) << "the Shop takes the dungeon's";
        EXPECT_TRUE(f.worth == 1 || f.worth == 3 || f.worth == 10);
    }
    EXPECT_TRUE(told.empty()) << "no wave or special before their clocks";
}

TEST_F(TideSpawnTest, AFullHordeMakesNothingAndTheClockStillMoves) {
    foeCountAnswer = 240;
    EXPECT_EQ(spawn({200, 0, 0, 1, 1}), 290);
    EXPECT_TRUE(foes.empty());
    EXPECT_EQ(callsStartingWith("create"), 0u);
}

TEST_F(TideSpawnTest, SpecialsAndWavesByTheirClocksNoSpecialsFromAnEmptyList) {
    // No stage begun: both clocks stand at 0, so minute 4 brings both.
    spawn({200, 240, 0, 1, 1});
    EXPECT_EQ(toldLike("Something stirs: "), 1u);
    EXPECT_EQ(toldLike("The tide swells: "), 1u);
    EXPECT_EQ(toldLike("An elite "), 1u) << "minute 4 is past the adventurer's third";

    std::string data(*qor::modes::findBuiltinSource("tide", "server/data.luau"));
    const std::string special = R"(special = { "Beholder", "Mimic", "Wizard", "AlbinoSpider" })";
    const std::size_t at = data.find(special);
    ASSERT_NE(at, std::string::npos);
    data.replace(at, special.size(), "special = {}");
    remake("server/data.luau", data);
    told.clear();
    spawn({200, 240, 0, 1, 1});
    EXPECT_EQ(toldLike("Something stirs: "), 0u) << "an empty special list";
    EXPECT_EQ(toldLike("The tide swells: "), 1u);
}

// A wave and a crowd of specials name their creatures in the plural as
// English has it, not with an "s" stuck on.
TEST_F(TideSpawnTest, AWaveNamesItsCreaturesInThePlural) {
    const std::string source(*qor::modes::findBuiltinSource("tide", "server/data.luau"));
    const std::string hard = R"(hard = { "SkeletonLord", "Troll", "OgreBrute", "Shade" })";
    const std::string special = R"(special = { "Beholder", "Mimic", "Wizard", "AlbinoSpider" })";
    const struct {
        const char* type;
        const char* many;
    } cases[] = {
        {"BlackWolf", "Black Wolves"}, {"GiantLeech", "Giant Leeches"}, {"Wasp", "Wasps"}, {"Horrendous", "Horrendous"},
        {"Ghost", "Ghosts"},           {"OgreBrute", "Ogre Brutes"}};
    for (const auto& c : cases) {
        std::string data = source;
        const std::size_t at = data.find(hard);
        ASSERT_NE(at, std::string::npos);
        data.replace(at, hard.size(), std::string("hard = { \"") + c.type + "\" }");
        const std::size_t sp = data.find(special);
        ASSERT_NE(sp, std::string::npos);
        data.replace(sp, special.size(), std::string("special = { \"") + c.type + "\" }");
        remake("server/data.luau", data);
        told.clear();
        // Minute 9: a wave from the hard list, specials two at a time.
        spawn({200, 540, 0, 1, 1});
        EXPECT_EQ(toldLike(std::string("The tide swells: ") + c.many + " come!"), 1u)
            << c.type << ": " << ::testing::PrintToString(told);
        EXPECT_EQ(toldLike(std::string("Something stirs: ") + c.many + " join the tide!"), 1u)
            << c.type << ": " << ::testing::PrintToString(told);
    }
}

TEST_F(TideSpawnTest, TheGuardianAtPartyThreeAndByBiome) {
    const auto [id, name] = boss({100, 0, 0, 1, 3}, "Forest", static_cast<double>(unit->id));
    EXPECT_EQ(name, "Troll") << "the Forest has no guardian of its own";
    ASSERT_TRUE(id);
    const ServerObject* troll = world().objectById(static_cast<std::uint32_t>(*id));
    ASSERT_NE(troll, nullptr);
    // 100 x f32(1 + 0.4 x 2) in float steps is 179; times 6 + 3 x 2.
    EXPECT_EQ(troll->maxHealth, 179 * 12);
    EXPECT_EQ(troll->health, 179 * 12);
    EXPECT_EQ(foeMost.at(*id), 179 * 12);
    ASSERT_EQ(foes.size(), 1u);
    EXPECT_EQ(foes[0].rank, 2);
    EXPECT_EQ(foes[0].worth, 60);
    EXPECT_EQ(callsStartingWith("enchant"), 2u) << "Hasted and Vampirism, no reflective shield";
    EXPECT_EQ(toldLike("The night's guardian comes: a Troll! Slay it and the tide carries you on."), 1u);
    const auto [none, same] = boss({100, 0, 0, 1, 3}, "Crypt", std::nullopt);
    EXPECT_FALSE(none);
    EXPECT_EQ(same, "Lich Lord");
}

// The article before the guardian's name follows the name; a line that
// opens with it, or has another "a" before it, keeps the rest as written.
TEST_F(TideSpawnTest, TheGuardianLinesArticleFollowsItsName) {
    boss({100, 0, 0, 1, 1}, "Cave", static_cast<double>(unit->id));
    EXPECT_EQ(toldLike("The night's guardian comes: an Ogre Warlord! Slay it and the tide carries you on."), 1u)
        << (told.empty() ? std::string("nothing told") : told.back());
    EXPECT_EQ(toldLike("The night's guardian comes: a Ogre"), 0u);

    std::string data(*qor::modes::findBuiltinSource("tide", "server/data.luau"));
    const std::string line =
        R"(guardianComes = "The night's guardian comes: a {guardian}! Slay it and the tide carries you on.")";
    const std::size_t at = data.find(line);
    ASSERT_NE(at, std::string::npos);
    data.replace(at, line.size(), R"(guardianComes = "A {guardian} comes, a {guardian} stays: a bane.")");
    remake("server/data.luau", data);
    told.clear();
    boss({100, 0, 0, 1, 1}, "Cave", static_cast<double>(unit->id));
    EXPECT_EQ(toldLike("An Ogre Warlord comes, an Ogre Warlord stays: a bane."), 1u)
        << (told.empty() ? std::string("nothing told") : told.back());
    told.clear();
    boss({100, 0, 0, 1, 1}, "Forest", static_cast<double>(unit->id));
    EXPECT_EQ(toldLike("A Troll comes, a Troll stays: a bane."), 1u)
        << (told.empty() ? std::string("nothing told") : told.back());
}

TEST_F(TideScriptTest, AGemOfNineAndACreatureOfThreeMakeARedGemOfTwelve) {
    ServerObject* gem = make("GreenOrb", 1000, 1000);
    ServerObject* slain = make("Zombie", 1030, 1000);
    gemAnswer = GemAnswer{1, static_cast<double>(gem->id), 9, "GreenOrb"};
    call(R::fell, {static_cast<double>(slain->id), 3, 0, 0}, 0);
    EXPECT_EQ(callsStartingWith("delete " + fmtNumber(gem->id)), 1u) << "the old look goes";
    ASSERT_EQ(callsStartingWith("setGem 1 "), 1u);
    const auto set =
        std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("setGem", 0) == 0; });
    std::uint32_t newId = 0;
    double worth = 0;
    std::sscanf(set->c_str(), "setGem 1 %u %lf", &newId, &worth);
    EXPECT_EQ(worth, 12);
    const ServerObject* red = world().objectById(newId);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(things.types[red->typeId - 1u].name, "RedOrb");
    EXPECT_EQ(red->x, 1000);
    EXPECT_EQ(red->y, 1000) << "at the old gem's place";
    EXPECT_EQ(callsStartingWith("addBody"), 1u);
    EXPECT_EQ(callsStartingWith("dropPickup"), 0u) << "rng 1's first draws drop nothing at worth 3";
}

TEST_F(TideScriptTest, TheGuardianAlwaysDropsAPickup) {
    for (int i = 0; i < 5; ++i) {
        ServerObject* slain = make("Troll", 1000, 1000);
        call(R::fell, {static_cast<double>(slain->id), 60, 2, 0}, 0);
    }
    EXPECT_EQ(callsStartingWith("dropPickup"), 5u);
    EXPECT_EQ(callsStartingWith("guardianSlain"), 5u);
    EXPECT_EQ(callsStartingWith("addGem"), 5u) << "no gem near: a new one each";
}

TEST_F(TideScriptTest, StageBackAsksForARespawnThenBringsThePlayerBack) {
    unit->flags |= object_flag::DEAD;
    const auto back = [this] {
        double answer = -1;
        callTideRule(
            *script, refs, R::stageBack, 1,
            [this](lua_State* L) {
                lua_pushnumber(L, unit->id);
                lua_pushliteral(L, "Ana");
                return 2;
            },
            [&answer](lua_State* L) { answer = lua_tonumber(L, -1); });
        return answer;
    };
    EXPECT_EQ(back(), 0);
    EXPECT_EQ(callsStartingWith("respawn"), 1u);
    EXPECT_EQ(back(), 1) << "alive again the next frame";
    EXPECT_EQ(callsStartingWith("backInRun"), 1u);
    EXPECT_EQ(callsStartingWith("heal"), 1u);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), "Ana rises again in the new land.");
}

TEST_F(TideScriptTest, TheMinutesWords) {
    call(R::minute, {3, 200, 1200, 0}, 0);
    call(R::minute, {21, 1260, 1200, 0}, 0);
    call(R::minute, {21, 1260, 1200, 1}, 0);
    EXPECT_EQ(told, (std::vector<std::string>{"3:00: the tide grows. 16:40 till dawn.",
                                              "21:00: the night's guardian still stands. Slay it!"}))
        << "after dawn with the guardian slain: nothing";
}

TEST_F(TideScriptTest, AMainModuleOfItsOwnNumericStringsAndMissingRules) {
    remake("server/main.luau", "return { xpFor = function() return '12.5' end, cooldown = 7 }");
    EXPECT_EQ(call(R::xpFor, {3})[0], 12.5) << "a numeric string converts";
    EXPECT_FALSE(script->hasRule(refs[static_cast<std::size_t>(R::cooldown)])) << "not a function";
    try {
        call(R::cooldown, {1, 1, 0});
        ADD_FAILURE() << "a rule with no function ran";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("the Tide's rule cooldown failed: ", 0), 0u) << e.what();
    }
    EXPECT_EQ(qor::modes::checkedNumber<std::uint8_t>(300.5), 255);
    EXPECT_EQ(qor::modes::checkedNumber<std::int32_t>(std::nan("")), 0);
    EXPECT_EQ(qor::modes::checkedNumber<std::uint32_t>(-4), 0u);
    EXPECT_EQ(qor::modes::checkedNumber<std::int16_t>(-2.9), -2);
}

TEST(TideSharedScript, AnswersOnTwoThreadsAtOnceAndItsParamsWaitForTheirModule) {
    std::atomic<int> wrong{0};
    const auto ask = [&wrong] {
        for (int i = 0; i < 200; ++i)
            if (TideDirector::xpFor(21) != 208 || TideDirector::xpFor(i % 19 + 1) != 5 + 10 * (i % 19))
                ++wrong;
    };
    std::thread a(ask), b(ask);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
    try {
        scriptParams("arenaParams", {});
        ADD_FAILURE() << "no params module yet";
    } catch (const ParamsFailed& e) {
        EXPECT_EQ(std::string(e.what()).rfind("the Tide's rule arenaParams failed: ", 0), 0u) << e.what();
    }
}

TEST(TideDataModule, TheFiguresAndTheTexts) {
    const qor::modes::LuauData data = qor::modes::readBuiltinData("tide", "server/data.luau");
    EXPECT_EQ(data.field("weapons").size(), 37u);
    int weights = 0;
    for (const auto& p : data.field("pickups").list())
        weights += p.field("weight").asInt();
    EXPECT_EQ(weights, 78);
    EXPECT_EQ(data.field("pickups").list()[15].field("effect").asString(), "diamond");
    EXPECT_EQ(data.field("biomeCreatures").find("Shop"), nullptr);
    EXPECT_EQ(data.field("otherBiomeCreatures").asString(), "dungeon");
    EXPECT_EQ(data.field("guardians").find("Forest"), nullptr);
    EXPECT_EQ(data.field("otherGuardian").asString(), "Troll");
    const qor::modes::LuauData& text = data.field("text");
    EXPECT_EQ(qor::modes::fillText(text.field("listedRun").asString(), {{"minutes", "17"}}), "Tide 17m");
    EXPECT_EQ(text.field("recordOn").asString().front(), ' ');
    EXPECT_EQ(text.field("recordMore").asString().front(), ' ');
    EXPECT_EQ(text.field("beforeOne").asString().back(), ' ');
    EXPECT_EQ(text.field("beforeMany").asString().back(), ' ');
    EXPECT_EQ(text.field("offerItem").asString().substr(0, 3), "  {");
    EXPECT_EQ(text.field("listSeparator").asString(), ", ");
    EXPECT_EQ(qor::modes::fillText(text.field("goalDawn").asString(), {{"dawn", "20:00"}}).substr(0, 7), "{where}")
        << "a field given no value stays";
}

} // namespace
} // namespace qor::server::test
