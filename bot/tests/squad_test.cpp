// The squad over an in-memory network and hand-made client states: seats,
// joins and back-off, the server query and ping, team orders, kill tallies,
// chat and status records. Time is a simulated millisecond clock.

#include "bot/bot_squad.h"
#include "bot/caster_brain.h"
#include "bot/tests/memory_network.h"
#include "bot/tests/squad_test_access.h"
#include "bot/warrior_brain.h"

#include "qor/net/extension_blocks.h"
#include "qor/net/udp_socket.h"
#include "testdata/thing_db_builder.h"
#include "testdata/wait_for.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace qor::bot::test {
namespace {

// The token of a client's extension block, as a host reads it.
std::optional<std::uint32_t> blockToken(std::span<const std::uint8_t> bytes) {
    const auto header = qor::net::readExtensionHeader(bytes, qor::net::kClientBlockMagic);
    return header ? std::optional<std::uint32_t>(header->token) : std::nullopt;
}

using qor::client::ClientState;

qor::things::ThingDb squadThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Ghoul", "MONSTER", {"EXTENT = CIRCLE 10"});
    b.addSpell(4);
    b.addSpell(27);
    return b.parsed();
}

struct Fixture {
    qor::things::ThingDb things = squadThings();
    ItemKinds kinds;
    MemoryNetwork net;
    std::uint64_t digest = 0;

    SquadOptions options(std::uint16_t port = 18590) {
        SquadOptions o;
        o.serverAddress = kLoopback;
        o.serverPort = port;
        o.seed = 42;
        o.tauntChance = 1.0f;
        return o;
    }
    std::unique_ptr<BotSquad> squad(SquadOptions o, GameSearchMaker search = {}) {
        SquadSeams seams;
        seams.network = &net;
        seams.makeSearch = std::move(search);
        seams.packsDigest = [this] { return digest; };
        return std::make_unique<BotSquad>(std::move(o), things, kinds, std::move(seams));
    }
};

std::vector<std::string> linesWith(const std::vector<std::string>& lines, std::string_view part) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        if (l.find(part) != std::string::npos)
            out.push_back(l);
    }
    return out;
}

// Runs the squad every 5 ms from `from` for `ms`, gathering its lines.
void runFor(BotSquad& squad, std::uint32_t& now, std::uint32_t ms, std::vector<std::string>& lines) {
    for (const std::uint32_t end = now + ms; now < end; now += 5) {
        squad.runBot(now);
        for (std::string& l : squad.takeLines())
            lines.push_back(std::move(l));
    }
}

// A member made to look in the game: joined, its client in the game state
// with its own id, and every member's client sharing one roster.
void putInGame(SquadMember& m, std::uint16_t id) {
    m.joined = true;
    m.bot->client.state = ClientState::InGame;
    m.bot->client.world.localId = id;
}

void shareRoster(const BotSquad& squad, const std::map<std::uint16_t, qor::client::PlayerInfo>& roster,
                 std::uint32_t gameFlags) {
    for (const auto& m : squad.members()) {
        m->bot->client.world.players = roster;
        m->bot->client.world.gameFlags = gameFlags;
    }
}

qor::client::PlayerInfo player(std::string name, std::uint32_t team, bool carrier = false) {
    qor::client::PlayerInfo p;
    p.name = std::move(name);
    p.team = team;
    p.weaponBits = carrier ? 1 : 0;
    return p;
}

