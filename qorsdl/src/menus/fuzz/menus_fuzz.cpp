// Arbitrary bytes as scripted menu commands and as the character files of
// the character folder (deciphered bytes, enciphered before they are
// written): the character screen lists them, and a new character named as
// the first listed one is written. Nothing may crash, and no file may be
// made outside the character folder.

#include "qorsdl/src/menus/menu_script.h"
#include "qorsdl/src/menus/menus.h"

#include "qor/player/player_file.h"
#include "qor/tables/modifier_db.h"
#include "testdata/gui/menu_windows.h"
#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

namespace {

namespace fs = std::filesystem;

struct World {
    World() {
        qor::testdata::writeMenuWindows(folder / "window");
        menus = std::make_unique<qorsdl::Menus>(qorsdl::gui::Resources{}, folder.path(), nullptr,
                                                qorsdl::Menus::defaultProfile(), modifiers, qorsdl::Menus::Callbacks{});
        menus->playerKeys = qor::testdata::testPlayerKeys();
        menus->log = [](const std::string&) {};
    }
    qor::testdata::TempFolder folder{"qor-menus-fuzz"};
    qor::things::ModifierDb modifiers;
    std::unique_ptr<qorsdl::Menus> menus;
};

World& world() {
    static World w;
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Up to the first NUL: commands; after it, files split at "\xff\xfe".
    const std::size_t nul = input.find('\0');
    const std::string_view script = input.substr(0, nul);
    for (std::size_t at = 0; at <= script.size();) {
        const std::size_t comma = std::min(script.find(',', at), script.size());
        (void)qorsdl::parseMenuCommand(script.substr(at, comma - at));
        at = comma + 1;
    }
    World& w = world();
    const fs::path save = w.folder / "Save";
    fs::remove_all(save);
    fs::create_directories(save);
    if (nul != std::string_view::npos) {
        std::string_view rest = input.substr(nul + 1);
        for (int n = 0; n < 3 && !rest.empty(); ++n) {
            const std::size_t cut = std::min(rest.find("\xff\xfe"), rest.size());
            std::vector<std::uint8_t> bytes(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(cut));
            bytes.resize((bytes.size() + 7) / 8 * 8);
            qor::player::encipherPlayerBytes(bytes, w.menus->playerKeys);
            std::ofstream(save / ("F" + std::to_string(n) + ".plr"), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            rest = cut + 2 <= rest.size() ? rest.substr(cut + 2) : std::string_view{};
        }
    }
    qorsdl::Menus& m = *w.menus;
    m.resetScreens();
    m.stateStack = {qorsdl::Menus::State::MainMenu};
    m.questCharacters = (size & 1) != 0;
    m.enter(qorsdl::Menus::State::SelectCharacter);
    // A new character named as the first one listed.
    m.resetScreens();
    m.enter(qorsdl::Menus::State::SelectColor);
    if (!m.characters.empty())
        if (qorsdl::gui::Window* name = m.screen->find(751))
            name->entryText = m.characters.front().info.name.substr(0, 31);
    m.saveNewCharacter();
    // The game list's popup scrolled by its arrows, its bar and any first
    // line, over lists and bars of any size: the first line stays in range.
    if (size >= 12) {
        auto word = [&](std::size_t at) {
            std::int32_t v = 0;
            std::memcpy(&v, data + at, sizeof v);
            return v;
        };
        m.resetScreens();
        m.stateStack = {qorsdl::Menus::State::MainMenu, qorsdl::Menus::State::Multiplayer};
        m.enter(qorsdl::Menus::State::GameList);
        qorsdl::gui::Window* lines = m.screen->find(10034);
        qorsdl::gui::Window* bar = m.screen->find(10032);
        if (lines && bar) {
            lines->rows.resize(data[0] * 4u + data[1]);
            lines->height = word(2);
            bar->data = qorsdl::gui::SliderData{word(6), static_cast<std::int32_t>(word(8) ^ word(2))};
            m.scrollGameInfo(word(4));
            bar->value = word(6) ^ word(8);
            m.scrollGameInfoFromBar();
            const int rows = static_cast<int>(lines->rows.size());
            if (lines->topRow < 0 || (lines->topRow > 0 && lines->topRow >= rows))
                std::abort(); // a first line outside the list
        }
    }
    for (const auto& entry : fs::recursive_directory_iterator(w.folder.path()))
        if (entry.path().parent_path() != save && entry.path() != save &&
            entry.path().parent_path() != w.folder / "window" && entry.path() != w.folder / "window")
            std::abort(); // a file outside the character folder
    return 0;
}
