// The toolbox's natives on a real game host: world and area queries,
// players' numbers, the game, randomness and maths, world lists and
// shuffles, teams, the match's end and the game's lock.
#include "modes/server/scripted_mode.h"

#include "modes/server/scripted_mode_impl.h"
#include "modes/server/toolbox.h"

#include "server/host/teams.h"
#include "server/host/tests/host_fixture.h"
#include "server/world/fight.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <map>

namespace {

using qor::modes::ServerContext;
using qor::modes::script::LuauVm;
using qor::modes::script::ModPackage;
using qor::modes::script::ScriptedMode;
using qor::server::GameHost;
using qor::server::ServerObject;
using qor::server::test::TestClient;

LuauVm::Limits testLimits() {
    LuauVm::Limits limits = qor::modes::script::kModScriptLimits;
    limits.memoryBytes = 64u << 20;
    limits.budgetMs = 5000;
    limits.hardBudgetMs = 0;
    return limits;
}

// A mode whose console runs the script's named actions: "name arg" calls
// actions[name](arg) and returns what it gives as text, or "error: " and
// the message.
constexpr const char* kActions = R"lua(
local mode = {}
actions = {}
function mode.console(line)
    local name, arg = string.match(line, "^(%S+)%s*(.*)$")
    local f = actions[name]
    if not f then return nil end
    local ok, r = pcall(f, arg)
    if not ok then return "error: " .. (string.gsub(tostring(r), "^[^:]+:%d+: ", "")) end
    return tostring(r)
end
)lua";

class Toolbox : public qor::server::test::HostTest {
protected:
    std::vector<std::string> log;
    std::unique_ptr<ScriptedMode> mode;

    void begin(const std::string& body, LuauVm::Limits limits = testLimits(),
               std::function<void(ScriptedMode&)> before = {}) {
        auto package = std::make_shared<ModPackage>();
        package->manifest.id = "testmod";
        package->manifest.name = "Test mod";
        const std::string source = std::string(kActions) + body + "\nreturn mode\n";
        package->readOverride = [source](std::string_view path) -> std::optional<std::string> {
            if (path == "server/main.luau")
                return source;
            return std::nullopt;
        };
        ServerContext context;
        context.mapsFolder = folder.path();
        context.log = [this](std::string_view line) { log.emplace_back(line); };
        mode = std::make_unique<ScriptedMode>(std::move(package), context, limits);
        if (before)
            before(*mode);
        GameHost::Options o = baseOptions();
        mode->configure(o);
        start(std::move(o));
        mode->start(*host);
    }
    std::string run(const std::string& line) {
        auto reply = mode->console(*host, line);
        return reply && !reply->empty() ? reply->front() : "<not taken>";
    }
    // A new thing, in the grid unless it is to stay on the list of new things.
    ServerObject& spawn(const char* type, float x, float y, bool link = true) {
        ServerObject* thing = world().spawnObject(host->simulation().things, type, world().frame, x, y);
        EXPECT_NE(thing, nullptr) << type;
        if (link)
            world().updateGrid();
        return *thing;
    }
    qor::server::World& world() { return host->world(); }
    std::uint32_t unitOf(TestClient& c) { return hosted(c)->objectId; }
    std::uint32_t player(const std::u16string& name) {
        TestClient& c = join(name);
        arrive(c);
        return unitOf(c);
    }
};

// --- Things and world queries -------------------------------------------

