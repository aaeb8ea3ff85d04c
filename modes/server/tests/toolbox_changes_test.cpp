// The toolbox's natives that change the world, on a real game host: their
// checks in order, the world-change guard, enchantments, gold and spells,
// combat and sounds, stock messages and revokes, making and picking up.
#include "modes/server/scripted_mode.h"

#include "modes/server/scripted_mode_impl.h"
#include "modes/server/toolbox.h"
#include "qor/audio/sound_names.h"

#include "server/host/tests/host_fixture.h"
#include "server/world/fight.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <functional>

namespace {

using qor::modes::ServerContext;
using qor::modes::script::LuauVm;
using qor::modes::script::ModPackage;
using qor::modes::script::ScriptedMode;
using qor::server::GameHost;
using qor::server::ServerObject;

LuauVm::Limits testLimits() {
    LuauVm::Limits limits = qor::modes::script::kModScriptLimits;
    limits.memoryBytes = 64u << 20;
    limits.budgetMs = 5000;
    limits.hardBudgetMs = 0;
    return limits;
}

// "call name args...": calls qor[name] with the words as numbers where they
// read as numbers ("nil" for nil, "true" and "false" for booleans, a word
// in double quotes for the text inside them), and
// answers its results as text, or "error: " and the message.
constexpr const char* kScript = R"lua(
local mode = {}
local function word(v)
    if v == "nil" then return nil end
    if v == "true" then return true end
    if v == "false" then return false end
    local quoted = string.match(v, '^"(.*)"$')
    if quoted then return quoted end
    return tonumber(v) or v
end
function mode.console(line)
    local name, rest = string.match(line, "^call (%S+) ?(.*)$")
    if not name then return nil end
    local args, n = {}, 0
    for v in string.gmatch(rest, "%S+") do n += 1; args[n] = word(v) end
    local r = table.pack(pcall(qor[name], table.unpack(args, 1, n)))
    if not r[1] then return "error: " .. (string.gsub(tostring(r[2]), "^[^:]+:%d+: ", "")) end
    local out = {}
    for i = 2, r.n do table.insert(out, tostring(r[i])) end
    return table.concat(out, " ")
end
return mode
)lua";

class ToolboxChanges : public qor::server::test::HostTest {
protected:
    std::vector<std::string> log;
    std::unique_ptr<ScriptedMode> mode;

    void SetUp() override {
        // A missile type beside the host's own types.
        qor::things::ThingType arrow;
        arrow.name = "Arrow";
        arrow.lines = {"CLASS = MISSILE", "EXTENT = CIRCLE 2", "SPEED = 20"};
        things.types.push_back(arrow);
        // Sound 12 with a sample file: a host records no sound without one.
        qor::things::SoundRecord& twelve = things.sounds.emplace_back();
        twelve.name = std::string(qor::audio::soundName(12));
        twelve.samples = {"a"};
        things.buildIndex();
        auto package = std::make_shared<ModPackage>();
        package->manifest.id = "testmod";
        package->manifest.name = "Test mod";
        qor::modes::ModeOption number;
        number.key = "rounds";
        number.kind = qor::modes::ModeOption::Number;
        number.defaultValue = -3;
        qor::modes::ModeOption text;
        text.key = "title";
        text.kind = qor::modes::ModeOption::Text;
        package->manifest.options = {number, text};
        package->readOverride = [](std::string_view path) -> std::optional<std::string> {
            if (path == "server/main.luau")
                return std::string(kScript);
            return std::nullopt;
        };
        ServerContext context;
        context.mapsFolder = folder.path();
        context.log = [this](std::string_view line) { log.emplace_back(line); };
        mode = std::make_unique<ScriptedMode>(std::move(package), context, testLimits());
        GameHost::Options o = baseOptions();
        mode->configure(o);
        start(std::move(o));
        mode->start(*host);
    }
    std::string call(const std::string& line) {
        auto reply = mode->console(*host, "call " + line);
        return reply && !reply->empty() ? reply->front() : "<not taken>";
    }
    ServerObject& spawn(const char* type, float x, float y) {
        ServerObject* thing = world().spawnObject(host->simulation().things, type, world().frame, x, y);
        EXPECT_NE(thing, nullptr) << type;
        world().updateGrid();
        return *thing;
    }
    qor::server::World& world() { return host->world(); }
    ServerObject& player(const std::u16string& name) {
        auto& c = join(name);
        arrive(c);
        return *world().objectById(hosted(c)->objectId);
    }
    static std::string id(const ServerObject& thing) { return std::to_string(thing.id); }
    struct Case {
        std::string call, expect;
    };
    void expectAll(const std::vector<Case>& cases) {
        for (const Case& c : cases)
            EXPECT_EQ(call(c.call), c.expect) << c.call;
    }
};