TEST(BotSquad, OneMemberWhileNothingIsKnownAndASilentServerBacksOff) {
    Fixture f;
    auto squad = f.squad(f.options());
    squad->setClasses({0, 0, 0}, 1000);
    std::uint32_t now = 1000;
    std::vector<std::string> lines;
    runFor(*squad, now, 9000, lines);
    ASSERT_EQ(squad->members().size(), 1u) << "one member while nothing is known";
    const std::string name = squad->members()[0]->name;
    EXPECT_EQ(linesWith(lines, "] joining").size(), 2u) << "the seat's line and the join's";
    EXPECT_TRUE(f.net.allLoopbackOnly) << "a loopback server gets loopback sockets";
    // The silent server: the join fails, and new members wait 30 s.
    runFor(*squad, now, 3000, lines);
    ASSERT_EQ(linesWith(lines, "] couldn't join: trying again in 30 s").size(), 1u);
    EXPECT_EQ(linesWith(lines, "] disconnected: ").size(), 1u);
    const std::size_t before = lines.size();
    runFor(*squad, now, 25000, lines);
    EXPECT_EQ(squad->members().size(), 1u) << "held back";
    runFor(*squad, now, 6000, lines);
    ASSERT_EQ(squad->members().size(), 1u) << "the failed member is replaced under its name";
    EXPECT_EQ(squad->members()[0]->name, name);
    EXPECT_FALSE(squad->members()[0]->failureNoted);
    runFor(*squad, now, 12000, lines);
    EXPECT_EQ(linesWith(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()),
                        "] couldn't join: trying again in 5 min")
                  .size(),
              1u);
    // Reset once a member gets in.
    runFor(*squad, now, 60000, lines);
    EXPECT_EQ(squad->members().size(), 1u) << "still held";
}

TEST(BotSquad, AMemberThatCannotBeAddedIsTriedAgainOnlyAfterTheSpacing) {
    Fixture f;
    f.net.refuseOpen = true;
    auto squad = f.squad(f.options());
    squad->setClasses({0}, 1000);
    int failures = 0;
    for (std::uint32_t now = 1000; now < 7000; now += 5) {
        try {
            squad->runBot(now);
        } catch (const std::system_error&) {
            ++failures;
        }
    }
    EXPECT_EQ(failures, 2) << "at 1000 and 4000 ms, not every pass";
    EXPECT_TRUE(squad->members().empty());
    f.net.refuseOpen = false;
    squad->runBot(7000);
    ASSERT_EQ(squad->members().size(), 1u);
    EXPECT_EQ(squad->members()[0]->name.rfind("[BOT] ", 0), 0u);
}

TEST(BotSquad, EmptyClassListSendsEveryoneAwayAndAtMostEightGoneStay) {
    Fixture f;
    auto squad = f.squad(f.options());
    std::uint32_t now = 1000;
    std::vector<std::string> lines;
    for (int cycle = 0; cycle < 20; ++cycle) {
        squad->setClasses({static_cast<std::uint8_t>(cycle % 3)}, now);
        runFor(*squad, now, 10, lines);
        squad->setClasses({}, now);
        runFor(*squad, now, 10, lines);
        now += 30000;
    }
    std::size_t gone = 0;
    for (const auto& m : squad->members())
        gone += m->leaving;
    EXPECT_LE(squad->members().size(), 9u);
    EXPECT_LE(gone, 8u);
    EXPECT_FALSE(linesWith(lines, "] leaving").empty());
}

// Answers the client block the squad sends with a server block whose flags
// are `features`, over real loopback UDP; or keeps silent.
struct FakeServer {
    qor::net::UdpSocket socket = qor::net::UdpSocket::open(0, true);
    std::optional<std::uint32_t> features;
    int blocks = 0;
    void serve() {
        std::array<std::uint8_t, 2048> buffer{};
        while (auto got = socket.receiveFrom(buffer.data(), buffer.size())) {
            const std::span<const std::uint8_t> bytes(buffer.data(), got->second);
            const auto token = blockToken(bytes);
            if (!token)
                continue;
            ++blocks;
            if (features) {
                qor::net::ServerExtension ext;
                ext.hostFeatures = *features;
                const auto reply = qor::net::writeServerExtension(*token, ext);
                socket.sendTo(got->first, reply.data(), reply.size());
            }
        }
    }
};