TEST_F(Toolbox, ThingQueriesTakeAbsentAndGoneThingsAsTheyShould) {
    begin(R"lua(
actions.object = function(a) local r = qor.object(tonumber(a) or a) return r and `{r.type} {r.pendingDelete}` or "nil" end
actions.present = function(a) local id, t = string.match(a, "(%S+) ?(%S*)") return qor.present(tonumber(id), tonumber(t) or (t ~= "" and t or nil)) end
actions.presentNil = function() return `{qor.present(nil)} {qor.living(nil)}` end
actions.position = function() return qor.position(nil) end
actions.keep = function(a)
    local ids = {}
    for id in string.gmatch(a, "%S+") do table.insert(ids, tonumber(id)) end
    local n = qor.keepPresent(ids)
    return `{n} {ids[1]} {ids[2]} {ids[3]}`
end
actions.keepFrozen = function() return qor.keepPresent(table.freeze({1})) end
actions.mark = function() mark = qor.newMark() return #qor.madeSince(mark) end
actions.since = function() return table.concat(qor.madeSince(mark), " ") end
actions.oldMark = function() return #qor.madeSince({ frame = mark.frame + 1, n = 0, last = 0 }) end
actions.badMark = function() return qor.madeSince({ frame = -1, n = 0, last = 0 }) end
actions.ray = function(a) return qor.traceRay(10, 10, 20, 20, tonumber(a)) end
actions.type = function(a) return tostring(qor.thingType(a)) end
actions.inventory = function(a)
    local out = {}
    for _, item in qor.inventory(tonumber(a)) do table.insert(out, `{item.id}:{item.type}`) end
    return table.concat(out, " ")
end
)lua");
    ServerObject& a = spawn("Crate", 1000, 1000);
    ServerObject& b = spawn("Crate", 1100, 1000);
    ServerObject& c = spawn("Ghoul", 1200, 1000);
    const std::string ids = std::to_string(a.id) + " " + std::to_string(b.id) + " " + std::to_string(c.id);
    EXPECT_EQ(run("object 999999"), "nil");
    EXPECT_EQ(run("object nope"), "error: invalid argument #1 to 'object' (number expected, got string)");
    EXPECT_EQ(run("object " + std::to_string(a.id)), "Crate false");
    EXPECT_EQ(run("presentNil"), "false false");
    EXPECT_EQ(run("position"), "error: invalid argument #1 to 'position' (not present (gone, or being deleted))");
    const auto crate = std::to_string(a.typeId);
    EXPECT_EQ(run("present " + std::to_string(a.id) + " " + crate), "true");
    EXPECT_EQ(run("present " + std::to_string(a.id) + " 0"), "false");

    world().deleteObject(b);
    EXPECT_EQ(run("object " + std::to_string(b.id)), "Crate true");
    EXPECT_EQ(run("present " + std::to_string(b.id) + " text"), "false");
    EXPECT_EQ(run("keep " + ids), "2 " + std::to_string(a.id) + " " + std::to_string(c.id) + " nil");
    EXPECT_EQ(run("keepFrozen"), "error: invalid argument #1 to 'keepPresent' (a list it may change (not frozen))");

    EXPECT_EQ(run("mark"), "0");
    ServerObject& d = spawn("Crate", 1300, 1000, false);
    ServerObject& e = spawn("Crate", 1400, 1000, false);
    EXPECT_EQ(run("since"), std::to_string(d.id) + " " + std::to_string(e.id));
    EXPECT_EQ(run("oldMark"), std::to_string(world().newObjectIds.size()));
    EXPECT_EQ(run("badMark"), "error: invalid argument #1 to 'madeSince' (a mark (qor.newMark's))");

    EXPECT_EQ(run("ray 2"), "error: invalid argument #5 to 'traceRay' (the ray's flags (1, 4, 8, 0x40, 0x80))");
    EXPECT_EQ(run("ray 5"), "true");
    EXPECT_EQ(run("type Crate"), crate);
    EXPECT_EQ(run("type crate"), "nil");

    // An inventory that lists a gone id leaves it out without a hole.
    ServerObject& sword = spawn("Sword", 1000, 1100);
    c.inventory = {999999, sword.id};
    EXPECT_EQ(run("inventory " + std::to_string(c.id)), std::to_string(sword.id) + ":Sword");
}

// --- Area queries ---------------------------------------------------------

