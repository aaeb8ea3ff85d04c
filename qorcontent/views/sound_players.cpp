#include "qorcontent/views/workspace.h"

#include "qor/audio/decoders.h"
#include "qor/core/files.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <exception>

namespace videotools::gui {

namespace {

bool sameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

// The bag's sample of that name played under `shown`.
void playFromBag(Workspace& w, qor::audio::AudioBag& bag, const std::string& name, const std::string& shown) {
    const auto [entry, found] = bag.find(name);
    if (!found) {
        w.session->setStatus(fmt::format("Audio.bag has no sample named {}.", name));
        return;
    }
    try {
        const qor::audio::PcmPtr sound = bag.sample(entry);
        if (!sound || !w.player.play(*sound, shown))
            w.session->setStatus("Can't play it: " + w.player.message());
    } catch (const std::exception& e) {
        w.session->setStatus(fmt::format("Can't decode {}: {}", name, e.what()));
    }
}

} // namespace

void Workspace::playSample(const std::string& name) {
    if (!files.audio) {
        session->setStatus("No Audio.bag is open.");
        return;
    }
    playFromBag(*this, *files.audio, name, name);
}

void Workspace::playFile(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    try {
        const qor::audio::Pcm sound = qor::audio::decodeAll(qor::readFile(path, qor::audio::kMaxSoundFileBytes));
        if (!player.play(sound, name))
            session->setStatus("Can't play it: " + player.message());
    } catch (const std::exception& e) {
        session->setStatus(fmt::format("Can't decode {}: {}", name, e.what()));
    }
}

void Workspace::playSound(const std::string& name) {
    if (!files.things || !files.audio) {
        session->setStatus("No thing.bin or Audio.bag to play it from.");
        return;
    }
    const std::vector<std::string>* list = nullptr;
    for (const auto& sound : files.things->sounds)
        if (sameNoCase(sound.name, name)) {
            list = &sound.samples;
            break;
        }
    if (!list)
        for (const auto& avnt : files.things->soundOverrides)
            if (avnt.samples && sameNoCase(avnt.name, name)) {
                list = &*avnt.samples;
                break;
            }
    if (!list || list->empty()) {
        session->setStatus(fmt::format("thing.bin has no sound files for {}.", name));
        return;
    }
    const std::string& file = (*list)[soundTurn % list->size()];
    ++soundTurn;
    const std::string stem = std::filesystem::path(file).stem().string();
    playFromBag(*this, *files.audio, stem, name + ": " + stem);
}

std::string playingText(const std::string& name, double position, double length, bool playing) {
    return fmt::format("{} {} {:.1f} s of {:.1f} s", playing ? "Playing" : "Played", name, position, length);
}

void playingStrip(Workspace& workspace) {
    SamplePlayer& player = workspace.player;
    if (!player.shown())
        return;
    ImGui::PushID("playing");
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width = -(2 * style.FramePadding.x + ImGui::CalcTextSize("Stop").x + style.ItemSpacing.x);
    const double position = player.position();
    const float fraction = static_cast<float>(position / std::max(player.length(), 0.001));
    const std::string text = playingText(player.name(), position, player.length(), player.playing());
    ImGui::ProgressBar(fraction, ImVec2(std::min(width, -1.0f), 0), text.c_str());
    ImGui::SameLine();
    if (ImGui::SmallButton("Stop"))
        player.stop();
    ImGui::PopID();
}

} // namespace videotools::gui
