// The content pack commands: opening a pack by name, the "New content pack"
// dialog, saving.
#include "qorcontent/shell/shell.h"

#include "qorcontent/packs/pack_edits.h"

#include "qor/content/pack.h"
#include "qor/core/files.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <system_error>

namespace videotools::gui {
namespace {

// The pack's images file, spelled as the game finds it.
std::filesystem::path packImagesFile(const std::filesystem::path& folder) {
    return qor::resolveIgnoringCaseUnder(folder, std::string(qor::content::kPackImagesFile));
}

bool validPackName(const char* name) {
    if (!*name)
        return false;
    for (const char* c = name; *c; ++c) {
        const bool ok =
            (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '-' || *c == '_';
        if (!ok)
            return false;
    }
    return true;
}

// Every change of one pack, to be put into another.
struct CarriedChanges {
    std::vector<content::NewType> newTypes;
    std::vector<content::ThingEdit> lines;
    std::vector<content::TableEdit> fields;
    std::vector<content::StringEdit> texts;
    std::vector<content::SoundFile> sounds;
};

CarriedChanges carry(const content::PackEditor& pack) {
    return {pack.newTypes, pack.thingEdits, pack.tableEdits, pack.stringEdits, pack.soundFiles};
}

// In their old order: new types first (lines may name them), then lines,
// table fields, texts and sounds. What the new pack's own checks refuse is
// returned as the messages to log.
std::vector<std::string> putInto(content::PackEditor& pack, const CarriedChanges& c) {
    std::vector<std::string> refused;
    const auto note = [&](const std::string& what, const std::string& why) {
        if (!why.empty())
            refused.push_back(fmt::format("{}: {}", what, why));
    };
    for (const content::NewType& type : c.newTypes)
        note(type.name, pack.addNewType(type.name, type.like));
    for (const content::ThingEdit& line : c.lines)
        note(line.type + "." + line.key, line.value ? pack.setThingValue(line.type, line.key, *line.value)
                                                    : pack.removeThingKey(line.type, line.key));
    for (const content::TableEdit& field : c.fields) {
        if (field.value) {
            if (!pack.setTableValue(field.table, field.qualifier, field.record, field.key, field.mode, *field.value))
                note(content::tableEditLabel(field), "not taken");
        } else {
            pack.removeTableKey(field.table, field.qualifier, field.record, field.key, field.mode);
        }
    }
    for (const content::StringEdit& text : c.texts) {
        if (text.texts.empty())
            pack.takeAwayLabel(text.label);
        else
            note(text.label, pack.setTexts(text.label, text.texts, text.extra));
    }
    // A removal mark concerns the old pack's own copy: nothing to carry.
    for (const content::SoundFile& sound : c.sounds)
        if (!sound.file.empty())
            pack.setSoundFile(sound.kind, sound.name, sound.file);
    return refused;
}

} // namespace

void Shell::openContentPack(const std::string& name, bool carryImages) {
    content::PackEditor& pack = workspace->pack;
    // The open pack's images go with it; the bag's edits made with no pack
    // open, or carried into a new pack, stay.
    const bool closing = !pack.folder.empty() && !carryImages && (name.empty() || name != pack.name);
    if (name.empty()) {
        if (closing) {
            session.dropBagImages();
            refreshImageList();
        }
        pack.reset();
        packErrors.clear();
        workspace->perFrame();
        settings.packId.clear();
        return;
    }
    // The name becomes a folder under the mods folder, where saving writes.
    if (!qor::isPlainFileName(name)) {
        session.fail(fmt::format("Not a content pack name: {}", name));
        if (pack.folder.empty())
            settings.packId.clear();
        return;
    }
    const std::filesystem::path folder = modsDir / name / "content";
    if (closing)
        session.dropBagImages();
    packErrors.clear();
    for (const std::string& error : pack.load(folder, name)) {
        std::string line = fmt::format("content pack {}: {}", name, error);
        session.log(line);
        packErrors.push_back(std::move(line));
    }
    session.loadPackImages(packImagesFile(folder), fmt::format("content pack {}: ", name));
    refreshImageList();
    workspace->perFrame();
    settings.packId = name;
    settings.packModsDir = modsDir.string();
    showPackStatus();
}

void Shell::showPackStatus() {
    const content::PackEditor& pack = workspace->pack;
    packStatus = fmt::format("Content pack {}: {} changes ({})", pack.name, packChangeTotal(), pack.folder.string());
    session.setStatus(packStatus, pack.folder);
}

void Shell::followPackStatus() {
    if (packStatus.empty() || session.statusText != packStatus || workspace->pack.folder.empty())
        return;
    const content::PackEditor& pack = workspace->pack;
    const std::string now =
        fmt::format("Content pack {}: {} changes ({})", pack.name, packChangeTotal(), pack.folder.string());
    if (now == packStatus)
        return;
    // The same line with its new count: the log keeps the events, not each count.
    packStatus = now;
    session.statusText = now;
}

void Shell::choosePack(const std::string& name) {
    const content::PackEditor& pack = workspace->pack;
    const bool open = !pack.folder.empty();
    if (open && name == pack.name)
        return;
    const bool imagesUnsaved = session.bag && session.bag->unsavedCount() > 0;
    if (open && ((pack.dirty && pack.changeCount() > 0) || imagesUnsaved)) {
        session.confirm("Drop the pack's changes?",
                        fmt::format("The content pack {} has changes that aren't saved. Drop them?", pack.name),
                        [this, name] { openContentPack(name); });
        return;
    }
    openContentPack(name);
}

std::size_t Shell::packChangeTotal() const {
    return workspace->pack.changeCount() + session.pendingBagEdits();
}

bool Shell::packSaveDue() const {
    const content::PackEditor& pack = workspace->pack;
    return pack.changeCount() > 0 || pack.dirty || session.pendingBagEdits() > 0 ||
           (session.bag && session.bag->unsavedCount() > 0);
}

void Shell::savePack() {
    content::PackEditor& pack = workspace->pack;
    if (pack.folder.empty()) {
        newPackRequest = true;
        saveAfterNewPack = true;
        return;
    }
    try {
        pack.save();
        if (session.pendingBagEdits() > 0)
            std::filesystem::create_directories(pack.folder);
    } catch (const std::exception& e) {
        session.fail(std::string("Can't save the content pack: ") + e.what());
        return;
    }
    if (!session.savePackImages(packImagesFile(pack.folder)))
        return;
    session.setStatus(
        fmt::format("Saved content pack {}: {} changes in {}", pack.name, packChangeTotal(), pack.folder.string()),
        pack.folder);
}

void Shell::makeNewPack() {
    const std::string name = newPackName.data();
    const CarriedChanges kept = carry(workspace->pack);
    openContentPack(name, true);
    if (workspace->pack.folder.empty())
        return;
    for (const std::string& line : putInto(workspace->pack, kept))
        session.log(fmt::format("content pack {}: kept out {}", name, line));
    workspace->perFrame();
    // The changes carried in count now, not the empty pack's none.
    showPackStatus();
    if (saveAfterNewPack) {
        saveAfterNewPack = false;
        savePack();
    }
}

void Shell::newPackDialog() {
    if (newPackRequest) {
        ImGui::OpenPopup("New content pack");
        newPackRequest = false;
        newPackName.fill('\0');
    }
    if (!ImGui::BeginPopupModal("New content pack", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::TextUnformatted("A content pack is a folder in the mods folder:");
    ImGui::TextDisabled("%s", (modsDir / "<name>" / "content").string().c_str());
    ImGui::TextUnformatted("Its name (letters, digits, - and _):");
    if (ImGui::IsWindowAppearing())
        ImGui::SetKeyboardFocusHere();
    const bool enter = ImGui::InputText("##id", newPackName.data(), newPackName.size(),
                                        ImGuiInputTextFlags_CharsNoBlank | ImGuiInputTextFlags_EnterReturnsTrue);
    const bool valid = validPackName(newPackName.data());
    std::error_code error;
    const bool exists = valid && std::filesystem::exists(modsDir / newPackName.data(), error);
    if (exists)
        ImGui::TextColored(qorsdl::editor::palette()[qorsdl::editor::paletteHeldByOther],
                           "mods\\%s is there already: its pack is opened (its changes join yours).",
                           newPackName.data());
    ImGui::BeginDisabled(!valid);
    const bool pressed = ImGui::Button(exists ? "Open" : "Make");
    ImGui::EndDisabled();
    if ((pressed || enter) && valid) {
        ImGui::CloseCurrentPopup();
        makeNewPack();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) {
        saveAfterNewPack = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

} // namespace videotools::gui