TEST(BotSquad, AskingTheServerWhatItIs) {
    struct Case {
        std::optional<std::uint32_t> features;
        std::uint8_t kind;
        bool joins;
        bool coreNote;
    } cases[] = {{0x20, 3, false, true}, {0x00, 2, true, false}, {std::nullopt, 2, true, false}};
    for (const Case& c : cases) {
        qor::things::ThingDb things = squadThings();
        ItemKinds kinds;
        FakeServer fake;
        fake.features = c.features;
        SquadOptions o;
        o.serverAddress = kLoopback;
        o.serverPort = fake.socket.localPort();
        o.seed = 3;
        o.askServer = true;
        SquadSeams seams;
        seams.packsDigest = [] { return std::uint64_t{0}; };
        BotSquad squad(o, things, kinds, seams);
        squad.setClasses({0}, 1000);
        std::vector<std::string> lines;
        std::uint32_t joinedAt = 0;
        auto runAt = [&](std::uint32_t now) {
            squad.runBot(now);
            for (std::string& l : squad.takeLines())
                lines.push_back(std::move(l));
            if (joinedAt == 0 && !squad.members().empty() && squad.members()[0]->joined)
                joinedAt = now;
        };
        int sent = 0;
        std::optional<std::uint32_t> askedAt;
        for (std::uint32_t now = 1000; now < 3500; now += 50) {
            runAt(now);
            // A loaded machine can hold loopback datagrams back: the clock
            // stands still until a block due now (the first, and from a silent
            // server those after it) has reached the server and, from a
            // server that answers, the answer has reached the squad.
            if (!askedAt && SquadTestAccess::serverKind(squad) != 0)
                askedAt = now;
            const bool due =
                askedAt && (now == *askedAt || (!c.features && now - *askedAt <= 1500 && (now - *askedAt) % 500 == 0));
            if (due) {
                ++sent;
                qor::testdata::waitFor([&] {
                    fake.serve();
                    return fake.blocks >= sent;
                });
            }
            if (c.features)
                qor::testdata::waitFor([&] {
                    if (SquadTestAccess::serverKind(squad) == 1)
                        runAt(now);
                    return SquadTestAccess::serverKind(squad) != 1;
                });
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            fake.serve();
        }
        EXPECT_EQ(SquadTestAccess::serverKind(squad), c.kind);
        EXPECT_EQ(joinedAt != 0, c.joins);
        EXPECT_EQ(linesWith(lines, "a QoR Core-only game: no bots join it").size(), c.coreNote ? 1u : 0u);
        if (!c.features) {
            EXPECT_EQ(fake.blocks, 4) << "sent again every 500 ms until 1500 ms have passed";
            EXPECT_GE(joinedAt, 2500u);
        }
    }
}

// A finder of one server that answers as told.
class ScriptedSearch : public GameSearch {
public:
    ScriptedSearch(qor::net::Endpoint server, bool answers, bool extension) {
        if (answers || extension)
            games_.push_back({server, true, 2, 8, extension});
    }
    void refresh(std::uint32_t) override {}
    void poll(std::uint32_t) override {}
    const std::vector<FoundGame>& games() const override { return games_; }

private:
    std::vector<FoundGame> games_;
};

