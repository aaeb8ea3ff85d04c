#pragma once

// A director over a fake game host on the fixture game's Estate, saved as
// the session's map "Workshop"; members are fake players whose messages the
// test reads, or real session clients wired to the director.

#include "mapedit/document/read_document.h"
#include "mapedit/edits/edit_codec.h"
#include "mapedit/session/session_client.h"
#include "mapedit/session/session_document.h"
#include "server/edit_session/director.h"
#include "server/edit_session/tests/director_test_access.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qor::server::testing {

using Bytes = std::vector<std::uint8_t>;
using mapedit::SessionKind;

inline const things::ThingDb& things() {
    static const things::ThingDb db = testdata::fixtureThingDb();
    return db;
}

inline StockKeys keys() {
    return StockKeys(testdata::testKeyTable());
}

// The fixture game, written once, with Estate copied to maps/Workshop.
inline const std::filesystem::path& gameFolder() {
    static testdata::TempFolder folder("qor-edit-session");
    static const bool written = [] {
        testdata::writeFixtureGame(folder.path());
        std::filesystem::create_directories(folder / "maps" / "Workshop");
        std::filesystem::copy_file(folder / "maps" / "Estate" / "Estate.map",
                                   folder / "maps" / "Workshop" / "Workshop.map",
                                   std::filesystem::copy_options::overwrite_existing);
        return true;
    }();
    (void)written;
    return folder.path();
}

inline EditSessionDirector::Config workshopConfig() {
    EditSessionDirector::Config c;
    c.mapsFolder = gameFolder() / "maps";
    c.mapName = "Workshop";
    c.keys = keys();
    return c;
}

// The Workshop session on a maps folder of the test's own, which a host's
// publish may rewrite: the fixture's map copied into it.
inline EditSessionDirector::Config workshopConfigIn(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "maps" / "Workshop");
    std::filesystem::copy_file(gameFolder() / "maps" / "Workshop" / "Workshop.map",
                               folder / "maps" / "Workshop" / "Workshop.map");
    EditSessionDirector::Config c = workshopConfig();
    c.mapsFolder = folder / "maps";
    return c;
}

class FakeHost final : public SessionHost {
public:
    std::vector<SessionPlayer> table;
    std::map<std::uint8_t, std::size_t> backlogs;
    std::uint8_t localPlayer = 255;
    std::vector<bool> cantDieCalls;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> loaded;
    // Every game message sent, per player, reliable and not.
    std::map<std::uint8_t, std::vector<Bytes>> reliable;
    std::map<std::uint8_t, std::vector<Bytes>> unreliable;
    // Clients the messages are delivered to as they are sent.
    std::map<std::uint8_t, mapedit::SessionClient*> clients;

    SessionPlayer& add(std::uint8_t id, std::string name, bool own = true) {
        SessionPlayer p;
        p.id = id;
        p.name = std::move(name);
        p.inGame = true;
        p.peer = true;
        p.ownClient = own;
        table.push_back(p);
        std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        return player(id);
    }
    SessionPlayer& player(std::uint8_t id) {
        for (SessionPlayer& p : table)
            if (p.id == id)
                return p;
        throw std::logic_error("no such player");
    }
    void remove(std::uint8_t id) {
        std::erase_if(table, [&](const SessionPlayer& p) { return p.id == id; });
    }

    std::vector<SessionPlayer> players() const override { return table; }
    std::size_t backlog(std::uint8_t player) const override {
        auto it = backlogs.find(player);
        std::size_t n = it == backlogs.end() ? 0 : it->second;
        if (auto f = inFlight.find(player); f != inFlight.end())
            n += f->second.size();
        return n;
    }
    // Players whose reliable messages travel as over a real link: held in
    // flight, as the backlog, until deliver() (one round trip) hands them
    // to their client.
    std::set<std::uint8_t> paced;
    std::map<std::uint8_t, std::vector<Bytes>> inFlight;
    void deliver() {
        for (auto& [id, messages] : inFlight) {
            std::vector<Bytes> going;
            going.swap(messages);
            for (const Bytes& bytes : going)
                if (auto it = clients.find(id); it != clients.end())
                    it->second->readMessages(bytes.data(), bytes.size());
        }
    }
    std::map<std::uint8_t, std::size_t> gaps;
    std::size_t sequenceGap(std::uint8_t player) const override {
        auto it = gaps.find(player);
        return it == gaps.end() ? 0 : it->second;
    }
    bool sendReliable(std::uint8_t id, std::span<const std::uint8_t> bytes) override {
        if (!ownPeer(id))
            return false;
        if (paced.contains(id)) {
            inFlight[id].emplace_back(bytes.begin(), bytes.end());
            return true;
        }
        reliable[id].emplace_back(bytes.begin(), bytes.end());
        if (auto it = clients.find(id); it != clients.end())
            it->second->readMessages(bytes.data(), bytes.size());
        return true;
    }
    bool sendUnreliable(std::uint8_t id, std::span<const std::uint8_t> bytes) override {
        if (!ownPeer(id))
            return false;
        unreliable[id].emplace_back(bytes.begin(), bytes.end());
        return true;
    }
    bool isLocalPlayer(std::uint8_t id) const override { return id == localPlayer; }
    void setPlayersCantDie(bool on) override { cantDieCalls.push_back(on); }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> mapObjects() const override { return loaded; }
    // A real world the live object updates work on, when a test gives one.
    World* liveWorld = nullptr;
    std::uint32_t frame = 100;
    World* world() override { return liveWorld; }
    std::uint32_t worldFrame() const override { return frame; }
    std::vector<std::pair<std::string, std::uint32_t>> mapChanges;
    int republished = 0;
    void changeMap(const std::string& name, std::uint32_t modeFlags) override {
        mapChanges.emplace_back(name, modeFlags);
    }
    void republishMap() override { ++republished; }
    std::vector<bool> scoreless;
    bool over = false;
    void setScoreless(bool on) override { scoreless.push_back(on); }
    bool gameOver() const override { return over; }
    void clearGameOver() override { over = false; }

private:
    bool ownPeer(std::uint8_t id) const {
        for (const SessionPlayer& p : table)
            if (p.id == id)
                return p.peer && p.ownClient;
        return false;
    }
};

