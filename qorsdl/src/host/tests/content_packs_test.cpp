// A local host started with a content pack that adds an object type: it
// names the pack to a joining client, refuses a client without the same
// types with the packs' notice, and lets in one that has them.

#include "qorsdl/src/host/tests/local_host_fixture.h"

#include "qor/content/pack_registry.h"
#include "qor/content/thing_patches.h"
#include "qor/crypto/cipher.h"
#include "qor/net/extension_blocks.h"
#include "qor/tables/monster_db.h"
#include "testdata/text_table_file.h"

#include <algorithm>

namespace qorsdl::test {
namespace {

using namespace std::chrono_literals;

class ContentPackHostTest : public LocalHostTest {
protected:
    qor::testdata::TempFolder mods{"qor-localhost-mods"};
    std::mutex noticeMutex;
    std::vector<std::string> notices;

    ContentPackHostTest() {
        qor::content::installPacks({});
        qor::content::setReportSink([this](const std::string& line) {
            std::lock_guard lock(noticeMutex);
            notices.push_back(line);
        });
    }
    ~ContentPackHostTest() override {
        LocalHost::shutdown(0);
        qor::content::setReportSink({});
        qor::content::installPacks({});
        // Whatever was queued meanwhile goes to a sink that drops it.
        qor::content::setReportSink([](const std::string&) {});
        qor::content::setReportSink({});
    }
    bool noticed(const std::string& line) {
        std::lock_guard lock(noticeMutex);
        return std::find(notices.begin(), notices.end(), line) != notices.end();
    }

    // The client's extension hello from its game socket, and the host's
    // answer to it.
    std::optional<qor::net::ServerExtensionReply> hello(LocalHost& host, LoopbackPlayer& p, std::uint64_t digest) {
        const std::vector<std::uint8_t> block = qor::net::writeClientExtension(77, 3, digest, 7, {});
        p.gameSocket.sendTo(p.host, block.data(), block.size());
        std::optional<qor::net::ServerExtensionReply> reply;
        pumpUntil(host, [&] {
            while (auto got = p.gameSocket.receiveFrom(p.buffer.data(), p.buffer.size())) {
                auto answer = qor::net::readServerExtension({p.buffer.data(), got->second});
                if (answer.valid && answer.token == 77)
                    reply = answer;
            }
            return reply.has_value();
        });
        return reply;
    }
};

TEST_F(ContentPackHostTest, TheHostNamesItsPacksAndLetsInOnlyClientsWithTheSameTypes) {
    mods.write("castles/content/thing.patch", "NEW Tower LIKE Crate\nEND\n");
    qor::content::loadPacks(mods.path());
    ASSERT_EQ(qor::content::applyThingPatches(things), 1);
    const std::uint64_t digest = qor::content::packsInUse().digest;
    ASSERT_NE(digest, 0u);

    auto host = make();
    auto stranger = player(*host, "Stranger");
    const auto answer = hello(*host, *stranger, 0);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->packsText, "castles");
    EXPECT_EQ(answer->packTypes, digest);

    // Without the pack's type: refused at the join, and the host says why.
    stranger->client.sendJoin(hostTick());
    ASSERT_TRUE(
        playUntil(*host, {stranger.get()}, [&] { return stranger->client.state == qor::client::ClientState::Failed; }));
    EXPECT_EQ(stranger->client.connection.failCode, 13);
    const std::string why = "127.0.0.1:" + std::to_string(stranger->joinSocket.localPort()) +
                            " refused: this game's content packs (castles) add object types, and it has other "
                            "ones added, or none (or is a QoR Core from before added types): only QoR Core games "
                            "with the same packs can join";
    EXPECT_TRUE(pumpUntil(*host, [&] { return noticed(why); })) << why;

    // The same types announced: in.
    auto friendOfCastles = player(*host, "Mason");
    ASSERT_TRUE(hello(*host, *friendOfCastles, digest));
    EXPECT_TRUE(join(*host, *friendOfCastles));
    EXPECT_EQ(host->withGame([](qor::server::GameHost& g) { return g.clients.size(); }), 1u);
    EXPECT_FALSE(host->takeError());
}

// Packs that add no types leave the game open to every client.
TEST_F(ContentPackHostTest, PacksThatAddNoTypesRefuseNobody) {
    mods.write("tweaks/content/thing.patch", "Crate\n  SPEED = 2\nEND\n");
    qor::content::loadPacks(mods.path());
    qor::content::applyThingPatches(things);
    ASSERT_EQ(qor::content::packsInUse().digest, 0u);
    auto host = make();
    auto p = player(*host);
    EXPECT_TRUE(join(*host, *p));
    EXPECT_EQ(host->withGame([](qor::server::GameHost& g) { return g.transport.packsText; }), "");
}

// A pack's monster.patch reaches the host's creatures: the host reads the
// folder's monster.bin through the packs, as the program's start-up reads
// its other tables.
TEST_F(ContentPackHostTest, APacksMonsterPatchReachesTheHostsCreatures) {
    const std::filesystem::path table =
        qor::testdata::writeEncipheredTable("monster.bin", qor::kMonsterKey, "Ghoul\nHEALTH 50\nEND\n");
    std::filesystem::copy_file(table, folder / "monster.bin");
    mods.write("hardy/content/monster.patch", "Ghoul\n  HEALTH 1\nEND\n");
    qor::content::loadPacks(mods.path());
    auto host = make();
    const auto health = host->withGame([](qor::server::GameHost& g) {
        const qor::things::MonsterRecord* ghoul = g.options.monsters ? g.options.monsters->find("Ghoul") : nullptr;
        return ghoul ? ghoul->health : -1;
    });
    EXPECT_EQ(health, 1);
    EXPECT_TRUE(pumpUntil(*host, [&] { return noticed("hardy/monster.patch: 1 changed, 0 added, 0 removed"); }));
}

} // namespace
} // namespace qorsdl::test
