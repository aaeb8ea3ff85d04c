// An edit session carrying a mod on the in-process host, over loopback:
// one member's save of a mod file reaches the host's table and the other
// member, and the host's Publish Mod writes it into the mods folder.

#include "qorsdl/src/host/tests/local_host_fixture.h"

#include "mapedit/session/session_client.h"
#include "qor/net/extension_blocks.h"

#include <fstream>
#include <mutex>

namespace qorsdl::test {
namespace {

struct Member {
    std::unique_ptr<LoopbackPlayer> player;
    qor::testdata::TempFolder maps{"qor-session-member"};
    std::unique_ptr<qor::mapedit::SessionClient> session;
};

std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(LocalHostTest, AModFileSavedInASessionReachesEveryoneAndThePublish) {
    writeMap(qor::server::test::hostMap(), "Workshop");
    const std::filesystem::path mod = folder / "mods" / "sample";
    folder.write("mods/sample/mode.json", R"({"api": 1, "id": "sample", "name": "Sample"})");
    folder.write("mods/sample/server/main.luau", "return {}\n");

    HostSettings s = settings();
    std::mutex mutex;
    std::vector<std::string> lines;
    qor::server::EditSessionDirector::Config c;
    c.mapsFolder = folder / "maps";
    c.mapName = "Workshop";
    c.alwaysEditors = {"Bob"};
    c.modFolder = mod;
    c.log = [&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    };
    s.editSession = c;
    auto host = make(s);
    const auto logged = [&](const std::string& line) {
        std::lock_guard lock(mutex);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(logged("the mod sample carried (2 files)"));

    std::vector<Member> members(2);
    const char* names[] = {"Ann", "Bob"};
    for (std::size_t i = 0; i < members.size(); ++i) {
        Member& m = members[i];
        m.player = player(*host, names[i]);
        LoopbackPlayer& p = *m.player;
        // Ann sits at the host: her client is the program's own.
        if (i == 0)
            host->setLocalClient(0x7F000001, p.gameSocket.localPort(), true);
        m.session = std::make_unique<qor::mapedit::SessionClient>(
            things, [&p](std::vector<std::uint8_t> bytes, bool) { p.client.sendReliable(std::move(bytes)); },
            m.maps.path(), qor::StockKeys(qor::testdata::testKeyTable()));
        qor::mapedit::SessionClient& session = *m.session;
        p.client.modeHandlers[0xF6] = [&session](std::span<const std::uint8_t> bytes) {
            session.readMessages(bytes.data(), bytes.size());
        };
        // This system's own client says so before it joins.
        const std::vector<std::uint8_t> hello = qor::net::writeClientExtension(1, 0, 0, 5, {});
        p.gameSocket.sendTo(p.host, hello.data(), hello.size());
        ASSERT_TRUE(join(*host, p)) << names[i];
    }
    LoopbackPlayer* a = members[0].player.get();
    LoopbackPlayer* b = members[1].player.get();
    qor::mapedit::SessionClient& ann = *members[0].session;
    qor::mapedit::SessionClient& bob = *members[1].session;
    ASSERT_TRUE(playUntil(*host, {a, b}, [&] { return ann.helloReceived() && bob.helloReceived(); }));
    ann.join();
    bob.join();
    ASSERT_TRUE(playUntil(*host, {a, b}, [&] { return ann.modFilesComplete() && bob.modFilesComplete(); }));
    // Member ids start at 1: 0 stays "free" for locks and writers.
    EXPECT_NE(ann.myId(), 0u);
    EXPECT_NE(bob.myId(), 0u);
    EXPECT_EQ(ann.role(), qor::server::EditSessionDirector::Host);
    EXPECT_EQ(bob.role(), qor::server::EditSessionDirector::Editor);

    const std::string text = "-- saved in the session\nreturn { answer = 42 }\n";
    ann.saveModFile("server/main.luau", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const auto bobHasIt = [&] {
        const auto& project = bob.modProject();
        if (!project)
            return false;
        const auto it = project->files.find("server/main.luau");
        return it != project->files.end() && it->second.bytes &&
               std::string(it->second.bytes->begin(), it->second.bytes->end()) == text;
    };
    ASSERT_TRUE(playUntil(*host, {a, b}, bobHasIt));
    EXPECT_TRUE(logged("Ann saved the mod's server/main.luau"));
    EXPECT_EQ(readText(mod / "server" / "main.luau"), "return {}\n");

    ann.publishMod();
    ASSERT_TRUE(playUntil(*host, {a, b}, [&] { return logged("Published the mod sample (1 file)"); }));
    EXPECT_EQ(readText(mod / "server" / "main.luau"), text);
    EXPECT_FALSE(std::filesystem::exists(mod / "server" / "main.luau.saving"));
    std::lock_guard lock(mutex);
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("a message dropped"), std::string::npos) << line;
}

} // namespace
} // namespace qorsdl::test
