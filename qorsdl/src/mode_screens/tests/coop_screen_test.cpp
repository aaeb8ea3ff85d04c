// The co-op campaign's screen over a real co-op client fed the host's
// encoders: the relayed scenes on a recording host-client interface, the
// chapter end and its one "done", the waiting lines, another member's talk
// in the console, the camera kept on a followed unit, the spell-bar check
// once a session, the campaign character refused when it is not one, the
// class refusal text and the entry.

#include "qorsdl/src/mode_screens/coop_screen.h"

#include "qorsdl/src/mode_screens/mode_screen_link.h"
#include "qorsdl/src/mode_screens/mode_ui_table.h"

#include "client/headless_client.h"
#include "modes/coop/client/coop_client.h"
#include "qor/core/files.h"
#include "qor/lobby/game_finder.h"
#include "qor/player/player_file.h"
#include "server/world/host_client.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace qorsdl {
namespace {

namespace coop = qor::coop;

struct Recorder : qor::server::HostClient {
    std::vector<std::string> calls;
    void blind() override { calls.push_back("blind"); }
    void unblind() override { calls.push_back("unblind"); }
    void fadeToBlack(int frames, bool over, std::function<void()>) override {
        calls.push_back("fade " + std::to_string(frames) + " " + std::to_string(over));
    }
    void setMapDrawn(bool on) override { calls.push_back("map " + std::to_string(on)); }
    void wideScreen(bool on) override { calls.push_back("wide " + std::to_string(on)); }
    void playMapIntro(bool on) override { calls.push_back("intro " + std::to_string(on)); }
    void endGame(int c) override { calls.push_back("end " + std::to_string(c)); }
    void playVoice(std::string_view file, int volume) override {
        calls.push_back("voice " + std::string(file) + " " + std::to_string(volume));
    }
    void stopAllFades() override { calls.push_back("stop"); }
};

struct Link : ModeScreenLink {
    Recorder cinematics;
    bool withCinematics = true;
    qor::client::HeadlessClient* client = nullptr;
    std::vector<std::string> messages;
    std::vector<std::vector<std::uint8_t>> stock;
    bool chapterOpen = false;
    bool coopSwitch = false, coopFlag = false;
    std::vector<std::uint16_t> friends;
    std::filesystem::path character, players;
    std::vector<std::filesystem::path> soloSaves;
    int spellResets = 0;
    ModeCamera view{100, 100, 2, 800, 600};
    std::optional<std::array<float, 2>> unit;

    std::int64_t frameNumber() const override { return 1; }
    qor::client::HeadlessClient* networkClient() override { return client; }
    void systemMessage(std::string_view text) override { messages.emplace_back(text); }
    std::map<std::string, std::string> table;
    std::string localize(const std::string& text) override {
        const auto it = table.find(text);
        return it == table.end() ? text : it->second;
    }
    bool withConsole = true;
    std::vector<std::pair<std::string, int>> console;
    bool consolePrint(std::string_view text, std::uint8_t colour) override {
        if (withConsole)
            console.emplace_back(text, colour);
        return withConsole;
    }
    std::optional<std::uint16_t> me;
    std::optional<std::uint16_t> localPlayerCode() const override { return me; }
    qor::server::HostClient* cinematicsLink() override { return withCinematics ? &cinematics : nullptr; }
    void cinematicsMessage(std::span<const std::uint8_t> m) override { stock.emplace_back(m.begin(), m.end()); }
    bool chapterScreenOpen() const override { return chapterOpen; }
    void setCoopCinematics(bool follower) override { coopSwitch = follower; }
    void setCoopFlag(bool on) override { coopFlag = on; }
    void setCoopFriends(std::vector<std::uint16_t> party) override { friends = std::move(party); }
    std::filesystem::path characterFile() const override { return character; }
    std::filesystem::path playersFolder() const override { return players; }
    bool keepSoloSave(const std::filesystem::path& file) override {
        soloSaves.push_back(file);
        return true;
    }
    void resetSpellBars() override { ++spellResets; }
    ModeCamera camera() const override { return view; }
    void moveCamera(float x, float y) override {
        view.x = x;
        view.y = y;
    }
    std::optional<std::array<float, 2>> unitPosition(std::uint16_t code) const override {
        return code == 42 ? unit : std::nullopt;
    }
};

struct Rig {
    qor::client::HeadlessClient client{qor::client::PlayerProfile{}, nullptr, {}, {}};
    coop::CoopClient coopClient{client};
    Link link;
    CoopUi screen{link};
    std::vector<std::vector<std::uint8_t>> sent;

