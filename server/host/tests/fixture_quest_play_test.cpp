// The fixture folder's quest played through on a game host as the program
// hosts it: two players gather on the chat map, the quest's rules file
// begins the quest, and each stage's way on takes the party to the next,
// round to the first map again, harder.

#include "server/host/tests/client_replica.h"
#include "server/host/tests/fixture_folder_host.h"

#include "server/host/quest_exits.h"
#include "server/world/directions.h"

#include "testdata/player_file_builder.h"

#include "qor/player/inventory_section.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace qor::server::test {
namespace {

class FixtureQuestPlayTest : public FixtureFolderHostTest {
protected:
    void SetUp() override { hostFolderMap("So_Druid"); }
    // The chat map hosted with the options this program gives a quest it hosts.
    void hostTheQuest(bool withModifiers = false) {
        clients.clear();
        GameHost::Options o = baseOptions();
        if (withModifiers) {
            folderModifiers.emplace(qor::things::loadModifierDb(folder / "game" / "modifier.bin"));
            o.modifiers = &*folderModifiers;
        }
        o.monsters = &*monsters;
        o.gameData = &*folderRules;
        o.gameFlags = 0x80;
        o.quest = true;
        o.characterSaving = 1;
        o.questScreens = 1;
        o.mapsFolder = folder / "game" / "maps";
        o.dataFolder = folder / "game";
        host = std::make_unique<GameHost>(things, folder / "game" / "maps" / "So_Druid" / "So_Druid.map", o);
    }
    World& w() { return host->world(); }
    // The player hosting it, as the program brings him in: his host knows
    // his client's address before he joins.
    TestClient& joinAsHostsOwn(std::u16string name, std::uint8_t playerClass) {
        host->setLocalClient(0x7F000001, static_cast<std::uint16_t>(40000 + clients.size() * 2), true);
        return join(std::move(name), playerClass);
    }
    ServerObject* unitOf(TestClient& c) {
        HostedPlayer* h = hosted(c);
        return h ? w().objectById(h->objectId) : nullptr;
    }
    ServerObject* questExit() {
        for (auto& [id, o] : w().objects)
            if (!o.deleted && !o.destroyed() && o.hasClass(object_class::EXIT) && (o.subclasses & 0x1))
                return &o;
        return nullptr;
    }
    // The hosting player is in on the chat map, where the front end runs
    // the quest's rules file, which loads the quest's first map.
    TestClient& beginTheQuest(std::uint8_t playerClass) {
        // A quest host takes quest characters from its start: this one
        // comes as one (the program's own player is taken as its host's).
        TestClient& a = join(u"Hosty", playerClass, true);
        arrive(a);
        EXPECT_NE(unitOf(a), nullptr);
        EXPECT_TRUE(w().flags & 0x80) << "the chat map";
        host->runCommand("execrul OTQuest.rul", 0);
        EXPECT_TRUE(waitForMapChange("So_Druid.map", 60)) << "the rules file loads the quest's first map";
        EXPECT_TRUE(w().flags & world_flag::Quest);
        EXPECT_TRUE(w().questRun.maps && w().questRun.maps->entries.size() == 5u) << "the quest's five maps";
        arrive(a);
        return a;
    }
    // A guest comes to the quest begun and uploads his character file.
    TestClient& guestComesIn(std::uint8_t playerClass, const char* file) {
        TestClient& b = join(u"Guesty", playerClass, true);
        arrive(b);
        if (!unitOf(b)) {
            ADD_FAILURE() << "the guest did not join the quest";
            return b;
        }
        upload(b, file);
        EXPECT_EQ(unitOf(b)->playerData->loading, 0) << "the guest's character was taken";
        // He watches the quest until his press takes him into it.
        EXPECT_TRUE(unitOf(b)->playerData->stateFlags & 0x1) << "the guest watches";
        unitOf(b)->playerData->inputs = {{6, 0, 1}};
        for (int i = 0; i < 90 && (unitOf(b)->playerData->stateFlags & 0x1); ++i)
            turn();
        EXPECT_EQ(unitOf(b)->playerData->questState, 1u) << "the guest takes part";
        EXPECT_FALSE(unitOf(b)->playerData->stateFlags & 0x1) << "the guest plays";
        return b;
    }
    // A host and a guest of the given classes, the guest with his file.
    struct Party {
        std::uint8_t hostClass, guestClass;
        const char* guestFile;
    };
    // The quest hosted afresh and begun by the party's host; its guest comes in.
    std::pair<TestClient*, TestClient*> beginWith(const Party& party) {
        hostTheQuest();
        TestClient& a = beginTheQuest(party.hostClass);
        if (HasFatalFailure())
            return {&a, nullptr};
        return {&a, &guestComesIn(party.guestClass, party.guestFile)};
    }
    // Turns until the map is another than `from`, at most `limit` turns.
    bool waitForMapChange(const std::string& from, int limit) {
        for (int i = 0; i < limit && w().mapName == from; ++i)
            turn();
        return w().mapName != from;
    }
};

// Two players, of two classes, from the quest's first stage through each
// stage's way on: the first player through starts the countdown and the
// second's exit moves the party on at once; every one of the five maps is
// played once, and the sixth stage is the first map again.
TEST_F(FixtureQuestPlayTest, AHostAndAGuestGoThroughEveryStagesWayOnRoundToTheFirstMapAgain) {
    for (const Party& party : {Party{0, 1, "QuestWizard.plr"}, Party{2, 0, "Quester.plr"}}) {
        SCOPED_TRACE(testing::Message() << "classes " << int(party.hostClass) << " and " << int(party.guestClass));
        const auto [hosting, guest] = beginWith(party);
        ASSERT_FALSE(HasFatalFailure());
        TestClient& a = *hosting;
        TestClient& b = *guest;

        std::vector<std::string> played;
        std::set<std::string> seen;
        // A stage's stats screen (MSG_GAUNTLET 12), which each player who
        // takes part is sent at the next stage's start: its end lifts the
        // map change's fade.
        auto statsScreens = [](const TestClient& c) {
            std::size_t n = 0;
            for (const auto& m : c.messagesWithCode(0xF0))
                n += m.size() > 1 && m[1] == 12;
            return n;
        };
        for (std::uint32_t stage = 1; stage <= 5; ++stage) {
            SCOPED_TRACE(testing::Message() << "stage " << stage << " on " << w().mapName);
            EXPECT_EQ(w().questStage, stage);
            played.push_back(w().mapName);
            seen.insert(w().mapName);
            arrive(a);
            arrive(b);
            turns(45);
            for (TestClient* c : {&a, &b})
                EXPECT_EQ(statsScreens(*c), stage - 1u) << (c == &a ? "the host" : "the guest") << " was briefed";
            for (TestClient* c : {&a, &b}) {
                ServerObject* unit = unitOf(*c);
                ASSERT_NE(unit, nullptr);
                EXPECT_EQ(unit->playerData->questState, 1u) << (c == &a ? "the host" : "the guest") << " takes part";
                EXPECT_FALSE(unit->playerData->stateFlags & 0x1) << "in play, not watching";
                EXPECT_FALSE(unit->hasFlag(object_flag::DEAD));
            }
            ServerObject* exit = questExit();
            ASSERT_NE(exit, nullptr) << "the stage's way on";
            const std::string map = w().mapName;
            // The first player through: the others get the countdown.
            w().teleportObject(*unitOf(a), w().frame, exit->x, exit->y);
            turns(3);
            EXPECT_NE(unitOf(a)->playerData->exitMark, 0u) << "the first player went through";
            EXPECT_EQ(w().timerState, 1) << "the countdown runs";
            EXPECT_EQ(w().mapName, map) << "the party waits for the second player";
            // The second player through moves the party on.
            exit = questExit();
            ASSERT_NE(exit, nullptr);
            w().teleportObject(*unitOf(b), w().frame, exit->x, exit->y);
            ASSERT_TRUE(waitForMapChange(map, 30)) << "the second exit moves the party on";
        }
        EXPECT_EQ(played.front(), "QuestA.map");
        EXPECT_EQ(seen.size(), 5u) << "each stage on a map of its own: " << testing::PrintToString(played);
        // After the fifth, the quest comes round to the map played longest ago.
        EXPECT_EQ(w().mapName, "QuestA.map");
        EXPECT_EQ(w().questStage, 6u) << "and goes on, one stage harder";
        arrive(a);
        arrive(b);
        turns(10);
        for (TestClient* c : {&a, &b})
            ASSERT_NE(unitOf(*c), nullptr) << "both still in the game";
    }
}

} // namespace
} // namespace qor::server::test

