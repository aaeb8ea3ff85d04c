// The script services on a real game host and world: the services' table
// entries and tick steps, per-object events and the synchronous hooks,
// timers, the item group, weather and draw scales.
#include "modes/server/script_services.h"

#include "modes/server/item_natives.h"
#include "modes/server/scripted_mode.h"
#include "modes/server/scripted_mode_impl.h"

#include "qor/tables/modifier_db.h"
#include "server/collisions/missile_hits.h"
#include "server/host/tests/host_fixture.h"
#include "server/items/inventory.h"
#include "server/world/fight.h"
#include "server/world/player_data.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <map>

namespace {

namespace fs = std::filesystem;
using qor::modes::ServerContext;
using qor::modes::script::LuauVm;
using qor::modes::script::ModPackage;
using qor::modes::script::ScriptedMode;
using qor::server::GameHost;
using qor::server::ServerObject;
using qor::server::test::Bytes;
using qor::server::test::TestClient;
using Files = std::map<std::string, std::string>;

// Modifier ids follow the records' order.
constexpr const char* kModifiers =
    "WEAPON_DEFINITIONS\nSword\nCLASSUSE = WARRIOR WIZARD CONJURER;\nEND\nEND\n"
    "EFFECTIVENESS\n"
    "WeaponPower3\nALLOWED_WEAPONS = SWORD + LONG_SWORD;\nALLOWED_POSITION = PRIMARY;\nEND\n" // 0
    "END\n"
    "MATERIAL\n"
    "Material3\nALLOWED_WEAPONS = SWORD;\nCOLOR = 10 20 30;\nWORTH = -5;\nEND\n" // 1
    "END\n"
    "ENCHANTMENT\n"
    "Fire2\nALLOWED_WEAPONS = LONG_SWORD;\nALLOWED_POSITION = PRIMARY;\nEND\n"           // 2
    "Speed2\nALLOWED_WEAPONS = SWORD;\nALLOWED_POSITION = SECONDARY;\nEND\n"             // 3
    "Lightning1\nALLOWED_WEAPONS = SWORD;\nALLOWED_POSITION = PRIMARY+SECONDARY;\nEND\n" // 4
    "END\n";

std::shared_ptr<ModPackage> memoryMod(std::string server) {
    auto package = std::make_shared<ModPackage>();
    package->manifest.id = "testmod";
    package->manifest.name = "Test mod";
    package->readOverride = [server = std::move(server)](std::string_view path) -> std::optional<std::string> {
        if (path != "server/main.luau")
            return std::nullopt;
        return server;
    };
    return package;
}

LuauVm::Limits testLimits() {
    LuauVm::Limits limits = qor::modes::script::kModScriptLimits;
    limits.memoryBytes = 32u << 20;
    limits.budgetMs = 5000;
    limits.hardBudgetMs = 0;
    return limits;
}

// The console of every script here: "run <name> <args>" calls the global
// function of that name with the words as numbers where they are numbers,
// and answers its results joined by spaces (an error as its text).
constexpr const char* kConsole = R"(
local function word(w)
    if w == "nil" then return nil end
    if w == "true" or w == "false" then return w == "true" end
    return tonumber(w) or w
end
function mode.console(line)
    local words = string.split(line, " ")
    local f = api[words[1]]
    if typeof(f) ~= "function" then return nil end
    local args = {}
    local n = #words - 1
    for i = 2, #words do args[i - 1] = word(words[i]) end
    local out = table.pack(pcall(f, table.unpack(args, 1, n)))
    if not out[1] then return (string.gsub(tostring(out[2]), "^[%w/._]+:%d+: ", "")) end
    local texts = {}
    for i = 2, out.n do table.insert(texts, tostring(out[i])) end
    return table.concat(texts, " ")
end
return mode
)";

class ServicesTest : public qor::server::test::HostTest {
protected:
    std::vector<std::string> log;
    std::unique_ptr<ScriptedMode> mode;
    qor::things::ModifierDb modifiers{kModifiers};