    explicit Rig(bool host) {
        client.messageTap = [this](bool outgoing, std::span<const std::uint8_t> m) {
            if (outgoing)
                sent.emplace_back(m.begin(), m.end());
        };
        link.client = &client;
        screen.bind(&coopClient);
        coop::CoopState state;
        state.partySize = 3;
        state.isHost = host;
        state.characterHeld = true;
        receive(coop::encodeState(state));
    }
    void receive(const std::vector<std::uint8_t>& m) { client.modeHandlers.at(coop::kCoopCode)(m); }
    void frame() {
        screen.update(link);
        screen.drawScreen(link, nullptr, HudFrame{});
        screen.tick(link);
    }
};

coop::CinematicEvent event(std::uint8_t kind, std::uint8_t arg, std::uint16_t value = 0, std::string text = {}) {
    coop::CinematicEvent e;
    e.event = kind;
    e.arg = arg;
    e.value = value;
    e.text = std::move(text);
    return e;
}

TEST(CoopScreen, RelaysTheHostsScenesInOrder) {
    Rig rig(false);
    const std::vector<coop::CinematicEvent> events = {
        event(1, 0),
        event(2, 0),
        event(3, 1, 45),
        event(4, 1),
        event(5, 1),
        event(6, 0),
        event(7, 2),
        event(8, 80, 0, "War01Speech"),
        event(9, 0),
        event(200, 1),
        event(8, 80, 0, "../secret"),
        event(8, 80, 0, std::string(65, 'a')),
    };
    for (const auto& e : events)
        rig.receive(coop::encodeSceneEvent(e));
    rig.frame();
    EXPECT_EQ(rig.link.cinematics.calls,
              (std::vector<std::string>{"blind", "unblind", "fade 45 1", "map 1", "wide 1", "intro 0", "end 2",
                                        "voice War01Speech 80", "stop"}));
    EXPECT_TRUE(rig.coopClient.sceneEvents.empty());
    EXPECT_TRUE(rig.link.coopSwitch);
    EXPECT_TRUE(rig.link.coopFlag);

    for (const char* name : {"", "a/b", "a\\b", "c:x", ".."})
        EXPECT_FALSE(plainVoiceName(name)) << name;
    EXPECT_TRUE(plainVoiceName(std::string(64, 'v')));
}

TEST(CoopScreen, ChapterEndAndOneDone) {
    Rig rig(false);
    rig.receive(coop::encodeChapterEnd(3, 1));
    rig.frame();
    ASSERT_EQ(rig.link.stock.size(), 1u);
    EXPECT_EQ(rig.link.stock[0], (std::vector<std::uint8_t>{0xD6, 3, 1}));
    rig.frame(); // not seen open yet: nothing sent
    EXPECT_TRUE(rig.sent.empty());
    rig.link.chapterOpen = true;
    rig.frame();
    rig.link.chapterOpen = false;
    rig.frame();
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0], coop::encodeChapterDone());
    rig.link.chapterOpen = true;
    rig.frame();
    rig.link.chapterOpen = false;
    rig.frame();
    EXPECT_EQ(rig.sent.size(), 1u);
}

TEST(CoopScreen, WaitingLines) {
    Rig follower(false), leader(true);
    follower.receive(coop::encodeWaitCount(2, 3));
    follower.frame();
    follower.frame(); // unchanged: not again
    EXPECT_EQ(follower.link.messages, std::vector<std::string>{"Waiting for 2 of 3 to finish the chapter screen."});
    leader.receive(coop::encodeWaitCount(2, 3));
    leader.frame();
    EXPECT_EQ(leader.link.messages,
              std::vector<std::string>{"Waiting for 2 of 3 to finish the chapter screen (type ?skip to go on)"});
    follower.link.messages.clear();
    follower.receive(coop::encodeWaitCount(0, 3));
    follower.frame();
    follower.link.chapterOpen = true;
    follower.receive(coop::encodeWaitCount(1, 3));
    follower.frame();
    EXPECT_TRUE(follower.link.messages.empty());
}