TEST(BotSquad, WithContentPacksThePingDecidesHowMembersJoin) {
    struct Case {
        bool answers, extension;
        const char* note;
        std::uint32_t notedAfter;
    } cases[] = {
        {false, false, "the server didn't answer a ping: the bots join at once", 3000},
        {true, false, "the server answers as a stock one: the bots join at once", 50},
        {false, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.digest = 0x1234;
        const qor::net::Endpoint server = f.net.listen(18590);
        auto squad = f.squad(f.options(), [&](const std::string& text) {
            EXPECT_EQ(text, "127.0.0.1:18590");
            return std::make_unique<ScriptedSearch>(server, c.answers, c.extension);
        });
        squad->setClasses({1}, 1000);
        std::vector<std::string> lines;
        std::uint32_t now = 1000, notedAt = 0, joinedAt = 0;
        int blocks = 0;
        bool answered = false, joinSent = false;
        for (; now < 6000; now += 5) {
            squad->runBot(now);
            for (std::string& l : squad->takeLines()) {
                if (c.note && l == c.note && notedAt == 0)
                    notedAt = now;
                lines.push_back(std::move(l));
            }
            if (joinedAt == 0 && !squad->members().empty() && squad->members()[0]->joined)
                joinedAt = now;
            for (const auto& d : f.net.takeAll(18590)) {
                if (auto token = blockToken(d.bytes)) {
                    ++blocks;
                    EXPECT_EQ(qor::net::clientExtensionPackTypes(d.bytes), 0x1234u);
                    EXPECT_FALSE(joinSent) << "blocks go before the join";
                    // The server that speaks the extension answers the second.
                    if (c.extension && blocks == 2 && !answered) {
                        const auto reply = qor::net::writeServerExtension(*token, {});
                        f.net.deliver(server, d.from, reply.data(), reply.size());
                        answered = true;
                    }
                } else {
                    joinSent = true;
                }
            }
        }
        ASSERT_NE(joinedAt, 0u);
        EXPECT_TRUE(joinSent);
        if (c.note) {
            EXPECT_GE(notedAt - 1000, c.notedAfter);
            EXPECT_EQ(blocks, 2) << "the block twice, then the join";
        } else {
            EXPECT_EQ(blocks, 2) << "once, and again after 250 ms";
            EXPECT_GE(joinedAt - 1000, 250u);
        }
    }
}

TEST(BotSquad, CaptureTheFlagRolesAndEscortsByDistance) {
    Fixture f;
    auto squad = f.squad(f.options());
    for (int i = 0; i < 5; ++i)
        putInGame(*squad->addBots(0, 1000), static_cast<std::uint16_t>(10 + i));
    std::map<std::uint16_t, qor::client::PlayerInfo> roster;
    for (int i = 0; i < 5; ++i)
        roster[static_cast<std::uint16_t>(10 + i)] = player(squad->members()[static_cast<std::size_t>(i)]->name, 1);
    roster[30] = player("Raider", 2, true); // an enemy with their flag
    shareRoster(*squad, roster, 0x20);
    squad->assignOrders();
    const std::uint8_t expected[] = {orderGuard, orderHunt, orderHunt, orderAttack, orderAttack};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(squad->members()[static_cast<std::size_t>(i)]->bot->order, expected[i]) << i;

    // A friendly carrier (a person) and no threat: four attackers, the two
    // nearest escort it.
    roster[30] = player("Raider", 2);
    roster[40] = player("Hero", 1, true);
    shareRoster(*squad, roster, 0x20);
    const float xs[] = {0, 900, 300, 100, 500};
    for (int i = 0; i < 5; ++i) {
        qor::client::World& w = squad->members()[static_cast<std::size_t>(i)]->bot->client.world;
        w.drawables[static_cast<std::uint16_t>(10 + i)].x = static_cast<std::int32_t>(xs[i]);
        w.drawables[40].x = 0;
    }
    squad->assignOrders();
    const std::uint8_t roles[] = {orderGuard, orderAttack, orderEscort, orderEscort, orderAttack};
    for (int i = 0; i < 5; ++i) {
        const Bot& bot = *squad->members()[static_cast<std::size_t>(i)]->bot;
        EXPECT_EQ(bot.order, roles[i]) << i;
        if (bot.order == orderEscort) {
            EXPECT_EQ(bot.orderTarget, 40);
        }
    }

    // Out of every view: the first two attackers in squad order.
    for (const auto& m : squad->members())
        m->bot->client.world.drawables.clear();
    squad->assignOrders();
    const std::uint8_t unseen[] = {orderGuard, orderEscort, orderEscort, orderAttack, orderAttack};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(squad->members()[static_cast<std::size_t>(i)]->bot->order, unseen[i]) << i;
}

TEST(BotSquad, ThreeAgainstThreeEachTeamHasOneGuard) {
    Fixture f;
    auto squad = f.squad(f.options());
    std::map<std::uint16_t, qor::client::PlayerInfo> roster;
    for (int i = 0; i < 6; ++i) {
        SquadMember& m = *squad->addBots(static_cast<std::uint8_t>(i % 3), 1000);
        putInGame(m, static_cast<std::uint16_t>(10 + i));
        roster[static_cast<std::uint16_t>(10 + i)] = player(m.name, 1 + static_cast<std::uint32_t>(i % 2));
    }
    // Team 2 holds team 1's flag.
    roster[11].weaponBits = 1;
    shareRoster(*squad, roster, 0x20);
    squad->assignOrders();
    std::map<std::uint32_t, std::vector<std::uint8_t>> orders;
    for (int i = 0; i < 6; ++i)
        orders[1 + static_cast<std::uint32_t>(i % 2)].push_back(
            squad->members()[static_cast<std::size_t>(i)]->bot->order);
    EXPECT_EQ(orders[1], (std::vector<std::uint8_t>{orderGuard, orderHunt, orderAttack})) << "threatened: one hunts";
    EXPECT_EQ(orders[2], (std::vector<std::uint8_t>{orderGuard, orderEscort, orderAttack}))
        << "its carrier escorted by the nearest attacker";
    EXPECT_EQ(squad->members()[1]->bot->orderIds, std::vector<std::uint16_t>{13});
}

TEST(BotSquad, TeamGamesWithoutFlagsMoveInThrees) {
    Fixture f;
    auto squad = f.squad(f.options());
    std::map<std::uint16_t, qor::client::PlayerInfo> roster;
    for (int i = 0; i < 7; ++i) {
        SquadMember& m = *squad->addBots(0, 1000);
        putInGame(m, static_cast<std::uint16_t>(10 + i));
        roster[static_cast<std::uint16_t>(10 + i)] = player(m.name, 3);
    }
    shareRoster(*squad, roster, 0);
    squad->assignOrders();
    const int leaders[] = {0, 10, 10, 0, 13, 13, 0};
    for (int i = 0; i < 7; ++i) {
        const Bot& bot = *squad->members()[static_cast<std::size_t>(i)]->bot;
        EXPECT_EQ(bot.order, leaders[i] ? orderFollow : orderNone) << i;
        EXPECT_EQ(bot.orderTarget, leaders[i]) << i;
    }
}

TEST(BotSquad, APersonBeatenBadlyIsSpared) {
    Fixture f;
    auto squad = f.squad(f.options());
    SquadMember& a = *squad->addBots(0, 1000);
    putInGame(a, 10);
    std::map<std::uint16_t, qor::client::PlayerInfo> roster{
        {10, player(a.name, 0)}, {20, player("Hero", 0)}, {21, player("[BOT] Other", 0)}, {22, player("", 0)}};
    shareRoster(*squad, roster, 0);
    squad->refreshWatched();
    ASSERT_EQ(squad->watched(), &a);
    std::uint32_t t = 1000;
    squad->tallyKill(10, 21, t); // a bot name: not counted
    squad->tallyKill(10, 22, t); // an empty name: not counted
    squad->tallyKill(10, 10, t); // its own doing
    EXPECT_TRUE(SquadTestAccess::tallies(*squad).empty());
    for (int i = 0; i < 3; ++i)
        squad->tallyKill(10, 20, t += 1000);
    EXPECT_EQ(squad->spareList(t), std::vector<std::uint16_t>{20});
    squad->tallyKill(20, 10, t += 1000); // the person strikes back
    EXPECT_TRUE(squad->spareList(t).empty()) << "needs 4 now";
    squad->tallyKill(10, 20, t += 1000);
    EXPECT_EQ(squad->spareList(t), std::vector<std::uint16_t>{20});
    // Three minutes on, the kills are forgotten.
    EXPECT_TRUE(squad->spareList(t + 181000).empty());
    EXPECT_TRUE(SquadTestAccess::tallies(*squad).empty());
}

TEST(BotSquad, TauntsAreTenSecondsApartAndAMembersFortyFive) {
    Fixture f;
    auto squad = f.squad(f.options());
    SquadMember& a = *squad->addBots(0, 1000);
    SquadMember& b = *squad->addBots(0, 1000);
    putInGame(a, 10);
    putInGame(b, 11);
    std::map<std::uint16_t, qor::client::PlayerInfo> roster{
        {10, player(a.name, 0)}, {11, player(b.name, 0)}, {20, player("Hero\x07\n", 0)}};
    shareRoster(*squad, roster, 0);
    squad->refreshWatched();
    squad->onKill(10, 20, 5000);
    squad->onKill(11, 20, 9000);  // within 10 s of the squad's last
    squad->onKill(21, 20, 30000); // an unknown killer
    ASSERT_EQ(SquadTestAccess::pendingLines(*squad).size(), 1u);
    EXPECT_EQ(SquadTestAccess::pendingLines(*squad)[0].speaker, a.name);
    EXPECT_EQ(SquadTestAccess::pendingLines(*squad)[0].due, 6500u);
    EXPECT_EQ(SquadTestAccess::pendingLines(*squad)[0].text.find('\x07'), std::string::npos) << "names go in cleaned";
    squad->onKill(10, 20, 40000); // a's own line was 35 s ago
    EXPECT_EQ(SquadTestAccess::pendingLines(*squad).size(), 1u);
    squad->onKill(20, 11, 40000); // b dies to the person: a death line
    ASSERT_EQ(SquadTestAccess::pendingLines(*squad).size(), 2u);
    EXPECT_EQ(SquadTestAccess::pendingLines(*squad)[1].speaker, b.name);
    squad->onKill(10, 20, 60000);
    EXPECT_EQ(SquadTestAccess::pendingLines(*squad).size(), 3u);
    // A speaker gone before its line is due: noted, not said.
    b.leaving = true;
    squad->sayDue(41500);
    const auto lines = squad->takeLines();
    EXPECT_EQ(linesWith(lines, "not said (" + b.name + " isn't in the game): ").size(), 1u);
    EXPECT_EQ(SquadTestAccess::pendingLines(*squad).size(), 1u);
}

TEST(BotSquad, NoTauntWithAChanceOfZero) {
    Fixture f;
    SquadOptions o = f.options();
    o.tauntChance = 0;
    auto squad = f.squad(o);
    SquadMember& a = *squad->addBots(0, 1000);
    putInGame(a, 10);
    shareRoster(*squad, {{10, player(a.name, 0)}, {20, player("Hero", 0)}}, 0);
    squad->refreshWatched();
    squad->onKill(10, 20, 5000);
    EXPECT_TRUE(SquadTestAccess::pendingLines(*squad).empty());
}

// A wizard brain whose casts and target the test sets.
struct StatusWizard : CasterBrain {
    StatusWizard() : CasterBrain(1, mediumSettings(), 0) {}
    const std::array<std::uint32_t, 15>& spellSets() const override {
        static const std::array<std::uint32_t, 15> sets{};
        return sets;
    }
    std::uint32_t attackSpell(const WorldView&, const SeenUnit&, float) override { return 0; }
    std::uint32_t controlSpell(const WorldView&, const SeenUnit&, float) override { return 0; }
    float lowHealthShare() const override { return 0.35f; }
    void cast(std::uint32_t spell, int times) {
        castCounts_[spell] += times;
        lastSpell_ = spell;
    }
    void aimAt(std::uint16_t id) { targetId_ = id; }
};

TEST(BotSquad, StatusRecords) {
    Fixture f;
    auto squad = f.squad(f.options());
    squad->addBots(0, 1000); // waiting for its first join
    SquadMember& left = *squad->addBots(0, 1000);
    SquadMember& dead = *squad->addBots(0, 1000);
    putInGame(dead, 12);
    dead.dead = true;
    SquadMember& watching = *squad->addBots(1, 1000);
    putInGame(watching, 13);
    watching.dead = true;
    std::unique_ptr<Brain> brain = std::make_unique<StatusWizard>();
    auto* wizard = static_cast<StatusWizard*>(brain.get());
    watching.bot->brain = std::move(brain);
    wizard->cast(27, 3);
    wizard->cast(4, 1);
    wizard->aimAt(99);
    qor::client::PlayerInfo me = player(watching.name, 2, true);
    me.status = 1;
    me.lessons = 4;
    shareRoster(*squad, {{12, player(dead.name, 0)}, {13, me}}, 0);
    watching.bot->client.world.drawables[99].type = 1; // a Ghoul in view
    watching.bot->order = orderEscort;
    left.leaving = true;

    const std::vector<BotStatus> s = squad->statuses();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].state, "waiting to join");
    EXPECT_EQ(s[1].state, "left");
    EXPECT_EQ(s[2].state, "dead");
    EXPECT_EQ(s[3].state, "watching");
    EXPECT_EQ(s[2].stance, "");
    EXPECT_EQ(s[2].spells, "");
    EXPECT_EQ(s[3].stance, "defence");
    EXPECT_EQ(s[3].spell, "SPELL_BLINK");
    EXPECT_EQ(s[3].spells, "SPELL_BLINK 1, SPELL_FIREBALL 3");
    EXPECT_EQ(s[3].target, "Ghoul");
    EXPECT_EQ(s[3].lessons, 4u);
    EXPECT_EQ(s[3].team, 2u);
    EXPECT_TRUE(s[3].carrier);
    EXPECT_EQ(s[3].order, "escort");
    watching.bot->client.world.drawables.erase(99);
    EXPECT_EQ(squad->statuses()[3].target, "?") << "out of view";
}

