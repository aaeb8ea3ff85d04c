#pragma once

// An edit session over loopback UDP as the program runs one: the in-process
// host with the session's director on the stock-size map, its game at 30
// frames a second, and members that are each the program's own connection
// (extension block, stock join) with a session client on it. "Editor A" and
// "Editor B" are editors, the others watch.

#include "full_map.h"
#include "mapedit/session/session_client.h"
#include "mapedit/session/session_packets.h"
#include "qor/core/program_log.h"
#include "qorsdl/src/host/local_host.h"
#include "qorsdl/src/session/live_session.h"
#include "server/host/tests/host_fixture.h"

#include "qor/tables/game_data.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace qor::bench::loopback {

using Clock = std::chrono::steady_clock;
namespace mapedit = qor::mapedit;

inline double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// One member: the game's connection and the session client on it, as the
// program wires them; the session's Join goes out once the host said Hello.
struct Member {
    qor::testdata::TempFolder downloads{"qor-round-trip-member"};
    std::unique_ptr<qorsdl::LiveSession> live;
    std::unique_ptr<mapedit::SessionClient> session;
    std::vector<mapedit::SessionEvent> events;
    std::string lastNote;

    Member(const std::string& address, const std::string& name, const std::filesystem::path& gameFolder) {
        const qor::bench::FullMap& m = qor::bench::fullMap();
        qor::client::PlayerProfile profile;
        profile.name = name;
        profile.serial = "1234";
        live = std::make_unique<qorsdl::LiveSession>(
            address, profile, m.things, gameFolder, downloads.path(), true, 0, 0, [] { return qorsdl::hostTick(); },
            [](const std::string&) {});
        session = std::make_unique<mapedit::SessionClient>(
            m.things,
            [this](std::vector<std::uint8_t> bytes, bool reliable) {
                if (reliable)
                    live->client.sendReliable(std::move(bytes));
                else
                    live->client.send(std::move(bytes));
            },
            downloads.path(), m.keys);
        // What the connection last said: why it failed, when it did.
        live->onEvent = [this](const qor::client::ClientEvent& e) {
            if (e.kind == qor::client::ClientEvent::Disconnected || e.kind == qor::client::ClientEvent::Log)
                lastNote = e.text;
        };
        mapedit::SessionClient* s = session.get();
        live->client.modeHandlers[mapedit::sessionMessageCode] = [s](std::span<const std::uint8_t> bytes) {
            s->readMessages(bytes.data(), bytes.size());
        };
    }
    void pump() {
        live->pump();
        if (session->helloReceived() && !session->joinSent())
            session->join();
        for (mapedit::SessionEvent& e : session->takeEvents())
            events.push_back(std::move(e));
    }
    bool committed(mapedit::SessionEventKind kind, std::uint32_t token) const {
        return std::any_of(events.begin(), events.end(),
                           [&](const mapedit::SessionEvent& e) { return e.kind == kind && e.a == token; });
    }
};

struct LoopbackSession {
    std::filesystem::path maps = qor::bench::mapsFolderWithFullMap("round-trip/maps", "Workbench");
    std::filesystem::path dataFolder = maps.parent_path();
    qor::things::GameData gameData{qor::server::test::kHostGameData};
    qor::testdata::TempFolder emptyGame{"qor-round-trip-empty"};
    std::unique_ptr<qorsdl::LocalHost> host;
    std::string address;
    std::vector<std::unique_ptr<Member>> members;

    LoopbackSession() {
        qor::testdata::installTestKeyTable();
        qor::setProgramLog([](const std::string&) {});
        const qor::bench::FullMap& m = qor::bench::fullMap();
        qorsdl::HostSettings s;
        s.map = "Workbench";
        s.port = 0;
        s.loopbackOnly = true;
        s.serverName = "Bench";
        s.updateRate = 30;
        s.maxPlayers = 16;
        qor::server::EditSessionDirector::Config c;
        c.mapsFolder = maps;
        c.mapName = "Workbench";
        c.keys = m.keys;
        c.alwaysEditors = {"Editor A", "Editor B"};
        s.editSession = c;
        host = std::make_unique<qorsdl::LocalHost>(m.things, nullptr, gameData, nullptr, dataFolder, s);
        host->pump();
        address = "127.0.0.1:" + std::to_string(host->boundPort());
    }
    ~LoopbackSession() {
        members.clear();
        qorsdl::LocalHost::finish(host);
        qorsdl::LocalHost::shutdown(2000);
        qor::setProgramLog({});
    }
    void pump() {
        host->pump();
        for (auto& m : members)
            m->pump();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    template <class Done>
    bool until(Done&& done, double limitMs = 30000) {
        const auto start = Clock::now();
        while (!done()) {
            if (msSince(start) > limitMs)
                return false;
            pump();
        }
        return true;
    }
    Member& add(const std::string& name, const std::filesystem::path& gameFolder) {
        members.push_back(std::make_unique<Member>(address, name, gameFolder));
        return *members.back();
    }
    // The two editors and six viewers, all in step.
    bool start() {
        add("Editor A", dataFolder);
        add("Editor B", dataFolder);
        for (int i = 3; i <= 8; ++i)
            add("Viewer " + std::to_string(i), dataFolder);
        return until([&] {
            for (auto& m : members)
                if (!m->session->inStep())
                    return false;
            return members[0]->session->role() == 2 && members[1]->session->role() == 2;
        });
    }
};

} // namespace qor::bench::loopback
