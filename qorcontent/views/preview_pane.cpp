#include "qorcontent/catalog_view/catalog_view.h"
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
    if (!(dt > 0)) // a clock stepping back (or not a number) moves nothing
        return 0;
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

// The catalog's entry of a thing type (its number + 1), or null.
const CatalogEntry* catalogEntryOf(const Workspace& w, int thing) {
    return thing >= 0 && w.catalog ? w.catalog->entryOfType(thing + 1) : nullptr;
}

// The first track named "S" (a thing's south-facing direction), else 0.
int southTrack(const Sequence& sequence) {
    for (std::size_t i = 0; i < sequence.tracks.size(); ++i)
        if (sequence.tracks[i].name == "S")
            return static_cast<int>(i);
    return 0;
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
    // A thing's animations come from the catalog, standing first.
    if (const CatalogEntry* entry = catalogEntryOf(w, thing); entry && !entry->sequences.empty()) {
        for (std::size_t i = 0; i < entry->sequences.size(); ++i)
            if (entry->sequences[i].name == "IDLE" || entry->sequences[i].title() == "IDLE/NAKED") {
                track = static_cast<int>(i);
                break;
            }
        variant = southTrack(entry->sequences[static_cast<std::size_t>(track)]);
    }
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

    // Looked up each frame: the catalog is rebuilt whenever the game's files are.
    const CatalogEntry* thingEntry = catalogEntryOf(w, thing);
    if (thingEntry && thingEntry->sequences.empty())
        thingEntry = nullptr;
    const std::vector<std::int32_t>* shown = &frames;
    std::int32_t shownDelay = delay;
    if (thingEntry) {
        const auto& sequences = thingEntry->sequences;
        track = std::clamp(track, 0, static_cast<int>(sequences.size()) - 1);
        const Sequence& sequence = sequences[static_cast<std::size_t>(track)];
        static const std::vector<std::int32_t> none;
        shown = &none;
        if (!sequence.tracks.empty()) {
            variant = std::clamp(variant, 0, static_cast<int>(sequence.tracks.size()) - 1);
            shown = &sequence.tracks[static_cast<std::size_t>(variant)].frames;
        }
        shownDelay = std::max(sequence.frameDelay, 0);
        ImGui::SetNextItemWidth(-FLT_MIN);
        if (ImGui::BeginCombo("##seq", sequence.title().c_str())) {
            for (std::size_t i = 0; i < sequences.size(); ++i) {
                ImGui::PushID(static_cast<int>(i));
                if (ImGui::Selectable(sequences[i].title().c_str(), static_cast<int>(i) == track)) {
                    track = static_cast<int>(i);
                    variant = southTrack(sequences[i]);
                    elapsed = 0;
                }
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        if (sequence.tracks.size() > 1) {
            ImGui::SetNextItemWidth(-FLT_MIN);
            if (ImGui::BeginCombo("##track", sequence.tracks[static_cast<std::size_t>(variant)].name.c_str())) {
                for (std::size_t i = 0; i < sequence.tracks.size(); ++i) {
                    ImGui::PushID(static_cast<int>(i));
                    if (ImGui::Selectable(sequence.tracks[i].name.c_str(), static_cast<int>(i) == variant))
                        variant = static_cast<int>(i);
                    ImGui::PopID();
                }
                ImGui::EndCombo();
            }
        }
    }
    const std::vector<std::int32_t>& pictures = *shown;
    const std::size_t n = pictures.size();
    if (n > 0) {
        if (playing && n > 1)
            elapsed += advancedPictures(dt, shownDelay);
        const double position = std::fmod(elapsed, static_cast<double>(n));
        const std::size_t index = std::min(static_cast<std::size_t>(position), n - 1);
        const ImVec2 room = ImGui::GetContentRegionAvail();
        const float side = std::max(std::min(0.6f * room.y, room.x), 64 * scale);
        const ImVec2 p = ImGui::GetCursorScreenPos();
        ImDrawList* draw = ImGui::GetWindowDrawList();
        drawBackground(draw, w.session->settings().background, p, ImVec2(p.x + side, p.y + side), scale);
        drawFitted(draw, w.session->bagTextures.get(pictures[index]), false, ImVec2(p.x + 4, p.y + 4),
                   ImVec2(side - 8, side - 8));
        ImGui::Dummy(ImVec2(side, side));
        if (n > 1) {
            if (ImGui::SmallButton(playing ? "Pause" : "Play"))
                playing = !playing;
            ImGui::SameLine();
            ImGui::TextDisabled("frame %d of %d  \xC2\xB7  #%d", static_cast<int>(index + 1), static_cast<int>(n),
                                pictures[index]);
        } else
            ImGui::TextDisabled("video.bag #%d", pictures[index]);
        if (thingEntry) {
            if (ImGui::SmallButton("Open in Sprites")) {
                w.catalog->showType(thing + 1);
                if (w.showWindow)
                    w.showWindow("Sprites");
            }
            ImGui::SameLine();
        }
        if (ImGui::SmallButton("Edit image")) {
            w.images->select(pictures[index]);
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