TEST(BotSquad, EventsOfTheRunStep) {
    Fixture f;
    auto squad = f.squad(f.options());
    SquadMember& a = *squad->addBots(0, 1000);
    SquadMember& b = *squad->addBots(0, 1000);
    for (SquadMember* m : {&a, &b}) {
        putInGame(*m, m == &a ? 10 : 11);
        m->bot->client.setStallWatch(false);
    }
    shareRoster(*squad, {{10, player(a.name, 0)}, {11, player(b.name, 0)}}, 0);
    auto push = [](SquadMember& m, std::uint8_t kind, std::string text) {
        qor::client::ClientEvent e;
        e.kind = kind;
        e.text = std::move(text);
        m.bot->client.events.push_back(e);
        return &m.bot->client.events.back();
    };
    push(a, qor::client::ClientEvent::Notice, "Hero left the game");
    push(b, qor::client::ClientEvent::Notice, "Hero left the game");
    push(b, qor::client::ClientEvent::Disconnected, "bye\x1b[2J\r\nnow");
    qor::client::ClientEvent* own = push(a, qor::client::ClientEvent::Kill, "");
    own->id = own->killer = 10;
    own->damageType = 1;
    own->damageKind = 1;
    squad->runBot(2000);
    std::vector<std::string> lines = squad->takeLines();
    EXPECT_EQ(linesWith(lines, "Hero left the game").size(), 1u) << "one line for every member's copy";
    EXPECT_EQ(linesWith(lines, "[" + b.name + "] disconnected: bye [2J  now").size(), 1u);
    EXPECT_EQ(linesWith(lines, "  (by Ghoul, kind 1)").size(), 1u);
    push(a, qor::client::ClientEvent::Notice, "Hero left the game");
    squad->runBot(4000);
    EXPECT_TRUE(linesWith(squad->takeLines(), "Hero left the game").empty()) << "within 3000 ms";
    push(a, qor::client::ClientEvent::Notice, "Hero left the game");
    squad->runBot(5001);
    EXPECT_EQ(linesWith(squad->takeLines(), "Hero left the game").size(), 1u) << "again after 3000 ms";
}