namespace qor::server::test {
namespace {

// The first player through a stage's way on starts the countdown for the
// other: the other's client holds a running timer whose seconds run down as
// the host's frames go by, and the rank window that shows them opens.
TEST_F(FixtureQuestPlayTest, TheExitCountdownsSecondsRunDownForThePlayerLeftBehind) {
    const auto [hosting, guest] = beginWith(Party{0, 1, "QuestWizard.plr"});
    ASSERT_FALSE(HasFatalFailure());
    TestClient& a = *hosting;
    TestClient& b = *guest;
    arrive(a);
    arrive(b);
    turns(45);
    ServerObject* exit = questExit();
    ASSERT_NE(exit, nullptr);
    w().teleportObject(*unitOf(a), w().frame, exit->x, exit->y);
    turns(3);
    ASSERT_EQ(w().timerState, 1) << "the countdown runs";
    const auto rankWindowOpened = [&] {
        for (const Bytes& m : b.messagesWithCode(0xF0))
            if (m.size() >= 2 && m[1] == 0x14)
                return true;
        return false;
    };
    EXPECT_TRUE(rankWindowOpened()) << "the player left behind sees the countdown";
    // His client's world, told the timer's reports at the host frames they
    // came and then the host's frame now, as his client's messages tell it.
    const auto leftNow = [&] {
        qor::client::World seen(&things);
        for (const Bytes& m : b.messagesWithCode(0xD3))
            if (m.size() >= 13)
                seen.apply(m.data(), m.size(),
                           static_cast<std::uint32_t>(m[9] | m[10] << 8 | m[11] << 16 | m[12] << 24));
        const Bytes later{0x42, 0xFF, 0xFF, 0x00, 0x00}; // any message at the host's frame now
        seen.apply(later.data(), later.size(), w().frame);
        EXPECT_TRUE(seen.timerRunning);
        return seen.timerLeft();
    };
    const std::uint32_t first = leftNow();
    EXPECT_GT(first, 2000u);
    turns(60);
    const std::uint32_t later = leftNow();
    EXPECT_LT(later, first) << "its seconds run down";
    EXPECT_NEAR(static_cast<double>(first) - later, 2000.0, 100.0) << "two seconds in sixty frames";
}

// A guest joining a quest begun comes in with the whole health and mana the
// quest gives his class (three times a class's health, and a wizard's and a
// conjurer's mana), as the player hosting it does: not with a third of them.
TEST_F(FixtureQuestPlayTest, AQuestGuestOfEveryClassComesInWithTheQuestsWholeHealthAndMana) {
    // The fixture has no quest conjurer: one made as its quest characters are.
    qor::player::Inventory bag;
    bag.body = qor::player::InventoryBody{};
    qor::testdata::writeCharacter(
        folder / "game" / "QuestConjurer.plr",
        qor::testdata::questCharacterFile(
            qor::testdata::sampleFileInfo(u"Summoner", 2, qor::player::questCharacter, {2026, 1, 6, 1, 40}),
            qor::player::writeInventorySection(bag), {}, {"Imp"}));
    struct Row {
        std::uint8_t playerClass;
        const char* file;
        std::uint16_t health, mana; // the fixture's class maxima, tripled where the quest does
    };
    for (const Row& r :
         {Row{0, "Quester.plr", 450, 0}, Row{1, "QuestWizard.plr", 300, 450}, Row{2, "QuestConjurer.plr", 360, 360}}) {
        SCOPED_TRACE(r.file);
        hostTheQuest();
        TestClient& a = beginTheQuest(r.playerClass);
        ASSERT_FALSE(HasFatalFailure());
        TestClient& b = guestComesIn(r.playerClass, r.file);
        ASSERT_FALSE(HasFatalFailure());
        const ServerObject* host = unitOf(a);
        const ServerObject* guest = unitOf(b);
        ASSERT_NE(guest, nullptr);
        EXPECT_EQ(guest->maxHealth, r.health);
        EXPECT_EQ(guest->health, guest->maxHealth);
        EXPECT_EQ(guest->playerData->maxMana, r.mana);
        EXPECT_EQ(guest->playerData->mana, guest->playerData->maxMana);
        EXPECT_EQ(host->health, r.health) << "the player hosting it";
        EXPECT_EQ(host->playerData->mana, r.mana);
    }
}

} // namespace
} // namespace qor::server::test

namespace qor::server::test {
namespace {

// What each quest player wears reaches his own client as he comes in: the
// player hosting it, dressed on the chat map and again on the quest's first
// map, and a guest whose uploaded character replaces his quest kit. The
// doll draws from it, so a sword that only a later save told of was missing.
TEST_F(FixtureQuestPlayTest, EveryQuestPlayersOwnClientHoldsWhatHeWears) {
    struct Row {
        std::uint8_t hostClass, guestClass;
        const char* guestFile;
    };
    for (const Row& r : {Row{0, 1, "QuestWizard.plr"}, Row{1, 0, "Quester.plr"}, Row{2, 0, "Quester.plr"}}) {
        SCOPED_TRACE(std::to_string(r.hostClass) + " hosts, " + r.guestFile + " comes in");
        hostTheQuest(true);
        TestClient& a = beginTheQuest(r.hostClass);
        ASSERT_FALSE(HasFatalFailure());
        {
            SCOPED_TRACE("the player hosting it");
            ASSERT_NE(unitOf(a), nullptr);
            EXPECT_NE(unitOf(a)->playerData->armourClasses, 0u) << "his street clothes";
            expectOwnOutfitAsWorn(replicaOf(things, a), *unitOf(a));
        }
        TestClient& b = guestComesIn(r.guestClass, r.guestFile);
        ASSERT_FALSE(HasFatalFailure());
        turns(3);
        SCOPED_TRACE("the guest");
        ASSERT_NE(unitOf(b), nullptr);
        EXPECT_NE(unitOf(b)->playerData->weaponClasses, 0u) << "his character's weapon";
        expectOwnOutfitAsWorn(replicaOf(things, b), *unitOf(b));
    }
}

} // namespace
} // namespace qor::server::test

#include "server/saves/player_sections.h"
#include "server/spells/spell_requests.h"
#include "server/world/text_messages.h"

#include "testdata/map_builder.h"

#include "qor/player/identity_sections.h"
#include "qor/player/list_sections.h"
#include "qor/player/spell_sets.h"

#include "qor/core/byte_writer.h"

namespace qor::server::test {
namespace {

// Guests of a quest begun, each with what his client uploads: the fixture's
// own character of his class, a file the host's checks refuse, or none.
class QuestGuestTest : public FixtureQuestPlayTest {
protected:
    std::vector<std::string> log;

