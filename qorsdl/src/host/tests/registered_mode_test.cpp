// A registered mode hosted by the local host: the entry is found by id, its
// server part gets the context, is configured before the host exists, told
// the port, started with the host, and at the end stopped, asked to remove
// its generated maps and torn down, in that order.

#include "qorsdl/src/host/tests/local_host_fixture.h"

#include "modes/registry/registry.h"
#include "modes/server/server_mode.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace qorsdl::test {
namespace {

struct Calls {
    std::mutex mutex;
    std::vector<std::string> names;
    qor::modes::ServerContext context;
    void add(std::string name) {
        std::lock_guard lock(mutex);
        names.push_back(std::move(name));
    }
};

class RecordingMode : public qor::modes::ServerMode {
public:
    explicit RecordingMode(Calls& calls) : calls_(calls) {}
    std::filesystem::path configure(qor::server::GameHost::Options& o) override {
        calls_.add("configure");
        claims_ = o.claimsMapName && o.claimsMapName("HT_1A") && !o.claimsMapName("arena");
        return {};
    }
    void start(qor::server::GameHost&) override { calls_.add(claims_ ? "start (claims)" : "start"); }
    void tick(qor::server::GameHost&, std::uint32_t) override {}
    void stop(qor::server::GameHost&) override { calls_.add("stop"); }
    void boundPort(std::uint16_t port) override { calls_.add(port ? "port" : "port 0"); }
    int removeGeneratedMaps() override {
        calls_.add("remove maps");
        return 0;
    }
    void teardown() override { calls_.add("teardown"); }

private:
    Calls& calls_;
    bool claims_ = false;
};

Calls& calls() {
    static Calls c;
    return c;
}

void registerTestModes() {
    static std::once_flag once;
    std::call_once(once, [] {
        qor::modes::ModeEntry hosted;
        hosted.id = "hostedtest";
        hosted.order = 5;
        hosted.ownsMapName = [](std::string_view name) { return name.substr(0, 3) == "HT_"; };
        hosted.openRecords = [](const std::filesystem::path& folder) -> std::shared_ptr<qor::modes::ModeRecords> {
            calls().add("records in " + folder.filename().string());
            return std::make_shared<qor::modes::ModeRecords>();
        };
        hosted.makeServer = [](const qor::modes::ServerContext& context) {
            calls().context = context;
            return std::make_unique<RecordingMode>(calls());
        };
        qor::modes::registry().add(std::move(hosted));
        // A mod's entry, as the mod loader makes it: marked for the mode
        // lists, with a records table to offer.
        qor::modes::ModeEntry mod;
        mod.id = "modtest";
        mod.listFlag = true;
        mod.openRecords = [](const std::filesystem::path&) -> std::shared_ptr<qor::modes::ModeRecords> {
            calls().add("mod records");
            return std::make_shared<qor::modes::ModeRecords>();
        };
        mod.makeServer = [](const qor::modes::ServerContext& context) {
            calls().context = context;
            return std::make_unique<RecordingMode>(calls());
        };
        qor::modes::registry().add(std::move(mod));
        qor::modes::ModeEntry unhostable;
        unhostable.id = "nohost";
        qor::modes::registry().add(std::move(unhostable));
    });
}

TEST_F(LocalHostTest, ARegisteredModeIsHostedThroughItsServerPart) {
    registerTestModes();
    writeMap();
    setHostModsFolder(folder / "mods");
    HostSettings s = settings();
    s.mode = "HostedTest"; // letter case ignored
    s.modeOptions = {{"rounds", "3"}};
    {
        auto host = make(s);
        pumpFor(*host, std::chrono::milliseconds(10));
        LocalHost::finish(host);
    }
    LocalHost::shutdown(0);
    setHostModsFolder({});
    std::lock_guard lock(calls().mutex);
    EXPECT_EQ(calls().names, (std::vector<std::string>{"records in moddata", "configure", "port", "start (claims)",
                                                       "stop", "remove maps", "teardown"}));
    const qor::modes::ServerContext& c = calls().context;
    EXPECT_EQ(c.things, &things);
    EXPECT_EQ(c.gameFolder, folder.path());
    EXPECT_EQ(c.mapsFolder, folder / "maps");
    EXPECT_EQ(c.options.at("rounds"), "3");
    EXPECT_EQ(c.slot, 0u);
    EXPECT_TRUE(c.log);
    EXPECT_EQ(c.storeFolder, folder / "moddata");
    EXPECT_NE(c.records, nullptr) << "the records are kept beside the stores";
    EXPECT_TRUE(std::filesystem::is_directory(folder / "moddata"));
}

// A mod hosted here keeps its stores but is given no records table: its
// scripts find qor.records nil, and no records file is opened for it.
TEST_F(LocalHostTest, AHostedModGetsNoRecordsTable) {
    registerTestModes();
    writeMap();
    setHostModsFolder(folder / "mods");
    {
        std::lock_guard lock(calls().mutex);
        calls().names.clear();
    }
    HostSettings s = settings();
    s.mode = "modtest";
    {
        auto host = make(s);
        pumpFor(*host, std::chrono::milliseconds(10));
        LocalHost::finish(host);
    }
    LocalHost::shutdown(0);
    setHostModsFolder({});
    std::lock_guard lock(calls().mutex);
    EXPECT_EQ(std::count(calls().names.begin(), calls().names.end(), "mod records"), 0);
    EXPECT_EQ(calls().context.records, nullptr);
    EXPECT_EQ(calls().context.storeFolder, folder / "moddata");
}

TEST_F(LocalHostTest, OnlyAModeWithAServerFactoryCanBeHosted) {
    registerTestModes();
    writeMap();
    for (const char* id : {"nosuch", "nohost"}) {
        HostSettings s = settings();
        s.mode = id;
        try {
            make(s);
            ADD_FAILURE() << id;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("no game mode ") + id);
        }
    }
}

} // namespace
} // namespace qorsdl::test
