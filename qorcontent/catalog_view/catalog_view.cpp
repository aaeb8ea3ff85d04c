#include "qorcontent/catalog_view/catalog_view.h"

#include "qorcontent/catalog/cached_image_bag.h"
#include "qorcontent/catalog/catalog_build.h"
#include "qorcontent/catalog/export_names.h"
#include "qorcontent/catalog/export_progress.h"
#include "qorcontent/textures/image_drawing.h"

#include "qorsdl/src/imgui_host/panel_helpers.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <thread>

namespace videotools::gui {

using qorsdl::editor::buttonWidth;
using qorsdl::editor::checkWidth;
using qorsdl::editor::sameLineIfFits;

namespace {

constexpr const char* kSearchHint = "Search all names, or #index for a bag image";
constexpr const char* kSeparator = "  \xC2\xB7  ";
constexpr const char* kSpeedLabels[] = {"0.25x", "0.5x", "1x", "2x", "4x"};
constexpr double kMultipliers[] = {0.25, 0.5, 1.0, 2.0, 4.0};
constexpr double kMaxStep = 0.25;

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Copies text into a fixed NUL-terminated buffer, cut to fit.
template <std::size_t N>
void copyInto(std::array<char, N>& buffer, std::string_view text) {
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(buffer.data(), text.data(), n);
    buffer[n] = '\0';
}

bool sequenceUses(const Sequence& sequence, std::int32_t image) {
    for (const Track& track : sequence.tracks)
        if (std::find(track.frames.begin(), track.frames.end(), image) != track.frames.end())
            return true;
    return false;
}

std::int32_t clampIndex(std::int32_t value, std::size_t count) {
    if (count == 0 || value < 0)
        return 0;
    return std::min(value, static_cast<std::int32_t>(count - 1));
}

// A frame's rectangle on screen: canvas coordinates times the scale from
// the canvas's corner.
std::pair<ImVec2, ImVec2> onScreen(const FrameRect& r, ImVec2 anchor, float scale) {
    const ImVec2 from(anchor.x + r.x * scale, anchor.y + r.y * scale);
    return {from, ImVec2(from.x + r.width * scale, from.y + r.height * scale)};
}

void outline(ImDrawList* draw, const FrameRect& r, ImVec2 anchor, float scale, ImU32 colour) {
    const auto [from, to] = onScreen(r, anchor, scale);
    draw->AddRect(from, to, colour, 0.0f, 0, 1.0f);
}

// A label and its value, the label dimmed; stacked, the value goes under
// its label (a pane too narrow for both side by side).
void factLine(const char* label, const std::string& value, bool stacked) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    if (stacked) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::TextWrapped("%s", label);
        ImGui::PopStyleColor();
    } else {
        ImGui::TextDisabled("%s", label);
        ImGui::TableNextColumn();
    }
    // Wrapped in its column: a narrow pane cuts no value short.
    ImGui::TextWrapped("%s", value.c_str());
}

// The share of the panes' width the preview keeps at least: beyond it the
// two fixed panes, as first set or as dragged, give up width in proportion.
constexpr float kPreviewShare = 0.4f;

void keepPreviewShare(float width) {
    ImGuiTable* table = ImGui::GetCurrentTable();
    ImGuiTableColumn& browse = table->Columns[0];
    ImGuiTableColumn& animations = table->Columns[1];
    const float room = (1 - kPreviewShare) * width;
    const float fixed = browse.WidthRequest + animations.WidthRequest;
    if (room <= 0 || fixed <= room)
        return;
    browse.WidthRequest *= room / fixed;
    animations.WidthRequest *= room / fixed;
}

} // namespace