    void hostWithLog() {
        hostTheQuest();
        host->options.logSink = [this](const std::string& line) { log.push_back(line); };
    }
    void uploadBytes(const TestClient& client, Bytes bytes) {
        qor::net::XferChannel::Completed done;
        done.peer = client.connection.channel.peerId;
        done.kind = 3;
        done.name = "SAVE_SERVER";
        done.data = std::move(bytes);
        host->receiveCharacter(done);
    }
    // The fixture's character file of `name`, its sections in the clear.
    qor::player::PlayerFile fixtureCharacter(const char* name) {
        return qor::player::loadPlayerFile(folder / "game" / name, qor::testdata::testPlayerKeys());
    }
    // The text messages that reached the client, their printable bytes as
    // text (narrow or wide, the words read the same).
    static std::vector<std::string> hostLines(const TestClient& c) {
        std::vector<std::string> out;
        const Bytes probe = packText16(u"x", 0x10);
        for (const Bytes& m : c.messagesWithCode(probe[0])) {
            std::string text;
            for (const std::uint8_t byte : m)
                if (byte >= 0x20 && byte < 0x7F)
                    text += static_cast<char>(byte);
            out.push_back(text);
        }
        return out;
    }
    static bool anyHas(const std::vector<std::string>& lines, const std::string& part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

// The fixture's quest conjurer, untouched, is let in by hosts of every
// class and stays in (his field guide once held the Bat, which no quest
// teaches: the host refused him and kicked him without a word).
TEST_F(QuestGuestTest, TheFixturesQuestConjurerIsLetInAndKeptByEveryHost) {
    for (const std::uint8_t hostClass : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "host class " << int(hostClass));
        hostWithLog();
        beginTheQuest(hostClass);
        ASSERT_FALSE(HasFatalFailure());
        TestClient& b = guestComesIn(2, "QuestConjurer.plr");
        ASSERT_FALSE(HasFatalFailure());
        turns(60);
        ASSERT_NE(hosted(b), nullptr) << "the conjurer is still in";
        EXPECT_EQ(b.count(0xC5), 0u) << "never kicked";
        EXPECT_FALSE(anyHas(log, "character refused")) << testing::PrintToString(log);
        const PlayerData& pd = *unitOf(b)->playerData;
        EXPECT_EQ(pd.characterClass, 2);
        EXPECT_EQ(pd.spellLevels[9], 1) << "Charm";
        EXPECT_EQ(pd.spellLevels[41], 1) << "Lesser Heal";
        EXPECT_NE(pd.guideEntries[32], 0) << "the Wolf met";
        // Coming in with what he knew, he learns nothing: no line tells him
        // he did, and no award opens his book.
        for (const Bytes& m : b.messagesWithCode(0x6F))
            EXPECT_FALSE(m.size() >= 4 && (m[3] & 1)) << "an announced award of spell " << int(m[1]);
        for (const Bytes& m : b.messagesWithCode(0xF0))
            EXPECT_FALSE(m.size() >= 3 && m[1] == 0x1E) << "a \"learned\" notice of spell " << int(m[2]);
    }
}

// The fixture's quest conjurer, as host and as guest, summons what his beast
// guide lists: each summons on his bar, pressed as his client asks for a
// spell aimed at open floor, brings that creature to his side, his own.
// The summoning his file brings also teaches the summons of his guide's
// creatures, as his client is told.
TEST_F(QuestGuestTest, TheQuestConjurerSummonsTheCreaturesHisGuideLists) {
    for (const bool asHost : {true, false}) {
        SCOPED_TRACE(asHost ? "the conjurer hosts" : "the conjurer is a guest");
        hostWithLog();
        TestClient* conjurer = nullptr;
        if (asHost) {
            host->options.characterFile = folder / "game" / "QuestConjurer.plr";
            TestClient& a = joinAsHostsOwn(u"Hosty", 2);
            arrive(a);
            host->runCommand("execrul OTQuest.rul", 0);
            ASSERT_TRUE(waitForMapChange("So_Druid.map", 60));
            arrive(a);
            turns(10);
            conjurer = &a;
        } else {
            beginTheQuest(1);
            ASSERT_FALSE(HasFatalFailure());
            conjurer = &guestComesIn(2, "QuestConjurer.plr");
            ASSERT_FALSE(HasFatalFailure());
        }
        turns(45);
        ServerObject* unit = unitOf(*conjurer);
        ASSERT_NE(unit, nullptr);
        ASSERT_EQ(unit->playerData->characterClass, 2);
        EXPECT_EQ(unit->playerData->spellLevels[134], 1) << "the summoning";
        std::set<std::uint32_t> told;
        for (const Bytes& m : conjurer->messagesWithCode(0x6F))
            if (m.size() >= 3 && m[2] != 0)
                told.insert(m[1]);
        EXPECT_TRUE(told.count(134)) << "his client is told of the summoning";
        // His client's book then holds the summons of his guide's creatures:
        // their pictures have a spell to drag to the bar.
        {
            const qor::client::World replica = replicaOf(things, *conjurer);
            const auto known = [&](std::uint8_t spell) {
                const auto it = replica.spellLevels.find(spell);
                return it != replica.spellLevels.end() && it->second != 0;
            };
            EXPECT_TRUE(known(134));
            EXPECT_TRUE(known(87)) << "the Imp's summons";
            EXPECT_TRUE(known(106)) << "the Wolf's summons";
        }
        struct Summons {
            std::uint32_t spell;
            const char* creature;
        };
        for (const Summons& s : {Summons{87, "Imp"}, Summons{106, "Wolf"}}) {
            SCOPED_TRACE(s.creature);
            unit = unitOf(*conjurer);
            ASSERT_NE(unit, nullptr);
            ASSERT_NE(unit->playerData->spellLevels[s.spell], 0) << "the summons is in his book";
            PlayerData& pd = *unit->playerData;
            pd.mana = pd.maxMana;
            unit->health = unit->maxHealth;
            pd.cursorX = unit->x + 30;
            pd.cursorY = unit->y + 30;
            pd.cursorTarget = 0;
            Bytes ask{0x79};
            qor::appendU32(ask, s.spell);
            for (int i = 0; i < 4; ++i)
                qor::appendU32(ask, 0);
            ask.push_back(0);
            conjurer->send(ask);
            const ServerObject* summoned = nullptr;
            for (int i = 0; i < 200 && !summoned; ++i) {
                turn();
                for (const auto& [id, o] : w().objects)
                    if (!o.deleted && !o.destroyed() && o.ownerId == unit->id && o.monsterData &&
                        (o.monsterData->status & monster_status::SUMMONED) && o.typeAtom &&
                        o.typeAtom->view() == s.creature)
                        summoned = &o;
            }
            ASSERT_NE(summoned, nullptr) << "the " << s.creature << " came to him";
            EXPECT_LT(std::hypot(summoned->x - unit->x, summoned->y - unit->y), 120.0f) << "at his side";
        }
    }
}

// A file the host's checks refuse drops its guest, and both he and the
// host's log hear why in words, as a file of the wrong kind already did.
TEST_F(QuestGuestTest, ARefusedQuestFilesReasonIsToldToTheGuestAndLogged) {
    using qor::player::PlayerFile;
    auto withAttrib = [](PlayerFile file, auto&& change) {
        auto* section = file.find(qor::player::attribSection);
        auto a = qor::player::readAttrib(section->data.data(), section->data.size());
        change(a);
        section->data = qor::player::writeAttribSection(a);
        return file;
    };
    struct Case {
        const char* what;
        std::function<Bytes()> file;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a 200-character name",
         [&] {
             return encodePlayerSections(withAttrib(
                 fixtureCharacter("Quester.plr"), [](qor::player::Attrib& a) { a.name = std::u16string(200, u'n'); }));
         },
         "its name is 200 characters long"},
        {"a class byte of 200",
         [&] {
             return encodePlayerSections(
                 withAttrib(fixtureCharacter("Quester.plr"), [](qor::player::Attrib& a) { a.characterClass = 200; }));
         },
         "class 200"},
        {"too many items",
         [&] {
             PlayerFile file = fixtureCharacter("Quester.plr");
             qor::player::Inventory bag;
             qor::player::InventoryBody body;
             for (std::uint32_t i = 1; i <= 2561; ++i) {
                 qor::testdata::MapBuilder::Object item;
                 item.typeName = "Sword";
                 item.extent = i;
                 item.version = 60;
                 body.items.push_back({"Sword", qor::testdata::MapBuilder::recordBytes(item)});
             }
             bag.body = std::move(body);
             file.find(qor::player::inventorySection)->data = qor::player::writeInventorySection(bag);
             return encodePlayerSections(file);
         },
         "it carries 2561 items"},
        {"a cut section",
         [&] {
             Bytes bytes = encodePlayerSections(fixtureCharacter("Quester.plr"));
             bytes.resize(bytes.size() / 3);
             return bytes;
         },
         "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostWithLog();
        beginTheQuest(0);
        ASSERT_FALSE(HasFatalFailure());
        TestClient& b = join(u"Guesty", 0, true);
        arrive(b);
        ASSERT_NE(unitOf(b), nullptr);
        uploadBytes(b, c.file());
        turns(2);
        EXPECT_EQ(hosted(b), nullptr) << "the guest is dropped";
        const std::vector<std::string> told = hostLines(b);
        EXPECT_TRUE(anyHas(told, "The host refused your character: ")) << testing::PrintToString(told);
        EXPECT_TRUE(anyHas(told, c.reason)) << testing::PrintToString(told);
        EXPECT_TRUE(anyHas(log, "character refused for Guesty: ")) << testing::PrintToString(log);
        EXPECT_TRUE(anyHas(log, c.reason)) << testing::PrintToString(log);
    }
}

// The player hosting a quest names his character as he hosts it (his own
// client uploads none); the quest's start takes every player in fresh and
// then gives him his own character, as a guest who comes later has his: a
// wizard host keeps Blink and Lightning beside Fireball, a conjurer his
// beasts. A guest who gathered on the chat map with a file of his own
// begins with it too.
TEST_F(QuestGuestTest, AQuestHostBeginsItWithHisOwnCharactersSpells) {
    struct Row {
        std::uint8_t playerClass;
        const char* file;
        std::vector<std::uint32_t> spells;
        std::uint32_t beast;                    // a field-guide entry his file holds
        std::vector<std::uint32_t> firstSpells; // his class's, which a quest begins with
    };
    for (const Row& r :
         {Row{1, "QuestWizard.plr", {4, 24, 27}, 13, {27}}, Row{2, "QuestConjurer.plr", {9, 41}, 13, {9, 41}}}) {
        SCOPED_TRACE(r.file);
        hostWithLog();
        host->options.characterFile = folder / "game" / r.file;
        TestClient& a = joinAsHostsOwn(u"Hosty", r.playerClass);
        arrive(a);
        ASSERT_NE(unitOf(a), nullptr);
        host->runCommand("execrul OTQuest.rul", 0);
        ASSERT_TRUE(waitForMapChange("So_Druid.map", 60));
        arrive(a);
        turns(10);
        ASSERT_NE(unitOf(a), nullptr) << testing::PrintToString(log);
        const PlayerData& pd = *unitOf(a)->playerData;
        EXPECT_EQ(pd.questState, 1u);
        EXPECT_EQ(pd.characterClass, r.playerClass);
        for (const std::uint32_t spell : r.spells)
            EXPECT_EQ(pd.spellLevels[spell], 1) << "spell " << spell;
        EXPECT_NE(pd.guideEntries[r.beast], 0);
        EXPECT_TRUE(anyHas(log, "quest: Hosty begins it with his own character")) << testing::PrintToString(log);
        // He is told of each of his class's first spells once, at the
        // quest's start: his own character given back to him after it is
        // no lesson (it told him twice, and opened his book).
        for (const std::uint32_t spell : r.firstSpells) {
            SCOPED_TRACE(testing::Message() << "first spell " << spell);
            int notices = 0, announced = 0;
            for (const Bytes& m : a.messages()) {
                if (m.size() >= 3 && m[0] == 0xF0 && m[1] == 0x1E && m[2] == spell)
                    ++notices;
                if (m.size() >= 4 && m[0] == 0x6F && m[1] == spell && (m[3] & 1))
                    ++announced;
            }
            EXPECT_EQ(notices, 1) << "\"You learned\" lines";
            EXPECT_EQ(announced, 1) << "awards his book announces";
        }
    }
}

// Every quest player's bar, as his character file holds it, does on a press
// what its slots show, for a host and a guest of each class: Blink takes
// a caster back to where the stage began and Lesser Heal closes his wounds
// (each cast on himself, as the slot is marked: aimed at what lies under
// the pointer, mostly nothing, neither did anything), and a warrior's
// slots start his abilities.
TEST_F(QuestGuestTest, EveryQuestPlayersBarDoesWhatItsSlotsShow) {
    struct Row {
        std::uint8_t hostClass;
        const char* hostFile;
        std::uint8_t guestClass;
        const char* guestFile;
    };
    for (const Row& r : {Row{1, "QuestWizard.plr", 2, "QuestConjurer.plr"},
                         Row{2, "QuestConjurer.plr", 1, "QuestWizard.plr"}, Row{0, "Quester.plr", 0, "Quester.plr"}}) {
        SCOPED_TRACE(std::string(r.hostFile) + " hosts, " + r.guestFile + " comes in");
        hostWithLog();
        host->options.characterFile = folder / "game" / r.hostFile;
        TestClient& a = joinAsHostsOwn(u"Hosty", r.hostClass);
        arrive(a);
        host->runCommand("execrul OTQuest.rul", 0);
        ASSERT_TRUE(waitForMapChange("So_Druid.map", 60));
        arrive(a);
        turns(10);
        TestClient& b = guestComesIn(r.guestClass, r.guestFile);
        ASSERT_FALSE(HasFatalFailure());
        turns(45);
        for (const auto& [client, file] : {std::pair<TestClient*, const char*>{&a, r.hostFile}, {&b, r.guestFile}}) {
            SCOPED_TRACE(client == &a ? "the host" : "the guest");
            const qor::player::PlayerFile character = fixtureCharacter(file);
            const auto* section = character.find(qor::player::guiSection);
            ASSERT_NE(section, nullptr);
            const qor::player::SpellSets bars =
                qor::player::spellSetsFromGui(qor::player::readGui(section->data.data(), section->data.size()));
            int pressed = 0;
            // A quest warrior begins knowing none of his abilities: two,
            // as the books found on the way teach them.
            if (unitOf(*client)->playerData->characterClass == 0)
                for (const std::size_t ability : {4u, 5u})
                    unitOf(*client)->playerData->spellLevels[ability] = 1;
            for (const qor::player::SpellSets::Slot& slot : bars.sets[bars.currentSet]) {
                ServerObject* unit = unitOf(*client);
                ASSERT_NE(unit, nullptr);
                PlayerData& pd = *unit->playerData;
                const auto id = static_cast<std::uint32_t>(slot.id);
                if (id == 0 || id > highestSpellId || pd.spellLevels[id] == 0)
                    continue;
                SCOPED_TRACE(testing::Message() << "slot of " << id);
                pd.mana = pd.maxMana;
                if (pd.characterClass == 0) {
                    // Tread Lightly and Eye of the Wolf need nothing to aim at.
                    if (id != 4 && id != 5)
                        continue;
                    client->send({0x7A, static_cast<std::uint8_t>(id)});
                    turns(2);
                    EXPECT_TRUE(std::any_of(
                        w().runningAbilities.begin(), w().runningAbilities.end(),
                        [&](const RunningAbility& run) { return run.ability == id && run.playerId == unit->id; }));
                    ++pressed;
                    continue;
                }
                if (id != 4 && id != 41)
                    continue;
                const float startX = unit->x, startY = unit->y;
                if (id == 4)
                    w().teleportObject(*unit, w().frame, startX + 90, startY + 90);
                else
                    unit->health = static_cast<std::uint16_t>(unit->maxHealth / 2);
                const float awayX = unit->x, awayY = unit->y;
                // The pointer on open floor away from everyone.
                pd.cursorX = awayX - 120;
                pd.cursorY = awayY + 40;
                Bytes ask{0x79};
                qor::appendU32(ask, id);
                for (int i = 0; i < 4; ++i)
                    qor::appendU32(ask, 0);
                ask.push_back(slot.flag ? 1 : 0);
                client->send(ask);
                turns(40);
                unit = unitOf(*client);
                ASSERT_NE(unit, nullptr);
                if (id == 4) {
                    EXPECT_NE(std::hypot(unit->x - awayX, unit->y - awayY), 0.0f) << "Blink moved him";
                    EXPECT_LT(std::hypot(unit->x - startX, unit->y - startY), 70.0f) << "back where the stage began";
                } else {
                    EXPECT_GT(unit->health, unit->maxHealth / 2) << "Lesser Heal closed his wounds";
                }
                ++pressed;
            }
            EXPECT_GT(pressed, 0) << "a slot of what he knows";
        }
    }
}

// A new guest with no character file of his own uploads an empty section
// list, as this program's client does: he comes into the quest as a new
// character of his class, with its first spells, and is no longer loading.
TEST_F(QuestGuestTest, AGuestWithoutAFileComesInAsANewCharacterOfHisClass) {
    struct Row {
        std::uint8_t playerClass;
        std::vector<std::uint32_t> spells;
    };
    for (const Row& r : {Row{0, {}}, Row{1, {27}}, Row{2, {9, 41}}}) {
        SCOPED_TRACE(testing::Message() << "class " << int(r.playerClass));
        hostWithLog();
        beginTheQuest(0);
        ASSERT_FALSE(HasFatalFailure());
        TestClient& b = join(u"Newbie", r.playerClass, true);
        arrive(b);
        ASSERT_NE(unitOf(b), nullptr);
        EXPECT_EQ(unitOf(b)->playerData->loading, 1) << "held until his character comes";
        uploadBytes(b, Bytes(8, 0));
        ASSERT_NE(hosted(b), nullptr);
        const PlayerData& pd = *unitOf(b)->playerData;
        EXPECT_EQ(pd.loading, 0);
        EXPECT_EQ(pd.characterClass, r.playerClass);
        for (const std::uint32_t spell : r.spells)
            EXPECT_EQ(pd.spellLevels[spell], 1) << "spell " << spell;
        EXPECT_EQ(pd.extraLives, 2) << "the lives a quest starts with";
        unitOf(b)->playerData->inputs = {{6, 0, 1}};
        for (int i = 0; i < 90 && (unitOf(b)->playerData->stateFlags & 0x1); ++i)
            turn();
        EXPECT_EQ(unitOf(b)->playerData->questState, 1u) << "he takes part";
        EXPECT_FALSE(unitOf(b)->health == 0);
        // His client is told of them as a quest's start tells them: to his bar.
        std::set<std::uint32_t> told;
        for (const Bytes& m : b.messagesWithCode(0x6F))
            if (m.size() >= 4 && m[2] == 1 && (m[3] & 0x81) == 0x81)
                told.insert(m[1]);
        EXPECT_EQ(told, std::set<std::uint32_t>(r.spells.begin(), r.spells.end()));
    }
}

} // namespace
} // namespace qor::server::test

namespace qor::server::test {
namespace {

// A client sends a new character's empty upload as soon as it is
// connected, before it has arrived: the first spells the host gives him
// then reach his client once it is there, marked for his bar, as they do a
// player whose upload comes after his arrival.
TEST_F(QuestGuestTest, ANewCharacterSentBeforeHisArrivalIsToldHisFirstSpellsOnArrival) {
    struct Row {
        std::uint8_t playerClass;
        std::set<std::uint32_t> spells;
    };
    for (const Row& r : {Row{1, {27}}, Row{2, {9, 41}}}) {
        SCOPED_TRACE(testing::Message() << "class " << int(r.playerClass));
        hostWithLog();
        beginTheQuest(0);
        ASSERT_FALSE(HasFatalFailure());
        TestClient& b = join(u"Newbie", r.playerClass, true);
        uploadBytes(b, Bytes(8, 0));
        turns(3);
        arrive(b);
        turns(30);
        ASSERT_NE(unitOf(b), nullptr);
        for (const std::uint32_t spell : r.spells)
            EXPECT_EQ(unitOf(b)->playerData->spellLevels[spell], 1) << "spell " << spell;
        std::set<std::uint32_t> told;
        for (const Bytes& m : b.messagesWithCode(0x6F))
            if (m.size() >= 4 && m[2] == 1 && (m[3] & 0x81) == 0x81)
                told.insert(m[1]);
        EXPECT_EQ(told, r.spells) << "told, and to his bar";
    }
}

// A party of two that leaves the first stage hurt arrives at the second
// whole, and the second stage's creatures neither stand where it arrives
// nor reach it before the players can act: standing still where they
// arrive, neither loses health in the first seconds.
TEST_F(FixtureQuestPlayTest, APartyOfTwoArrivesAtTheSecondStageWholeAndUnhurt) {
    hostTheQuest();
    TestClient& a = beginTheQuest(0);
    ASSERT_FALSE(HasFatalFailure());
    TestClient& b = guestComesIn(1, "QuestWizard.plr");
    ASSERT_FALSE(HasFatalFailure());
    turns(45);
    for (TestClient* c : {&a, &b})
        unitOf(*c)->health = static_cast<std::uint16_t>(unitOf(*c)->maxHealth / 3);
    const std::string first = w().mapName;
    for (TestClient* c : {&a, &b}) {
        ServerObject* exit = questExit();
        ASSERT_NE(exit, nullptr);
        w().teleportObject(*unitOf(*c), w().frame, exit->x, exit->y);
        turns(3);
    }
    ASSERT_TRUE(waitForMapChange(first, 30));
    EXPECT_EQ(w().questStage, 2u);
    arrive(a);
    arrive(b);
    for (TestClient* c : {&a, &b}) {
        SCOPED_TRACE(c == &a ? "the host" : "the guest");
        const ServerObject* u = unitOf(*c);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->health, u->maxHealth) << "filled between stages";
        float nearest = 1e9f;
        for (const auto& [id, o] : w().objects)
            if (!o.deleted && !o.destroyed() && o.monsterData && o.hasClass(object_class::MONSTER))
                nearest = std::min(nearest, std::hypot(o.x - u->x, o.y - u->y));
        EXPECT_GT(nearest, 150.0f) << "no creature where the party arrives";
    }
    // The stage's briefing and the first seconds of play, standing still.
    turns(150);
    for (TestClient* c : {&a, &b}) {
        SCOPED_TRACE(c == &a ? "the host" : "the guest");
        const ServerObject* u = unitOf(*c);
        ASSERT_NE(u, nullptr);
        EXPECT_FALSE(u->hasFlag(object_flag::DEAD));
        // Nothing reaches him: a player set down beside the start once
        // stood within a corner creature's sight and was bitten.
        EXPECT_EQ(u->health, u->maxHealth) << "untouched in the first five seconds";
    }
}

// A stage's creature looks into the room: a player set down before it,
// within its sight, is seen, and one behind it who strikes it is fought;
// either way the creature comes at him and bites him within ten seconds,
// while he stands still.
TEST_F(FixtureQuestPlayTest, AStagesCreatureComesAtAPlayerItSeesOrWhoStrikesItAndHurtsHim) {
    for (const bool behind : {false, true}) {
        SCOPED_TRACE(behind ? "struck from behind" : "seen before it");
        hostTheQuest();
        TestClient& a = beginTheQuest(0);
        ASSERT_FALSE(HasFatalFailure());
        std::vector<std::uint32_t> creatures;
        for (const auto& [id, o] : w().objects)
            if (!o.deleted && !o.destroyed() && o.monsterData && o.hasClass(object_class::MONSTER))
                creatures.push_back(o.id);
        ASSERT_EQ(creatures.size(), 2u) << "the first stage's Wolf and Zombie";
        for (std::uint32_t id : creatures) {
            SCOPED_TRACE(id);
            // Only this one in the room.
            for (std::uint32_t other : creatures)
                if (ServerObject* o = w().objectById(other); o && other != id)
                    w().deleteObject(*o);
            turn();
            ServerObject* c = w().objectById(id);
            ServerObject* u = unitOf(a);
            ASSERT_NE(c, nullptr);
            ASSERT_NE(u, nullptr);
            const DirectionVector f = directionVector(static_cast<std::uint8_t>(c->facing));
            const float side = behind ? -40.0f : 60.0f;
            w().teleportObject(*u, w().frame, c->x + f.x * side, c->y + f.y * side);
            turn();
            u->health = u->maxHealth;
            if (behind) {
                // It saw the party at the start: it forgets him first.
                c->monsterData->seenCount = 0;
                c->monsterData->enemy = 0;
                Fight ctx = host->simulation().fight(w().frame);
                w().damage(ctx, *c, u, 0, 5, 0);
            }
            bool hurt = false;
            for (int i = 0; i < 300 && !hurt; ++i) {
                turn();
                hurt = unitOf(a) && unitOf(a)->health < unitOf(a)->maxHealth;
            }
            EXPECT_TRUE(hurt) << "the creature came at him and bit him";
            break;
        }
        if (HasFailure())
            return;
    }
}

// A Fireball at the first stage's Wolf or Zombie biting the wizard bursts
// on it: the creature comes at him by itself, he turns to it as his client
// turns him to the thing under the pointer, and his ask names it.
TEST_F(FixtureQuestPlayTest, AFireballAtAStagesCreatureBitingTheWizardBurstsOnIt) {
    hostTheQuest();
    TestClient& a = beginTheQuest(1);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::uint32_t> creatures;
    for (const auto& [id, o] : w().objects)
        if (!o.deleted && !o.destroyed() && o.monsterData && o.hasClass(object_class::MONSTER))
            creatures.push_back(o.id);
    ASSERT_EQ(creatures.size(), 2u) << "the first stage's Wolf and Zombie";
    for (std::uint32_t id : creatures) {
        ServerObject* c = w().objectById(id);
        ServerObject* u = unitOf(a);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(u, nullptr);
        SCOPED_TRACE(c->typeAtom ? std::string(c->typeAtom->view()) : std::string("?"));
        const DirectionVector f = directionVector(static_cast<std::uint8_t>(c->facing));
        w().teleportObject(*u, w().frame, c->x + f.x * 60, c->y + f.y * 60);
        u->playerData->spellLevels[27] = 1;
        u->health = u->maxHealth;
        bool biting = false;
        for (int i = 0; i < 300 && !biting; ++i) {
            turn();
            u = unitOf(a);
            ASSERT_NE(u, nullptr);
            biting = u->health < u->maxHealth;
        }
        ASSERT_TRUE(biting) << "it came up to him and bit him";
        u->health = u->maxHealth;
        const std::uint16_t before = c->health;
        u->facing =
            static_cast<std::uint16_t>(std::lround(std::atan2(c->y - u->y, c->x - u->x) * 128 / 3.14159265f) & 0xFF);
        u->playerData->mana = u->playerData->maxMana;
        u->playerData->cursorX = c->x;
        u->playerData->cursorY = c->y - 20;
        u->playerData->cursorTarget = c->id;
        Bytes ask{0x79};
        qor::appendU32(ask, 27);
        for (int i = 0; i < 4; ++i)
            qor::appendU32(ask, 0);
        ask.push_back(0);
        a.send(ask);
        bool hit = false;
        for (int i = 0; i < 150 && !hit; ++i) {
            turn();
            if (ServerObject* me = unitOf(a))
                me->health = me->maxHealth;
            hit = c->health < before || c->hasFlag(object_flag::DEAD) || c->deleted;
        }
        EXPECT_TRUE(hit) << "the ball burst on it";
        w().deleteObject(*c);
        turn();
    }
}

// The fixture's quest characters come with the lives they have left, the
// quest's starting two, host and guest alike: the first death spends one
// and the game goes on; the third is the game over, which gives the lives
// back.
TEST_F(FixtureQuestPlayTest, AQuestCharacterComesWithItsLivesAndTheFirstDeathSpendsOne) {
    hostTheQuest();
    host->options.characterFile = folder / "game" / "QuestConjurer.plr";
    TestClient& a = joinAsHostsOwn(u"Hosty", 2);
    arrive(a);
    host->runCommand("execrul OTQuest.rul", 0);
    ASSERT_TRUE(waitForMapChange("So_Druid.map", 60));
    arrive(a);
    TestClient& b = guestComesIn(1, "QuestWizard.plr");
    ASSERT_FALSE(HasFatalFailure());
    for (TestClient* c : {&a, &b}) {
        SCOPED_TRACE(c == &a ? "the host" : "the guest");
        ASSERT_NE(unitOf(*c), nullptr);
        EXPECT_EQ(unitOf(*c)->playerData->extraLives, 2);
    }
    turns(160); // past the arrival's protection
    for (int death = 1; death <= 3; ++death) {
        SCOPED_TRACE(testing::Message() << "death " << death);
        ServerObject* u = unitOf(b);
        ASSERT_NE(u, nullptr);
        Fight ctx = host->simulation().fight(w().frame);
        w().damage(ctx, *u, nullptr, 0, 10000, 0);
        turns(2);
        u = unitOf(b);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->playerData->extraLives, death < 3 ? 2 - death : 2);
        EXPECT_EQ(u->playerData->gameOverFrame != 0, death == 3) << "the game over comes when the lives are spent";
        if (death == 3)
            break;
        // He comes back by his press while he has lives: the button up in
        // one frame of his controls, down in the next.
        for (int i = 0; i < 120 && unitOf(b) && unitOf(b)->hasFlag(object_flag::DEAD); ++i) {
            unitOf(b)->playerData->inputs = {{static_cast<std::uint8_t>(i % 2 ? 6 : 1), 0, 1}};
            turn();
        }
        ASSERT_TRUE(unitOf(b) && !unitOf(b)->hasFlag(object_flag::DEAD)) << "back in the quest";
        turns(160);
    }
}

// The host's own player, whose client is ready before the stage's start,
// is kept from harm for his arrival's few seconds only, as a guest is:
// after them the stage's creature that comes up to him bites him.
TEST_F(FixtureQuestPlayTest, TheHostsOwnPlayerIsHurtOnceHisArrivalsProtectionIsOver) {
    for (const std::uint8_t playerClass : {std::uint8_t{0}, std::uint8_t{2}}) {
        SCOPED_TRACE(testing::Message() << "class " << int(playerClass));
        hostTheQuest();
        TestClient& a = joinAsHostsOwn(u"Hosty", playerClass);
        arrive(a);
        host->runCommand("execrul OTQuest.rul", 0);
        // The host's own client has the stage loaded at once: its ready
        // is there as the host loads the map, before the stage begins.
        for (int i = 0; i < 60 && w().mapName == "So_Druid.map"; ++i) {
            a.send({0xAD});
            a.send({0xC0});
            turn();
        }
        ASSERT_NE(w().mapName, "So_Druid.map");
        turns(160);
        ServerObject* u = unitOf(a);
        ASSERT_NE(u, nullptr);
        EXPECT_FALSE(u->enchantments & (1u << 23)) << "invulnerable past his arrival";
        ServerObject* c = nullptr;
        for (auto& [id, o] : w().objects)
            if (!o.deleted && !o.destroyed() && o.monsterData && o.hasClass(object_class::MONSTER))
                c = &o;
        ASSERT_NE(c, nullptr);
        const DirectionVector f = directionVector(static_cast<std::uint8_t>(c->facing));
        w().teleportObject(*u, w().frame, c->x + f.x * 60.0f, c->y + f.y * 60.0f);
        turn();
        u->health = u->maxHealth;
        bool hurt = false;
        for (int i = 0; i < 300 && !hurt; ++i) {
            turn();
            hurt = unitOf(a) && unitOf(a)->health < unitOf(a)->maxHealth;
        }
        EXPECT_TRUE(hurt) << "the creature came at him and bit him";
    }
}

} // namespace
} // namespace qor::server::test