TEST_F(Toolbox, AreaQueriesWalkTheGridOnceAndRefuseInsideAWalk) {
    begin(R"lua(
actions.near = function(a)
    local x, r, f = string.match(a, "(%S+) (%S+) ?(%S*)")
    local filter = f == "monsters" and { monsters = true } or (f == "five" and 5 or nil)
    local list = qor.unitsNear(tonumber(x), 1000, tonumber(r), filter)
    return `{#list} {qor.countNear(tonumber(x), 1000, tonumber(r), filter)}`
end
actions.foes = function(a)
    local unit, most, traced = string.match(a, "(%S+) (%S+) (%S+)")
    return #qor.nearestFoes(tonumber(unit), 5000, tonumber(most), tonumber(traced))
end
actions.badEnemy = function() return qor.unitsNear(1000, 1000, 50, { enemiesOf = 0 }) end
)lua");
    spawn("Crate", 1000, 1000);
    spawn("Ghoul", 1050, 1000);
    EXPECT_EQ(run("near 1000 0"), "0 0");
    // A thing exactly at the radius is not found: the circle test is strict.
    EXPECT_EQ(run("near 1000 50"), "1 1");
    EXPECT_EQ(run("near 1000 50.5"), "2 2");
    EXPECT_EQ(run("near 1000 100 monsters"), "1 1");
    EXPECT_EQ(run("near 1000 100 five"), "2 2");
    EXPECT_EQ(run("badEnemy"), "error: invalid argument #5 to 'unitsNear' (no such thing (gone?))");

    const std::uint32_t unit = player(u"Ann");
    const std::string u = std::to_string(unit);
    EXPECT_EQ(run("foes " + u + " 0 10"), "0");
    EXPECT_EQ(run("foes " + u + " 3 0"), "0");

    // Inside the engine's walk every area query refuses to start.
    world().objectGrid.queryDepth = 1;
    EXPECT_EQ(run("near 1000 50"),
              "error: the engine is walking the map's grid now (a hook inside an area's "
              "effect): ask after it");
    world().objectGrid.queryDepth = 0;
    EXPECT_EQ(world().objectGrid.queryDepth, 0);
}

TEST_F(Toolbox, NearestFoesTracesOnlyTheTwentyFourNearest) {
    begin(R"lua(
actions.foes = function(a)
    local unit, most, traced = string.match(a, "(%S+) (%S+) (%S+)")
    return #qor.nearestFoes(tonumber(unit), 3000, tonumber(most), tonumber(traced))
end
)lua");
    const std::uint32_t unit = player(u"Ann");
    ServerObject* me = world().objectById(unit);
    ASSERT_NE(me, nullptr);
    for (int i = 0; i < 30; ++i)
        spawn("Ghoul", me->x + 40.0f * static_cast<float>(i + 1), me->y);
    const std::string u = std::to_string(unit);
    // Only the 24 nearest are kept to be traced, whatever most and traced say.
    EXPECT_EQ(run("foes " + u + " 100 100"), "24");
    EXPECT_EQ(run("foes " + u + " 3 100"), "3");
    EXPECT_EQ(run("foes " + u + " 100 5"), "5");
}

// --- Players' numbers and book ----------------------------------------------