coop::Talk talk(bool active, std::uint16_t talker, std::string text) {
    coop::Talk t;
    t.active = active;
    t.talker = talker;
    t.listener = active ? 0x8123 : 0;
    t.text = std::move(text);
    return t;
}

// Another member's talk shows in the console, once, by the string table's
// text for a story's key; the local player's own talk, a talk's end and an
// empty text show nothing.
TEST(CoopScreen, AnotherMembersTalkInTheConsole) {
    for (const bool host : {false, true}) {
        Rig rig(host);
        rig.link.me = 5;
        rig.link.table["[Con01a:Story]"] = "The guard tells his story.";
        rig.receive(coop::encodeTalk(talk(true, 7, "Con01a:Story")));
        rig.frame();
        rig.frame();
        using Lines = std::vector<std::pair<std::string, int>>;
        EXPECT_EQ(rig.link.console, (Lines{{"The guard tells his story.", 15}})) << host;
        rig.link.console.clear();
        rig.receive(coop::encodeTalk(talk(true, 5, "Con01a:Story")));
        rig.frame();
        rig.receive(coop::encodeTalk(talk(false, 7, "")));
        rig.frame();
        rig.receive(coop::encodeTalk(talk(true, 7, "")));
        rig.frame();
        EXPECT_TRUE(rig.link.console.empty()) << host;
        // A text that is no key of the table, bracketed or not, shows as it is.
        rig.receive(coop::encodeTalk(talk(true, 7, "Hello there")));
        rig.frame();
        rig.receive(coop::encodeTalk(talk(true, 7, "[Nowhere]")));
        rig.frame();
        EXPECT_EQ(rig.link.console, (Lines{{"Hello there", 15}, {"[Nowhere]", 15}})) << host;
    }
    // Without a network client no talk is the local player's; without a
    // console nothing is shown and nothing else changes.
    Rig rig(false);
    rig.receive(coop::encodeTalk(talk(true, 5, "Hi")));
    rig.frame();
    EXPECT_EQ(rig.link.console.size(), 1u);
    rig.link.withConsole = false;
    rig.receive(coop::encodeTalk(talk(true, 7, "Again")));
    rig.frame();
    EXPECT_EQ(rig.link.console.size(), 1u);
    EXPECT_TRUE(rig.link.messages.empty());
}

TEST(CoopScreen, NoticesCameraAndSpellBars) {
    Rig rig(false);
    rig.receive(coop::encodeNotice(1, "Tamsin fell"));
    rig.receive(coop::encodeSceneEvent([] {
        auto e = event(5, 1);
        e.subject = 42;
        return e;
    }()));
    rig.link.unit = std::array<float, 2>{100 + 600, 100};
    rig.frame();
    EXPECT_EQ(rig.link.messages, std::vector<std::string>{"Tamsin fell"});
    // At 600 the camera moves, on the pixel grid (zoom 2: halves).
    EXPECT_FLOAT_EQ(rig.link.view.x, 700);
    rig.link.unit = std::array<float, 2>{700.3f, 100.2f};
    rig.frame();
    EXPECT_FLOAT_EQ(rig.link.view.x, 700.5f);
    EXPECT_FLOAT_EQ(rig.link.view.y, 100);
    rig.link.unit = std::array<float, 2>{700.5f + 700, 100};
    rig.frame();
    EXPECT_FLOAT_EQ(rig.link.view.x, 700.5f);
    // No character file: the bars emptied, once a session.
    EXPECT_EQ(rig.link.spellResets, 1);
    rig.screen.bind(&rig.coopClient);
    rig.frame();
    EXPECT_EQ(rig.link.spellResets, 2);
    // The leader's bars are its own.
    Rig leader(true);
    leader.frame();
    EXPECT_EQ(leader.link.spellResets, 0);
}

TEST(CoopScreen, CampaignCharacterNamesAndJunk) {
    EXPECT_EQ(keptCoopCharacter("/p/Hero.plr"), std::filesystem::path("/p/Hero (Co-op).plr"));
    EXPECT_EQ(keptCoopCharacter("/p/Hero (Co-op).plr"), std::filesystem::path("/p/Hero (Co-op).plr"));
    qor::testdata::TempFolder folder("qor-coop-keep");
    Rig rig(false);
    rig.link.character = folder.path() / "Hero.plr";
    const std::vector<std::uint8_t> junk(900, 0x5A);
    for (const auto& chunk : coop::encodeCharacterChunks(junk))
        rig.receive(chunk);
    ASSERT_TRUE(rig.coopClient.characterReady);
    rig.frame();
    EXPECT_FALSE(rig.coopClient.characterReady);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Hero (Co-op).plr"));
}