#include "server/motion/wall_grid.h"

#include "qor/net/player_input.h"

namespace qor::server::test {
namespace {

// A stage's creature and where it stands.
struct StageCreature {
    std::uint32_t id;
    float x, y;
};

class FixtureQuestStageTest : public FixtureQuestPlayTest {
protected:
    std::vector<StageCreature> creatures() {
        std::vector<StageCreature> out;
        for (const auto& [id, o] : w().objects)
            if (!o.deleted && !o.destroyed() && o.monsterData && o.hasClass(object_class::MONSTER))
                out.push_back({o.id, o.x, o.y});
        return out;
    }
    const ServerObject* playerStart() {
        for (const auto& [id, o] : w().objects)
            if (!o.deleted && o.typeAtom && atomIs(o.typeAtom, "PlayerStart"))
                return &o;
        return nullptr;
    }
    // Whether the walls let a creature's eye through from (x0, y0) to
    // (x1, y1), as its sight tests them.
    bool wallsClear(float x0, float y0, float x1, float y1) {
        return w().traceRay(ray_mode::Doors | ray_mode::NearWindowsPass, nullptr, x0, y0, x1, y1);
    }
    // The player's client walks him one frame the way of (x, y).
    static void walkToward(TestClient& client, const ServerObject& unit, float x, float y) {
        const std::uint8_t facing = qor::directionOf(x - unit.x, y - unit.y);
        const std::vector<std::uint8_t> body = qor::net::encodePlayerInput({{1, facing}, {2, 0}});
        Bytes input{0x3F, static_cast<std::uint8_t>(body.size())};
        input.insert(input.end(), body.begin(), body.end());
        client.send(input);
    }
};

// Each stage opens on a full-screen page while the hosted world runs on
// behind it: a party of two standing still where it arrives, on every
// stage, is never touched in thirty seconds, whatever the host's class, and
// every creature still waits where the map put it. The stages' creatures
// once saw the start from across the room and came at once, biting the
// players to death behind the page.
TEST_F(FixtureQuestStageTest, APartyStandingStillAtEveryStagesStartIsUnhurtForThirtySeconds) {
    for (const Party& party :
         {Party{0, 1, "QuestWizard.plr"}, Party{1, 0, "Quester.plr"}, Party{2, 2, "QuestConjurer.plr"}}) {
        SCOPED_TRACE(testing::Message() << "classes " << int(party.hostClass) << " and " << int(party.guestClass));
        const auto [hosting, guest] = beginWith(party);
        ASSERT_FALSE(HasFatalFailure());
        TestClient& a = *hosting;
        TestClient& b = *guest;
        for (std::uint32_t stage = 1; stage <= 5; ++stage) {
            SCOPED_TRACE(testing::Message() << "stage " << stage << " on " << w().mapName);
            ASSERT_EQ(w().questStage, stage);
            arrive(a);
            arrive(b);
            turns(3);
            const std::vector<StageCreature> waiting = creatures();
            ASSERT_GE(waiting.size(), 2u);
            for (TestClient* c : {&a, &b}) {
                ServerObject* u = unitOf(*c);
                ASSERT_NE(u, nullptr);
                u->health = u->maxHealth;
            }
            // Thirty seconds standing still, the lowest health of each kept.
            std::uint16_t lowest[2] = {0xFFFF, 0xFFFF};
            for (int i = 0; i < 900; ++i) {
                turn();
                for (int k = 0; k < 2; ++k) {
                    const ServerObject* u = unitOf(k == 0 ? a : b);
                    ASSERT_NE(u, nullptr) << (k == 0 ? "the host" : "the guest") << " is gone after " << i;
                    lowest[k] = std::min(lowest[k], u->health);
                }
            }
            for (int k = 0; k < 2; ++k) {
                const ServerObject* u = unitOf(k == 0 ? a : b);
                EXPECT_EQ(lowest[k], u->maxHealth) << (k == 0 ? "the host" : "the guest") << " was hurt";
                EXPECT_FALSE(u->hasFlag(object_flag::DEAD));
            }
            for (const StageCreature& c : waiting) {
                const ServerObject* o = w().objectById(c.id);
                ASSERT_NE(o, nullptr);
                EXPECT_EQ(o->monsterData->enemy, 0u) << "creature " << c.id << " took an enemy";
                EXPECT_LT(std::hypot(o->x - c.x, o->y - c.y), 10.0f) << "creature " << c.id << " left its spot";
            }
            const std::string map = w().mapName;
            for (TestClient* c : {&a, &b}) {
                ServerObject* exit = questExit();
                ASSERT_NE(exit, nullptr);
                w().teleportObject(*unitOf(*c), w().frame, exit->x, exit->y);
                turns(3);
            }
            ASSERT_TRUE(waitForMapChange(map, 30)) << "the party moves on";
        }
    }
}

// Wherever the game sets a player down as a stage begins (a clear spot up
// to 60 from the start), the walls stand between him and every creature of
// the stage; and each creature looks out of the mouth of the closet it
// waits in: it sees straight ahead.
TEST_F(FixtureQuestStageTest, NoStagesCreatureSeesAnySpotTheGameSetsAPlayerDownOn) {
    hostTheQuest();
    TestClient& a = beginTheQuest(0);
    ASSERT_FALSE(HasFatalFailure());
    std::set<std::string> checked;
    for (std::uint32_t stage = 1; stage <= 5; ++stage) {
        SCOPED_TRACE(w().mapName);
        checked.insert(w().mapName);
        const ServerObject* start = playerStart();
        ASSERT_NE(start, nullptr);
        const std::vector<StageCreature> all = creatures();
        ASSERT_GE(all.size(), 2u);
        for (const StageCreature& c : all) {
            SCOPED_TRACE(testing::Message() << "creature at " << c.x - start->x << "," << c.y - start->y);
            int seen = 0;
            for (int r = 0; r <= 60; r += 5)
                for (int k = 0; k < 64; ++k) {
                    const float t = static_cast<float>(k) * 3.14159265f / 32;
                    const float x = start->x + static_cast<float>(r) * std::cos(t);
                    const float y = start->y + static_cast<float>(r) * std::sin(t);
                    seen += wallsClear(c.x, c.y, x, y) ? 1 : 0;
                }
            EXPECT_EQ(seen, 0) << "spots by the start in its sight";
            const ServerObject* o = w().objectById(c.id);
            ASSERT_NE(o, nullptr);
            const DirectionVector f = directionVector(static_cast<std::uint8_t>(o->facing));
            EXPECT_TRUE(wallsClear(c.x, c.y, c.x + f.x * 60, c.y + f.y * 60)) << "it sees out of its closet";
        }
        const std::string map = w().mapName;
        ServerObject* exit = questExit();
        ASSERT_NE(exit, nullptr);
        w().teleportObject(*unitOf(a), w().frame, exit->x, exit->y);
        ASSERT_TRUE(waitForMapChange(map, 30));
        arrive(a);
        turns(45);
    }
    EXPECT_EQ(checked.size(), 5u) << "every stage's map";
}

// A player who leaves the start and walks to a creature's closet comes into
// its sight at the mouth: it takes him for its enemy, comes at him and bites
// him. On each stage the host walks to another closet, so that over the
// five stages he has walked to each of the four.
TEST_F(FixtureQuestStageTest, APlayerWhoWalksToACreaturesClosetIsSeenAndBitten) {
    hostTheQuest();
    TestClient& a = beginTheQuest(0);
    ASSERT_FALSE(HasFatalFailure());
    std::set<std::pair<int, int>> visited; // the closets, by the creature's place from the start
    for (std::uint32_t stage = 1; stage <= 5; ++stage) {
        SCOPED_TRACE(w().mapName);
        arrive(a);
        turns(150); // past his arrival's protection, standing still
        ServerObject* u = unitOf(a);
        const ServerObject* start = playerStart();
        ASSERT_TRUE(u && start);
        std::vector<StageCreature> all = creatures();
        auto place = [&](const StageCreature& c) {
            return std::pair{static_cast<int>(std::lround((c.x - start->x) / 10)),
                             static_cast<int>(std::lround((c.y - start->y) / 10))};
        };
        // The last closet in the map's order he has not walked to yet: the
        // later ones only the stages with more creatures have.
        StageCreature target = all.front();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (!visited.count(place(*it))) {
                target = *it;
                break;
            }
        visited.insert(place(target));
        ServerObject* c = w().objectById(target.id);
        ASSERT_NE(c, nullptr);
        SCOPED_TRACE(testing::Message() << "the creature at " << target.x - start->x << "," << target.y - start->y);
        ASSERT_EQ(c->monsterData->enemy, 0u) << "it waited";
        // The closet's mouth: the farthest point before the creature, along
        // its look, that he can walk to straight from where he stands.
        const DirectionVector f = directionVector(static_cast<std::uint8_t>(c->facing));
        float mouthX = c->x, mouthY = c->y;
        for (float d = 60; d <= 120; d += 10) {
            const float x = c->x + f.x * d, y = c->y + f.y * d;
            bool clear = true;
            for (const float side : {-16.0f, 0.0f, 16.0f})
                clear = clear && wallsClear(u->x - f.y * side, u->y + f.x * side, x - f.y * side, y + f.x * side);
            if (clear) {
                mouthX = x;
                mouthY = y;
            }
        }
        ASSERT_NE(std::hypot(mouthX - c->x, mouthY - c->y), 0.0f) << "a way from the start to the mouth";
        u->health = u->maxHealth;
        bool seen = false, hurt = false;
        bool atMouth = false;
        for (int i = 0; i < 450 && !hurt; ++i) {
            u = unitOf(a);
            c = w().objectById(target.id);
            ASSERT_TRUE(u && c);
            atMouth = atMouth || std::hypot(u->x - mouthX, u->y - mouthY) < 8;
            if (atMouth)
                walkToward(a, *u, c->x, c->y);
            else
                walkToward(a, *u, mouthX, mouthY);
            turn();
            seen = seen || c->monsterData->enemy == u->id;
            hurt = u->health < u->maxHealth;
        }
        EXPECT_TRUE(atMouth) << "he reached the closet's mouth at " << mouthX - start->x << "," << mouthY - start->y
                             << ": he stands at " << u->x - start->x << "," << u->y - start->y;
        EXPECT_TRUE(seen) << "it took him for its enemy";
        EXPECT_TRUE(hurt) << "it came at him and bit him";
        const std::string map = w().mapName;
        ServerObject* exit = questExit();
        ASSERT_NE(exit, nullptr);
        w().teleportObject(*unitOf(a), w().frame, exit->x, exit->y);
        ASSERT_TRUE(waitForMapChange(map, 30));
    }
    EXPECT_EQ(visited.size(), 4u) << "every closet";
}

} // namespace
} // namespace qor::server::test