TEST(BotSquad, BotsWatchWhileNobodyElsePlays) {
    Fixture f;
    auto squad = f.squad(f.options());
    squad->setClasses({0}, 1000);
    SquadMember& a = *squad->addBots(0, 1000);
    putInGame(a, 10);
    a.bot->client.setStallWatch(false);
    a.inGameSince = 1000;
    std::map<std::uint16_t, qor::client::PlayerInfo> roster{{10, player(a.name, 0)}};
    qor::client::PlayerInfo watcher = player("Hero", 0);
    watcher.status = 1;
    roster[20] = watcher;
    shareRoster(*squad, roster, 0);
    std::vector<std::string> lines;
    std::uint32_t now = 6005;
    runFor(*squad, now, 5000, lines);
    EXPECT_FALSE(squad->watching()) << "the wish must hold for more than 5000 ms";
    EXPECT_EQ(SquadTestAccess::humansPlaying(*squad), 0);
    runFor(*squad, now, 200, lines);
    EXPECT_TRUE(squad->watching());
    EXPECT_TRUE(a.bot->halted);
    EXPECT_EQ(linesWith(lines, "nobody else playing: the bots watch").size(), 1u);
    roster[20].status = 0;
    shareRoster(*squad, roster, 0);
    runFor(*squad, now, 5200, lines);
    EXPECT_FALSE(squad->watching());
    EXPECT_FALSE(a.bot->halted);
    EXPECT_EQ(linesWith(lines, "someone's playing: the bots play").size(), 1u);
}

