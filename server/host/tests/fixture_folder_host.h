#pragma once

// A game host on one map of the fixture game folder, with the folder's own
// thing database, monster table, rules and modifier table as the program
// loads them.

#include "server/host/tests/host_fixture.h"
#include "server/world/handler_atom.h"

#include "testdata/fixture_game.h"
#include "testdata/test_key_table.h"

#include "qor/crypto/cipher.h"
#include "qor/crypto/key_table.h"
#include "qor/tables/game_data.h"
#include "qor/tables/modifier_db.h"
#include "qor/tables/monster_db.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace qor::server::test {

class FixtureFolderHostTest : public HostTest {
protected:
    std::optional<qor::things::MonsterDb> monsters;
    std::optional<qor::things::GameData> folderRules;
    std::optional<qor::things::ModifierDb> folderModifiers;

    // Writes the folder and hosts `map`: a map of the folder by name, or a
    // map file elsewhere by its path; with the folder's modifier table when
    // asked (what may be wielded and worn, and the weapons' blows).
    void hostFolderMap(const std::filesystem::path& map, bool withModifiers = false,
                       const std::function<void(GameHost::Options&)>& tweak = {}) {
        things = qor::testdata::fixtureThingDb();
        qor::testdata::writeFixtureGame(folder / "game");
        const std::string table = qor::testdata::fixtureMonsterTable();
        monsters.emplace(table.data(), table.size(), true);
        qor::testdata::installTestKeyTable();
        folderRules.emplace(qor::things::loadGameData(folder / "game" / "gamedata.bin"));
        GameHost::Options o = baseOptions();
        o.monsters = &*monsters;
        o.gameData = &*folderRules;
        if (withModifiers) {
            folderModifiers.emplace(qor::things::loadModifierDb(folder / "game" / "modifier.bin"));
            o.modifiers = &*folderModifiers;
        }
        if (tweak)
            tweak(o);
        const std::filesystem::path file =
            map.has_parent_path() ? map : folder / "game" / "maps" / map / (map.string() + ".map");
        host = std::make_unique<GameHost>(things, file, o);
    }

    // A solo map starts with a second's pause: the turns until it ends.
    void waitOutTheStartPause() {
        for (int i = 0; i < 100 && (host->world().flags & world_flag::Paused); ++i)
            turn();
        ASSERT_FALSE(host->world().flags & world_flag::Paused);
    }

    // A player of peer 1 through MSG_CLIENT_ACCEPT, MSG_INCOMING_CLIENT and
    // MSG_CLIENT_READY: his unit, or none.
    ServerObject* arriveAs(std::u16string name, std::uint8_t playerClass = 0) {
        const Bytes accept = qor::net::encodeToBytes(acceptFor(std::move(name), playerClass));
        host->handleClientMessages(1, accept.data(), accept.size());
        const Bytes ready{0xAD, 0xC0};
        host->handleClientMessages(1, ready.data(), ready.size());
        return host->playerObject(1);
    }

    // The folder's character file `name` as the client uploads it,
    // deciphered, taken as the host takes a finished upload.
    void upload(const TestClient& client, const char* name) {
        std::ifstream in(folder / "game" / name, std::ios::binary);
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bytes.resize(bytes.size() / 8 * 8);
        qor::gameFileCipher(qor::kPlayerKey).decipher(bytes.data(), bytes.size());
        qor::net::XferChannel::Completed done;
        done.peer = client.connection.channel.peerId;
        done.kind = 3;
        done.name = "SAVE_SERVER";
        done.data = std::move(bytes);
        host->receiveCharacter(done);
    }

    // The first object of the type still in the world, or none.
    ServerObject* find(std::string_view type) {
        for (auto& [id, o] : host->world().objects)
            if (atomName(o.typeAtom) == type && !o.deleted && !o.destroyed())
                return &o;
        return nullptr;
    }
};

} // namespace qor::server::test