namespace qor::server::test {
namespace {

// A quest guest's life and death as his client plays them: his controls
// sent each frame over the wire, the game-over window's Continue, a file
// sent again.
class QuestDeathTest : public QuestGuestTest {
protected:
    // One frame of the client's controls: the facing, and Action when held.
    static void controls(TestClient& c, bool action) {
        std::vector<qor::net::ControlEntry> entries{{1, 0}};
        if (action)
            entries.push_back({6, 0});
        const std::vector<std::uint8_t> body = qor::net::encodePlayerInput(entries);
        Bytes input{0x3F, static_cast<std::uint8_t>(body.size())};
        input.insert(input.end(), body.begin(), body.end());
        c.sendNow(input);
    }
    void kill(TestClient& c) {
        ServerObject* u = unitOf(c);
        ASSERT_NE(u, nullptr);
        Fight ctx = host->simulation().fight(w().frame);
        w().damage(ctx, *u, nullptr, 0, 10000, 0);
    }
    bool dead(TestClient& c) { return !unitOf(c) || unitOf(c)->hasFlag(object_flag::DEAD); }
    // Presses Action as a player does, up then down, until he is back.
    bool pressUntilBack(TestClient& c, int presses) {
        for (int i = 0; i < presses && dead(c); ++i) {
            controls(c, false);
            turn();
            controls(c, true);
            turn();
        }
        return !dead(c);
    }
    // The extra lives his own client was last told he has.
    static int livesTold(const TestClient& c, std::uint16_t id) {
        int lives = -1;
        for (const Bytes& m : c.messagesWithCode(0xF0))
            if (m.size() >= 5 && m[1] == 0x04 && (m[3] | m[4] << 8) == id)
                lives = m[2];
        return lives;
    }
    // A guest of the class in the quest past his arrival's protection.
    TestClient& guestInPlay(std::uint8_t playerClass, const char* file) {
        hostWithLog();
        beginTheQuest(0);
        TestClient& b = guestComesIn(playerClass, file);
        turns(160);
        return b;
    }
};

// A player killed while he holds the attack button is not brought back by
// the button he died holding: only a press that begins after his death
// brings him back, however long he holds it.
TEST_F(QuestDeathTest, OnlyAPressBegunAfterHisDeathBringsAPlayerBack) {
    TestClient& b = guestInPlay(0, "Quester.plr");
    ASSERT_FALSE(HasFatalFailure());
    for (int i = 0; i < 10; ++i) {
        controls(b, true);
        turn();
    }
    kill(b);
    ASSERT_FALSE(HasFatalFailure());
    const int lives = unitOf(b)->playerData->extraLives;
    for (int i = 0; i < 150; ++i) {
        controls(b, true);
        turn();
    }
    EXPECT_TRUE(dead(b)) << "five seconds of the held button bring him back";
    EXPECT_EQ(unitOf(b)->playerData->extraLives, lives);
    controls(b, false);
    turn();
    controls(b, true);
    turn();
    EXPECT_FALSE(dead(b)) << "his press brings him back";
}

// After a game over, the game-over window's Continue brings the player
// back at once with the lives the game over gave him, and his client's
// ankh shows them from the game over on. His next death spends one of
// them, as any other.
TEST_F(QuestDeathTest, ContinueAfterAGameOverBringsThePlayerBackWithTheLivesItGave) {
    for (const std::uint8_t playerClass : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "class " << int(playerClass));
        const char* files[] = {"Quester.plr", "QuestWizard.plr", "QuestConjurer.plr"};
        TestClient& b = guestInPlay(playerClass, files[playerClass]);
        ASSERT_FALSE(HasFatalFailure());
        const std::uint16_t id = static_cast<std::uint16_t>(unitOf(b)->id);
        for (int death = 1; death <= 2; ++death) {
            kill(b);
            turns(60);
            ASSERT_TRUE(pressUntilBack(b, 60)) << "back after death " << death;
            turns(160);
        }
        kill(b);
        turns(3);
        ASSERT_NE(unitOf(b)->playerData->gameOverFrame, 0u) << "the game over";
        EXPECT_EQ(unitOf(b)->playerData->extraLives, 2);
        EXPECT_EQ(livesTold(b, id), 2) << "his ankh shows the lives given back";
        b.send({0xF0, 0x03});
        turns(3);
        EXPECT_FALSE(dead(b)) << "Continue brings him back";
        EXPECT_EQ(unitOf(b)->playerData->gameOverFrame, 0u);
        EXPECT_TRUE(anyHas(log, "continues after his game over")) << testing::PrintToString(log);
        turns(160);
        kill(b);
        turns(60);
        EXPECT_EQ(unitOf(b)->playerData->extraLives, 1) << "the next death spends a life";
        EXPECT_TRUE(pressUntilBack(b, 60)) << "and his press brings him back";
        EXPECT_EQ(livesTold(b, id), 1);
    }
}

// His character comes in once, at his join: the same file sent again
// after a game over gives back nothing the game over took, and sent after
// a death no spent life; he is told, the host's log says so, and he plays on.
TEST_F(QuestDeathTest, ACharacterSentAgainAfterHisJoinChangesNothing) {
    for (const bool afterGameOver : {true, false}) {
        SCOPED_TRACE(afterGameOver ? "after a game over" : "after a death");
        TestClient& b = guestInPlay(1, "QuestWizard.plr");
        ASSERT_FALSE(HasFatalFailure());
        for (int death = 1; death <= (afterGameOver ? 3 : 1); ++death) {
            kill(b);
            turns(60);
            if (death < 3) {
                ASSERT_TRUE(pressUntilBack(b, 60));
            }
            turns(160);
        }
        const PlayerData before = *unitOf(b)->playerData;
        log.clear();
        upload(b, "QuestWizard.plr");
        turns(3);
        ASSERT_NE(hosted(b), nullptr) << "still in";
        const PlayerData& now = *unitOf(b)->playerData;
        EXPECT_EQ(now.gold, before.gold);
        EXPECT_EQ(now.extraLives, before.extraLives);
        EXPECT_EQ(now.spellLevels, before.spellLevels);
        EXPECT_EQ(now.gameOverFrame, before.gameOverFrame);
        EXPECT_TRUE(anyHas(log, "not taken: his character came in at his join")) << testing::PrintToString(log);
        EXPECT_TRUE(anyHas(hostLines(b), "changes nothing"));
    }
}

} // namespace
} // namespace qor::server::test