// The log lines while it lives.
struct Logged {
    std::vector<std::string> lines;
    SDL_LogOutputFunction previous = nullptr;
    void* previousData = nullptr;
    Logged() {
        SDL_GetLogOutputFunction(&previous, &previousData);
        SDL_SetLogOutputFunction(
            [](void* self, int, SDL_LogPriority, const char* m) { static_cast<Logged*>(self)->lines.emplace_back(m); },
            this);
    }
    ~Logged() { SDL_SetLogOutputFunction(previous, previousData); }
    Logged(const Logged&) = delete;
    Logged& operator=(const Logged&) = delete;
    bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

// A character file's plain bytes of `size` (a multiple of 8, at least 24).
std::vector<std::uint8_t> characterBytes(std::size_t size) {
    qor::player::PlayerFile file;
    file.sections.push_back({99, std::vector<std::uint8_t>(size - 16, 0x5A)});
    std::vector<std::uint8_t> bytes = file.encode();
    bytes.resize(size);
    return bytes;
}

// The host's campaign character goes beside the player's, small as it is,
// and becomes a solo save; one too big or not a character file is dropped
// with nothing written, and the old kept file stays.
TEST(CoopScreen, CampaignCharacterWrittenBesideThePlayers) {
    qor::testdata::installTestKeyTable();
    qor::testdata::TempFolder folder("qor-coop-write");
    Logged log;
    Rig rig(false);
    rig.link.players = folder.path();
    rig.link.character = folder.path() / "Save" / "Hero.plr";
    const std::filesystem::path kept = folder.path() / "Save" / "Hero (Co-op).plr";
    const std::vector<std::uint8_t> good = characterBytes(600); // under the writer's small-file limit
    for (const auto& chunk : coop::encodeCharacterChunks(good))
        rig.receive(chunk);
    ASSERT_TRUE(rig.coopClient.characterReady);
    rig.frame();
    EXPECT_FALSE(rig.coopClient.characterReady);
    ASSERT_TRUE(std::filesystem::exists(kept));
    const std::vector<std::uint8_t> disk = qor::readFile(kept);
    EXPECT_EQ(disk.size(), 600u);
    EXPECT_EQ(qor::testdata::decipherFile(27, disk), good);
    EXPECT_EQ(rig.link.soloSaves, std::vector<std::filesystem::path>{kept});
    EXPECT_TRUE(log.has("coop: kept the campaign's character in " + kept.string()));

    // The client's own limit keeps what it puts together small; the screen
    // checks again what it is handed.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } bad[] = {{"over 1 MiB", characterBytes((std::size_t{1} << 20) + 8)},
               {"not a character file", std::vector<std::uint8_t>(800, 0xA5)},
               {"no sections", std::vector<std::uint8_t>(8, 0)}};
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        log.lines.clear();
        rig.coopClient.character = c.bytes;
        rig.coopClient.characterReady = true;
        rig.frame();
        EXPECT_FALSE(rig.coopClient.characterReady);
        EXPECT_TRUE(log.has("coop: the host's campaign character isn't a character file"));
        EXPECT_EQ(qor::readFile(kept), disk);
        EXPECT_EQ(rig.link.soloSaves.size(), 1u);
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::recursive_directory_iterator(folder.path()))
        ++files;
    EXPECT_EQ(files, 2u); // Save and the kept file
}

