// Arbitrary bytes as a listed game shown in the game list's popup and as a
// sequence of lobby events handed to the chat screen. Nothing may crash, and
// the chat's lists stay within their bounds and match the roster.

#include "qorsdl/src/menus/menus.h"

#include "qor/tables/modifier_db.h"
#include "testdata/gui/menu_windows.h"
#include "testdata/temp_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct World {
    World() {
        qor::testdata::writeMenuWindows(folder / "window");
        menus = std::make_unique<qorsdl::Menus>(qorsdl::gui::Resources{}, folder.path(), nullptr,
                                                qorsdl::Menus::defaultProfile(), modifiers, qorsdl::Menus::Callbacks{});
        menus->log = [](const std::string&) {};
    }
    qor::testdata::TempFolder folder{"qor-lobby-menus-fuzz"};
    qor::things::ModifierDb modifiers;
    std::unique_ptr<qorsdl::Menus> menus;
};

World& world() {
    static World w;
    return w;
}

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint32_t byte() { return at < size ? data[at++] : 0; }
    std::uint32_t word() { return byte() | byte() << 8 | byte() << 16 | byte() << 24; }
    std::string text() {
        std::string t;
        for (std::uint32_t n = byte() % 40; n > 0 && at < size; --n)
            t.push_back(static_cast<char>(byte()));
        return t;
    }
    bool done() const { return at >= size; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader r{data, size};
    qorsdl::Menus& m = *world().menus;
    using State = qorsdl::Menus::State;

    // The popup over a game of any fields, the spell bitmap of any length.
    m.resetScreens();
    m.stateStack = {State::MainMenu, State::Multiplayer};
    m.enter(State::GameList);
    qor::lobby::FoundGame game;
    game.name = r.text();
    game.map = r.text();
    game.hostLogin = r.text();
    game.gameFlags = r.word();
    game.players = r.word();
    game.maxPlayers = r.word();
    game.questValue = r.word();
    game.extraByte = static_cast<std::uint8_t>(r.byte());
    for (std::uint8_t& b : game.extraBytes)
        b = static_cast<std::uint8_t>(r.byte());
    m.viaLobby = (r.byte() & 1) != 0;
    qorsdl::Menus::GameInfoRow row = qorsdl::Menus::GameInfoRow::of(game);
    row.allowedSpells = row.allowedSpells.first(r.byte() % 21);
    m.showGameInfo(row, 640, 480, static_cast<float>(r.word() % 5000), static_cast<float>(r.word() % 5000));

    // The chat screen fed events.
    m.resetScreens();
    m.stateStack = {State::MainMenu, State::Multiplayer, State::Login};
    m.enter(State::LobbyChat);
    for (int n = 0; n < 400 && !r.done(); ++n) {
        qor::lobby::LobbyEvent e;
        e.kind = static_cast<qor::lobby::LobbyEvent::Kind>(r.byte() % 12);
        e.nick = r.text();
        e.flags = static_cast<std::int32_t>(r.word());
        e.from = r.text();
        e.text = r.text();
        e.channel = r.text();
        for (std::uint32_t c = r.byte() % 8; c > 0; --c)
            e.channels.push_back(
                {"Lob_37_" + std::to_string(r.byte()), 0, static_cast<std::int32_t>(r.byte()), 0, 0, ""});
        for (std::uint32_t u = r.byte() % 8; u > 0; --u)
            e.users.push_back({r.text(), static_cast<std::int32_t>(r.byte())});
        m.onLobbyEvent(e);
        if (r.byte() % 4 == 0)
            m.closeDialog();
        qorsdl::gui::Window* screen = m.screen;
        if (!screen)
            break;
        if (screen->find(1907)->rows.size() > qorsdl::Menus::kMaxChatLines ||
            m.roster.users().size() > qorsdl::Menus::kMaxChannelUsers ||
            m.roster.rooms().size() > qorsdl::Menus::kMaxChannels ||
            screen->find(1909)->rows.size() != m.roster.users().size() ||
            screen->find(1908)->rows.size() != m.roster.rooms().size())
            std::abort(); // a list past its bound or out of step with the roster
    }
    return 0;
}