TEST_F(ToolboxChanges, MovingAndChangingThingsCheckInOrder) {
    ServerObject& unit = player(u"Ann");
    ServerObject& ghoul = spawn("Ghoul", 1000, 1000);
    ServerObject& other = spawn("Ghoul", 1100, 1000);
    ServerObject& sword = spawn("Sword", 1050, 1050);
    ServerObject& spare = spawn("Sword", 1060, 1050);
    sword.holderId = ghoul.id;
    ghoul.inventory.push_back(sword.id);
    const std::string u = id(unit), g = id(ghoul), o = id(other), s = id(sword);
    other.ownerId = ghoul.id;
    expectAll({
        {"setVelocity " + s + " 1 1",
         "error: invalid argument #1 to 'setVelocity' (held (qor.drop or qor.place "
         "puts it on the map))"},
        {"setVelocity " + g + " 1001 0", "error: invalid argument #2 to 'setVelocity' (a velocity -1000 to 1000)"},
        {"direction " + g + " 256", "error: invalid argument #2 to 'direction' (a direction 0-255)"},
        {"direction " + g + " 77", ""},
        {"direction " + g, "77"},
        {"setOwner " + g + " " + o, "error: invalid argument #2 to 'setOwner' (its own owner (a ring of owners))"},
        {"setOwner " + g + " " + g, "error: invalid argument #2 to 'setOwner' (its own owner (a ring of owners))"},
        {"setOwner " + u + " " + g, "error: invalid argument #1 to 'setOwner' (a player's unit has no owner)"},
        {"setTeam " + u + " 2",
         "error: invalid argument #1 to 'setTeam' (a player's unit (its team is the team's "
         "list))"},
        {"setCollide " + g + " modeCollide",
         "error: invalid argument #2 to 'setCollide' (DefaultCollide or "
         "ModeCollide)"},
        {"setHealth " + g + " 65536 10", "error: invalid argument #2 to 'setHealth' (0-65535)"},
        {"sightRange " + u, "error: invalid argument #1 to 'sightRange' (not a creature)"},
        {"summon Ghoul 500 500 nil 300", "error: invalid argument #5 to 'summon' (a direction 0-255)"},
        {"take " + u + " " + s, "error: invalid argument #2 to 'take' (held already)"},
        {"take " + u + " " + o, "error: invalid argument #2 to 'take' (not a thing a unit can carry)"},
        {"delete " + u, "error: invalid argument #1 to 'delete' (a player's unit)"},
        {"setHitRadius " + g + " 3", "error: invalid argument #1 to 'setHitRadius' (not a missile)"},
        {"setCharmable " + g + " 1", "error: invalid argument #2 to 'setCharmable' (true, false or nil)"},
        {"shoot Ghoul " + u + " 0", "error: invalid argument #1 to 'shoot' (a missile's type (thing.bin's))"},
    });
    // A held thing goes on the ground through place; then it moves.
    EXPECT_EQ(call("place " + s + " 900 900"), "");
    EXPECT_EQ(sword.holderId, 0u);
    EXPECT_EQ(call("setVelocity " + s + " 2 3"), "");
    EXPECT_EQ(sword.vx, 2.0f);
    // setHealth sends nothing until touch.
    ghoul.resendMask = 0;
    EXPECT_EQ(call("setHealth " + g + " 5 10"), "");
    EXPECT_EQ(ghoul.health, 5);
    EXPECT_EQ(ghoul.resendMask, 0);
    EXPECT_EQ(call("touch " + g), "");
    EXPECT_EQ(ghoul.resendMask, -1);
    EXPECT_EQ(call("take " + u + " " + id(spare)), "");
    EXPECT_EQ(spare.holderId, unit.id);
}

