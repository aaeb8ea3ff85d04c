// qor.store and qor.records as a mod's scripts see them: keys, values,
// damaged files, lists, locks across two modes of one mod, keyOf, and the
// records' rows over a context whose records table the test fills.
#include "modes/server/scripted_mode.h"

#include "modes/server/scripted_mode_impl.h"
#include "modes/store/mod_records.h"
#include "modes/store/mod_store.h"
#include "modes/store/store_files.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using qor::modes::ServerContext;
using qor::modes::script::LuauVm;
using qor::modes::script::ModPackage;
using qor::modes::script::ScriptedMode;

constexpr const char* kScript = R"(
local mode = {}
local api = {}
function api.put(key, value) return qor.store.put(key, value) end
function api.putOnly(key) return qor.store.put(key) end
function api.get(key) local r = table.pack(qor.store.get(key)) return r.n, tostring(r[1]), tostring(r[2]) end
function api.getTable(key) local t = qor.store.get(key) return `{t.a} {t.b}` end
function api.putTable(key) return qor.store.put(key, { a = 1, b = "two" }) end
function api.remove(key) return qor.store.remove(key) end
function api.list(prefix) local l = qor.store.list(prefix) return `{#l} {l[1]} {l[#l]}` end
function api.listAll() return table.concat(qor.store.list(), ",") end
function api.many(n) for i = 1, n do qor.store.put(string.format("k%04d", i), i) end return n end
function api.lock(key) return qor.store.lock(key) end
function api.unlock(key) qor.store.unlock(key) return "ok" end
function api.keyOf(text) return qor.store.keyOf(text) end
function api.dots(n) return qor.store.keyOf(string.rep(".", n)) end
function api.hoard(slots, copies)
    local big = table.create(slots)
    big[1] = 1
    local many = {}
    for i = 1, copies do many[i] = big end
    return qor.store.put("hoard", many)
end
function api.none() return tostring(qor.store) .. " " .. tostring(qor.records) end
function api.record(key, kind)
    local rows = {
        empty = {},
        numbered = { [1] = 5 },
        bool = { ok = true },
        good = { score = 12, who = "Hero" },
        frozen = table.freeze({ score = 3 }),
    }
    return qor.records.put(key, rows[kind])