// Whole session messages out of a list of game messages.
inline std::vector<mapedit::SessionMessage> assemble(const std::vector<Bytes>& packets) {
    mapedit::ChunkAssembly a;
    std::vector<mapedit::SessionMessage> out;
    for (const Bytes& p : packets)
        if (auto m = mapedit::assembleSessionMessage(a, p.data(), p.size()))
            out.push_back(std::move(*m));
    return out;
}

inline std::vector<std::uint8_t> kinds(const std::vector<mapedit::SessionMessage>& messages) {
    std::vector<std::uint8_t> out;
    for (const auto& m : messages)
        out.push_back(m.kind);
    return out;
}

inline std::uint8_t k(SessionKind kind) {
    return static_cast<std::uint8_t>(kind);
}

class DirectorTest : public ::testing::Test {
protected:
    FakeHost host;
    std::vector<std::string> logLines;
    std::unique_ptr<EditSessionDirector> director;
    std::uint32_t clock = 1000;
    std::map<std::uint8_t, std::uint32_t> counters;

    void make(EditSessionDirector::Config c = workshopConfig()) {
        c.log = [this](const std::string& line) { logLines.push_back(line); };
        director = std::make_unique<EditSessionDirector>(things(), std::move(c));
    }
    void SetUp() override { make(); }

    // The script's compiles run beside the director: a step waits for the
    // one running, so that its result comes in that step, as it does on a
    // host whose frame outlasts a compile. Off, a step only takes what has
    // finished.
    bool awaitCompiles = true;
    void step(std::uint32_t advance = 10) {
        clock += advance;
        if (awaitCompiles)
            EditSessionDirectorTestAccess::awaitScriptCompile(*director);
        director->step(host, clock);
    }
    void stepAt(std::uint32_t at) {
        clock = at;
        if (awaitCompiles)
            EditSessionDirectorTestAccess::awaitScriptCompile(*director);
        director->step(host, clock);
    }
    // One session message from a player, split as a client splits it.
    void say(std::uint8_t id, SessionKind kind, const Bytes& payload) {
        for (const Bytes& p : mapedit::sessionPackets(k(kind), payload.data(), payload.size(), counters[id]))
            director->queueIncoming(id, p);
    }
    void joinAs(std::uint8_t id, std::string name, std::uint8_t role = 0) {
        host.add(id, std::move(name));
        step();
        say(id, SessionKind::Join, mapedit::encodeSessionJoin({0}));
        step();
        if (role == EditSessionDirector::Editor)
            director->grant(host, id, false);
        take(id);
    }
    // What a player was sent since the last call.
    std::vector<mapedit::SessionMessage> take(std::uint8_t id) {
        auto out = assemble(host.reliable[id]);
        host.reliable[id].clear();
        return out;
    }
    std::vector<mapedit::SessionMessage> takeKind(std::uint8_t id, SessionKind kind) {
        std::vector<mapedit::SessionMessage> out;
        for (auto& m : take(id))
            if (m.kind == k(kind))
                out.push_back(std::move(m));
        return out;
    }
    bool logged(const std::string& line) const {
        return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
    }
    Bytes op(std::uint32_t token, const mapedit::Edit& edit, std::uint32_t base = 0) {
        return mapedit::encodeSessionOp({token, mapedit::encodeEdit(edit, things()), base});
    }
};

// A director on a copy of the Workshop in a maps folder of the test's own,
// which a publish may rewrite, with the local player Hal (1) and the editor
// Ann (2) joined.
class OwnMapsTest : public DirectorTest {
protected:
    explicit OwnMapsTest(std::string_view folderTag) : folder(folderTag) {}

    testdata::TempFolder folder;

    void SetUp() override {
        EditSessionDirector::Config c = workshopConfigIn(folder.path());
        make(std::move(c));
        host.localPlayer = 1;
        joinAs(1, "Hal");
        joinAs(2, "Ann", EditSessionDirector::Editor);
    }
};

} // namespace qor::server::testing
