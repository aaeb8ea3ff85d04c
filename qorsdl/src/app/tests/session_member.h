#pragma once

// A member of a live edit session that a test runs in its own process: the
// front end's connection to the host (its extension block and the stock
// join) with a session client riding the game's 0xF6 messages, as a joined
// qorcore has them, without a window. And what a hostile member sends: many
// objects under long names alike but for their ends, and scripts whose every
// line names one of them a character off, each name's search for close names
// the costly kind.

#include "mapedit/edits/edit.h"
#include "mapedit/session/session_client.h"
#include "qorsdl/src/session/live_session.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qorsdl::test {

class SessionMember {
public:
    SessionMember(const std::string& address, const std::string& name, const qor::things::ThingDb& things,
                  const std::filesystem::path& gameFolder, const std::filesystem::path& downloads)
        : live(address, profileOf(name), things, gameFolder, downloads, false, 0, 0, LiveSession::Clock{},
               [](const std::string&) {}),
          session(
              things,
              [this](std::vector<std::uint8_t> bytes, bool reliable) {
                  if (reliable)
                      live.client.sendReliable(std::move(bytes));
                  else
                      live.client.send(std::move(bytes));
              },
              downloads, qor::StockKeys{}, gameFolder / "maps") {
        live.client.modeHandlers[qor::mapedit::sessionMessageCode] = [this](std::span<const std::uint8_t> bytes) {
            session.readMessages(bytes.data(), bytes.size());
        };
    }
    SessionMember(const SessionMember&) = delete;
    SessionMember& operator=(const SessionMember&) = delete;

    // What a joined qorcore does each frame: the connection pumped, the
    // session joined once the host greets it.
    void pump() {
        live.pump();
        if (session.helloReceived() && !session.joinSent())
            session.join();
    }
    bool inGame() const { return live.client.state == qor::client::ClientState::InGame; }
    bool editor() const { return session.inStep() && session.role() == 2; }

    LiveSession live;
    qor::mapedit::SessionClient session;

private:
    static qor::client::PlayerProfile profileOf(const std::string& name) {
        qor::client::PlayerProfile p;
        p.name = name;
        p.playerClass = 1;
        p.serial = "1234";
        return p;
    }
};

// 2,000 barrels under 255-byte names that share their first 251 bytes, in
// rows from (100, 100), with ids from `firstId`: one op, within a member's
// share.
inline qor::mapedit::Edit alikeNamedObjects(std::uint32_t firstId, std::uint32_t count = 2000) {
    qor::mapedit::AddObjectsOp add;
    for (std::uint32_t i = 0; i < count; ++i) {
        qor::mapedit::DocObject o;
        o.typeName = "Barrel";
        o.header.x = 100.0f + static_cast<float>(i % 200) * 20.0f;
        o.header.y = 100.0f + static_cast<float>(i / 200) * 20.0f;
        o.header.version = 62; // details without the later fields
        o.header.detailsFlag = 1;
        o.header.details.emplace();
        o.header.details->scriptName = std::string(251, 'n') + std::to_string(1000 + i);
        add.objects.push_back({firstId + i, std::move(o)});
    }
    return qor::mapedit::Edit{"Place", {std::move(add)}};
}

// A script of about `bytes` bytes whose every line names one of those
// objects a byte off, at a place that moves along the shared part.
inline std::string scriptOfAlikeNames(std::size_t bytes, std::uint32_t count = 2000) {
    std::string source = "void Lookups()\n{\n";
    for (std::size_t n = 0; source.size() < bytes; ++n) {
        std::string name = std::string(251, 'n') + std::to_string(1000 + n % count);
        name[100 + n / count % 150] = 'x';
        source += "    ObjectOn(Object(\"" + name + "\"));\n";
    }
    source += "}\n";
    return source;
}

} // namespace qorsdl::test