TEST_F(ToolboxChanges, ShootMakesNothingIntoAWall) {
    ServerObject& unit = player(u"Ann");
    // The unit stands just left of a wall cell, on the line through its
    // centre; its missile would start inside the cell.
    unit.x = 18 * 23 - 2;
    unit.y = 17 * 23 + 11.5f;
    world().makeWallCell(18, 17);
    const std::size_t things = world().objects.size();
    EXPECT_EQ(call("shoot Arrow " + id(unit) + " 0"), "nil");
    EXPECT_EQ(world().objects.size(), things);
    const std::string shot = call("shoot Arrow " + id(unit) + " 128");
    ServerObject* arrow = world().objectById(static_cast<std::uint32_t>(std::stoul(shot)));
    ASSERT_NE(arrow, nullptr) << shot;
    EXPECT_EQ(arrow->ownerId, unit.id);
    EXPECT_EQ(arrow->facing, 128);
    EXPECT_LT(arrow->x, unit.x);
    EXPECT_LT(arrow->vx, 0.0f) << "it flies at its type's speed";
}

TEST_F(ToolboxChanges, GuardedNativesRefuseInsideOnDamageAndChangeNothing) {
    ServerObject& unit = player(u"Ann");
    ServerObject& ghoul = spawn("Ghoul", 1000, 1000);
    ServerObject& sword = spawn("Sword", 1050, 1050);
    const std::string u = id(unit), g = id(ghoul), s = id(sword);
    mode->impl().services.guardName = "onDamage";
    const std::size_t things = world().objects.size();
    const std::size_t messages = world().clientMessages.size();
    const std::vector<std::string> calls = {
        "place " + g + " 10 10",
        "drop " + u + " " + s + " 10 10",
        "take " + u + " " + s,
        "setHitRadius " + g,
        "setBurstScale " + g,
        "setCharmable " + g + " false",
        "delete " + g,
        "shoot Arrow " + u + " 0",
        "summon Ghoul 10 10 nil 0",
        "damage " + g + " nil 5 0",
        "damageAt 100 100 50 10 5 0",
        "cast 1 " + u + " nil 10 10",
        "create Ghoul 10 10",
        "giveItem " + u + " Sword",
        "pickUp " + u + " " + s,
        "damageAtEach {} 50 10 5 0",
    };
    for (const std::string& c : calls) {
        const std::string name = c.substr(0, c.find(' '));
        EXPECT_EQ(call(c), "error: qor." + name +
                               " changes the world: not inside onDamage (qor.after(1, ...) does it the next frame)")
            << c;
    }
    EXPECT_EQ(world().objects.size(), things);
    EXPECT_EQ(world().clientMessages.size(), messages);
    EXPECT_EQ(ghoul.x, 1000.0f);
    EXPECT_FALSE(ghoul.deleted);
    EXPECT_EQ(ghoul.health, ghoul.maxHealth);
}