TEST_F(Toolbox, PlayersNumbersAndTheirChecks) {
    begin(R"lua(
actions.call = function(a)
    local name, rest = string.match(a, "(%S+) ?(.*)")
    local args = {}
    for v in string.gmatch(rest, "%S+") do table.insert(args, tonumber(v) or v) end
    local r = table.pack(qor[name](table.unpack(args)))
    local out = {}
    for i = 1, r.n do table.insert(out, typeof(r[i]) == "table" and `#{#r[i]}` or tostring(r[i])) end
    return table.concat(out, " ")
end
)lua");
    const std::string u = std::to_string(player(u"Ann"));
    ServerObject& ghoul = spawn("Ghoul", 1000, 1000);
    const std::string g = std::to_string(ghoul.id);
    struct Case {
        std::string call, expect;
    };
    const std::vector<Case> cases = {
        {"setMana " + u + " 10 20 Total", "error: invalid argument #4 to 'setMana' (\"total\" or \"plain\")"},
        {"setMana " + u + " 10 20 plain", ""},
        {"mana " + u, "10 20"},
        {"mana " + g, "error: invalid argument #1 to 'mana' (not a player's unit)"},
        {"spellLevel " + u + " 0", "error: invalid argument #2 to 'spellLevel' (a spell of the book (1-136))"},
        {"spellLevel " + u + " SPELL_NOT_ONE",
         "error: invalid argument #2 to 'spellLevel' (a spell's name (SPELL_...) or number)"},
        {"spells " + u, "#136"},
        {"fieldGuide " + u, "#40"},
        {"setStrength " + u + " 4294967296",
         "error: invalid argument #2 to 'setStrength' (a whole number 0 to 2^32 - 1)"},
        {"setStrength " + u + " 77", ""},
        {"strength " + u, "77"},
        {"abilityLevel " + u + " 6", "error: invalid argument #2 to 'abilityLevel' (an ability 1-5)"},
        {"grantCreature " + u + " 41", "error: invalid argument #2 to 'grantCreature' (a guide creature 1-40)"},
        {"grantCreature " + u + " Nobody",
         "error: invalid argument #2 to 'grantCreature' (a field guide creature's type (or its number 1-40))"},
        {"backIntoPlay " + u, "error: invalid argument #1 to 'backIntoPlay' (not a player watching)"},
        {"backIntoPlay " + g, "error: invalid argument #1 to 'backIntoPlay' (not a player's unit)"},
        {"spellId SPELL_NOT_ONE", "nil"},
        {"spellInfo 7", "nil"},
        {"spellInfo SPELL_NOT_ONE", "error: invalid argument #1 to 'spellInfo' (a spell's name (SPELL_...) or number)"},
        {"guideNumber Nobody", "nil"},
        {"setPlayerHealth " + u + " 70 65536", "error: invalid argument #3 to 'setPlayerHealth' (most health 0-65535)"},
        {"changeLessons " + u + " 5", "5"},
        {"changeLessons " + u + " 9007199254740000", "2147483647"},
        {"changeLessons " + u + " -9007199254740000", "-2147483648"},
        {"setGameOverAt " + u + " 12", ""},
        {"gameOverAt " + u, "12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run("call " + c.call), c.expect) << c.call;

    // Ability levels come from the book unless the player keeps them apart.
    ServerObject* unit = world().objectById(static_cast<std::uint32_t>(std::stoul(u)));
    unit->playerData->spellLevels[3] = 2;
    unit->playerData->allClassAbilities[3] = 4;
    EXPECT_EQ(run("call abilityLevel " + u + " 3"), "2");
    unit->playerData->allClasses = 1;
    EXPECT_EQ(run("call abilityLevel " + u + " 3"), "4");
    // A creature the player has gives false and tells no one.
    unit->playerData->guideEntries[5] = 1;
    const std::size_t queued = world().clientMessages.size();
    EXPECT_EQ(run("call grantCreature " + u + " 5 true"), "false");
    EXPECT_EQ(world().clientMessages.size(), queued);

    // A player watching another thing comes back into play watching no one.
    unit->playerData->stateFlags |= 0x1;
    unit->playerData->watchedId = ghoul.id;
    EXPECT_EQ(run("call backIntoPlay " + u), "");
    EXPECT_EQ(unit->playerData->stateFlags & 0x1, 0u);
    EXPECT_EQ(unit->playerData->watchedId, 0u);
}

// --- The game, randomness, time and maths ---------------------------------

TEST_F(Toolbox, RandomnessTimeAndMaths) {
    begin(R"lua(
actions.random = function(a)
    local before = qor.random()
    local ok, e = pcall(qor.random, 0)
    local after = qor.random()
    return `{e} {before ~= after} {qor.random(5, 5)}`
end
actions.f32 = function() return string.format("%.17g", qor.f32(0.1)) end
actions.eval = function(a)
    if a == "mul32" then return qor.mul32(4294967295, 4294967295) end
    if a == "gameRandom0" then return qor.gameRandom(0) end
    if a == "timerTrue" then return qor.timer(true) end
    if a == "timer90000" then return qor.timer(90000) end
    if a == "timer10" then qor.timer(10) local r, ms = qor.timer() return `{r} {ms}` end
    if a == "timerNow" then local r, ms = qor.timer() return `{r} {ms}` end
    if a == "player300" then return tostring(qor.player(300)) end
    if a == "teamScore0" then return qor.teamScore(0, 5) end
    if a == "flag000" then qor.flagStatus(0, 0, 0) return "ok" end
    if a == "dir64" then local x, y = qor.directionVector(64) return `{x} {y}` end
    if a == "dirBad" then return qor.directionOf(0 / 0, 1) end
    if a == "mt" then return qor.mt19937(5489):next() end
    if a == "mtMeta" then
        local s = qor.mt19937(1)
        return `{getmetatable(s)} {pcall(setmetatable, s, {})}`
    end
end
)lua");
    EXPECT_EQ(run("random"), "invalid argument #1 to 'random' (random: an empty range) true 5");
    mode->impl().floatTruncation = false;
    EXPECT_EQ(run("f32"), "0.10000000149011612");
    mode->impl().floatTruncation = true;
    EXPECT_EQ(run("f32"), "0.099999994039535522");
    EXPECT_EQ(run("eval mul32"), "1");
    EXPECT_EQ(run("eval gameRandom0"), "error: invalid argument #1 to 'gameRandom' (a whole n, 1 to 2^32 - 1)");
    EXPECT_EQ(run("eval timerTrue"), "error: invalid argument #1 to 'timer' (number expected, got boolean)");
    EXPECT_EQ(run("eval timer90000"), "error: invalid argument #1 to 'timer' (0-24 hours)");
    EXPECT_EQ(run("eval timer10"), "true 10000");
    // Once the end frame has passed the timer has nothing left, not 2^32 frames.
    world().frame = world().timeLimitEnd + 5;
    EXPECT_EQ(run("eval timerNow"), "true 0");
    EXPECT_EQ(run("eval player300"), "nil");
    EXPECT_EQ(run("eval teamScore0"), "error: invalid argument #1 to 'teamScore' (no such team)");
    EXPECT_EQ(run("eval flag000"), "ok");
    const qor::DirectionVector v = qor::directionVector(64);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.14g %.14g", static_cast<double>(v.x), static_cast<double>(v.y));
    EXPECT_EQ(run("eval dir64"), expected);
    EXPECT_EQ(run("eval dirBad"), "error: invalid argument #1 to 'directionOf' (a finite number)");
    EXPECT_EQ(run("eval mt"), "3499211612");
    EXPECT_EQ(run("eval mtMeta"), "the stream's own false");
}

// --- World lists, circles and shuffles ------------------------------------

TEST_F(Toolbox, CirclesSkipCarriedThingsAndShufflesFollowTheStream) {
    begin(R"lua(
actions.circle = function(a)
    local ids = {}
    for id in string.gmatch(a, "%S+") do table.insert(ids, tonumber(id)) end
    return qor.circle(ids, 1000, 1000, 100, 0, 4)
end
actions.badAngle = function() return qor.circle({}, 1000, 1000, 100, 1e7, 4) end
actions.badReach = function() return qor.damageAtEach({}, 50, 50, 1, 0) end
actions.objects = function(a) return #qor.objects(a) end
actions.shuffle = function(a)
    local s = qor.mt19937(tonumber(a))
    local two = qor.shuffle(s, { "a", "b" })
    local check = qor.mt19937(tonumber(a))
    local even = check:next() % 2 == 0
    return `{two[1]}{two[2]} {even}`
end
actions.same = function()
    local one = qor.shuffle(qor.mt19937(5489), { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 })
    local two = qor.shuffle(qor.mt19937(5489), { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 })
    return table.concat(one, ",") == table.concat(two, ",") and #qor.shuffle(qor.mt19937(1), {}) == 0
end
actions.one = function()
    local s = qor.mt19937(5489)
    qor.shuffle(s, { "x" })
    return s:next()
end
)lua");
    ServerObject* crates[4];
    for (int i = 0; i < 4; ++i)
        crates[i] = &spawn("Crate", 500.0f + 100.0f * static_cast<float>(i), 500);
    crates[2]->holderId = crates[0]->id; // carried: passed by
    std::string ids;
    for (ServerObject* c : crates)
        ids += std::to_string(c->id) + " ";
    EXPECT_EQ(run("circle " + ids), "3");
    const float expected[4][2] = {{1100, 1000}, {1000, 1100}, {500 + 200, 500}, {1000, 900}};
    for (int i : {0, 1, 3}) {
        EXPECT_NEAR(crates[i]->x, expected[i][0], 0.01) << i;
        EXPECT_NEAR(crates[i]->y, expected[i][1], 0.01) << i;
    }
    EXPECT_EQ(crates[2]->x, 700.0f);
    EXPECT_EQ(run("badAngle"), "error: invalid argument #5 to 'circle' (an angle (radians), finite)");
    EXPECT_EQ(run("badReach"),
              "error: invalid argument #3 to 'damageAtEach' (the full damage's radius below the reach)");
    EXPECT_EQ(run("objects Crate"), "4");
    EXPECT_EQ(run("objects crate"), "0");
    // A two-entry shuffle draws once: an even draw swaps, an odd one keeps.
    for (int seed = 1; seed <= 6; ++seed) {
        const std::string r = run("shuffle " + std::to_string(seed));
        EXPECT_TRUE(r == "ba true" || r == "ab false") << r;
    }
    EXPECT_EQ(run("same"), "true");
    EXPECT_EQ(run("one"), "3499211612");
}

std::int64_t logClockNs = 0;

TEST_F(Toolbox, AModsLogLinesAreCutAndRateLimited) {
    using qor::modes::script::kMaxModLogLineBytes;
    using qor::modes::script::ModLogRate;
    begin(R"lua(
actions.spam = function(a) for i = 1, tonumber(a) do qor.log(string.rep("L", 1e6) .. i) end return "done" end
actions.short = function(a) for i = 1, tonumber(a) do qor.log("line " .. i) end return "done" end
)lua",
          testLimits(), [](ScriptedMode& m) { m.impl().clock = [] { return logClockNs; }; });
    log.clear();
    logClockNs = 1000000000;
    EXPECT_EQ(run("spam 300"), "done");
    // A burst of bytes goes out, each line cut to a few KB; the rest is held
    // back.
    const std::string first = std::string(kMaxModLogLineBytes, 'L') + "... (cut: 1000001 bytes in all)";
    const std::size_t perLine = first.size() + 1;
    const std::size_t burst = qor::luau::OutputRate::kBurstBytes / perLine;
    ASSERT_EQ(log.size(), burst);
    std::size_t bytes = 0;
    for (const std::string& line : log) {
        bytes += line.size();
        EXPECT_LE(line.size(), kMaxModLogLineBytes + 40);
    }
    EXPECT_EQ(log.front(), first);
    // Ten seconds on: a note of what was held back, then as many lines as
    // ten seconds' bytes allow.
    logClockNs += 10000000000;
    log.clear();
    EXPECT_EQ(run("spam 300"), "done");
    const std::size_t later =
        (qor::luau::OutputRate::kBurstBytes - burst * perLine + 10 * qor::luau::OutputRate::kBytesPerSecond) / perLine;
    ASSERT_EQ(log.size(), later + 1);
    EXPECT_EQ(log.front(), "(" + std::to_string(300 - burst) + " lines of the mod's log held back: too many)");
    for (const std::string& line : log)
        bytes += line.size();
    EXPECT_LT(bytes, 200000u);

    // Short lines are bounded by their count: a burst, then so many a second.
    logClockNs += 100000000000;
    log.clear();
    EXPECT_EQ(run("short 300"), "done");
    ASSERT_EQ(log.size(), ModLogRate::kBurst + 1); // the note of those held back before
    EXPECT_EQ(log[1], "line 1");
    EXPECT_EQ(log.back(), "line " + std::to_string(ModLogRate::kBurst));

    // A cut never splits a UTF-8 sequence; a short line stays whole.
    const std::string accented = std::string(kMaxModLogLineBytes - 1, 'a') + "\xC3\xA9tail";
    EXPECT_EQ(qor::modes::script::cutModLogLine(accented), std::string(kMaxModLogLineBytes - 1, 'a') + "... (cut: " +
                                                               std::to_string(accented.size()) + " bytes in all)");
    EXPECT_EQ(qor::modes::script::cutModLogLine("short"), "short");
}

TEST_F(Toolbox, PrintGoesToTheModsLogBoundedInBytesAndNeverToTheOutput) {
    // A mode printing fifty 1 MB texts a frame for a minute: nothing reaches
    // the standard output, and the log gets a few hundred KB, so a player
    // joining 45 s in still finds room in the game's 4 MiB log.
    begin(R"lua(
local big = string.rep("P", 1e6)
actions.flood = function() for i = 1, 50 do print(big, i) end return "done" end
actions.few = function() print('a', 1, nil, true) return 'done' end
)lua",
          testLimits(), [](ScriptedMode& m) { m.impl().clock = [] { return logClockNs; }; });
    log.clear();
    logClockNs = 1000000000;
    testing::internal::CaptureStdout();
    std::size_t bytes = 0;
    std::size_t bytesAt45s = 0;
    std::size_t seen = 0;
    for (int frame = 0; frame < 1800; ++frame) {
        ASSERT_EQ(run("flood"), "done");
        for (; seen < log.size(); ++seen)
            bytes += log[seen].size() + 1;
        if (frame == 45 * 30)
            bytesAt45s = bytes;
        logClockNs += 33333333;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), std::string(qor::luau::kMaxOutputLineBytes, 'P') + "... (cut: 1000002 bytes in all)");
    EXPECT_LT(bytesAt45s, 512u * 1024);
    EXPECT_LT(bytes, 1000000u);
    EXPECT_GT(bytes, 200000u); // lines still go, at the bound
    // Short lines print whole, their values joined by tabs as print joins them.
    logClockNs += 100000000000;
    log.clear();
    EXPECT_EQ(run("few"), "done");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log.front().ends_with(" lines of the mod's log held back: too many)")) << log.front();
    EXPECT_EQ(log.back(), "a\t1\tnil\ttrue");
}

