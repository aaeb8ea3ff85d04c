#include "qorcontent/gamefiles/field_rows.h"
#include "qorcontent/gamefiles/record_media.h"
#include "qorcontent/textures/image_drawing.h"
#include "qorcontent/views/content_panels.h"
#include "qorcontent/views/workspace.h"

#include "qor/content/csf_file.h"
#include "qor/strings/text_conversion.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace videotools::gui {

using content::RecordKind;
using content::RecordRef;
using content::TableType;

double advancedPictures(double dt, std::int32_t delay) {
    return (dt > 0.25 ? 7.5 : dt * 30) / (std::max(delay, 0) + 1.0);
}

namespace {

// The stock type a pack's new type comes down from, following what each
// new type was made like; -1 when the chain does not reach a stock type.
int stockTypeOf(const content::PackEditor& pack, std::string name) {
    const qor::things::ThingDb& stock = *pack.stockThings;
    for (std::size_t steps = 0; !name.empty() && steps <= pack.newTypes.size(); ++steps) {
        if (stock.find(name))
            break;
        const auto made = std::find_if(pack.newTypes.begin(), pack.newTypes.end(),
                                       [&](const content::NewType& t) { return t.name == name; });
        name = made == pack.newTypes.end() ? std::string() : made->like;
    }
    if (name.empty() || !stock.find(name))
        return -1;
    for (std::size_t i = 0; i < stock.types.size(); ++i)
        if (stock.types[i].name == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace

void PreviewPane::rebuild() {
    Workspace& w = *workspace;
    cached = w.selection;
    frames.clear();
    delay = 0;
    samples.clear();
    text.clear();
    setSounds.clear();
    thing = -1;
    track = 0;
    variant = 0;
    elapsed = 0;
    playing = true;
    if (!cached)
        return;
    const RecordRef key = *cached;
    const content::RecordMedia media = content::recordMedia(w.files, key);
    frames = media.images;
    delay = media.frameDelay;
    samples = media.sounds;
    text = media.text;

    const content::Record* record = w.index.record(key);
    std::optional<std::uint32_t> type;
    if (key.kind == RecordKind::Type)
        type = key.id;
    else if (record && (key.kind == RecordKind::Weapon || key.kind == RecordKind::Armour ||
                        key.kind == RecordKind::Monster || key.kind == RecordKind::SoundSet))
        if (const auto found = w.index.find(RecordKind::Type, record->name))
            type = found->id;

    if (record && w.files.soundSets &&
        (key.kind == RecordKind::Type || key.kind == RecordKind::Monster || key.kind == RecordKind::SoundSet))
        if (const qor::things::SoundSet* set = w.files.soundSets->find(record->name))
            for (std::size_t k = 1; k < set->sounds.size(); ++k) {
                if (set->sounds[k] == 0)
                    continue;
                std::string name = content::soundText(static_cast<std::int32_t>(set->sounds[k]));
                if (std::find(setSounds.begin(), setSounds.end(), name) == setSounds.end())
                    setSounds.push_back(std::move(name));
            }

    if (!type)
        return;
    thing = static_cast<int>(*type);
    const qor::things::ThingDb* working = w.pack.workingContent();
    if (working && w.pack.stockThings && *type >= w.pack.stockThings->types.size())
        thing = *type < working->types.size() ? stockTypeOf(w.pack, working->types[*type].name) : -1;
}

void PreviewPane::draw(double dt) {
    Workspace& w = *workspace;
    if (cached != w.selection)
        rebuild();
    texts.clear();
    if (!cached) {
        ImGui::TextDisabled("Nothing selected.");
        return;
    }
    const RecordRef key = *cached;
    const float scale = ImGui::GetFontSize() / 15;

    const std::size_t n = frames.size();
    if (n > 0) {
        if (playing && n > 1)
            elapsed += advancedPictures(dt, delay);
        const double position = std::fmod(elapsed, static_cast<double>(n));
        const std::size_t index = std::min(static_cast<std::size_t>(position), n - 1);
        const ImVec2 room = ImGui::GetContentRegionAvail();
        const float side = std::max(std::min(0.6f * room.y, room.x), 64 * scale);
        const ImVec2 p = ImGui::GetCursorScreenPos();
        ImDrawList* draw = ImGui::GetWindowDrawList();
        drawBackground(draw, w.session->settings().background, p, ImVec2(p.x + side, p.y + side), scale);
        drawFitted(draw, w.session->bagTextures.get(frames[index]), false, ImVec2(p.x + 4, p.y + 4),
                   ImVec2(side - 8, side - 8));
        ImGui::Dummy(ImVec2(side, side));
        if (n > 1) {
            if (ImGui::SmallButton(playing ? "Pause" : "Play"))
                playing = !playing;
            ImGui::SameLine();
            ImGui::TextDisabled("frame %d of %d  \xC2\xB7  #%d", static_cast<int>(index + 1), static_cast<int>(n),
                                frames[index]);
        } else
            ImGui::TextDisabled("video.bag #%d", frames[index]);
        if (ImGui::SmallButton("Edit image")) {
            w.images->select(frames[index]);
            if (w.showWindow)
                w.showWindow("Images");
        }
    }
    if (!samples.empty()) {
        ImGui::SeparatorText("Sounds");
        for (const std::string& sample : samples) {
            ImGui::PushID(sample.c_str());
            if (ImGui::SmallButton("Play"))
                w.playSample(sample);
            ImGui::SameLine();
            ImGui::TextUnformatted(sample.c_str(), sample.c_str() + sample.size());
            ImGui::PopID();
        }
    }
    if (!setSounds.empty()) {
        ImGui::SeparatorText("Its sound set");
        for (const std::string& sound : setSounds) {
            ImGui::PushID(sound.c_str());
            if (ImGui::SmallButton("Play"))
                w.playSound(sound);
            ImGui::SameLine();
            ImGui::TextUnformatted(sound.c_str(), sound.c_str() + sound.size());
            ImGui::PopID();
        }
    }
    if (key.kind == RecordKind::File && key.table == TableType::Dialog)
        if (const auto path = w.files.pathOf(key))
            if (ImGui::Button("Play"))
                w.playFile(*path);
    playingStrip(w);

    if (text.empty() && key.kind != RecordKind::String)
        return;
    const content::Record* record = w.index.record(key);
    const qor::content::CsfFile* strings =
        key.kind == RecordKind::String && record ? w.pack.workingStringTable() : nullptr;
    if (strings) {
        if (const qor::content::CsfLabel* label = qor::content::findCsfLabel(*strings, record->name))
            for (const auto& entry : label->entries)
                texts.push_back(qor::strings::toUtf8(qor::content::tidyCsfText(entry)));
    } else
        texts.push_back(text);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ImGui::SeparatorText(texts.size() == 1 ? std::string("Text").c_str()
                                               : fmt::format("Variant {}", i + 1).c_str());
        ImGui::TextWrapped("%s", texts[i].c_str());
    }
}

} // namespace videotools::gui