TEST_F(ToolboxChanges, EnchantmentsGoldSpellsAndAbilities) {
    ServerObject& unit = player(u"Ann");
    const std::string u = id(unit);
    world().clientMessages.clear();
    expectAll({
        {"enchant " + u + " ENCHANT_HASTED 90", ""},
        {"enchanted " + u + " ENCHANT_HASTED", "true"},
        {"enchantTime " + u + " 9", "90"},
        {"enchant " + u + " 9 -1", ""},
        {"enchanted " + u + " 9", "false"},
        {"enchant " + u + " 9 0.5",
         "error: invalid argument #3 to 'enchant' (whole frames, at most 65535 (0: for good; < 0: off))"},
        {"enchant " + u + " 9 65536",
         "error: invalid argument #3 to 'enchant' (whole frames, at most 65535 (0: for good; < 0: off))"},
        {"enchant " + u + " enchant_hasted 5",
         "error: invalid argument #2 to 'enchant' (an enchantment's name (ENCHANT_...) or bit)"},
        {"enchant " + u + " 32 1", "error: invalid argument #2 to 'enchant' (an enchantment's bit 0-31)"},
        {"enchanted 0 nope", "error: invalid argument #2 to 'enchanted' (an enchantment's name (ENCHANT_...) or bit)"},
        {"setGold " + u + " 4294967295", ""},
        {"gold " + u, "4294967295"},
        {"setGold " + u + " 4294967296", "error: invalid argument #2 to 'setGold' (a whole number 0 to 2^32 - 1)"},
        {"setGold " + u + " 1.5", "error: invalid argument #2 to 'setGold' (a whole number 0 to 2^32 - 1)"},
        {"setAbility " + u + " 6 1", "error: invalid argument #2 to 'setAbility' (an ability 1-5)"},
        {"setAbility " + u + " 2 6", "error: invalid argument #3 to 'setAbility' (a level 0-5)"},
    });
    EXPECT_TRUE(world().clientMessages.empty()) << "nothing reported without report";
    EXPECT_EQ(call("setGold " + u + " 77 true"), "");
    ASSERT_EQ(world().clientMessages.size(), 1u);
    EXPECT_EQ(world().clientMessages[0].bytes, (std::vector<std::uint8_t>{0x4A, 77, 0, 0, 0}));
    unit.playerData->spellLevels[7] = 5;
    unit.playerData->spellLevels[8] = 2;
    world().clientMessages.clear();
    EXPECT_EQ(call("raiseSpell " + u + " 7"), "false");
    EXPECT_TRUE(world().clientMessages.empty());
    EXPECT_EQ(call("raiseSpell " + u + " 8"), "true");
    ASSERT_EQ(world().clientMessages.size(), 1u);
    EXPECT_EQ(world().clientMessages[0].bytes, (std::vector<std::uint8_t>{0x6F, 8, 3, 1}));
    EXPECT_EQ(call("setAbility " + u + " 2 4 true true"), "");
    EXPECT_EQ(world().clientMessages.back().bytes, (std::vector<std::uint8_t>{0xCD, 2, 0x84}));
}

TEST_F(ToolboxChanges, CombatAndSoundsCheckTheirRanges) {
    ServerObject& unit = player(u"Ann");
    ServerObject& ghoul = spawn("Ghoul", 1000, 1000);
    const std::string u = id(unit), g = id(ghoul);
    expectAll({
        {"damage " + g + " nil 10 18", "error: invalid argument #4 to 'damage' (a damage type 0-17)"},
        {"damage " + g + " nil 1000001 0", "error: invalid argument #3 to 'damage' (an amount 0-1000000)"},
        {"damage " + g + " nil -1 0", "error: invalid argument #3 to 'damage' (an amount 0-1000000)"},
        {"damageAt 100 100 50 50 5 0",
         "error: invalid argument #4 to 'damageAt' (the full damage's radius below the reach)"},
        {"cast 1 " + u + " nil 10 10 6", "error: invalid argument #6 to 'cast' (a power 0-5)"},
        {"soundAt 10 10 1024", "error: invalid argument #3 to 'soundAt' (a sound's number 0-1023)"},
        {"abilitySound 6", "nil"},
        {"abilitySound 1 3", "error: invalid argument #2 to 'abilitySound' (which: 0-2)"},
        {"heal " + g + " 65536", "error: invalid argument #2 to 'heal' (a whole amount 0-65535)"},
    });
    // A numeric text is a number to sound and a name to soundAt.
    world().soundEvents.clear();
    EXPECT_EQ(call("sound " + g + " \"12\""), "");
    EXPECT_EQ(call("soundAt 10 10 \"12\""), "");
    ASSERT_EQ(world().soundEvents.size(), 1u) << "no sound is named 12";
    EXPECT_EQ(world().soundEvents.front().sound, 12u);
    EXPECT_EQ(world().soundEvents.front().objectId, ghoul.id);
    const int before = ghoul.health;
    const std::string taken = call("damage " + g + " nil 10 0");
    EXPECT_NE(taken.rfind("error", 0), 0u) << taken;
    EXPECT_LE(ghoul.health, before);
}