TEST_F(Toolbox, LoopsOverHugeListsPassTheBudget) {
    LuauVm::Limits limits = testLimits();
    limits.maxChecks = 2000;
    begin(R"lua(actions.keep = function() return qor.keepPresent(owner.big()) end)lua", limits, [](ScriptedMode& m) {
        m.addOwnerFunction("big", [](lua_State* L) {
            lua_createtable(L, 1000000, 0);
            for (int i = 1; i <= 1000000; ++i) {
                lua_pushnumber(L, i);
                lua_rawseti(L, -2, i);
            }
            return 1;
        });
    });
    // The budget's stop passes the script's pcall and fails the console hook.
    const std::string reply = run("keep");
    EXPECT_EQ(reply.rfind("console: ", 0), 0u) << reply;
    EXPECT_NE(reply.find("the script ran too long"), std::string::npos) << reply;
}

// --- Teams, the match's end and access ------------------------------------

TEST_F(Toolbox, TeamsTheMatchsEndAndTheLock) {
    begin(R"lua(
actions.teams = function()
    local out = {}
    for _, t in qor.teams() do table.insert(out, `{t.id}:{t.name}:{t.players}`) end
    return table.concat(out, " ")
end
actions.create = function(a) return tostring(qor.createTeam(a, 3)) end
actions.join = function(a) local u, t = string.match(a, "(%S+) (%S+)") qor.joinTeam(tonumber(u), tonumber(t)) return "ok" end
actions["end"] = function(a)
    local kind, who = string.match(a, "(%S+) ?(%S*)")
    qor.endMatch(kind, tonumber(who))
    return qor.gameOver()
end
actions.lock = function(a)
    if a == "lock" then qor.lock() elseif a == "unlock" then qor.unlock() end
    return "ok"
end
actions.allow = function(a) qor.allow(a, true) return "ok" end
)lua");
    EXPECT_EQ(run("teams"), "");
    const std::uint32_t unit = player(u"Ann");
    EXPECT_EQ(run("create Red"), "1");
    EXPECT_EQ(run("create ABCDEFGHIJKLMNOPQRSTUVWXYZabcd"), "2");
    EXPECT_EQ(run("create \xC3\x89quipe"), "3");
    EXPECT_EQ(qor::server::findTeam(world(), 3)->name, u"\u00C9quipe");
    EXPECT_EQ(run("join " + std::to_string(unit) + " 1"), "ok");
    // A member listed twice counts once.
    qor::server::Team* red = qor::server::findTeam(world(), 1);
    red->members.push_back(unit);
    EXPECT_EQ(run("teams"), "1:Red:1 2:ABCDEFGHIJKLMNOPQRST:0 3:\xC3\x89quipe:0");
    for (int i = 4; i <= 16; ++i)
        EXPECT_EQ(run("create T" + std::to_string(i)), std::to_string(i));
    EXPECT_EQ(run("create Extra"), "nil");

    ServerObject& ghoul = spawn("Ghoul", 1000, 1000);
    EXPECT_EQ(run("end Team"), "error: invalid argument #1 to 'endMatch' (team, player, flagTeam or ballTeam)");
    EXPECT_EQ(run("end player " + std::to_string(ghoul.id)),
              "error: invalid argument #2 to 'endMatch' (not a player's unit)");
    world().clientMessages.clear();
    EXPECT_EQ(run("end player 0"), "true");
    ASSERT_FALSE(world().clientMessages.empty());
    const auto& report = world().clientMessages.back().bytes;
    ASSERT_EQ(report.size(), 8u);
    EXPECT_EQ(report[0], 0x58);
    EXPECT_EQ(report[1] | report[2], 0);

    // Two locks and one unlock put back what the host had.
    qor::server::AccessSettings access = host->accessSettings();
    access.allowList = {"Zed"};
    host->setAccessSettings(access);
    EXPECT_EQ(run("lock lock"), "ok");
    EXPECT_EQ(host->accessSettings().allowListOnly, 1);
    EXPECT_EQ(host->accessSettings().allowList, (std::vector<std::string>{"Zed", "Ann"}));
    EXPECT_EQ(run("lock lock"), "ok");
    EXPECT_TRUE(mode->takeLockChanged());
    EXPECT_EQ(run("lock unlock"), "ok");
    EXPECT_EQ(host->accessSettings().allowListOnly, 0);
    EXPECT_EQ(host->accessSettings().allowList, (std::vector<std::string>{"Zed"}));
    EXPECT_EQ(run("allow " + std::string(65, 'n')), "error: invalid argument #1 to 'allow' (a player's name)");
    access = host->accessSettings();
    access.allowList.assign(256, "x");
    host->setAccessSettings(access);
    EXPECT_EQ(run("allow Bea"), "error: invalid argument #1 to 'allow' (the allowed list is full)");
}

} // namespace