TEST(BotSquad, ServerTextsAreCleanedAndCut) {
    EXPECT_EQ(cleanText("a\tb\x1b[31m\x7f"), "a b [31m ");
    const std::string longText(300, 'x');
    EXPECT_EQ(cleanText(longText).size(), 200u);
    std::string utf8(199, 'y');
    utf8 += "\xC3\xA9tail";
    EXPECT_EQ(cleanText(utf8), std::string(199, 'y')) << "not inside a character";
    EXPECT_TRUE(isHumanName("Hero"));
    EXPECT_TRUE(isHumanName("[BOT]"));
    EXPECT_FALSE(isHumanName("[BOT] Quill"));
    EXPECT_FALSE(isHumanName(""));
}

TEST(BotSquad, AMemberReadsAtMost512DatagramsAPassAndDropsStrangers) {
    Fixture f;
    const qor::net::Endpoint server = f.net.listen(18590);
    auto squad = f.squad(f.options());
    squad->setClasses({0}, 1000);
    squad->runBot(1000);
    squad->runBot(1002);
    ASSERT_EQ(squad->members().size(), 1u);
    SquadMember& m = *squad->members()[0];
    ASSERT_TRUE(m.joined);
    const std::uint16_t port = m.gameSocket->localPort();
    const std::uint8_t junk[] = {0, 0, 0, 0};
    for (int i = 0; i < 700; ++i)
        f.net.deliver(i % 2 ? server : qor::net::Endpoint{kLoopback, 5555}, {kLoopback, port}, junk, sizeof junk);
    const std::uint64_t before = m.bot->client.datagramsReceived;
    squad->runBot(1005);
    EXPECT_EQ(f.net.queues[port].size(), 700u - 512u);
    EXPECT_LE(m.bot->client.datagramsReceived - before, 256u) << "strangers dropped";
    squad->runBot(1010);
    EXPECT_TRUE(f.net.queues[port].empty());
}

} // namespace
} // namespace qor::bot::test
