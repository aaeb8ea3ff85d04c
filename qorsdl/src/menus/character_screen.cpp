// The character screen of network play: the characters of the character
// folder, playing or deleting one, and writing a new one from the class and
// colour screens.

#include "qorsdl/src/menus/menu_text.h"
#include "qorsdl/src/menus/menus.h"

#include "qor/player/list_sections.h"
#include "qor/player/player_file.h"
#include "qor/player/save_list.h"
#include "qor/player/spell_sets.h"
#include "qor/player/working_save.h"
#include "qor/strings/text_conversion.h"

#include <fmt/format.h>

#include <cstdio>
#include <random>
#include <system_error>

namespace qorsdl {
namespace {

void setRows(gui::Window* w, int row) {
    if (w)
        w->selectedRow = row;
}

// Makes the file if no file of that name exists; false when one does or it
// cannot be made. Never opens an existing file.
bool createExclusive(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "wbx");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

} // namespace

void Menus::fillCharacterList() {
    if (!screen)
        return;
    gui::Window* c0 = screen->find(510);
    gui::Window* c1 = screen->find(511);
    gui::Window* c2 = screen->find(512);
    if (!c0 || !c1 || !c2)
        return;
    for (gui::Window* c : {c0, c1, c2})
        c->rows.clear();
    const std::uint32_t colour = rowColour(14);
    for (const qor::player::CharacterEntry& entry : characters) {
        const int cls = entry.info.characterClass > 2 ? 2 : entry.info.characterClass;
        const std::string args[2] = {qor::strings::toUtf8(entry.info.name),
                                     text(fmt::format("qor.str:{}", qor::player::className(cls)))};
        std::string description = formatText("GuiInv.c:ElaborateNameFormat", args, 2);
        std::string kind = text("Multiplayer", "SelChar.c");
        if ((entry.info.characterKind & qor::player::questCharacter) != 0) {
            description += fmt::format(" - {} {}", text("Rovudude.c:Stage"),
                                       static_cast<int>(static_cast<std::int8_t>(entry.info.chapter)));
            kind = text("Rovudude.c:Quest");
        }
        c0->rows.push_back({" ", colour, false, 0});
        c1->rows.push_back({kind, colour, false, 0});
        c2->rows.push_back({description, colour, false, 0});
    }
    const int selected = characters.empty() ? -1 : 0;
    for (gui::Window* c : {c0, c1, c2})
        setRows(c, selected);
    setEnabled(screen, 502, !characters.empty());
    setEnabled(screen, 503, !characters.empty());
    const bool canMake =
        characters.empty() || !questCharacters || qor::player::countQuestCharacters(characterFolder, playerKeys) < 14;
    setEnabled(screen, 501, canMake);
}

bool Menus::onSelChar(gui::Window& control) {
    const std::uint32_t id = control.id;
    if (soloMode && (id == 502 || id == 503))
        return onSoloSelChar(control);
    gui::Window* column = screen ? screen->find(512) : nullptr;
    const int index = column ? column->selectedRow : -1;
    const bool valid = index >= 0 && static_cast<std::size_t>(index) < characters.size();
    switch (id) {
        case 501:
            leaveTo(State::SelectClass);
            return true;
        case 502: {
            if (!column)
                return true;
            if (!valid || characters[static_cast<std::size_t>(index)].file.empty()) {
                sound(925);
                return true;
            }
            const qor::player::CharacterEntry& entry = characters[static_cast<std::size_t>(index)];
            qor::player::SaveEntry header;
            qor::player::readSaveHeader(header, entry.file, playerKeys);
            if (!header.valid)
                return true;
            const qor::player::FileInfo info = header.hasFileInfo ? header.info : entry.info;
            characterFile = entry.file;
            const qor::client::PlayerProfile p = profileFor(info);
            leave([this, p] { joinWithProfile(p); });
            return true;
        }
        case 503: {
            if (!column)
                return true;
            if (!valid || characters[static_cast<std::size_t>(index)].file.empty()) {
                sound(925);
                return true;
            }
            const std::filesystem::path file = characters[static_cast<std::size_t>(index)].file;
            dialog(
                text("GUISave.c:DeleteCharacterTitle"), text("GUISave.c:DeleteCharacterMessage"), 24,
                [this, file] {
                    std::error_code ignored;
                    std::filesystem::remove(file, ignored);
                    reloadCharacters();
                    fillCharacterList();
                },
                {}, "", "");
            return true;
        }
        case 510:
        case 511:
        case 512: {
            const int row = control.selectedRow;
            for (const std::uint32_t c : {510u, 511u, 512u})
                if (gui::Window* w = screen ? screen->find(c) : nullptr)
                    w->selectedRow = row;
            return true;
        }
        default:
            return false;
    }
}

std::optional<qor::client::PlayerProfile> Menus::saveNewCharacter() {
    std::u16string name;
    qor::player::FileInfo info = newCharacterInfo(name);
    info.characterKind = qor::player::markCharacterKind(info.characterKind, questCharacters);
    info.saveTime = qor::player::saveTimeNow();
    const std::string prefix = characterFilePrefix(name);
    std::error_code ignored;
    std::filesystem::create_directories(characterFolder, ignored);
    std::filesystem::path path;
    for (int n = 0; n < 100 && path.empty(); ++n) {
        const std::filesystem::path candidate = characterFolder / fmt::format("{}{:02}.plr", prefix, n);
        if (createExclusive(candidate))
            path = candidate;
    }
    if (path.empty()) {
        logLine(fmt::format("menus: no free character file in {}", characterFolder.string()));
        return std::nullopt;
    }
    info.savePath = qor::player::storedSavePath(path);
    qor::player::Gui gui = qor::player::makeGui(qor::player::SpellSets{}, info.characterClass);
    if (thingDb && !questCharacters) {
        const int presets = std::max(1, qor::player::defaultSpellSetVariants(info.characterClass));
        std::random_device device;
        const int k = static_cast<int>(device() % static_cast<unsigned>(presets));
        gui = qor::player::makeGui(qor::player::defaultSpellSets(info.characterClass, k, thingDb), info.characterClass);
    }
    qor::player::Music music;
    music.version = 11;
    try {
        qor::player::PlayerFile file;
        file.sections.push_back({7, qor::player::writeGuiSection(gui)});
        file.sections.push_back({1, qor::player::writeFileInfoSection(info)});
        file.sections.push_back({12, qor::player::writeMusicSection(music)});
        qor::player::writePlayerFile(path, file, playerKeys);
    } catch (const std::exception& e) {
        std::filesystem::remove(path, ignored);
        logLine(fmt::format("menus: saving {}: {}", path.string(), e.what()));
        return std::nullopt;
    }
    logLine(fmt::format("menus: saved {}", path.string()));
    characterFile = path;
    return profileFor(info);
}

bool Menus::onSelColor(gui::Window& control) {
    const std::uint32_t id = control.id;
    if (id >= 720 && id <= 729) {
        openDropDown(id, mouse[0], mouse[1]);
        return true;
    }
    if (id >= 731 && id <= 734) {
        if (gui::Window* option = screen ? screen->find(id - 20) : nullptr)
            option->status ^= gui::status::kEnabled;
        return true;
    }
    if (id >= 761 && id <= 792) {
        closeDropDown(id - 761);
        return true;
    }
    if (id == 799) {
        if (soloMode) {
            startNewSolo();
        } else if (auto p = saveNewCharacter()) {
            leave([this, p = *p] { joinWithProfile(p); });
        }
        return true;
    }
    return false;
}

} // namespace qorsdl