TEST_F(ToolboxChanges, StockMessagesRevokesAndGameSettings) {
    ServerObject& unit = player(u"Ann");
    const std::string u = id(unit);
    expectAll({
        {"inform 256", "error: invalid argument #1 to 'inform' (a code 0-255)"},
        {"inform -1", "error: invalid argument #1 to 'inform' (a code 0-255)"},
        {"inform 14",
         "error: invalid argument #1 to 'inform' (a notice the game has, made of u32s (a string's: "
         "qor.informString))"},
        {"inform 1 2 3", "error: inform 1 carries 1 numbers, not 2"},
        {"inform 17", ""},
        {"inform 5 1 2", ""},
        {"effect 129 10 20", ""},
        {"effect 125 10 20", "error: invalid argument #1 to 'effect' (a point effect's message (MSG_FX_*, {x, y}))"},
        {"exitTo Arena-2.map", ""},
        {"exitTo arena.MAP",
         "error: invalid argument #1 to 'exitTo' (a map's name (Name.map: letters, digits, _ "
         "and -))"},
        {"exitTo .map", "error: invalid argument #1 to 'exitTo' (a map's name (Name.map: letters, digits, _ and -))"},
        {"exitTo " + std::string(33, 'a') + ".map",
         "error: invalid argument #1 to 'exitTo' (a map's name (Name.map: letters, digits, _ and -))"},
        {"option rounds", "-3"},
        {"option title", "nil"},
        {"clientKey 0", "nil"},
        {"revoke " + std::string(65, 'n') + " 17 1", "error: invalid argument #1 to 'revoke' (a player's name)"},
        {"revoke Ann 16 1",
         "error: invalid argument #2 to 'revoke' (0x11 a spell, 0x12 an ability, 0x13 a field "
         "guide's creature)"},
    });
    EXPECT_EQ(world().nextMapName, std::optional<std::string>("Arena-2.map"));
    const std::string name = host->serverSettings().gameName;
    EXPECT_EQ(call("setServerName"), "error: invalid argument #1 to 'setServerName' (a name)");
    EXPECT_EQ(host->serverSettings().gameName, name);

    // 45 revokes owed to a player in play: 30 this frame, 15 the next.
    for (int i = 0; i < 45; ++i)
        ASSERT_EQ(call("revoke Ann 17 " + std::to_string(i)), "");
    world().clientMessages.clear();
    EXPECT_EQ(call("sendRevokes"), "15");
    EXPECT_EQ(call("sendRevokes"), "15") << "one sending a frame";
    EXPECT_EQ(world().clientMessages.size(), 30u);
    EXPECT_EQ(world().clientMessages[0].bytes, (std::vector<std::uint8_t>{0xF0, 0x11, 0, 0}));
    ++world().frame;
    EXPECT_EQ(call("sendRevokes"), "0");
    EXPECT_EQ(world().clientMessages.size(), 45u);
    // 4096 for one name are taken, the next is refused; so is a 1025th name.
    auto& owed = mode->impl().revokesOwed;
    owed["Zed"].resize(4096);
    EXPECT_EQ(call("revoke Zed 17 1"), "error: invalid argument #1 to 'revoke' (too many revokes owed)");
    for (int i = 0; owed.size() < 1024; ++i)
        owed["name" + std::to_string(i)].resize(1);
    EXPECT_EQ(call("revoke Newcomer 17 1"), "error: invalid argument #1 to 'revoke' (too many revokes owed)");
    owed.clear();
}

TEST_F(ToolboxChanges, UnitSayDecodesAndCutsItsText) {
    ServerObject& unit = player(u"Ann");
    world().clientMessages.clear();
    EXPECT_EQ(call("unitSay " + id(unit) + " " + std::string(300, 'a') + " 30"), "");
    ASSERT_FALSE(world().clientMessages.empty());
    const std::vector<std::uint8_t>& said = world().clientMessages.back().bytes;
    // 250 UTF-16 units of 'a' and nothing more of the text.
    const std::size_t units = static_cast<std::size_t>(std::count(said.begin(), said.end(), 'a'));
    EXPECT_EQ(units, 250u);
}