namespace qor::server::test {
namespace {

// A quest host's rules hold from its start: while it still hosts the
// gathering map its quest begins from, a stock client's player is turned
// away with the reason, as he would be a moment later, and a quest guest
// is let in with his character kept for the quest's start, which he begins
// with it. The player hosting it comes in with the character he hosts with.
TEST_F(QuestGuestTest, AQuestHostTakesOnlyQuestCharactersFromItsStart) {
    hostWithLog();
    TestClient& a = joinAsHostsOwn(u"Hosty", 0);
    arrive(a);
    ASSERT_NE(unitOf(a), nullptr) << "the player hosting it";
    ASSERT_TRUE(w().flags & 0x80) << "still on the gathering map";
    ASSERT_FALSE(w().flags & world_flag::Quest);
    TestClient& stock = join(u"Stocky", 1);
    EXPECT_EQ(hosted(stock), nullptr) << "the stock player is turned away";
    EXPECT_TRUE(anyHas(log, "it takes quest characters only")) << testing::PrintToString(log);
    TestClient& quester = join(u"Questy", 1, true);
    ASSERT_NE(hosted(quester), nullptr) << "the quest guest is let in";
    arrive(quester);
    upload(quester, "QuestWizard.plr");
    EXPECT_TRUE(anyHas(log, "Questy's character kept for the quest's start")) << testing::PrintToString(log);
    ASSERT_NE(hosted(quester), nullptr) << "and stays";
    host->runCommand("execrul OTQuest.rul", 0);
    ASSERT_TRUE(waitForMapChange("So_Druid.map", 60));
    arrive(a);
    arrive(quester);
    EXPECT_TRUE(anyHas(log, "quest: Questy begins it with his own character")) << testing::PrintToString(log);
    ASSERT_NE(unitOf(quester), nullptr);
    EXPECT_EQ(unitOf(quester)->playerData->characterClass, 1);
    EXPECT_EQ(unitOf(quester)->playerData->spellLevels[27], 1) << "Fireball";
    // A stock client on the quest itself is turned away as before.
    TestClient& late = join(u"Latey", 0);
    EXPECT_EQ(hosted(late), nullptr);
}

} // namespace
} // namespace qor::server::test