    // `script` defines globals and the mode table's hooks on `mode`.
    void begin(const std::string& script, bool withModifiers = true) {
        ServerContext context;
        context.mapsFolder = folder.path();
        context.log = [this](std::string_view line) { log.emplace_back(line); };
        mode = std::make_unique<ScriptedMode>(memoryMod("local mode = {}\nlocal api = {}\n" + script + kConsole),
                                              context, testLimits());
        GameHost::Options o = baseOptions();
        if (withModifiers)
            o.modifiers = &modifiers;
        mode->configure(o);
        start(std::move(o));
        mode->start(*host);
    }
    std::string run(const std::string& line) {
        auto reply = mode->console(*host, line);
        return reply && !reply->empty() ? reply->front() : "<not taken>";
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            turn();
            mode->tick(*host, now);
        }
    }
    qor::modes::script::ScriptServices& services() { return mode->impl().services; }
    lua_State* L() { return mode->impl().L(); }
    ServerObject& make(std::string_view type, float x = 400, float y = 400) {
        ServerObject* o = host->world().createObject(things, type, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    ServerObject& unitOf(const TestClient& c) { return *host->world().objectById(hosted(c)->objectId); }
    std::uint8_t peerOf(const TestClient& c) const { return c.connection.channel.peerId; }
    void setClient(const TestClient& c, std::uint32_t features, std::uint16_t level) {
        auto* record = const_cast<qor::net::HostTransport::Peer*>(host->clientRecord(peerOf(c)));
        ASSERT_NE(record, nullptr);
        record->extended = true;
        record->features = features;
        record->level = level;
    }
    // The mode UI messages of a kind the client was sent.
    static std::vector<Bytes> modeMessages(const TestClient& c, std::uint8_t kind) {
        std::vector<Bytes> out;
        for (const Bytes& m : c.messages())
            if (m.size() >= 4 && m[0] == 0xF8 && m[1] == kind)
                out.push_back(m);
        return out;
    }
    qor::server::Fight fight() {
        qor::server::World& w = host->world();
        return qor::server::Fight{w, *w.rng, w.frame, &things, w.modifierTable, w.modeHooks};
    }
    std::vector<std::string> errors() const { return {mode->errors().begin(), mode->errors().end()}; }
    bool reported(const std::string& text) const {
        return std::find(mode->errors().begin(), mode->errors().end(), text) != mode->errors().end();
    }
};

TEST_F(ServicesTest, TheTableEntriesAndTheTickSteps) {
    begin(R"(
ticks = 0
order = {}
function api.events() return `{qor.events.death} {qor.events.destroyed} {qor.events.damage} {qor.events.damaged} {qor.events.drop} {qor.events.equip}` end
function api.assign() qor.events.death = 3 end
function api.absent() return qor.store == nil and qor.records == nil end
function api.arm() qor.after(1, function() table.insert(order, "timer") end) end
function api.seen() local s = table.concat(order, ",") order = {} return s end
function mode.tick(frame) ticks += 1 table.insert(order, "tick") end
function mode.onDestroyed(t) table.insert(order, "destroyed") end
)");
    EXPECT_EQ(run("events"), "1 2 4 8 16 64");
    EXPECT_NE(run("assign").find("readonly"), std::string::npos) << run("assign");
    EXPECT_EQ(run("absent"), "true");

    // A second tick in the same host frame runs none of the steps.
    frames(1);
    mode->tick(*host, now);
    EXPECT_EQ(run("seen"), "tick");

    // Events, then timers, then the tick hook.
    run("arm");
    services().events.queueDestroyed(make("Crate"));
    frames(1);
    EXPECT_EQ(run("seen"), "destroyed,timer,tick");

    // A failing events step is reported once; the timers and the tick run.
    run("arm");
    services().events.entries.push_back({9, 1, 0, 0, 0, 0, nullptr, 0, 0});
    frames(1);
    EXPECT_EQ(run("seen"), "timer,tick");
    EXPECT_EQ(std::count(mode->errors().begin(), mode->errors().end(), "events: an event of kind 9"), 1);
}

TEST_F(ServicesTest, WatchEventsMasksAndTheEngineBits) {
    begin("api.watch = qor.watchEvents\n");
    TestClient& ann = join(u"Ann");
    arrive(ann);
    ServerObject& crate = make("Crate");
    const std::string id = std::to_string(crate.id);
    const std::string maskError =
        "invalid argument #2 to 'watchEvents' (a sum of qor.events' bits (death, destroyed, damage, damaged, drop, "
        "equip))";
    for (const char* bad : {"32", "128", "2.5", "-1", "256", "nan"})
        EXPECT_EQ(run("watch " + id + " " + bad), maskError) << bad;
    EXPECT_EQ(run("watch " + id + " 95"), "0");
    EXPECT_EQ(crate.watchBits, 95);
    crate.watchBits = 32 | 1;
    EXPECT_EQ(run("watch " + id + " 4"), "1");
    EXPECT_EQ(crate.watchBits, 32 | 4);
    EXPECT_EQ(run("watch 99999 1"), "invalid argument #1 to 'watchEvents' (no such thing (gone?))");
    // A unit whose player leaves is gone for the scripts.
    host->noticeClients[peerOf(ann)] = {};
    EXPECT_EQ(run("watch " + std::to_string(unitOf(ann).id) + " 1"),
              "invalid argument #1 to 'watchEvents' (no such thing (gone?))");
}

TEST_F(ServicesTest, QueuedEventsReachTheirHooksAtTheNextTick) {
    begin(R"(
got = {}
function mode.onObjectKilled(t) table.insert(got, `killed {t.id} {t.type} {t.x} {t.y} {tostring(t.by)}`) owner.again() end
function mode.onDestroyed(t) table.insert(got, `destroyed {t.type} {tostring(t.by)}`) end
function mode.onDamaged(id, n) table.insert(got, `damaged {n}`) end
function mode.onPickup(id, item, x, y) table.insert(got, `pickup {x} {y}`) end
function mode.onDrop(id, item) table.insert(got, "drop") end
function mode.onEquip(id, item, worn) table.insert(got, `equip {worn}`) end
function mode.onSpellCast(id, spell, target, x, y, made)
    table.insert(got, `cast {spell} {tostring(target)} {made == nil and "nil" or table.concat(made, "+")}`)
end
function api.seen() local s = table.concat(got, ",") got = {} return s end
)");
    ServerObject& crate = make("Crate", 100, 200);
    ServerObject& ghoul = make("Ghoul");
    int again = 0;
    mode->addOwnerFunction("again", [&](lua_State*) {
        // An event reported while its hook runs waits for the next tick.
        if (again++ == 0)
            services().events.queueKilled(crate, nullptr);
        return 0;
    });
    run("mode reload");
    auto& q = services().events;
    q.queueKilled(crate, &ghoul);
    q.queueDestroyed(crate);
    q.queueDamaged(crate, 7);
    q.queuePickup(ghoul, crate, 3, 4);
    q.queueDrop(ghoul, crate);
    q.queueEquip(ghoul, crate, true);
    const std::uint32_t made[] = {5, 6};
    q.queueSpellCast(ghoul, 35, nullptr, {}, 0, 0);
    q.queueSpellCast(ghoul, 500, &crate, made, 0, 0);
    frames(1);
    const std::string c = std::to_string(crate.id);
    EXPECT_EQ(run("seen"), "killed " + c + " Crate 100 200 " + std::to_string(ghoul.id) +
                               ",destroyed Crate nil,damaged 7,pickup 3 4,drop,equip true,cast SPELL_GREATER_HEAL nil "
                               "nil,cast 500 " +
                               c + " 5+6");
    frames(1);
    EXPECT_EQ(run("seen"), "killed " + c + " Crate 100 200 nil");

    // More than 4096 reports in a frame: the rest are counted, reported once.
    for (int i = 0; i < 4098; ++i)
        q.queueDamaged(crate, 1);
    frames(1);
    EXPECT_EQ(std::count(mode->errors().begin(), mode->errors().end(), "2 events past 4096 in a frame (not delivered)"),
              1);
    EXPECT_EQ(q.entries.size(), 0u);
}

TEST_F(ServicesTest, TheSynchronousHooksAndTheirAnswers) {
    begin(R"(
answer = nil
health = nil
refused = nil
function api.set(a, b) answer = a health = b end
function mode.onDamage(t, s, w, amount, kind)
    local ok, e = pcall(qor.equip, t, t)
    refused = e
    return answer
end
function mode.castCost(c, spell, mana, how) return answer, health end
function mode.onExit(e, u) return answer end
function api.why() return refused end
)");
    TestClient& ann = join(u"Ann");
    arrive(ann);
    ServerObject& unit = unitOf(ann);
    auto* hooks = mode->engineHooks();
    ASSERT_NE(hooks, nullptr);
    struct Damage {
        const char* answer;
        bool goAhead;
        std::int32_t amount;
        const char* report;
    };
    for (const Damage& d : std::initializer_list<Damage>{
             {"nil", true, 50, nullptr},
             {"0.7", false, 0, nullptr},
             {"12.9", true, 12, nullptr},
             {"-1", true, 50, "onDamage: an amount from 0 to 1000000 (the hit kept as it was)"},
             {"1000001", true, 50, "onDamage: an amount from 0 to 1000000 (the hit kept as it was)"},
             {"word", true, 50, "onDamage: return a number or nil (the hit kept as it was)"}}) {
        run(std::string("set ") + d.answer);
        std::int32_t amount = 50;
        auto f = fight();
        EXPECT_EQ(hooks->damage(f, unit, nullptr, nullptr, amount, 0), d.goAhead) << d.answer;
        EXPECT_EQ(amount, d.amount) << d.answer;
        if (d.report) {
            EXPECT_TRUE(reported(d.report)) << d.answer;
        }
    }
    EXPECT_EQ(run("why"),
              "qor.equip changes the world: not inside onDamage (qor.after(1, ...) does it the next frame)");
    EXPECT_EQ(services().guardName, nullptr);

    const char* costText = "castCost: return nil, or mana and health 0-65535 (the game's price kept)";
    struct Cost {
        const char* answer;
        std::optional<std::pair<int, int>> cost;
        bool report;
    };
    for (const Cost& c : std::initializer_list<Cost>{{"10", std::pair{10, 0}, false},
                                                     {"10.5 7.9", std::pair{10, 7}, false},
                                                     {"nil 5", std::nullopt, true},
                                                     {"nil nil", std::nullopt, false},
                                                     {"70000", std::nullopt, true},
                                                     {"10 -1", std::nullopt, true},
                                                     {"word", std::nullopt, true}}) {
        mode->impl().errors.clear();
        run(std::string("set ") + c.answer);
        const auto cost = hooks->castCost(host->world(), unit, 35, 30, false);
        ASSERT_EQ(cost.has_value(), c.cost.has_value()) << c.answer;
        if (cost) {
            EXPECT_EQ(std::pair(cost->mana, cost->health), *c.cost) << c.answer;
        }
        EXPECT_EQ(reported(costText), c.report) << c.answer;
    }
    auto f = fight();
    ServerObject& exit = make("TownExit");
    for (auto [answer, pass] : {std::pair{"false", false}, {"true", true}, {"nil", true}, {"0", true}}) {
        run(std::string("set ") + answer);
        EXPECT_EQ(hooks->mayExit(f, exit, unit), pass) << answer;
    }
}

TEST_F(ServicesTest, TheWorldReportsOnlyWatchedThings) {
    begin(R"(
got = {}
cut = nil
function mode.onDamage(t, s, w, amount, kind) table.insert(got, `asked {amount}`) return cut end
function mode.onDamaged(id, n) table.insert(got, `damaged {n}`) end
function mode.onObjectKilled(t) table.insert(got, `killed {t.type}`) end
api.watch = qor.watchEvents
function api.cut(n) cut = n return "ok" end
function api.seen() local s = table.concat(got, ",") got = {} return s end
)");
    ServerObject& ghoul = make("Ghoul");
    auto f = fight();
    host->world().damage(f, ghoul, nullptr, 0, 5, 0);
    frames(1);
    EXPECT_EQ(run("seen"), "");
    run("watch " + std::to_string(ghoul.id) + " 13"); // death, damage, damaged
    run("cut 2");
    const std::uint16_t before = ghoul.health;
    host->world().damage(f, ghoul, nullptr, 0, 5, 0);
    EXPECT_EQ(run("seen"), "asked 5");
    frames(1);
    EXPECT_EQ(run("seen"), "damaged 2");
    EXPECT_EQ(ghoul.health, before - 2);
    run("cut nil");
    host->world().damage(f, ghoul, nullptr, 0, 1000, 0);
    frames(1);
    const std::string last = run("seen");
    EXPECT_NE(last.find("killed Ghoul"), std::string::npos) << last;
}

TEST_F(ServicesTest, TimersByFrameOrderAndLimits) {
    begin(R"(
calls = {}
local function note(...) table.insert(calls, table.concat(table.pack(...), ":")) end
function api.after(frames, ...) return qor.after(frames, note, ...) end
function api.every(frames, ...) return qor.every(frames, note, ...) end
function api.cancel(id) return qor.cancelTimer(id) end
function api.seen() local s = table.concat(calls, ",") calls = {} return s end
function api.many(n) for i = 1, n do qor.after(1000, note) end return n end
function api.spread(n) for i = 1, n do qor.after(1, note, i) end return n end
function api.holes() return qor.after(1, function(...) table.insert(calls, `{select("#", ...)} {tostring(select(2, ...))}`) end, 1, nil, 3) end
function api.selfCancel(repeating)
    local id
    local arm = repeating == 1 and qor.every or qor.after
    id = arm(1, function() table.insert(calls, tostring(qor.cancelTimer(id))) end)
    return id
end
)");
    auto& timers = services().timers;
    auto runAt = [&](std::uint32_t frame) { timers.runDue(L(), frame); };
    host->world().frame = 100;
    EXPECT_EQ(run("after 5 first"), "1");
    EXPECT_EQ(run("after 5 second"), "2");
    timers.dropAll(L());

    const std::string framesError = "invalid argument #1 to 'after' (a whole number of frames, 1 to a day's)";
    for (const char* bad : {"0", "2592001", "1.5", "nan", "-3"})
        EXPECT_EQ(run(std::string("after ") + bad), framesError) << bad;
    EXPECT_NE(run("after 2592000"), framesError);
    timers.dropAll(L());

    // Every 10 from frame 100: 110, 120, ...; a stall to 145 catches up.
    run("every 10 7");
    runAt(110);
    runAt(119);
    runAt(120);
    EXPECT_EQ(run("seen"), "7,7");
    timers.dropAll(L());
    host->world().frame = 100;
    run("every 10 8");
    runAt(145);
    EXPECT_EQ(run("seen"), "8,8,8,8");
    runAt(149);
    EXPECT_EQ(run("seen"), "");
    runAt(150);
    EXPECT_EQ(run("seen"), "8");
    timers.dropAll(L());

    // Same due frame: the order they were made in.
    for (const char* name : {"A", "B", "C", "D"})
        run(std::string("after 3 ") + name);
    runAt(103);
    EXPECT_EQ(run("seen"), "A,B,C,D");

    // Cancelling: a waiting timer never fires; a fired one is gone.
    const std::string waiting = run("after 2 never");
    const std::string fired = run("after 1 once");
    runAt(101);
    EXPECT_EQ(run("cancel " + waiting), "true");
    EXPECT_EQ(run("cancel " + fired), "false");
    for (const char* odd : {"0", "1.5", "4294967296", "-1"})
        EXPECT_EQ(run(std::string("cancel ") + odd), "false") << odd;
    runAt(200);
    EXPECT_EQ(run("seen"), "once");

    // 4096 waiting at most.
    EXPECT_EQ(run("many 4096"), "4096");
    EXPECT_EQ(run("after 1"), "4096 timers are waiting already (cancel some)");
    timers.dropAll(L());

    // 256 firings a run: 300 due at once take two runs.
    run("spread 300");
    runAt(101);
    const std::string first = run("seen");
    EXPECT_EQ(std::count(first.begin(), first.end(), ',') + 1, 256);
    runAt(101);
    const std::string second = run("seen");
    EXPECT_EQ(std::count(second.begin(), second.end(), ',') + 1, 44);
    EXPECT_EQ(second.substr(0, 4), "257,");

    // Nil in the middle of the arguments.
    run("holes");
    runAt(101);
    EXPECT_EQ(run("seen"), "3 nil");

    // A one-shot timer no longer waits during its call; a repeating one does
    // and stops when it cancels itself.
    run("selfCancel 0");
    run("selfCancel 1");
    runAt(101);
    runAt(102);
    EXPECT_EQ(run("seen"), "false,true");
    EXPECT_FALSE(timers.waiting());
}

TEST_F(ServicesTest, ItemsModifiersAndExperience) {
    begin(R"(
function api.item(id)
    local t = qor.item(id)
    if t == nil then return "nil" end
    return `{t.type} {tostring(t.effectiveness)} {tostring(t.material)} {tostring(t.primary)} {tostring(t.secondary)} {t.durability}/{t.maxDurability} {t.charges}/{t.maxCharges} {t.worn} {tostring(t.holder)}`
end
function api.modifier(name)
    local m = qor.modifier(name)
    if m == nil then return "nil" end
    return `{m.name} {m.section} {m.position} {m.color.r},{m.color.g},{m.color.b} {m.worth}`
end
function api.modifiers(section) return table.concat(qor.modifiers(section), ",") end
api.fits = qor.modifierFits
api.equip = qor.equip
api.unequip = qor.unequip
api.setLevel = qor.setLevel
api.setExperience = qor.setExperience
api.giveExperience = qor.giveExperience
function api.spec(t) return owner.spec(t) end
specs = {
    { primary = "Material3" },
    { primary = "Nope" },
    { durability = 0 },
    { durability = 65536 },
    { durability = 2.5 },
    { charges = 256 },
    { effectiveness = "WeaponPower3", secondary = "Speed2", durability = 5, charges = 0 },
    { primary = false },
}
function api.specCase(i) return owner.spec(specs[i]) end
)");
    mode->addOwnerFunction("spec", [](lua_State* L) {
        const qor::modes::script::ItemSpec s = qor::modes::script::readItemSpec(L, 1);
        lua_pushstring(L, (std::to_string(s.modifiers[0]) + "," + std::to_string(s.modifiers[1]) + "," +
                           std::to_string(s.modifiers[2]) + "," + std::to_string(s.modifiers[3]) + " " +
                           (s.durability ? std::to_string(*s.durability) : "-") + " " +
                           (s.charges ? std::to_string(*s.charges) : "-"))
                              .c_str());
        return 1;
    });
    run("mode reload");
    TestClient& ann = join(u"Ann");
    arrive(ann);
    ServerObject& unit = unitOf(ann);
    ServerObject& sword = make("Sword");
    sword.modifiers = {0, 1, 255, 3};
    sword.maxHealth = 100;
    sword.health = 80;
    ServerObject& ghoul = make("Ghoul");
    const std::string s = std::to_string(sword.id);
    EXPECT_EQ(run("item " + s), "Sword WeaponPower3 Material3 nil Speed2 80/100 0/0 false nil");
    EXPECT_EQ(run("item " + s + ".7"), run("item " + s));
    for (const std::string& other :
         {std::to_string(ghoul.id), std::to_string(unit.id), std::string("0"), std::string("99999")})
        EXPECT_EQ(run("item " + other), "nil") << other;

    EXPECT_EQ(run("modifier Material3"), "Material3 material any 10,20,30 -5");
    EXPECT_EQ(run("modifier Speed2"), "Speed2 enchantment secondary 0,0,0 0");
    EXPECT_EQ(run("modifier Lightning1"), "Lightning1 enchantment any 0,0,0 0");
    EXPECT_EQ(run("modifier material3"), "nil");
    EXPECT_EQ(run("modifiers enchantment"), "Fire2,Speed2,Lightning1");
    EXPECT_EQ(run("modifiers Material"),
              "invalid argument #1 to 'modifiers' (a section: effectiveness, material or enchantment)");

    struct Fit {
        const char* args;
        const char* answer;
    };
    for (const Fit& f : std::initializer_list<Fit>{
             {"Sword effectiveness WeaponPower3", "true"},
             {"Sword primary WeaponPower3", "false"}, // another section
             {"Sword primary Fire2", "false"},        // not for swords
             {"Sword primary Speed2", "false"},       // secondary only
             {"Sword secondary Speed2", "true"},
             {"Sword primary Lightning1", "true"},
             {"Sword primary Nothing", "false"},
             {"Crate effectiveness WeaponPower3", "false"},
             {"Sword hat Fire2",
              "invalid argument #2 to 'modifierFits' (a slot: effectiveness, material, primary or secondary)"},
             {"Nope primary Fire2", "invalid argument #1 to 'modifierFits' (thing.bin has no such type)"}})
        EXPECT_EQ(run(std::string("fits ") + f.args), f.answer) << f.args;

    // The item spec.
    struct Spec {
        int index;
        const char* answer;
    };
    for (const Spec& c :
         std::initializer_list<Spec>{{1, "primary: Material3 is an MATERIAL modifier, not a primary one"},
                                     {2, "primary: modifier.bin has no modifier Nope"},
                                     {3, "the spec's durability is a whole number, 1-65535"},
                                     {4, "the spec's durability is a whole number, 1-65535"},
                                     {5, "the spec's durability is a whole number, 1-65535"},
                                     {6, "the spec's charges is a whole number, 0-255"},
                                     {7, "0,255,255,3 5 0"},
                                     {8, "255,255,255,255 - -"}})
        EXPECT_EQ(run("specCase " + std::to_string(c.index)), c.answer) << c.index;
    EXPECT_EQ(run("spec nil"), "255,255,255,255 - -");

    // Applying a spec to a new item.
    std::string text;
    qor::modes::script::ItemSpec spec;
    spec.durability = 500;
    spec.charges = 9;
    ServerObject& plain = make("Sword");
    plain.maxHealth = 100;
    EXPECT_TRUE(qor::modes::script::applyItemSpec(plain, spec, &modifiers, text));
    EXPECT_EQ(plain.health, 100);
    EXPECT_EQ(plain.charges, 0);
    spec = {};
    spec.modifiers = {255, 255, 2, 255}; // Fire2 is for long swords
    ServerObject& fire = make("Sword");
    fire.modifiers = spec.modifiers;
    EXPECT_FALSE(qor::modes::script::applyItemSpec(fire, spec, &modifiers, text));
    EXPECT_EQ(text, "those modifiers don't fit Sword (qor.modifierFits)");
    EXPECT_FALSE(qor::modes::script::applyItemSpec(make("Crate"), spec, &modifiers, text));
    EXPECT_EQ(text, "Crate takes no modifiers");
    spec.modifiers = {0, 255, 4, 255};
    fire.modifiers = spec.modifiers;
    EXPECT_TRUE(qor::modes::script::applyItemSpec(fire, spec, &modifiers, text));
    EXPECT_FALSE(qor::modes::script::applyItemSpec(fire, spec, nullptr, text));
}

TEST_F(ServicesTest, EquipmentLevelsAndExperience) {
    begin(R"(
api.equip = qor.equip
api.unequip = qor.unequip
api.setLevel = qor.setLevel
api.setExperience = qor.setExperience
api.giveExperience = qor.giveExperience
)");
    TestClient& ann = join(u"Ann");
    TestClient& bob = join(u"Bob");
    arrive(ann);
    arrive(bob);
    ServerObject& unit = unitOf(ann);
    const std::string u = std::to_string(unit.id);
    ServerObject& loose = make("Sword");
    ServerObject& key = make("SilverKey");
    ServerObject& bobs = make("Sword");
    const qor::server::Items items = qor::server::Items::of(host->world());
    items.addToInventory(unit, key, false);
    items.addToInventory(unitOf(bob), bobs, false);
    EXPECT_EQ(run("equip " + u + " " + std::to_string(loose.id)), "false not its own");
    EXPECT_EQ(run("equip " + u + " " + std::to_string(bobs.id)), "false not its own");
    EXPECT_EQ(run("equip " + u + " " + std::to_string(key.id)), "false not a weapon or armour");
    ServerObject& sword = make("Sword");
    items.addToInventory(unit, sword, false);
    EXPECT_EQ(run("equip " + u + " " + std::to_string(sword.id)), "true");
    EXPECT_TRUE(sword.hasFlag(qor::server::object_flag::EQUIPPED));
    EXPECT_EQ(run("equip " + u + " " + std::to_string(sword.id)), "false worn already");
    EXPECT_EQ(run("unequip " + u + " " + std::to_string(sword.id)), "true");
    EXPECT_EQ(run("unequip " + u + " " + std::to_string(sword.id)), "false");
    EXPECT_EQ(run("equip " + std::to_string(sword.id) + " " + std::to_string(sword.id)),
              "invalid argument #1 to 'equip' (not a player's unit)");

    for (const char* bad : {"11", "2.5", "0"})
        EXPECT_EQ(run("setLevel " + u + " " + bad), "invalid argument #2 to 'setLevel' (a level, 1-10)") << bad;
    EXPECT_EQ(run("setLevel " + u + " 3"), "");
    EXPECT_EQ(unit.playerData->level, 3);
    EXPECT_EQ(run("setExperience " + u + " -1"), "invalid argument #2 to 'setExperience' (an amount from 0)");
    EXPECT_EQ(run("giveExperience " + u + " 1000000001"), "invalid argument #2 to 'giveExperience' (an amount from 0)");
    host->world().clientMessages.clear();
    EXPECT_EQ(run("setExperience " + u + " 250.75"), "");
    EXPECT_FLOAT_EQ(unit.experience, 250.75f);
    const bool reportedXp = std::any_of(host->world().clientMessages.begin(), host->world().clientMessages.end(),
                                        [&](const auto& m) { return !m.bytes.empty() && m.bytes[0] == 0x6E; });
    EXPECT_TRUE(reportedXp);
    EXPECT_EQ(run("giveExperience " + u + " 100"), "");
    EXPECT_FLOAT_EQ(unit.experience, 350.75f);
}

TEST_F(ServicesTest, WeatherForOneAndForEveryone) {
    begin(R"(
local kinds = {
    rain = { kind = "rain", strength = 0.5, wind = { angle = -90, speed = 0.5 } },
    snow = { kind = "snow", strength = 1, fade = 30, wind = { angle = 360 } },
    none = { kind = "none" },
    nokind = {},
    capital = { kind = "Rain" },
    strength = { kind = "rain", strength = 2 },
    halfFade = { kind = "rain", fade = 2.5 },
    longFade = { kind = "rain", fade = 65536 },
    wind = { kind = "rain", wind = 5 },
    angle = { kind = "rain", wind = { angle = 2e9 } },
    speed = { kind = "rain", wind = { speed = -0.1 } },
}
function api.weather(peer, name) qor.weather(peer, kinds[name]) return "ok" end
function api.peerError(peer) return qor.weather(peer, kinds.rain) end
)");
    TestClient& ann = join(u"Ann");
    setClient(ann, 0x1, 4);
    arrive(ann);
    const Bytes rain{0xF8, 0x09, 0x07, 0x00, 0x01, 0x80, 0x00, 0xC0, 0x80, 0x00, 0x00};
    EXPECT_EQ(run("weather nil rain"), "ok");
    frames(3);
    EXPECT_EQ(modeMessages(ann, 9), (std::vector<Bytes>{rain}));
    // The same weather again sends nothing.
    run("weather nil rain");
    frames(3);
    EXPECT_EQ(modeMessages(ann, 9).size(), 1u);

    // A peer that joins later gets the weather for everyone without its fade.
    run("weather nil snow");
    frames(3);
    EXPECT_EQ(modeMessages(ann, 9).back(), (Bytes{0xF8, 0x09, 0x07, 0x00, 0x02, 0xFF, 0x00, 0x00, 0x00, 0x1E, 0x00}));
    TestClient& bob = join(u"Bob");
    setClient(bob, 0x1, 1);
    arrive(bob);
    frames(3);
    EXPECT_EQ(modeMessages(bob, 9),
              (std::vector<Bytes>{{0xF8, 0x09, 0x07, 0x00, 0x02, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}}));
    // One peer's weather; none for everyone reaches both.
    run("weather " + std::to_string(peerOf(bob)) + " rain");
    frames(3);
    EXPECT_EQ(modeMessages(bob, 9).back(), rain);
    EXPECT_EQ(modeMessages(ann, 9).size(), 2u);
    run("weather nil none");
    frames(3);
    const Bytes none{0xF8, 0x09, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(modeMessages(ann, 9).back(), none);
    EXPECT_EQ(modeMessages(bob, 9).back(), none);

    const std::string kind = R"(qor.weather: kind is "rain", "snow", "storm" or "none")";
    for (auto [name, text] : std::initializer_list<std::pair<const char*, std::string>>{
             {"nokind", kind},
             {"capital", kind},
             {"strength", "qor.weather: strength is a number 0-1"},
             {"halfFade", "qor.weather: fade is a whole number of frames, 0-65535"},
             {"longFade", "qor.weather: fade is a whole number of frames, 0-65535"},
             {"wind", "qor.weather: wind is a table {angle = degrees, speed = 0..1}"},
             {"angle", "qor.weather: wind.angle is a number of degrees (clockwise on screen, 0 up)"},
             {"speed", "qor.weather: wind.speed is a number 0-1"}})
        EXPECT_EQ(run(std::string("weather nil ") + name), text) << name;
    for (const char* peer : {"256", "1.5", "-1", "x"})
        EXPECT_EQ(run(std::string("peerError ") + peer),
                  "invalid argument #1 to 'weather' (a player's peer, or nil for everyone)")
            << peer;

    // A leaving player's entry goes: the next player on its peer number
    // starts from the weather for everyone.
    const std::uint8_t bobPeer = peerOf(bob);
    ASSERT_EQ(services().weather.peers.count(bobPeer), 1u);
    mode->impl().onLeave(bobPeer);
    EXPECT_EQ(services().weather.peers.count(bobPeer), 0u);

    // The stop sends none to every peer that was sent a weather.
    run("weather nil rain");
    frames(3);
    const std::size_t before = modeMessages(ann, 9).size();
    mode->stop(*host);
    frames(3);
    EXPECT_EQ(modeMessages(ann, 9).size(), before + 1);
    EXPECT_EQ(modeMessages(ann, 9).back(), none);
    EXPECT_FALSE(services().weather.active);
}

// A reload starts the new scripts from no weather: the players the old
// scripts' weather reached are sent none; a reload that fails keeps the old
// weather as it was, so nothing is sent and the state goes on.
TEST_F(ServicesTest, AReloadUndoesTheOldWeatherAndAFailedOneKeepsIt) {
    bool failLoad = false;
    begin(R"(
local asked, fail = pcall(function() return owner.failLoad() end)
if asked and fail then error("the load fails") end
function api.rain() qor.weather(nil, { kind = "rain", strength = 0.5 }) return "ok" end
)");
    mode->addOwnerFunction("failLoad", [&](lua_State* L) {
        lua_pushboolean(L, failLoad);
        return 1;
    });
    TestClient& ann = join(u"Ann");
    setClient(ann, 0x1, 4);
    arrive(ann);
    EXPECT_EQ(run("rain"), "ok");
    frames(3);
    ASSERT_EQ(modeMessages(ann, 9).size(), 1u);

    failLoad = true;
    run("mode reload");
    frames(3);
    EXPECT_EQ(modeMessages(ann, 9).size(), 1u);
    EXPECT_TRUE(services().weather.active);
    ASSERT_EQ(services().weather.peers.count(peerOf(ann)), 1u);
    EXPECT_TRUE(services().weather.peers.at(peerOf(ann)).sentOnce);

    failLoad = false;
    run("mode reload");
    frames(3);
    const Bytes none{0xF8, 0x09, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    ASSERT_EQ(modeMessages(ann, 9).size(), 2u);
    EXPECT_EQ(modeMessages(ann, 9).back(), none);
    EXPECT_FALSE(services().weather.active);
    // The new scripts' weather reaches the player afresh.
    EXPECT_EQ(run("rain"), "ok");
    frames(3);
    EXPECT_EQ(modeMessages(ann, 9).size(), 3u);
}

// A player table carries the account and the unit's numbers only for a
// player of the game, not for a peer the host holds out of play.
TEST_F(ServicesTest, ALeavingPeersTableHoldsNoAccountOrNumbers) {
    begin(R"(
local seen = {}
function mode.onLeave(p) table.insert(seen, `{p.name} {tostring(p.class)} {tostring(p.level)}`) end
function api.seen() local s = table.concat(seen, ",") seen = {} return s end
)");
    TestClient& ann = join(u"Ann");
    TestClient& bob = join(u"Bob");
    arrive(ann);
    arrive(bob);
    mode->impl().onLeave(peerOf(ann));
    host->noticeClients[peerOf(bob)] = {};
    mode->impl().onLeave(peerOf(bob));
    EXPECT_EQ(run("seen"), "Ann warrior 10,Bob nil nil");
}

// The two scale bytes of a draw-scale message.
Bytes tail(const Bytes& message) {
    return Bytes(message.end() - 2, message.end());
}

TEST_F(ServicesTest, DrawScalesToTheClientsThatKnowTheThing) {
    begin(R"(
function api.scale(id, s) qor.setDrawScale(id, s) return "ok" end
)");
    TestClient& ann = join(u"Ann");
    TestClient& old = join(u"Old");
    setClient(ann, 0x1, 5);
    setClient(old, 0x1, 4);
    arrive(ann);
    arrive(old);
    ServerObject& ball = make("Crate");
    ball.classes |= qor::server::object_class::SIMPLE;
    ServerObject& spike = make("Spike");
    spike.classes |= qor::server::object_class::SIMPLE;
    hosted(ann)->knownObjects.insert(ball.id);
    hosted(old)->knownObjects.insert(ball.id);
    const std::string id = std::to_string(ball.id);
    EXPECT_EQ(run("scale " + id + " 1.004"), "ok");
    EXPECT_FLOAT_EQ(qor::server::drawScale(ball), 257.0f / 256);
    frames(2);
    const Bytes scaled{0xF8,
                       0x0B,
                       0x06,
                       0x00,
                       static_cast<std::uint8_t>(ball.id & 0xFF),
                       static_cast<std::uint8_t>(ball.id >> 8 & 0xFF),
                       static_cast<std::uint8_t>(ball.typeId & 0xFF),
                       static_cast<std::uint8_t>(ball.typeId >> 8),
                       0x01,
                       0x01};
    EXPECT_EQ(modeMessages(ann, 11), (std::vector<Bytes>{scaled}));
    EXPECT_TRUE(modeMessages(old, 11).empty());
    EXPECT_EQ(run("scale " + id + " 3.1"), "invalid argument #2 to 'setDrawScale' (a scale from 0.5 to 3)");
    EXPECT_EQ(run("scale " + id + " 0.49"), "invalid argument #2 to 'setDrawScale' (a scale from 0.5 to 3)");
    EXPECT_EQ(run("scale " + std::to_string(spike.id) + " 2"),
              "invalid argument #1 to 'setDrawScale' (a thing the clients are sent (not one they draw from the map, "
              "nor a hidden kind))");
    // The same scale again sends nothing; nil puts it back to 1.
    run("scale " + id + " 1.004");
    EXPECT_EQ(run("scale " + id + " nil"), "ok");
    EXPECT_FLOAT_EQ(qor::server::drawScale(ball), 1.0f);
    EXPECT_FALSE(ball.altShape);
    frames(2);
    EXPECT_EQ(modeMessages(ann, 11).size(), 2u);
    EXPECT_EQ(tail(modeMessages(ann, 11).back()), (Bytes{0x00, 0x01}));

    // A busy channel holds the message: one entry, the latest scale, sent
    // at the first tick with room.
    Bytes filler{0xF8, 0x00, 0x84, 0x03};
    filler.resize(904);
    ann.pumping = false;
    for (int i = 0; i < 30; ++i)
        host->sendReliable(peerOf(ann), filler);
    run("scale " + id + " 2");
    run("scale " + id + " 2.5");
    ASSERT_EQ(services().drawScales.waiting.size(), 1u);
    frames(2);
    EXPECT_TRUE(hosted(ann)->knownObjects.contains(ball.id));
    EXPECT_GT(host->reliableBacklog(peerOf(ann)), 23u);
    EXPECT_EQ(services().drawScales.waiting.size(), 1u);
    ann.pumping = true;
    frames(200);
    EXPECT_TRUE(services().drawScales.waiting.empty());
    EXPECT_EQ(modeMessages(ann, 11).size(), 3u);
    EXPECT_EQ(tail(modeMessages(ann, 11).back()), (Bytes{0x80, 0x02}));

    // A leaving player's waiting entries go.
    ann.pumping = false;
    for (int i = 0; i < 30; ++i)
        host->sendReliable(peerOf(ann), filler);
    run("scale " + id + " 1.5");
    ASSERT_EQ(services().drawScales.waiting.size(), 1u);
    mode->impl().onLeave(peerOf(ann));
    EXPECT_TRUE(services().drawScales.waiting.empty());
}

TEST(DrawScaleMessage, ScaleBytes) {
    using qor::modes::script::makeDrawScaleMessage;
    struct Case {
        float scale;
        std::uint8_t fraction, whole;
    };
    for (const Case& c : std::initializer_list<Case>{{1.0f, 0, 1},
                                                     {257.0f / 256, 1, 1},
                                                     {0.5f, 128, 0},
                                                     {3.0f, 0, 3},
                                                     {0.1f, 128, 0},
                                                     {7.0f, 0, 3},
                                                     {NAN, 0, 1},
                                                     {2.999f, 0, 3}}) {
        const Bytes m = makeDrawScaleMessage(0x12345, 0x0203, c.scale);
        EXPECT_EQ(m, (Bytes{0xF8, 0x0B, 0x06, 0x00, 0x45, 0x23, 0x03, 0x02, c.fraction, c.whole})) << c.scale;
    }
}

} // namespace

namespace {

TEST_F(ServicesTest, MadeAndGivenItemsTakeTheirSpecs) {
    begin(R"(
function api.make(spec)
    local specs = { good = { material = "Material3", secondary = "Speed2" }, bad = { primary = "Fire2" } }
    local id = qor.create("Sword", 420, 420, nil, specs[spec])
    local t = qor.item(id)
    return `{tostring(t.material)} {tostring(t.secondary)}`
end
function api.give(unit, spec)
    local specs = { good = { material = "Material3" }, bad = { primary = "Fire2" } }
    local id = qor.giveItem(unit, "Sword", false, specs[spec])
    return tostring(qor.item(id).material)
end
)");
    TestClient& ann = join(u"Ann");
    arrive(ann);
    qor::server::World& w = host->world();
    const auto countSwords = [&w] {
        std::size_t n = 0;
        for (const auto& [id, o] : w.objects)
            n += o.typeAtom && o.typeAtom->name == "Sword" && !o.deleted ? 1 : 0;
        return n;
    };
    const std::size_t swords = countSwords();
    EXPECT_EQ(run("make good"), "Material3 Speed2");
    // A spec the type refuses leaves no thing behind.
    EXPECT_EQ(run("make bad"), "qor.create: those modifiers don't fit Sword (qor.modifierFits)");
    EXPECT_EQ(countSwords(), swords + 1);
    const std::string unit = std::to_string(unitOf(ann).id);
    const std::size_t carried = unitOf(ann).inventory.size();
    EXPECT_EQ(run("give " + unit + " good"), "Material3");
    EXPECT_EQ(unitOf(ann).inventory.size(), carried + 1);
    EXPECT_EQ(run("give " + unit + " bad"), "qor.giveItem: those modifiers don't fit Sword (qor.modifierFits)");
    EXPECT_EQ(unitOf(ann).inventory.size(), carried + 1);
}

} // namespace