// A follower whose character no solo game saved (the file a join keeps:
// its GUI, file-info and music sections, bars in its GUI section) starts
// with the bars of a new solo character, once a session, with the log
// line; one whose file has the game section a solo game writes keeps his.
TEST(CoopScreen, SpellBarsEmptiedForACharacterNoSoloGameSaved) {
    qor::testdata::installTestKeyTable();
    qor::testdata::TempFolder folder("qor-coop-bars");
    const auto fileOf = [&folder](const char* name, std::initializer_list<std::uint32_t> ids) {
        qor::player::PlayerFile file;
        for (const std::uint32_t id : ids)
            file.sections.push_back({id, std::vector<std::uint8_t>(24, 0x11)});
        const auto path = folder.path() / name;
        qor::player::writePlayerFile(path, file);
        return path;
    };
    using namespace qor::player;
    const struct {
        const char* what;
        std::filesystem::path file;
        int resets;
    } cases[] = {
        {"kept from joins", fileOf("Joined.plr", {guiSection, fileInfoSection, musicSection}), 1},
        {"saved by a solo game", fileOf("Solo.plr", {fileInfoSection, guiSection, gameDataSection}), 0},
        {"unreadable", folder.write("Junk.plr", std::vector<std::uint8_t>(40, 0xA5)), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Logged log;
        Rig rig(false);
        rig.link.character = c.file;
        rig.frame();
        rig.frame();
        EXPECT_EQ(rig.link.spellResets, c.resets);
        EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(),
                             "coop: a character no solo game saved: its spell bars empty, as a new solo "
                             "character's"),
                  c.resets);
    }
}

TEST(CoopScreen, ClassRefusalAndEntry) {
    Rig rig(false);
    qor::lobby::FoundGame row;
    row.extension.emplace();
    row.extension->valid = true;
    row.extension->hostFeatures = 0x10;
    const struct {
        std::uint8_t bits;
        const char* text;
    } cases[] = {{6, "This co-op campaign is for Warrior characters only."},
                 {5, "This co-op campaign is for Wizard characters only."},
                 {3, "This co-op campaign is for Conjurer characters only."},
                 {0, "This co-op campaign doesn't take characters of your class."}};
    for (const auto& c : cases) {
        row.statusLow = c.bits;
        EXPECT_EQ(rig.screen.joinFailure(7, &row), std::optional<std::string>(c.text));
    }
    EXPECT_FALSE(rig.screen.joinFailure(6, &row));
    EXPECT_FALSE(rig.screen.joinFailure(7, nullptr));
    // The row as the browser reads it from a campaign host's answer: the
    // classes refused (all but the campaign's) in the low bits of the status
    // byte, beside its own closed and password bits.
    const char* only[] = {cases[0].text, cases[1].text, cases[2].text};
    for (std::uint8_t playerClass = 0; playerClass < 3; ++playerClass) {
        qor::net::ServerInfo info;
        info.access18 = static_cast<std::uint8_t>(0x30 | (7u & ~(1u << playerClass)));
        qor::lobby::FoundGame answered;
        static_cast<qor::lobby::GameInfo&>(answered) = qor::lobby::gameInfoFromServerInfo(info, {});
        answered.extension = row.extension;
        EXPECT_EQ(rig.screen.joinFailure(7, &answered), std::optional<std::string>(only[playerClass])) << +playerClass;
    }
    row.extension->hostFeatures = 0;
    EXPECT_FALSE(rig.screen.joinFailure(7, &row));

    EXPECT_EQ(describeCoopCampaign(0), "the Warrior campaign");
    EXPECT_EQ(describeCoopCampaign(1), "the Wizard campaign");
    EXPECT_EQ(describeCoopCampaign(2), "the Conjurer campaign");
    EXPECT_EQ(describeCoopCampaign(9), "the Conjurer campaign");
    std::vector<ModeUiEntry> table;
    registerModeUi_coop(table);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].name, "coop");
    ASSERT_TRUE(table[0].campaign);
    EXPECT_EQ(table[0].campaign->folder, std::filesystem::path("Save") / "Coop");
    EXPECT_EQ(table[0].campaign->label, "co-op");
    EXPECT_TRUE(table[0].switches.empty());
}

TEST(CoopScreen, AnotherModesClientIsInert) {
    Rig rig(false);
    struct Other : qor::modes::ClientMode {};
    Other other;
    rig.screen.bind(&other);
    rig.receive(coop::encodeNotice(1, "hello"));
    rig.receive(coop::encodeSceneEvent(event(1, 0)));
    rig.frame();
    EXPECT_TRUE(rig.link.messages.empty());
    EXPECT_TRUE(rig.link.cinematics.calls.empty());
    EXPECT_FALSE(rig.link.coopFlag);
    rig.screen.bind(nullptr);
    EXPECT_FALSE(rig.link.coopSwitch);
}

} // namespace
} // namespace qorsdl