end
function api.unrecord(key) return qor.records.remove(key) end
function mode.console(line)
    local words = string.split(line, " ")
    local f = api[words[1]]
    if typeof(f) ~= "function" then return nil end
    local args = {}
    for i = 2, #words do
        if words[i] ~= "nil" then args[i - 1] = tonumber(words[i]) or words[i] end
    end
    local out = table.pack(pcall(f, table.unpack(args, 1, #words - 1)))
    if not out[1] then return (string.gsub(tostring(out[2]), "^[%w/._]+:%d+: ", "")) end
    local texts = {}
    for i = 2, out.n do table.insert(texts, tostring(out[i])) end
    return table.concat(texts, " ")
end
return mode
)";

class StoreNatives : public ::testing::Test {
protected:
    qor::testdata::TempFolder folder{"qor-store-natives"};
    std::vector<std::string> log;

    std::unique_ptr<ScriptedMode> make(bool store = true, std::shared_ptr<qor::modes::ModeRecords> records = {}) {
        auto package = std::make_shared<ModPackage>();
        package->manifest.id = "keeper";
        package->manifest.name = "Keeper";
        package->readOverride = [](std::string_view path) -> std::optional<std::string> {
            if (path != "server/main.luau")
                return std::nullopt;
            return std::string(kScript);
        };
        ServerContext context;
        if (store)
            context.storeFolder = folder / "moddata";
        context.records = std::move(records);
        context.log = [this](std::string_view line) { log.emplace_back(line); };
        LuauVm::Limits limits = qor::modes::script::kModScriptLimits;
        limits.hardBudgetMs = 0;
        auto mode = std::make_unique<ScriptedMode>(package, context, limits);
        qor::server::GameHost::Options options;
        mode->configure(options);
        return mode;
    }
    static std::string run(ScriptedMode& mode, const std::string& line) {
        auto reply = mode.impl().consoleHook(line);
        return reply && !reply->empty() ? reply->front() : "<not taken>";
    }
    static bool reported(const ScriptedMode& mode, const std::string& text) {
        return std::count(mode.errors().begin(), mode.errors().end(), text) > 0;
    }
};

TEST_F(StoreNatives, KeysValuesAndTheirAnswers) {
    auto mode = make();
    ScriptedMode& m = *mode;
    EXPECT_EQ(run(m, "get never"), "1 nil nil");
    EXPECT_EQ(run(m, "put a nil"), "false nil isn't a value to keep (qor.store.remove takes a key away)");
    EXPECT_NE(run(m, "putOnly a").find("#2"), std::string::npos) << run(m, "putOnly a");
    EXPECT_EQ(run(m, "put Bad 1"),
              "invalid argument #1 to 'put' (a key is a-z, 0-9, _ and - (lower case), its parts joined by / "
              "(qor.store.keyOf makes a part of any text))");
    EXPECT_EQ(run(m, "put a 5"), "true");
    EXPECT_EQ(run(m, "get a"), "1 5 nil");
    EXPECT_EQ(run(m, "putTable t"), "true");
    EXPECT_EQ(run(m, "getTable t"), "1 two");
    EXPECT_EQ(run(m, "remove a"), "true");
    EXPECT_EQ(run(m, "remove a"), "false");
    EXPECT_EQ(run(m, "get a"), "1 nil nil");
    EXPECT_EQ(run(m, "listAll"), "t");

    // A damaged file, and one whose value can't be decoded.
    auto& store = *m.impl().services.store;
    store.flush();
    const fs::path base = folder / "moddata" / "keeper";
    std::vector<std::uint8_t> image = qor::modes::script::buildStoreImage({3, 1});
    image[16] ^= 0x40;
    {
        std::ofstream(base / "broken.qxv", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        const auto garbage = qor::modes::script::buildStoreImage({0xEE, 0xEE, 0xEE});
        std::ofstream(base / "garbage.qxv", std::ios::binary)
            .write(reinterpret_cast<const char*>(garbage.data()), static_cast<std::streamsize>(garbage.size()));
    }
    // A second mode of the same mod opens the same store, which has scanned
    // already: a fresh store sees the files.
    mode.reset();
    auto again = make();
    EXPECT_EQ(run(*again, "get broken"), "2 nil damaged");
    EXPECT_EQ(run(*again, "get broken"), "1 nil nil");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(run(*again, "get garbage"), "2 nil damaged");
        EXPECT_TRUE(reported(*again, "store: garbage: its value can't be read"));
    }
    EXPECT_TRUE(fs::exists(base / "garbage.qxv"));
    run(*again, "listAll");
    bool damagedReported = false;
    for (const std::string& e : again->errors())
        damagedReported |= e.rfind("store: broken: its CRC is wrong (damaged); set aside as broken.qxv.bad-", 0) == 0;
    EXPECT_TRUE(damagedReported);
}

TEST_F(StoreNatives, ListsLocksAndKeyParts) {
    auto a = make();
    EXPECT_EQ(run(*a, "list nil"), "0 nil nil");
    EXPECT_EQ(run(*a, "many 1500"), "1500");
    EXPECT_EQ(run(*a, "list nil"), "1000 k0001 k1000");
    run(*a, "put plays 1");
    run(*a, "put player/x 1");
    run(*a, "put pla 1");
    EXPECT_EQ(run(*a, "list play"), "2 player/x plays");

    auto b = make();
    EXPECT_EQ(run(*a, "lock l"), "true");
    EXPECT_EQ(run(*a, "lock l"), "true");
    EXPECT_EQ(run(*b, "lock l"), "false");
    EXPECT_EQ(b->impl().services.store, a->impl().services.store);
    EXPECT_EQ(run(*b, "unlock l"), "ok");
    EXPECT_EQ(run(*b, "lock l"), "false");
    std::string error;
    ASSERT_TRUE(a->impl().protectedReload(false, error)) << error;
    EXPECT_EQ(run(*b, "lock l"), "true");
    EXPECT_EQ(run(*a, "lock l"), "false");

    EXPECT_EQ(run(*a, "keyOf Bob"), "-42ob");
    EXPECT_EQ(run(*a, "keyOf con"), "-63on");
    EXPECT_EQ(run(*a, "dots 21").size(), 63u);
    EXPECT_EQ(run(*a, "dots 22"), "invalid argument #1 to 'keyOf' (too long for a key's part (64 letters made))");
    EXPECT_EQ(run(*a, "dots 0"), "-");
}

TEST_F(StoreNatives, WithoutAStoreRootOrRecordsBothAreNil) {
    auto mode = make(false);
    EXPECT_EQ(run(*mode, "none"), "nil nil");
}

TEST_F(StoreNatives, RecordsRowsFromTheScripts) {
    auto records = std::make_shared<qor::modes::script::ModRecords>(folder / "keeper_records.txt");
    auto mode = make(true, records);
    ScriptedMode& m = *mode;
    EXPECT_EQ(run(m, "record a empty"), "true");
    EXPECT_EQ(run(m, "record b numbered"), "false a row's fields are named (string keys)");
    EXPECT_EQ(run(m, "record b bool"), "false ok: a number or a text");
    EXPECT_EQ(run(m, "record arena/best good"), "true");
    EXPECT_EQ(run(m, "record f frozen"), "true");
    EXPECT_EQ(run(m, "record Bad good").rfind("false a key is a-z", 0), 0u);
    EXPECT_EQ(run(m, "unrecord a"), "true");
    EXPECT_EQ(run(m, "unrecord a"), "false");
    const auto rows = records->rows();
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows.at("arena/best").fields.size(), 2u);
    EXPECT_EQ(rows.at("arena/best").fields[0].name, "score");
    EXPECT_EQ(rows.at("f").fields[0].number, 3);
}

TEST_F(StoreNatives, ConfigureGivesAModThatAsksForKeysItsRealm) {
    auto package = std::make_shared<ModPackage>();
    package->manifest.id = "keeper";
    package->manifest.clientKeys = true;
    package->readOverride = [](std::string_view path) -> std::optional<std::string> {
        if (path != "server/main.luau")
            return std::nullopt;
        return std::string("return {}");
    };
    ServerContext context;
    context.storeFolder = folder / "moddata";
    auto configure = [&] {
        ScriptedMode mode(package, context);
        qor::server::GameHost::Options options;
        mode.configure(options);
        return std::pair(options.requiredContentKey,
                         std::vector<std::string>(mode.errors().begin(), mode.errors().end()));
    };
    const auto [realm, errors] = configure();
    EXPECT_NE(realm, 0u);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(fs::file_size(folder / "moddata" / "keeper.realm"), 17u);
    EXPECT_EQ(configure().first, realm);
    std::ofstream(folder / "moddata" / "keeper.realm", std::ios::trunc) << "short\n";
    const auto [none, problems] = configure();
    EXPECT_EQ(none, 0u);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], (folder / "moddata" / "keeper.realm").string() +
                               ": the client key realm can't be made or read (a damaged file is set aside by hand)");
}

} // namespace

namespace {

// A value that meets one large table again and again (an array of millions
// of slots holding one number, through thousands of references) made the
// serializer walk every slot at each meeting: seconds a call. The put now
// gives up once the call's time is spent, and the call ends with the budget.
TEST_F(StoreNatives, APutThatWalksALargeTableAgainAndAgainEndsWithTheBudget) {
    auto mode = make();
    const std::int64_t start = qor::modes::script::threadCpuNanos();
    run(*mode, "hoard 4000000 8000");
    const std::int64_t ms = (qor::modes::script::threadCpuNanos() - start) / 1000000;
    EXPECT_LE(ms, 500);
    EXPECT_TRUE(std::any_of(mode->errors().begin(), mode->errors().end(), [](const std::string& e) {
        return e.find(LuauVm::kBudgetSpentMessage) != std::string::npos;
    })) << (mode->errors().empty() ? "no error" : mode->errors().back());
    // A small value of the same shape is kept as before.
    EXPECT_EQ(run(*mode, "hoard 10 100"), "true");
}

} // namespace