std::optional<std::int32_t> searchedImage(std::string_view q) {
    if (q.size() < 2 || q[0] != '#')
        return std::nullopt;
    std::size_t at = 1;
    const bool negative = q[at] == '-';
    if (negative)
        ++at;
    if (at >= q.size() || !std::isdigit(static_cast<unsigned char>(q[at])))
        return std::nullopt;
    std::int64_t value = 0;
    for (; at < q.size() && std::isdigit(static_cast<unsigned char>(q[at])); ++at) {
        value = value * 10 + (q[at] - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string exportSummary(bool cancelled, std::uint64_t written, std::uint64_t empty, std::uint64_t failed) {
    std::string out = fmt::format("{} {} images", cancelled ? "cancelled after" : "wrote", written);
    if (empty != 0)
        out += fmt::format(", {} empty frames", empty);
    if (failed != 0)
        out += fmt::format(", {} failed (see animation.json)", failed);
    return out;
}

double speedMultiplier(int speed) {
    return kMultipliers[std::clamp(speed, 0, 4)];
}

double advancedTime(double time, double dt, std::int32_t frameDelay, int speed, std::size_t count) {
    if (count == 0)
        return 0;
    // A clock stepping back counts as no time; a stall as a quarter second.
    const double elapsed = std::clamp(dt, 0.0, kMaxStep);
    const double step = frameDelay >= 0 ? (frameDelay + 1) / 30.0 : kMaxStep;
    const double n = static_cast<double>(count);
    double t = std::fmod(time + elapsed * speedMultiplier(speed) / step, n);
    if (t < 0)
        t += n;
    return t;
}

std::string sequenceFacts(const Sequence& s) {
    std::string out;
    if (s.kind.empty()) {
        out = "still images";
    } else {
        out = s.kind;
        // A kind without a delay has no rate to tell.
        if (s.frameDelay >= 0)
            out += fmt::format("{}{} game frames per frame ({:.1f} fps)", kSeparator, s.frameDelay + 1,
                               30.0 / (s.frameDelay + 1));
    }
    if (s.state >= 0)
        out += fmt::format("{}state {}", kSeparator, s.state);
    if (!s.sound.empty())
        out += kSeparator + std::string("sound ") + s.sound;
    for (const auto& [key, value] : s.info)
        out += kSeparator + key + " " + value;
    return out;
}

std::string sequenceSummary(const Sequence& s) {
    bool same = !s.tracks.empty();
    for (const Track& track : s.tracks)
        same = same && track.frames.size() == s.tracks.front().frames.size();
    std::string out;
    if (s.trackKind == TrackKind::Direction && same)
        out = fmt::format("8 dir x {}", s.tracks.front().frames.size());
    else if (s.trackKind != TrackKind::Direction && s.tracks.size() >= 2 && same)
        out = fmt::format("{} x {}", s.tracks.size(), s.tracks.front().frames.size());
    else
        out = fmt::format("{} images", s.frameCount());
    if (!s.kind.empty())
        out += "  " + s.kind;
    return out;
}

CatalogView::CatalogView(Session& s) : session(&s), viewer(s) {
    copyInto(outDir, s.settings().outDir);
}

CatalogView::~CatalogView() {
    // An export reads this catalog in place: it must end before the catalog goes.
    if (Session::Job* job = session->job()) {
        job->progress.cancel = true;
        while (!job->finished.load(std::memory_order_acquire))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

const Category* CatalogView::chosenCategory() const {
    if (selCategory < 0 || static_cast<std::size_t>(selCategory) >= catalog.categories.size())
        return nullptr;
    return &catalog.categories[static_cast<std::size_t>(selCategory)];
}

const CatalogEntry* CatalogView::chosenEntry() const {
    const Category* c = chosenCategory();
    if (!c || selEntry < 0 || static_cast<std::size_t>(selEntry) >= c->entries.size())
        return nullptr;
    return &c->entries[static_cast<std::size_t>(selEntry)];
}

const Sequence* CatalogView::chosenSequence() const {
    const CatalogEntry* e = chosenEntry();
    if (!e || selSequence < 0 || static_cast<std::size_t>(selSequence) >= e->sequences.size())
        return nullptr;
    return &e->sequences[static_cast<std::size_t>(selSequence)];
}

std::uint64_t CatalogView::frameCount() const {
    std::uint64_t n = 0;
    for (const Category& c : catalog.categories)
        n += c.frameCount();
    return n;
}

void CatalogView::draw(float height, double dt) {
    if (!error.empty()) {
        ImGui::TextColored(qorsdl::editor::palette()[qorsdl::editor::paletteError], "No catalog (thing.bin): %s",
                           error.c_str());
        return;
    }
    if (focused)
        handleKeys(chosenSequence());
    advance(dt);
    const float s = session->scale();
    const ImGuiTableFlags flags =
        ImGuiTableFlags_Resizable | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingStretchProp;
    const float width = ImGui::GetContentRegionAvail().x;
    if (!ImGui::BeginTable("panes", 3, flags, ImVec2(0, height)))
        return;
    ImGui::TableSetupColumn("Browse", ImGuiTableColumnFlags_WidthFixed, 320 * s);
    ImGui::TableSetupColumn("Animations", ImGuiTableColumnFlags_WidthFixed, 300 * s);
    ImGui::TableSetupColumn("Preview", ImGuiTableColumnFlags_WidthStretch);
    keepPreviewShare(width);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    leftPane(height);
    ImGui::TableNextColumn();
    middlePane(height);
    ImGui::TableNextColumn();
    previewPane(height);
    ImGui::EndTable();
}

void CatalogView::rebuild(const qor::things::ThingDb* db, const std::string& text) {
    catalog = Catalog();
    error.clear();
    matches.clear();
    selCategory = selEntry = selSequence = -1;
    if (session->bagOpen()) {
        try {
            if (!db)
                throw std::runtime_error(text.empty() ? std::string("thing.bin isn't open") : text);
            catalog = buildCatalog(*db, session->bag->bag.entries());
        } catch (const std::exception& e) {
            catalog = Catalog();
            error = e.what();
            if (error.empty())
                error = "thing.bin isn't open";
        }
    }
    category = 0;
    forceRefilter();
    refilter();
}

void CatalogView::refilter() {
    const std::string q = lowered(search.data());
    if (q == lastFilter)
        return;
    lastFilter = q;
    matches.clear();
    scrollToTop = true;
    const auto& cats = catalog.categories;
    if (q.empty()) {
        if (category >= 0 && static_cast<std::size_t>(category) < cats.size())
            for (std::size_t e = 0; e < cats[static_cast<std::size_t>(category)].entries.size(); ++e)
                matches.emplace_back(category, static_cast<std::int32_t>(e));
        return;
    }
    if (const std::optional<std::int32_t> image = searchedImage(q)) {
        for (std::size_t c = 0; c < cats.size(); ++c)
            for (std::size_t e = 0; e < cats[c].entries.size(); ++e) {
                const auto& sequences = cats[c].entries[e].sequences;
                if (std::any_of(sequences.begin(), sequences.end(),
                                [&](const Sequence& s) { return sequenceUses(s, *image); }))
                    matches.emplace_back(static_cast<std::int32_t>(c), static_cast<std::int32_t>(e));
            }
        return;
    }
    for (std::size_t c = 0; c < cats.size(); ++c)
        for (std::size_t e = 0; e < cats[c].entries.size(); ++e)
            if (lowered(cats[c].entries[e].name).find(q) != std::string::npos)
                matches.emplace_back(static_cast<std::int32_t>(c), static_cast<std::int32_t>(e));
}

void CatalogView::selectEntry(std::int32_t c, std::int32_t e) {
    if (c == selCategory && e == selEntry)
        return;
    selCategory = c;
    selEntry = e;
    selSequence = -1;
    selTrack = -1;
    selectSequence(0);
}

void CatalogView::selectSequence(std::int32_t i) {
    const CatalogEntry* entry = chosenEntry();
    if (!entry || i < 0 || static_cast<std::size_t>(i) >= entry->sequences.size()) {
        selSequence = -1;
        return;
    }
    const Sequence& sequence = entry->sequences[static_cast<std::size_t>(i)];
    selSequence = i;
    frame = 0;
    time = 0;
    playing = sequence.frameDelay >= 0;
    const bool keep = selTrack >= 0 && static_cast<std::size_t>(selTrack) < sequence.tracks.size() &&
                      sequence.trackKind == TrackKind::Direction;
    if (keep)
        return;
    selTrack = 0;
    for (std::size_t j = 0; j < sequence.tracks.size(); ++j)
        if (sequence.tracks[j].name == "S")
            selTrack = static_cast<std::int32_t>(j);
}

const CatalogEntry* CatalogView::entryOfType(std::int32_t typeId) const {
    if (typeId <= 0)
        return nullptr;
    for (const Category& c : catalog.categories)
        for (const CatalogEntry& e : c.entries)
            if (e.typeId == static_cast<std::uint32_t>(typeId))
                return &e;
    return nullptr;
}

bool CatalogView::showType(std::int32_t typeId) {
    if (typeId <= 0)
        return false;
    for (std::size_t c = 0; c < catalog.categories.size(); ++c) {
        const auto& entries = catalog.categories[c].entries;
        for (std::size_t e = 0; e < entries.size(); ++e) {
            if (entries[e].typeId != static_cast<std::uint32_t>(typeId))
                continue;
            category = static_cast<std::int32_t>(c);
            search[0] = '\0';
            forceRefilter();
            selectEntry(static_cast<std::int32_t>(c), static_cast<std::int32_t>(e));
            scrollToSelection = true;
            return true;
        }
    }
    return false;
}

bool CatalogView::select(std::string_view entryName, std::string_view sequenceName, std::string_view trackName) {
    const Category* found = nullptr;
    const CatalogEntry* entry = findEntry(catalog.categories, entryName, &found);
    if (!entry || !found)
        return false;
    const auto c = static_cast<std::int32_t>(found - catalog.categories.data());
    const auto e = static_cast<std::int32_t>(entry - found->entries.data());
    search[0] = '\0';
    category = c;
    forceRefilter();
    selectEntry(c, e);
    scrollToSelection = true;
    const std::string wantedSequence = lowered(sequenceName);
    const std::string wantedTrack = lowered(trackName);
    for (std::size_t i = 0; i < entry->sequences.size(); ++i)
        if (lowered(entry->sequences[i].title()) == wantedSequence)
            selectSequence(static_cast<std::int32_t>(i));
    // Without a matching title the track is looked for in the sequence chosen.
    if (const Sequence* sequence = chosenSequence(); sequence && !trackName.empty())
        for (std::size_t j = 0; j < sequence->tracks.size(); ++j)
            if (lowered(sequence->tracks[j].name) == wantedTrack)
                selTrack = static_cast<std::int32_t>(j);
    return true;
}

void CatalogView::showFrame(std::int32_t n) {
    frame = n;
    time = n;
    playing = false;
}

void CatalogView::leftPane(float h) {
    const float s = session->scale();
    const ImGuiStyle& style = ImGui::GetStyle();
    if (ImGui::BeginChild("left", ImVec2(0, h), ImGuiChildFlags_None)) {
        ImGui::SetNextItemWidth(-FLT_MIN);
        ImGui::InputTextWithHint("##search", kSearchHint, search.data(), search.size());
        const bool searching = search[0] != '\0';
        const auto& cats = catalog.categories;
        if (!searching) {
            const float listHeight =
                std::min(0.45f * h, cats.size() * ImGui::GetTextLineHeightWithSpacing() + 2 * style.WindowPadding.y);
            if (ImGui::BeginChild("cats", ImVec2(0, listHeight), ImGuiChildFlags_Borders)) {
                for (std::size_t i = 0; i < cats.size(); ++i) {
                    const std::string label = fmt::format("{}##cat{}", cats[i].name, i);
                    if (ImGui::Selectable(label.c_str(), static_cast<std::int32_t>(i) == category)) {
                        category = static_cast<std::int32_t>(i);
                        forceRefilter();
                    }
                    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 50 * s - style.ItemSpacing.x);
                    ImGui::TextDisabled("%5zu", cats[i].entries.size());
                }
            }
            ImGui::EndChild();
        }
        refilter();
        const float c = std::round(40 * s);
        const float listHeight = std::max(1.0f, ImGui::GetContentRegionAvail().y - ImGui::GetFrameHeightWithSpacing());
        if (ImGui::BeginChild("entries", ImVec2(-FLT_MIN, listHeight), ImGuiChildFlags_Borders)) {
            const float rowStep = c + style.ItemSpacing.y;
            if (scrollToTop) {
                ImGui::SetScrollY(0);
                scrollToTop = false;
            }
            if (scrollToSelection) {
                for (std::size_t k = 0; k < matches.size(); ++k)
                    if (matches[k] == std::pair(selCategory, selEntry)) {
                        ImGui::SetScrollY(std::max(0.0f, rowStep * k - ImGui::GetWindowHeight() / 3));
                        break;
                    }
                scrollToSelection = false;
            }
            ImDrawList* draw = ImGui::GetWindowDrawList();
            const ImU32 textColour = ImGui::GetColorU32(ImGuiCol_Text);
            const ImU32 dimColour = ImGui::GetColorU32(ImGuiCol_TextDisabled);
            ImGuiListClipper clipper;
            clipper.Begin(static_cast<int>(matches.size()), rowStep);
            while (clipper.Step())
                for (int k = clipper.DisplayStart; k < clipper.DisplayEnd; ++k) {
                    const auto [ci, ei] = matches[static_cast<std::size_t>(k)];
                    const Category& cat = cats[static_cast<std::size_t>(ci)];
                    const CatalogEntry& entry = cat.entries[static_cast<std::size_t>(ei)];
                    ImGui::PushID(k);
                    const ImVec2 top = ImGui::GetCursorScreenPos();
                    if (ImGui::Selectable("##row", ci == selCategory && ei == selEntry, 0, ImVec2(0, c)))
                        selectEntry(ci, ei);
                    drawFitted(draw, session->bagTextures.get(entry.preview), false, ImVec2(top.x + 2, top.y + 2),
                               ImVec2(c - 4, c - 4));
                    const float x = top.x + c + 6 * s;
                    draw->AddText(ImVec2(x, top.y + 2), textColour, entry.name.c_str(),
                                  entry.name.c_str() + entry.name.size());
                    std::string line =
                        fmt::format("{} {}, {} images", entry.sequences.size(),
                                    entry.sequences.size() == 1 ? "animation" : "animations", entry.frameCount());
                    if (searching)
                        line = cat.name + kSeparator + line;
                    draw->AddText(ImVec2(x, top.y + c / 2), dimColour, line.c_str(), line.c_str() + line.size());
                    ImGui::PopID();
                }
        }
        ImGui::EndChild();
        if (matches.empty())
            ImGui::TextDisabled("%s", searching ? "Nothing matches." : "No entries.");
        if (searching) {
            ImGui::TextDisabled("%zu matches", matches.size());
        } else if (category >= 0 && static_cast<std::size_t>(category) < cats.size()) {
            const Category& cat = cats[static_cast<std::size_t>(category)];
            ImGui::BeginDisabled(session->hasJob());
            const std::string label = fmt::format("Export category ({} images)", cat.frameCount());
            if (ImGui::Button(label.c_str(), ImVec2(-FLT_MIN, 0)))
                exportCategory(category);
            ImGui::EndDisabled();
        } else {
            ImGui::TextDisabled("%zu matches", matches.size());
        }
    }
    ImGui::EndChild();
}

void CatalogView::sequenceRow(const CatalogEntry& entry, std::int32_t i) {
    const Sequence& sequence = entry.sequences[static_cast<std::size_t>(i)];
    ImGui::PushID(i);
    const float x = ImGui::GetCursorPosX();
    if (ImGui::Selectable("##seq", i == selSequence, ImGuiSelectableFlags_AllowOverlap))
        selectSequence(i);
    if (ImGui::BeginPopupContextItem("row")) {
        if (ImGui::MenuItem("Export this animation", nullptr, false, !session->hasJob()))
            exportSequence(selCategory, selEntry, i);
        ImGui::EndPopup();
    }
    ImGui::SameLine(x);
    ImGui::TextUnformatted(sequence.name.c_str());
    const std::string summary = sequenceSummary(sequence);
    ImGui::SameLine(std::max(ImGui::GetCursorPosX(),
                             ImGui::GetWindowContentRegionMax().x - ImGui::CalcTextSize(summary.c_str()).x));
    ImGui::TextDisabled("%s", summary.c_str());
    ImGui::PopID();
}

void CatalogView::middlePane(float h) {
    if (ImGui::BeginChild("middle", ImVec2(0, h), ImGuiChildFlags_None)) {
        const CatalogEntry* entry = chosenEntry();
        if (!entry) {
            ImGui::TextDisabled("Pick an entry on the left.");
        } else {
            const Category& cat = *chosenCategory();
            ImGui::TextUnformatted(entry->name.c_str());
            std::string facts = cat.name + kSeparator + entry->source;
            if (!entry->detail.empty())
                facts += kSeparator + entry->detail;
            if (entry->typeId != 0)
                facts += fmt::format("{}type id {}", kSeparator, entry->typeId);
            ImGui::TextDisabled("%s", facts.c_str());
            ImGui::BeginDisabled(session->hasJob());
            const std::string label = fmt::format("Export all animations ({} images)", entry->frameCount());
            if (ImGui::Button(label.c_str(), ImVec2(-FLT_MIN, 0)))
                exportEntry(selCategory, selEntry);
            ImGui::EndDisabled();
            ImGui::Separator();
            if (ImGui::BeginChild("sequences", ImVec2(0, 0), ImGuiChildFlags_None)) {
                const auto& sequences = entry->sequences;
                for (std::size_t start = 0; start < sequences.size();) {
                    std::size_t end = start + 1;
                    while (end < sequences.size() && sequences[end].group == sequences[start].group)
                        ++end;
                    const std::string& group = sequences[start].group;
                    if (group.empty()) {
                        for (std::size_t i = start; i < end; ++i)
                            sequenceRow(*entry, static_cast<std::int32_t>(i));
                    } else {
                        ImGui::PushID(static_cast<int>(start));
                        const bool inside = selSequence >= static_cast<std::int32_t>(start) &&
                                            selSequence < static_cast<std::int32_t>(end);
                        ImGui::SetNextItemOpen(inside, ImGuiCond_Once);
                        const std::string heading = fmt::format("{}  ({})", group, end - start);
                        if (ImGui::TreeNodeEx("##run", ImGuiTreeNodeFlags_SpanAvailWidth, "%s", heading.c_str())) {
                            for (std::size_t i = start; i < end; ++i)
                                sequenceRow(*entry, static_cast<std::int32_t>(i));
                            ImGui::TreePop();
                        }
                        ImGui::PopID();
                    }
                    start = end;
                }
                if (!entry->lines.empty()) {
                    ImGui::Dummy(ImVec2(0, 4 * session->scale()));
                    if (ImGui::TreeNode("Thing attributes")) {
                        for (const std::string& line : entry->lines)
                            ImGui::TextWrapped("%s", line.c_str());
                        ImGui::TreePop();
                    }
                }
            }
            ImGui::EndChild();
        }
    }
    ImGui::EndChild();
}

void CatalogView::advance(double dt) {
    const Sequence* sequence = chosenSequence();
    if (!sequence || sequence->tracks.empty())
        return;
    const Track& track = sequence->tracks[static_cast<std::size_t>(clampIndex(selTrack, sequence->tracks.size()))];
    const std::size_t n = track.frames.size();
    if (n == 0)
        return;
    if (frame != static_cast<std::int32_t>(std::floor(time)))
        time = frame; // moved by hand
    if (playing && n != 1)
        time = advancedTime(time, dt, sequence->frameDelay, session->settings().speed, n);
    frame = clampIndex(static_cast<std::int32_t>(std::floor(time)), n);
}

void CatalogView::handleKeys(const Sequence* sequence) {
    if (!sequence || sequence->tracks.empty() || ImGui::GetIO().WantTextInput ||
        ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
        return;
    viewer.tabSwitch();
    if (ImGui::IsKeyPressed(ImGuiKey_Space, false))
        playing = !playing;
    const Track& track = sequence->tracks[static_cast<std::size_t>(clampIndex(selTrack, sequence->tracks.size()))];
    const auto n = static_cast<std::int64_t>(track.frames.size());
    if (n == 0)
        return;
    int step = 0;
    if (ImGui::IsKeyPressed(ImGuiKey_RightArrow, true))
        ++step;
    if (ImGui::IsKeyPressed(ImGuiKey_LeftArrow, true))
        --step;
    if (step == 0)
        return;
    frame = static_cast<std::int32_t>(((n + step + frame) % n + n) % n);
    playing = false;
    time = frame;
}

void CatalogView::trackPicker(const Sequence& sequence, float height) {
    const float s = session->scale();
    ImGui::BeginGroup();
    if (sequence.trackKind == TrackKind::Direction && sequence.tracks.size() == 8) {
        const float side = 38 * s;
        for (int cell = 0; cell < 9; ++cell) {
            if (cell == 4) {
                ImGui::Dummy(ImVec2(side, side));
            } else {
                const int j = cell < 4 ? cell : cell - 1;
                const ImGuiStyle& style = ImGui::GetStyle();
                ImGui::PushStyleColor(ImGuiCol_Button,
                                      style.Colors[j == selTrack ? ImGuiCol_ButtonActive : ImGuiCol_Button]);
                const std::string label =
                    sequence.tracks[static_cast<std::size_t>(j)].name + "##dir" + std::to_string(j);
                if (ImGui::Button(label.c_str(), ImVec2(side, side)))
                    selTrack = j;
                ImGui::PopStyleColor();
            }
            if (cell % 3 != 2)
                ImGui::SameLine();
        }
    } else {
        if (ImGui::BeginChild("tracks", ImVec2(110 * s, height), ImGuiChildFlags_Borders)) {
            for (std::size_t j = 0; j < sequence.tracks.size(); ++j) {
                ImGui::PushID(static_cast<int>(j));
                const float x = ImGui::GetCursorPosX();
                if (ImGui::Selectable("##track", static_cast<std::int32_t>(j) == selTrack))
                    selTrack = static_cast<std::int32_t>(j);
                ImGui::SameLine(x);
                ImGui::TextUnformatted(sequence.tracks[j].name.c_str());
                ImGui::PopID();
            }
        }
        ImGui::EndChild();
    }
    ImGui::EndGroup();
    ImGui::SameLine();
}

void CatalogView::previewPane(float h) {
    const float s = session->scale();
    if (ImGui::BeginChild("preview", ImVec2(0, h), ImGuiChildFlags_None)) {
        const CatalogEntry* entry = chosenEntry();
        const Sequence* sequence = chosenSequence();
        if (!entry) {
            ImGui::TextDisabled(" ");
        } else if (!sequence || sequence->tracks.empty()) {
            ImGui::TextDisabled("Pick an animation.");
        } else {
            selTrack = clampIndex(selTrack, sequence->tracks.size());
            const Track& track = sequence->tracks[static_cast<std::size_t>(selTrack)];
            const std::size_t n = track.frames.size();
            frame = clampIndex(frame, n);
            ImGui::Text("%s / %s", entry->name.c_str(), sequence->title().c_str());
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
            ImGui::TextWrapped("%s", sequenceFacts(*sequence).c_str());
            ImGui::PopStyleColor();

            if (ImGui::Button(playing ? "Pause" : "Play", ImVec2(60 * s, 0)))
                playing = !playing;
            sameLineIfFits(220 * s);
            ImGui::SetNextItemWidth(std::min(220 * s, std::max(ImGui::GetContentRegionAvail().x, 1.0f)));
            if (ImGui::SliderInt("##frame", &frame, 0, std::max(static_cast<int>(n) - 1, 0), "frame %d"))
                playing = false;
            sameLineIfFits(70 * s);
            ImGui::SetNextItemWidth(70 * s);
            int& speed = session->settings().speed;
            speed = std::clamp(speed, 0, 4);
            ImGui::Combo("##speed", &speed, kSpeedLabels, IM_ARRAYSIZE(kSpeedLabels));
            sameLineIfFits(checkWidth("Registration"));
            ImGui::Checkbox("Registration", &showRegistration);
            sameLineIfFits(checkWidth("Onion skin"));
            ImGui::Checkbox("Onion skin", &onionSkin);
            sameLineIfFits(buttonWidth("Export this animation"));
            ImGui::BeginDisabled(session->hasJob());
            if (ImGui::Button("Export this animation"))
                exportSequence(selCategory, selEntry, selSequence);
            ImGui::EndDisabled();
            if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                ImGui::SetTooltip("%s",
                                  trackFolder(exportRoot(), *chosenCategory(), *entry, *sequence).string().c_str());
            viewer.toolbar(true);

            const float H = std::max(0.58f * ImGui::GetContentRegionAvail().y, 160 * s);
            if (sequence->tracks.size() >= 2)
                trackPicker(*sequence, H);
            canvas(track, ImVec2(0, H));

            const float rest = ImGui::GetContentRegionAvail().y;
            const ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_BordersInnerV;
            if (ImGui::BeginTable("lower", 2, flags, ImVec2(0, std::max(rest, 1.0f)))) {
                ImGui::TableSetupColumn("frames", ImGuiTableColumnFlags_WidthStretch, 0.6f);
                ImGui::TableSetupColumn("info", ImGuiTableColumnFlags_WidthStretch, 0.4f);
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                frameStrip(track, std::max(rest - 4, 1.0f));
                ImGui::TableNextColumn();
                frameInfo(*sequence, track);
                ImGui::EndTable();
            }
        }
    }
    ImGui::EndChild();
}

std::optional<FrameRegistration> CatalogView::registerTrack(const Track& track) {
    std::vector<FrameRect> rects;
    rects.reserve(track.frames.size());
    for (const std::int32_t index : track.frames) {
        if (index < 0) {
            rects.push_back({});
            continue;
        }
        const CachedImage* image = session->bagTextures.get(index);
        if (!image)
            return std::nullopt; // not loaded yet
        if (image->texture)
            rects.push_back({image->offsetX, image->offsetY, image->width, image->height});
        else
            rects.push_back({image->offsetX, image->offsetY, 0, 0});
    }
    try {
        return registerFrames(rects.data(), rects.size(), {8, 4});
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

void CatalogView::canvas(const Track& track, ImVec2 size) {
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    if (ImGui::BeginChild("canvas", size, ImGuiChildFlags_None, flags)) {
        const std::optional<FrameRegistration> reg = registerTrack(track);
        const std::size_t n = track.frames.size();
        const std::int32_t r =
            frame >= 0 && static_cast<std::size_t>(frame) < n ? track.frames[static_cast<std::size_t>(frame)] : -1;
        CachedImage* B = session->bagTextures.get(r);
        const bool packOpen = session->packOpen();
        CachedImage* P = packOpen && r >= 0 ? session->hdTextures.get(r) : nullptr;

        ComparePane bag;
        bag.title = "video.bag";
        bag.frame = B;
        ComparePane hd;
        hd.title = "HD (image pack)";
        hd.hd = true;
        if (packOpen && r >= 0) {
            hd.frame = P;
            if (P && P->missing && viewer.fillFromBag) {
                hd.frame = B;
                hd.showingFallback = true;
            }
        }
        if (r < 0 && n > 0)
            bag.message = hd.message = std::string("This frame's image reference doesn't resolve.");
        if (B && !B->error.empty())
            bag.message = fmt::format("Can't decode #{}: {}", r, B->error);

        bool placed = false;
        FrameRect f;
        if (B && B->texture) {
            if (reg) {
                f = reg->frameRect(static_cast<std::size_t>(frame));
                for (ComparePane* pane : {&bag, &hd}) {
                    pane->canvasWidth = reg->width;
                    pane->canvasHeight = reg->height;
                    pane->offset = ImVec2(static_cast<float>(f.x), static_cast<float>(f.y));
                }
                if (P && hd.frame == P)
                    hd.offset =
                        ImVec2(hd.offset.x + (P->offsetX - B->offsetX), hd.offset.y + (P->offsetY - B->offsetY));
                placed = true;
            } else {
                bag.frame = nullptr;
                hd.frame = nullptr;
            }
        }

        if (placed && onionSkin && n >= 2) {
            struct Ghost {
                std::size_t at;
                ImU32 colour;
            };
            const Ghost ghosts[] = {{(static_cast<std::size_t>(frame) + n - 1) % n, IM_COL32(255, 120, 120, 90)},
                                    {(static_cast<std::size_t>(frame) + 1) % n, IM_COL32(120, 255, 120, 90)}};
            const auto under = [&, ghosts](bool inHd) {
                return [&, ghosts, inHd](ImDrawList* draw, ImVec2 anchor, float scale) {
                    for (const Ghost& ghost : ghosts) {
                        const std::int32_t index = track.frames[ghost.at];
                        const CachedImage* gb = session->bagTextures.get(index);
                        if (!gb)
                            continue;
                        const auto [from, to] = onScreen(reg->frameRect(ghost.at), anchor, scale);
                        if (!inHd) {
                            if (gb->texture)
                                drawSampled(draw, gb->texture, true, from, to, ghost.colour);
                            continue;
                        }
                        if (!session->packOpen() || index < 0)
                            continue;
                        const CachedImage* gp = session->hdTextures.get(index);
                        if (gp && gp->missing && viewer.fillFromBag) {
                            if (gb->texture)
                                drawSampled(draw, gb->texture, true, from, to, ghost.colour);
                        } else if (gp && gp->texture) {
                            const ImVec2 at(from.x + (gp->offsetX - gb->offsetX) * scale,
                                            from.y + (gp->offsetY - gb->offsetY) * scale);
                            drawSampled(draw, gp->texture, false, at,
                                        ImVec2(at.x + gp->width * scale, at.y + gp->height * scale), ghost.colour);
                        }
                    }
                };
            };
            bag.drawUnder = under(false);
            hd.drawUnder = under(true);
        }
        if (placed && showRegistration) {
            const PaneDraw over = [&](ImDrawList* draw, ImVec2 anchor, float scale) {
                outline(draw, {0, 0, reg->width, reg->height}, anchor, scale, IM_COL32(200, 200, 210, 200));
                outline(draw, reg->bounds(), anchor, scale, IM_COL32(255, 200, 0, 160));
                outline(draw, f, anchor, scale, IM_COL32(0, 220, 230, 255));
            };
            bag.drawOver = over;
            hd.drawOver = over;
        }
        float boxHeight = ImGui::GetContentRegionAvail().y;
        if (placed && showRegistration)
            boxHeight -= 2 * ImGui::GetTextLineHeightWithSpacing();
        viewer.draw(bag, hd, ImVec2(ImGui::GetContentRegionAvail().x, std::max(boxHeight, 1.0f)));
        if (placed && showRegistration) {
            ImGui::TextDisabled("canvas %dx%d  origin (%d, %d)  crop %dx%d at %d,%d (offset %d, %d)", reg->width,
                                reg->height, reg->left, reg->top, B->width, B->height, f.x, f.y, B->offsetX,
                                B->offsetY);
            ImGui::TextDisabled("grey: canvas (padding %d)   orange: all frames   cyan: this frame's crop",
                                reg->padding);
        }
    }
    ImGui::EndChild();
}

void CatalogView::frameStrip(const Track& track, float height) {
    const float s = session->scale();
    if (ImGui::BeginChild("strip", ImVec2(-FLT_MIN, height), ImGuiChildFlags_Borders)) {
        const ImGuiStyle& style = ImGui::GetStyle();
        const float c = std::round(64 * s);
        const int columns = std::max(
            1, static_cast<int>((ImGui::GetContentRegionAvail().x + style.ItemSpacing.x) / (style.ItemSpacing.x + c)));
        const int count = static_cast<int>(track.frames.size());
        const int rows = (count + columns - 1) / columns;
        ImDrawList* draw = ImGui::GetWindowDrawList();
        ImGuiListClipper clipper;
        clipper.Begin(rows, c + style.ItemSpacing.y);
        while (clipper.Step())
            for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row)
                for (int col = 0; col < columns; ++col) {
                    const int i = row * columns + col;
                    if (i >= count)
                        break;
                    if (col > 0)
                        ImGui::SameLine();
                    ImGui::PushID(i);
                    const ImVec2 top = ImGui::GetCursorScreenPos();
                    if (ImGui::InvisibleButton("##f", ImVec2(c, c))) {
                        frame = i;
                        playing = false;
                    }
                    const ImGuiCol background = i == frame               ? ImGuiCol_HeaderActive
                                                : ImGui::IsItemHovered() ? ImGuiCol_HeaderHovered
                                                                         : ImGuiCol_FrameBg;
                    draw->AddRectFilled(top, ImVec2(top.x + c, top.y + c), ImGui::GetColorU32(background));
                    drawFitted(draw, session->bagTextures.get(track.frames[static_cast<std::size_t>(i)]), viewer.tint,
                               ImVec2(top.x + 3, top.y + 3), ImVec2(c - 6, c - 6));
                    const std::string number = std::to_string(i);
                    draw->AddText(ImVec2(top.x + 3, top.y + 1), ImGui::GetColorU32(ImGuiCol_TextDisabled),
                                  number.c_str());
                    ImGui::PopID();
                }
    }
    ImGui::EndChild();
}

void CatalogView::frameInfo(const Sequence& sequence, const Track& track) {
    if (ImGui::BeginChild("info", ImVec2(0, 0), ImGuiChildFlags_Borders)) {
        const std::size_t n = track.frames.size();
        if (frame >= 0 && static_cast<std::size_t>(frame) < n) {
            const auto at = static_cast<std::size_t>(frame);
            const std::int32_t r = track.frames[at];
            const CachedImage* B = session->bagTextures.get(r);
            const bool bagOpen = session->bagOpen();
            const bool known = r >= 0 && bagOpen && static_cast<std::size_t>(r) < session->bag->imageCount();
            const ImGuiTableFlags flags = ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_RowBg;
            // At 1280 x 800 the pane is a third of its width at 1920 x 1080:
            // labels beside their values would leave the values a letter wide.
            const bool stacked = ImGui::GetContentRegionAvail().x < 200 * session->scale();
            const auto factRow = [stacked](const char* label, const std::string& value) {
                factLine(label, value, stacked);
            };
            if (ImGui::BeginTable("meta", stacked ? 1 : 2, flags)) {
                if (!stacked)
                    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
                ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
                factRow("Exports as", B && B->empty ? "nothing (empty frame, listed in animation.json)"
                                                    : frameFileName(sequence, track, at));
                factRow("Frame", fmt::format("{}{}{} of {}", track.name, track.name.empty() ? "" : " ", frame, n));
                if (r >= 0 && bagOpen) {
                    const bool edited = session->bag->inserts.count(static_cast<std::uint32_t>(r)) != 0;
                    factRow("Bag index", fmt::format("#{}{}", r, edited ? "  (edited)" : ""));
                } else {
                    factRow("Bag index", "unresolved");
                }
                if (known) {
                    const auto& bagEntry = session->bag->bag.entry(static_cast<std::size_t>(r));
                    factRow("Bag name", bagEntry.name);
                    factRow("Image type", fmt::format("{} ({})", imageTypeName(bagEntry.type), bagEntry.type));
                    if (B && !B->error.empty()) {
                        factRow("Error", B->error);
                    } else if (B) {
                        factRow("Size", fmt::format("{} x {}", B->width, B->height));
                        factRow("Draw offset", fmt::format("{}, {}", B->offsetX, B->offsetY));
                        factRow("Header byte", std::to_string(B->headerByte));
                        std::string slots;
                        for (const std::int32_t slot : B->slots)
                            slots += (slots.empty() ? "" : ", ") + std::to_string(slot);
                        factRow("Material slots", slots.empty() ? "none" : slots + "  (grey pixels the game tints)");
                        if (B->hasEdgeMask)
                            factRow("Edge mask", "yes (exported to masks/)");
                    }
                }
                if (r >= 0 && session->packOpen()) {
                    const qor::video::PackEntry* hd = session->pack->find(static_cast<std::uint32_t>(r));
                    factRow("HD image", hd ? fmt::format("{} x {}", hd->width, hd->height) : std::string("none"));
                }
                if (at < track.offsets.size())
                    factRow("Wall offset", fmt::format("{}, {}", track.offsets[at].first, track.offsets[at].second));
                ImGui::EndTable();
            }
            if (r >= 0) {
                if (ImGui::SmallButton("Find every use of this image"))
                    std::snprintf(search.data(), search.size(), "#%d", r);
                ImGui::SameLine();
                if (ImGui::SmallButton("Edit in Images") && openInImages)
                    openInImages(r);
            }
        }
    }
    ImGui::EndChild();
}

std::filesystem::path CatalogView::exportRoot() const {
    return std::filesystem::path(std::string(outDir.data()));
}

bool CatalogView::startExport(std::string label, std::filesystem::path folder, std::uint64_t total,
                              std::function<std::uint64_t(ExportContext&)> work) {
    if (Session::Job* running = session->job()) {
        session->setStatus(label + " didn't start: " + running->name + " is still running.");
        return false;
    }
    session->settings().outDir = outDir.data();
    const SourceFiles files{session->bagPath, session->idxPath, session->thingPath};
    Session::Work job = [files, work = std::move(work)](ExportProgress& progress) {
        CachedImageBag reader(files);
        ExportContext context{&reader, files, &progress};
        const std::uint64_t written = work(context);
        return exportSummary(progress.cancel.load(), written, progress.empty.load(), progress.failed.load());
    };
    return session->startJob(std::move(label), std::move(folder), total, std::move(job), {});
}

bool CatalogView::exportEverything() {
    const std::filesystem::path root = exportRoot();
    return startExport("Exporting everything", root, frameCount(), [this, root](ExportContext& context) {
        std::uint64_t written = 0;
        for (const Category& c : catalog.categories)
            written += context.exportCategory(c, root);
        return written;
    });
}

bool CatalogView::exportCategory(std::int32_t c) {
    if (c < 0 || static_cast<std::size_t>(c) >= catalog.categories.size())
        return false;
    const Category* cat = &catalog.categories[static_cast<std::size_t>(c)];
    const std::filesystem::path root = exportRoot();
    return startExport("Exporting " + cat->name, root / safeFileName(cat->name), cat->frameCount(),
                       [cat, root](ExportContext& context) { return context.exportCategory(*cat, root); });
}

bool CatalogView::exportEntry(std::int32_t c, std::int32_t e) {
    if (c < 0 || static_cast<std::size_t>(c) >= catalog.categories.size())
        return false;
    const Category* cat = &catalog.categories[static_cast<std::size_t>(c)];
    if (e < 0 || static_cast<std::size_t>(e) >= cat->entries.size())
        return false;
    const CatalogEntry* entry = &cat->entries[static_cast<std::size_t>(e)];
    const std::filesystem::path root = exportRoot();
    return startExport("Exporting " + entry->name, entryFolder(root, *cat, *entry), entry->frameCount(),
                       [cat, entry, root](ExportContext& context) { return context.exportEntry(*cat, *entry, root); });
}

bool CatalogView::exportSequence(std::int32_t c, std::int32_t e, std::int32_t i) {
    if (c < 0 || static_cast<std::size_t>(c) >= catalog.categories.size())
        return false;
    const Category* cat = &catalog.categories[static_cast<std::size_t>(c)];
    if (e < 0 || static_cast<std::size_t>(e) >= cat->entries.size())
        return false;
    const CatalogEntry* entry = &cat->entries[static_cast<std::size_t>(e)];
    if (i < 0 || static_cast<std::size_t>(i) >= entry->sequences.size())
        return false;
    const Sequence* sequence = &entry->sequences[static_cast<std::size_t>(i)];
    const std::filesystem::path root = exportRoot();
    return startExport("Exporting " + entry->name + "/" + sequence->title(), trackFolder(root, *cat, *entry, *sequence),
                       sequence->frameCount(), [cat, entry, sequence, root](ExportContext& context) {
                           return context.exportTrack(*cat, *entry, *sequence, root);
                       });
}

} // namespace videotools::gui