namespace qor::server::test {
namespace {

// A watcher's press brings him into the quest while the party stands where
// players arrive: he is set down at a clear point near it, as the quest's
// arrival sets down the others, whoever stands on the start.
TEST_F(QuestDeathTest, AWatchersPressBringsHimInWhileThePartyStandsOnTheStart) {
    hostWithLog();
    TestClient& a = beginTheQuest(0);
    ASSERT_FALSE(HasFatalFailure());
    TestClient& b = guestComesIn(1, "QuestWizard.plr");
    ASSERT_FALSE(HasFatalFailure());
    turns(30);
    TestClient& c = join(u"Thirdy", 2, true);
    arrive(c);
    upload(c, "QuestConjurer.plr");
    ASSERT_NE(unitOf(c), nullptr);
    ASSERT_TRUE(unitOf(c)->playerData->stateFlags & 0x1) << "he watches";
    const ServerObject* start = nullptr;
    for (const auto& [id, o] : w().objects)
        if (atomName(o.typeAtom) == "PlayerStart" && !o.deleted)
            start = &o;
    ASSERT_NE(start, nullptr);
    // The whole party on the start, the watcher's unit (out of play) too.
    for (TestClient* p : {&a, &b, &c})
        w().teleportObject(*unitOf(*p), w().frame, start->x, start->y);
    turn();
    for (int i = 0; i < 5; ++i) {
        controls(c, false);
        turn();
    }
    controls(c, true);
    turn();
    ASSERT_FALSE(unitOf(c)->playerData->stateFlags & 0x1) << "his press brings him in";
    const ServerObject& u = *unitOf(c);
    EXPECT_LE(std::hypot(u.x - start->x, u.y - start->y), 61.0f) << "beside the start";
    for (TestClient* p : {&a, &b})
        EXPECT_GE(std::hypot(u.x - unitOf(*p)->x, u.y - unitOf(*p)->y), 24.0f) << "clear of the party";
    EXPECT_TRUE(w().traceRay(ray_mode::Doors, nullptr, start->x, start->y, u.x, u.y)) << "nothing between";
}

} // namespace
} // namespace qor::server::test
