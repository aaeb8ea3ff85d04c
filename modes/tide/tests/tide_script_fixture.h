#pragma once

// The built-in Tide script on a real game host: an open floor with a player
// in the middle, owner functions of the test's own that record what the
// script asks of them, and stand-ins for the world-changing natives that
// record each call (so a test sees what the script did).

#include "modes/tide/tide_rules.h"

#include "modes/common/tests/watcher_fixture.h"
#include "modes/server/scripted_mode_impl.h"

#include "luau/runtime.h"
#include "server/world/server_object.h"
#include "server/world/world.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qor::server::test {

using qor::modes::script::ScriptedMode;

inline qor::things::ThingDb tideThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("NewPlayer", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6"});
    b.addTypeOfClass("PlayerFemale", "PLAYER", {"EXTENT = CIRCLE 10", "SPEED = 6"});
    b.addType("PlayerStart", {"FLAGS = NO_COLLIDE"});
    for (const char* name :
         {"Zombie", "GiantLeech", "SmallSpider", "Bat", "Skeleton", "Spider", "Ghost", "Swordsman", "SkeletonLord",
          "OgreBrute", "Shade", "Beholder", "Mimic", "Wizard", "AlbinoSpider", "Ghoul"})
        b.addTypeOfClass(name, "MONSTER",
                         {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Troll", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 100", "EXTENT = CIRCLE 10", "CREATE = MonsterCreate"});
    for (const char* name :
         {"RedOrb", "GreenOrb", "BlueOrb", "CryptChest1", "CryptChest2", "CryptChest3", "CryptChest4", "Crate"})
        b.addTypeOfClass(name, "OBSTACLE", {"EXTENT = CIRCLE 6"});
    for (const char* name : {"Sign1", "Sign2", "SignShop01"})
        b.addTypeOfClass(name, "READABLE + IMMOBILE", {"EXTENT = CIRCLE 6"});
    b.addTypeOfClass("GauntletExitA", "EXIT + IMMOBILE", {"EXTENT = CIRCLE 14"});
    b.addTypeOfClass("RedPotion", "FOOD", {"EXTENT = CIRCLE 4"});
    // What the weapons, level-ups and the shrine make.
    for (const char* name : {"MagicMissile", "MagicEnergy", "ArcherArrow", "ArcherBolt", "LevelUp"})
        b.addTypeOfClass(name, "MISSILE", {"EXTENT = CIRCLE 4", "FLAGS = NO_COLLIDE"});
    b.addTypeOfClass("SoulGate", "IMMOBILE", {"EXTENT = CIRCLE 12"});
    for (const char* name : {"Wolf", "Bear", "BlackBear", "WillOWisp"})
        b.addTypeOfClass(name, "MONSTER",
                         {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 60", "EXTENT = CIRCLE 10", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Sword", "WEAPON", {"EXTENT = CIRCLE 4"});
    // A guardian whose name begins with a vowel.
    b.addTypeOfClass("OgreWarlord", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 100", "EXTENT = CIRCLE 10", "CREATE = MonsterCreate"});
    b.addFloor("Plain");
    b.addWall("Stone", 1, 20);
    return b.parsed();
}

// 120 x 120 tiles of floor (2760 units a side) with starts in the middle.
inline qor::testdata::MapBuilder openFloor() {
    qor::testdata::MapBuilder m;
    for (std::uint8_t x = 0; x < 120; ++x)
        for (std::uint8_t y = 0; y < 120; ++y)
            m.addFloor(x, y, 0);
    m.addObject("PlayerStart", 1, 1380, 1380).version = 60;
    m.addObject("PlayerStart", 2, 1400, 1380).version = 60;
    return m;
}

class TideScriptTest : public qor::modes::test::WatchersTest {
protected:
    std::unique_ptr<ScriptedMode> script;
    TideRuleRefs refs{};
    ServerObject* unit = nullptr;

    // What the owner functions answer and what they were asked.
    std::uint32_t rng = 1;
    std::optional<double> foeCountAnswer;
    struct Foe {
        double id, worth, nextLook, most, rank;
    };
    std::vector<Foe> foes;
    std::map<double, double> foeMost;
    std::vector<std::string> told;  // announce, textToAll and tell, in order
    std::vector<std::string> calls; // the stand-ins and the owner functions that change things
    struct GemAnswer {
        double place, id, worth;
        std::string look;
    };
    std::optional<GemAnswer> gemAnswer;
    std::vector<double> kitKinds;
    double lives = 2;

    void SetUp() override {
        things = tideThings();
        host = std::make_unique<GameHost>(things, writeMap(openFloor()), baseOptions());
        unit = addPlayer(1, u"Ana", 1380, 1380);
        ASSERT_NE(unit, nullptr);
        world().updateGrid();
        ASSERT_NO_THROW(makeTideScript(
            script, &things, [this](ScriptedMode& m) { addOwner(m); }, 0));
        script->start(*host);
        installStandIns();
        refs = lookUpTideRules(*script);
    }

    // The same with a module of the package replaced (the text given whole).
    void remake(std::string_view path, std::string source) {
        script.reset();
        script = detail::makeBuiltinScript(
            "tide", "Zavede Zire", &things, tideScriptLimits(0), [this](ScriptedMode& m) { addOwner(m); },
            [p = std::string(path), source](std::string_view asked) -> std::optional<std::string> {
                if (asked == p)
                    return source;
                return std::nullopt;
            });
        script->start(*host);
        installStandIns();
        refs = lookUpTideRules(*script);
    }

    std::vector<double> call(TideDirector::Rule rule, std::vector<double> args, std::size_t results = 1) {
        std::vector<double> out(results, -1);
        callTideRule(*script, refs, rule, args, out);
        return out;
    }

    ServerObject* make(const char* type, float x, float y) {
        ServerObject* o = world().createObject(things, type, x, y);
        EXPECT_NE(o, nullptr) << type;
        world().updateGrid();
        return o;
    }

    static std::string textAt(lua_State* L, int index) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, index, &n);
        return s ? std::string(s, n) : std::string();
    }
    static std::string fmtNumber(double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", v);
        return buf;
    }
    std::size_t callsStartingWith(std::string_view prefix) const {
        std::size_t n = 0;
        for (const std::string& c : calls)
            n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

private:
    void addOwner(ScriptedMode& m) {
        m.addOwnerFunction("roll", [this](lua_State* L) {
            rng ^= rng << 13;
            rng ^= rng >> 17;
            rng ^= rng << 5;
            lua_pushnumber(L, rng);
            return 1;
        });
        m.addOwnerFunction("foeCount", [this](lua_State* L) {
            lua_pushnumber(L, foeCountAnswer ? *foeCountAnswer : static_cast<double>(foes.size()));
            return 1;
        });
        m.addOwnerFunction("addFoe", [this](lua_State* L) {
            foes.push_back({luaL_checknumber(L, 1), luaL_checknumber(L, 2), luaL_checknumber(L, 3),
                            luaL_checknumber(L, 4), luaL_checknumber(L, 5)});
            return 0;
        });
        m.addOwnerFunction("setFoeMost", [this](lua_State* L) {
            foeMost[luaL_checknumber(L, 1)] = luaL_checknumber(L, 2);
            return 0;
        });
        const auto recordCall = [this](const char* name) {
            return [this, name](lua_State* L) {
                std::string line = name;
                for (int i = 1; i <= lua_gettop(L); ++i)
                    line += " " + (lua_type(L, i) == LUA_TNUMBER ? fmtNumber(lua_tonumber(L, i))
                                                                 : std::string(luaL_typename(L, i)));
                calls.push_back(line);
                return 0;
            };
        };
        for (const char* name : {"horde", "addKill", "setGem", "addGem", "eliteSlain", "guardianSlain", "charm",
                                 "addBody", "setQuestLives", "backInRun"})
            m.addOwnerFunction(name, recordCall(name));
        m.addOwnerFunction("slayer", [](lua_State*) { return 0; });
        m.addOwnerFunction("gemNear", [this](lua_State* L) {
            if (!gemAnswer) {
                lua_pushnil(L);
                return 1;
            }
            lua_pushnumber(L, gemAnswer->place);
            lua_pushnumber(L, gemAnswer->id);
            lua_pushnumber(L, gemAnswer->worth);
            lua_pushlstring(L, gemAnswer->look.data(), gemAnswer->look.size());
            return 4;
        });
        m.addOwnerFunction("dropPickup", [this](lua_State* L) {
            calls.push_back("dropPickup " + fmtNumber(luaL_checknumber(L, 1)));
            lua_pushboolean(L, 1);
            return 1;
        });
        m.addOwnerFunction("wearable", [](lua_State* L) {
            lua_pushboolean(L, 1);
            return 1;
        });
        m.addOwnerFunction("keptOnDeath", [](lua_State* L) {
            lua_pushboolean(L, 0);
            return 1;
        });
        m.addOwnerFunction("announce", [this](lua_State* L) {
            told.push_back(textAt(L, 1));
            return 0;
        });
        m.addOwnerFunction("lives", [this](lua_State* L) {
            lua_pushnumber(L, lives);
            return 1;
        });
        m.addOwnerFunction("kit", [this](lua_State* L) {
            lua_createtable(L, static_cast<int>(kitKinds.size()), 0);
            for (std::size_t i = 0; i < kitKinds.size(); ++i) {
                lua_createtable(L, 0, 2);
                lua_pushnumber(L, kitKinds[i]);
                lua_setfield(L, -2, "kind");
                lua_pushnumber(L, 1);
                lua_setfield(L, -2, "level");
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            lua_createtable(L, 6, 0);
            return 2;
        });
        m.addOwnerFunction("setWeapon", [this](lua_State* L) {
            kitKinds.push_back(luaL_checknumber(L, 1));
            return 0;
        });
        m.addOwnerFunction("respawn", [this](lua_State* L) {
            calls.push_back("respawn");
            if (ServerObject* o = world().objectById(static_cast<std::uint32_t>(luaL_checknumber(L, 1))))
                o->flags &= ~object_flag::DEAD;
            return 0;
        });
        m.addOwnerFunction("rewardChest", [](lua_State* L) {
            lua_createtable(L, 1, 0);
            lua_pushliteral(L, "Ana");
            lua_rawseti(L, -2, 1);
            return 1;
        });
    }

    // The world-changing natives, recorded; create, delete, setHealth and
    // setPosition also act on the world.
    static int standIn(lua_State* L) {
        auto* self = static_cast<TideScriptTest*>(lua_touserdata(L, lua_upvalueindex(1)));
        const std::string name = lua_tostring(L, lua_upvalueindex(2));
        return self->stood(L, name);
    }
    int stood(lua_State* L, const std::string& name) {
        World& w = world();
        const auto thing = [&](int i) { return w.objectById(static_cast<std::uint32_t>(lua_tonumber(L, i))); };
        if (name == "create") {
            ServerObject* o = w.createObject(things, textAt(L, 1), static_cast<float>(lua_tonumber(L, 2)),
                                             static_cast<float>(lua_tonumber(L, 3)));
            if (!o)
                return 0;
            w.updateGrid();
            calls.push_back("create " + textAt(L, 1));
            lua_pushnumber(L, o->id);
            return 1;
        }
        if (name == "textToAll" || name == "tell") {
            told.push_back(textAt(L, name == "tell" ? 2 : 1));
            return 0;
        }
        std::string line = name;
        for (int i = 1; i <= lua_gettop(L); ++i)
            line += " " + (lua_type(L, i) == LUA_TNUMBER ? fmtNumber(lua_tonumber(L, i)) : textAt(L, i));
        calls.push_back(line);
        if (name == "delete") {
            if (ServerObject* o = thing(1))
                w.deleteObject(*o);
        } else if (name == "setHealth") {
            if (ServerObject* o = thing(1)) {
                o->health = static_cast<std::uint16_t>(lua_tonumber(L, 2));
                o->maxHealth = static_cast<std::uint16_t>(lua_tonumber(L, 3));
            }
        } else if (name == "setPosition") {
            if (ServerObject* o = thing(1)) {
                o->x = static_cast<float>(lua_tonumber(L, 2));
                o->y = static_cast<float>(lua_tonumber(L, 3));
            }
        } else if (name == "enchanted" || name == "cast") {
            lua_pushboolean(L, 0);
            return 1;
        }
        return 0;
    }
    void installStandIns() {
        lua_State* L = script->impl().L();
        lua_getglobal(L, "qor");
        ASSERT_TRUE(lua_istable(L, -1));
        qor::luau::lua_setreadonly(L, -1, 0);
        for (const char* name :
             {"create", "delete", "setNoCollide", "setHealth", "touch", "enchant", "effect", "cast", "enchanted",
              "heal", "applyForce", "sound", "setPosition", "rewardAt", "textToAll", "tell"}) {
            lua_pushlightuserdata(L, this);
            lua_pushstring(L, name);
            lua_pushcclosure(L, standIn, 2);
            lua_setfield(L, -2, name);
        }
        qor::luau::lua_setreadonly(L, -1, 1);
        lua_pop(L, 1);
    }
};

} // namespace qor::server::test