TEST_F(ToolboxChanges, MakingAndPickingUp) {
    ServerObject& unit = player(u"Ann");
    ServerObject& ghoul = spawn("Ghoul", 1000, 1000);
    ghoul.team = 3;
    const std::string u = id(unit);
    const std::string types = std::to_string(host->simulation().things.types.size() + 1);
    expectAll({
        {"create Nothing 10 10", "nil"},
        {"create " + types + " 10 10", "error: invalid argument #1 to 'create' (a type's number (qor.thingType's))"},
        {"create Sword 10 10 nil {}", "error: invalid argument #5 to 'create' (table expected, got string)"},
        {"pickUp " + u + " " + u, "error: invalid argument #2 to 'pickUp' (not a thing a unit can carry)"},
        {"rewardAt 10 10 0 0", "nil"},
        {"rewardAt 10 10 1001", "error: invalid argument #3 to 'rewardAt' (a stage 0-1000)"},
        {"giveItem " + u + " Nothing", "nil"},
    });
    // A new item goes into the inventory; drop puts it down again.
    const std::string given = call("giveItem " + u + " Sword");
    ServerObject* gift = world().objectById(static_cast<std::uint32_t>(std::stoul(given)));
    ASSERT_NE(gift, nullptr) << given;
    EXPECT_EQ(gift->holderId, unit.id);
    EXPECT_EQ(call("drop " + id(ghoul) + " " + given + " 600 600"),
              "error: invalid argument #1 to 'drop' (not a player's unit)");
    EXPECT_EQ(call("drop " + u + " " + id(ghoul) + " 600 600"), "error: invalid argument #2 to 'drop' (not its)");
    EXPECT_EQ(call("drop " + u + " " + given + " 600 600"), "true");
    EXPECT_EQ(gift->holderId, 0u);
    const std::string made = call("create Sword 500 500 " + id(ghoul));
    ServerObject* sword = world().objectById(static_cast<std::uint32_t>(std::stoul(made)));
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->ownerId, ghoul.id);
    EXPECT_EQ(sword->team, 3);
    world().updateGrid();

    // The carry limit: exactly the capacity picks up, one byte more refuses.
    unit.inventory.clear();
    unit.carryCapacity = 10;
    sword->weight = 10;
    sword->x = unit.x;
    sword->y = unit.y;
    ServerObject& heavy = spawn("Sword", unit.x, unit.y);
    heavy.weight = 11;
    world().clientMessages.clear();
    EXPECT_EQ(call("pickUp " + u + " " + id(heavy)), "false");
    ASSERT_FALSE(world().clientMessages.empty());
    const auto& notice = world().clientMessages.back().bytes;
    EXPECT_EQ(std::string(notice.begin(), notice.end()).find("pickup.c:CarryingTooMuch") != std::string::npos, true);
    // The host's own refusals of a pickup: a player in a dialog or trading,
    // and the world holding its inventories.
    struct Block {
        const char* what;
        std::function<void(bool)> set;
    };
    const std::vector<Block> blocks = {
        {"talking", [&](bool on) { unit.playerData->talkingTo = on ? ghoul.id : 0; }},
        {"trading", [&](bool on) { unit.playerData->tradeId = on ? ghoul.id : 0; }},
        {"inventory lock", [&](bool on) { world().inventoryLock = on ? 1 : 0; }},
    };
    for (const Block& block : blocks) {
        block.set(true);
        EXPECT_EQ(call("pickUp " + u + " " + made), "false") << block.what;
        EXPECT_EQ(sword->holderId, 0u) << block.what;
        block.set(false);
    }
    EXPECT_EQ(call("pickUp " + u + " " + made), "true");
    EXPECT_EQ(sword->holderId, unit.id);
    EXPECT_EQ(call("pickUp " + u + " " + made), "false") << "held already";
}

TEST(SayableText, DecodesUtf8AndCutsWithoutSplittingAPair) {
    std::string accents;
    for (int i = 0; i < 300; ++i)
        accents += "\xC3\xA9";
    std::string emoji = "a";
    for (int i = 0; i < 130; ++i)
        emoji += "\xF0\x9F\x98\x80";
    EXPECT_EQ(qor::modes::script::sayableText("Hello"), u"Hello");
    EXPECT_EQ(qor::modes::script::sayableText(accents), std::u16string(250, u'\u00E9'));
    // Unit 250 would be the first half of a pair: the cut comes before it.
    const std::u16string cut = qor::modes::script::sayableText(emoji);
    EXPECT_EQ(cut.size(), 249u);
    EXPECT_EQ(cut.back(), 0xDE00);
}

} // namespace
