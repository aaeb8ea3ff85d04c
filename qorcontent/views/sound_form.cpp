// The record panel's form for a sample of Audio.bag or a spoken line of the
// dialog folder: the game's own sound, the pack's replacement with "Play the
// pack's" and "Revert", and the pick of a .wav that replaces it.
#include "qorcontent/views/content_panels.h"
#include "qorcontent/views/record_forms.h"
#include "qorcontent/views/workspace.h"

#include "qorsdl/src/imgui_host/theme.h"

#include <fmt/format.h>
#include <imgui.h>

#include <exception>

namespace videotools::gui {

namespace {

// SDL keeps the filter until the dialog answers.
const SDL_DialogFileFilter kWaveFilter{"Wave sound", "wav"};

} // namespace

bool RecordPanel::soundForm(const content::RecordRef& key) {
    const bool sample = key.kind == content::RecordKind::Audio;
    const bool dialog = key.kind == content::RecordKind::File && key.table == content::TableType::Dialog;
    if (!sample && !dialog)
        return false;
    Workspace& w = *workspace;
    const content::Record* record = w.index.record(key);
    if (!record)
        return false;
    const auto& palette = qorsdl::editor::palette();
    const std::string name = dialog ? dialogSoundName(record->name) : record->name;
    const std::uint8_t kind = dialog ? 1 : 0;
    const content::SoundFile* replacement = w.pack.findSoundFile(kind, name);

    if (dialog) {
        fileFacts(key);
        ImGui::Separator();
    } else {
        fieldTable(rows(), true);
    }
    if (ImGui::Button("Play")) {
        if (sample)
            w.playSample(record->name);
        else if (const auto path = w.files.pathOf(key))
            w.playFile(*path);
    }
    ImGui::SetItemTooltip("The game's own %s.", dialog ? "line, from the dialog folder" : "sample, from Audio.bag");

    ImGui::SeparatorText("In the content pack");
    ImGui::TextDisabled("Played by the players' own games (client-visible): only those who install the pack hear it.");
    bool replace = false;
    if (replacement) {
        const std::string source = replacement->file.string();
        ImGui::TextColored(palette.colours[9], "Replaced by %s%s", source.c_str(),
                           replacement->inPack ? "" : " (copied in when the pack is saved)");
        if (ImGui::Button("Play the pack's"))
            w.playFile(replacement->file);
        ImGui::SameLine();
        const auto index = static_cast<std::size_t>(replacement - w.pack.soundFiles.data());
        if (ImGui::Button("Revert"))
            w.pack.removeSoundFile(index);
        ImGui::SameLine();
        replace = ImGui::Button("Replace again...");
    } else {
        replace = ImGui::Button("Replace with a .wav...");
    }
    ImGui::SetItemTooltip(
        "The .wav goes into the pack's %s folder as %s.wav (PCM, IMA ADPCM or MP3 in a WAV; the "
        "original game's own\naudio folder plays only PCM ones properly).",
        dialog ? "dialog" : "audio", name.c_str());
    if (replace) {
        pendingIsSample = !dialog;
        pendingSound = name;
        Session& session = *w.session;
        session.dialogs.show(kWaveDialog, FileDialogs::openFile, session.window(), session.settings().extractDir,
                             &kWaveFilter, 1);
    }
    if (const std::optional<std::string> chosen = w.session->dialogs.take(kWaveDialog))
        takeSound(*chosen);
    return true;
}

void RecordPanel::takeSound(const std::string& path) {
    if (!pendingSound)
        return;
    const std::string name = *std::exchange(pendingSound, std::nullopt);
    Session& session = *workspace->session;
    const std::filesystem::path file(path);
    try {
        const qor::audio::Pcm sound = readWave(file);
        workspace->pack.setSoundFile(pendingIsSample ? 0 : 1, name, file);
        session.setStatus(soundTakenText(file.filename().string(), sound));
    } catch (const std::exception& e) {
        session.fail(std::string("That file can't be played: ") + e.what());
    }
}

} // namespace videotools::gui
