#include "qorcontent/views/images_view.h"

#include "qorcontent/catalog/catalog.h"
#include "qorcontent/images/image_extraction.h"
#include "qorcontent/images/index_list.h"
#include "qorcontent/images/put_back_names.h"
#include "qorcontent/images/put_files.h"
#include "qorcontent/textures/image_drawing.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace videotools::gui {

using qorsdl::editor::buttonWidth;
using qorsdl::editor::checkWidth;
using qorsdl::editor::sameLineIfFits;

namespace {

std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

constexpr const char* kTypeItems[] = {"All types",    "0 floor tile",     "1 tile edge",         "2 full image",
                                      "3 sprite",     "4 sprite",         "5 sprite (RGBA4444)", "6 sprite",
                                      "7 full image", "8 sprite (RGB565)"};
constexpr const char* kHdItems[] = {"With or without HD", "With an HD image", "Without an HD image"};

// The video.bag encoder writes the known types only.
bool encodableType(unsigned type) {
    return type <= 8;
}

} // namespace

std::string filterKeyOf(const SlotFilter& filter, std::size_t editCount) {
    const bool editsMatter = filter.editedOnly || filter.hd != 0;
    return fmt::format("{}|{}|{}|{}|{}", filter.text, filter.type, filter.hd, filter.editedOnly ? "true" : "false",
                       editsMatter ? editCount : 0);
}

std::vector<std::int32_t> filterSlots(const SlotFilter& filter, const SlotFacts& facts) {
    const std::size_t n = facts.count;
    const std::string needle = lowered(filter.text);
    bool indexMode = false;
    std::vector<std::uint32_t> candidates;
    if (!needle.empty() && (needle[0] == '#' || (needle[0] >= '0' && needle[0] <= '9'))) {
        try {
            candidates = parseIndexList(needle, n);
            indexMode = true;
        } catch (const std::exception&) {
            // Not an index list: searched as a name below.
        }
    }
    std::vector<std::int32_t> out;
    auto test = [&](std::int32_t s) {
        const bool bagSlot = static_cast<std::size_t>(s) < facts.bagCount;
        if (!indexMode && !needle.empty()) {
            const std::string name = facts.name ? facts.name(s) : std::string();
            if (name.size() < needle.size() || lowered(name).find(needle) == std::string::npos)
                return false;
        }
        if (filter.type != -1 && (!bagSlot || !facts.type || facts.type(s) != filter.type))
            return false;
        if (facts.packOpen) {
            const bool hd = facts.hasHd && facts.hasHd(s);
            if ((hd && filter.hd == 2) || (!hd && filter.hd == 1))
                return false;
        } else if (filter.hd == 1) {
            return false;
        }
        if (filter.editedOnly && !(facts.edited && facts.edited(s)))
            return false;
        return true;
    };
    if (indexMode) {
        for (const std::uint32_t s : candidates)
            if (test(static_cast<std::int32_t>(s)))
                out.push_back(static_cast<std::int32_t>(s));
    } else {
        for (std::size_t s = 0; s < n; ++s)
            if (test(static_cast<std::int32_t>(s)))
                out.push_back(static_cast<std::int32_t>(s));
    }
    return out;
}

ImagesView::ImagesView(Session& session) : compare(session), session_(session) {}

std::string ImagesView::slotName(std::int32_t slot) const {
    if (slot < 0)
        return {};
    if (session_.bag && static_cast<std::size_t>(slot) < session_.bag->imageCount())
        return session_.bag->bag.entry(static_cast<std::size_t>(slot)).name;
    if (session_.pack)
        return session_.pack->imageName(static_cast<std::uint32_t>(slot));
    return {};
}

bool ImagesView::bagEdited(std::int32_t slot) const {
    return session_.bag && slot >= 0 && session_.bag->inserts.count(static_cast<std::uint32_t>(slot)) != 0;
}

bool ImagesView::hdEdited(std::int32_t slot) const {
    if (!session_.pack || slot < 0)
        return false;
    const auto it = session_.pack->edits.find(static_cast<std::uint32_t>(slot));
    return it != session_.pack->edits.end() && it->second.encoded.has_value();
}

bool ImagesView::hdRemoved(std::int32_t slot) const {
    if (!session_.pack || slot < 0)
        return false;
    const auto it = session_.pack->edits.find(static_cast<std::uint32_t>(slot));
    return it != session_.pack->edits.end() && !it->second.encoded.has_value();
}

SlotFacts ImagesView::facts() const {
    SlotFacts f;
    f.count = session_.imageCount();
    f.bagCount = session_.bag ? session_.bag->imageCount() : 0;
    f.packOpen = session_.packOpen();
    f.name = [this](std::int32_t s) { return slotName(s); };
    f.type = [this](std::int32_t s) { return session_.bag->bag.entry(static_cast<std::size_t>(s)).type; };
    f.hasHd = [this](std::int32_t s) { return session_.pack->has(static_cast<std::uint32_t>(s)); };
    f.edited = [this](std::int32_t s) { return bagEdited(s) || hdEdited(s) || hdRemoved(s); };
    return f;
}

void ImagesView::refilter() {
    SlotFilter filter{std::string(filterText.data()), typeFilter, hdFilter, editedOnly};
    std::string key = filterKeyOf(filter, session_.imageEditCount());
    if (key == filterKey)
        return;
    filterKey = std::move(key);
    filtered = filterSlots(filter, facts());
}

void ImagesView::makeOnly(std::int32_t slot) {
    selection = {slot};
    current = slot;
    anchor = slot;
}

void ImagesView::click(std::size_t i, bool shift, bool ctrl) {
    if (i >= filtered.size())
        return;
    const std::int32_t s = filtered[i];
    if (shift && anchor != -1) {
        const auto it = std::find(filtered.begin(), filtered.end(), anchor);
        if (it != filtered.end()) {
            const auto a = static_cast<std::size_t>(it - filtered.begin());
            if (!ctrl)
                selection.clear();
            for (std::size_t k = std::min(i, a); k <= std::max(i, a); ++k)
                selection.insert(filtered[k]);
        }
    } else if (ctrl) {
        if (!selection.erase(s))
            selection.insert(s);
        anchor = s;
    } else {
        selection = {s};
        anchor = s;
    }
    current = s;
}

bool ImagesView::step(bool down, bool up) {
    if (filtered.empty() || (!down && !up))
        return false;
    const auto it = std::find(filtered.begin(), filtered.end(), current);
    const std::int64_t m = it == filtered.end() ? -1 : it - filtered.begin();
    const auto n = static_cast<std::int64_t>(filtered.size());
    std::int64_t o;
    if (down) {
        o = std::min(m + 1, n - 1);
        if (up)
            o = std::max<std::int64_t>(o - 1, 0);
    } else {
        o = std::max<std::int64_t>(m - 1, 0);
    }
    if (o == m || o < 0)
        return false;
    makeOnly(filtered[static_cast<std::size_t>(o)]);
    return true;
}

void ImagesView::select(std::int32_t image) {
    makeOnly(image);
    scrollToCurrent = true;
    if (std::find(filtered.begin(), filtered.end(), image) != filtered.end())
        return;
    filterText.fill('\0');
    editedOnly = false;
    typeFilter = -1;
    hdFilter = 0;
    filterKey = std::string(1, '\x01');
}

void ImagesView::draw() {
    pollDialogs();
    refilter();
    if (!session_.bagOpen()) {
        ImGui::TextDisabled("Open a game folder (with video.bag and video.idx) above.");
        return;
    }
    const float height = ImGui::GetContentRegionAvail().y;
    const float scale = session_.scale();
    const ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_BordersInnerV;
    if (!ImGui::BeginTable("imagesPanes", 2, flags, ImVec2(ImGui::GetContentRegionAvail().x, height)))
        return;
    ImGui::TableSetupColumn("list", ImGuiTableColumnFlags_WidthFixed, 380.0f * scale);
    ImGui::TableSetupColumn("detail", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    listPane(height);
    ImGui::TableSetColumnIndex(1);
    detailPane(height);
    ImGui::EndTable();
}

void ImagesView::listPane(float height) {
    if (!ImGui::BeginChild("imageList", ImVec2(0, height))) {
        ImGui::EndChild();
        return;
    }
    ImGui::SetNextItemWidth(-1);
    ImGui::InputTextWithHint("##filter", "Name, or #index / 100-200,305", filterText.data(), filterText.size());
    const float half = ImGui::GetContentRegionAvail().x * 0.5f;
    ImGui::SetNextItemWidth(half);
    int typeItem = typeFilter + 1;
    if (ImGui::Combo("##type", &typeItem, kTypeItems, IM_ARRAYSIZE(kTypeItems)))
        typeFilter = typeItem - 1;
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1);
    ImGui::BeginDisabled(!session_.packOpen());
    ImGui::Combo("##hd", &hdFilter, kHdItems, IM_ARRAYSIZE(kHdItems));
    ImGui::EndDisabled();
    ImGui::Checkbox("Edited only", &editedOnly);
    ImGui::SameLine();
    ImGui::TextDisabled("%zu images, %zu selected", filtered.size(), selection.size());
    ImGui::SameLine();
    if (ImGui::SmallButton("Select all"))
        selection = std::set<std::int32_t>(filtered.begin(), filtered.end());
    refilter();
    if (ImGui::BeginChild("rows", ImVec2(0, 0), ImGuiChildFlags_Borders)) {
        if (filtered.empty())
            ImGui::TextDisabled("Nothing matches.");
        else
            rows();
    }
    ImGui::EndChild();
    ImGui::EndChild();
}

void ImagesView::rows() {
    const float scale = session_.scale();
    const float h = std::round(40.0f * scale);
    const float pitch = h + ImGui::GetStyle().ItemSpacing.y;
    const float regionHeight = ImGui::GetWindowHeight();

    if (windowFocused && ImGui::IsWindowFocused()) {
        const bool down = ImGui::IsKeyPressed(ImGuiKey_DownArrow, true);
        const bool up = ImGui::IsKeyPressed(ImGuiKey_UpArrow, true);
        if (step(down, up)) {
            const auto pos = std::find(filtered.begin(), filtered.end(), current) - filtered.begin();
            const float y = static_cast<float>(pos) * pitch;
            const float scroll = ImGui::GetScrollY();
            if (y < scroll || y + pitch > scroll + regionHeight)
                ImGui::SetScrollY(std::max(0.0f, y - regionHeight / 2));
        }
    }
    if (scrollToCurrent) {
        const auto it = std::find(filtered.begin(), filtered.end(), current);
        if (it != filtered.end())
            ImGui::SetScrollY(std::max(0.0f, static_cast<float>(it - filtered.begin()) * pitch - regionHeight / 3));
        scrollToCurrent = false;
    }

    const std::size_t bagCount = session_.bag ? session_.bag->imageCount() : 0;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(filtered.size()), pitch);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const std::int32_t s = filtered[static_cast<std::size_t>(i)];
            const bool bagSlot = static_cast<std::size_t>(s) < bagCount;
            ImGui::PushID(s);
            const ImVec2 top = ImGui::GetCursorScreenPos();
            if (ImGui::Selectable("##row", selection.count(s) != 0, 0, ImVec2(0, h)))
                click(static_cast<std::size_t>(i), ImGui::GetIO().KeyShift, ImGui::GetIO().KeyCtrl);
            ImDrawList* draw = ImGui::GetWindowDrawList();
            CachedImage* thumb = bagSlot ? session_.bagTextures.get(s) : session_.hdTextures.get(s);
            if (thumb)
                drawFitted(draw, thumb, false, ImVec2(top.x + 2, top.y + 2), ImVec2(h - 4, h - 4));
            const float x = top.x + h + 6.0f * scale;
            draw->AddText(ImVec2(x, top.y), ImGui::GetColorU32(ImGuiCol_Text),
                          fmt::format("#{}  {}", s, slotName(s)).c_str());
            std::string second = bagSlot ? fmt::format("type {}", session_.bag->bag.entry(s).type) : "extra pack slot";
            if (thumb && thumb->texture)
                second += fmt::format("  \u00b7  {}x{}", thumb->width, thumb->height);
            if (session_.pack && session_.pack->has(static_cast<std::uint32_t>(s))) {
                const auto* entry = session_.pack->find(static_cast<std::uint32_t>(s));
                if (entry && entry->sourceWidth > 0)
                    second +=
                        fmt::format("  \u00b7  HD {:.3g}x", static_cast<double>(entry->width) / entry->sourceWidth);
                else
                    second += "  \u00b7  HD";
            }
            if (bagEdited(s) || hdEdited(s) || hdRemoved(s))
                second += "  \u00b7  edited";
            draw->AddText(ImVec2(x, top.y + h / 2), ImGui::GetColorU32(ImGuiCol_TextDisabled), second.c_str());
            ImGui::PopID();
        }
    }
}

void ImagesView::detailPane(float height) {
    if (!ImGui::BeginChild("detail", ImVec2(0, height))) {
        ImGui::EndChild();
        return;
    }
    if (current == -1) {
        if (filtered.empty()) {
            ImGui::TextDisabled("Pick an image on the left.");
            ImGui::EndChild();
            return;
        }
        makeOnly(filtered.front());
    }
    const float scale = session_.scale();
    const std::size_t bagCount = session_.bag ? session_.bag->imageCount() : 0;
    const bool bagSlot = static_cast<std::size_t>(current) < bagCount;
    ImGui::Text("#%d  %s", current, bagSlot ? slotName(current).c_str() : "(extra pack slot)");
    // On its own lines, wrapped to the pane: every switch stays in reach in a narrow pane.
    compare.toolbar(false);
    if (windowFocused)
        compare.tabSwitch();

    CachedImage* sd = bagSlot ? session_.bagTextures.getNow(current) : nullptr;
    CachedImage* hd = session_.packOpen() ? session_.hdTextures.getNow(current) : nullptr;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float paneHeight =
        std::max(ImGui::GetContentRegionAvail().y - (4 * ImGui::GetFrameHeightWithSpacing() + 2 * style.ItemSpacing.y) -
                     10 * ImGui::GetTextLineHeightWithSpacing(),
                 120.0f * scale);
    ComparePane bagPane;
    bagPane.title = "video.bag";
    bagPane.frame = sd;
    ComparePane hdPane;
    hdPane.title = "HD (image pack)";
    hdPane.frame = hd;
    hdPane.hd = true;
    compare.draw(bagPane, hdPane, ImVec2(ImGui::GetContentRegionAvail().x, paneHeight));

    if (ImGui::BeginChild("facts", ImVec2(0, 10 * ImGui::GetTextLineHeightWithSpacing()))) {
        if (ImGui::BeginTable("factsCols", 2, ImGuiTableFlags_BordersInnerV)) {
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::TextUnformatted("video.bag");
            factsTable("sdFacts", sd, false, current);
            ImGui::TableSetColumnIndex(1);
            if (session_.packOpen()) {
                ImGui::TextUnformatted("HD (image pack)");
                factsTable("hdFacts", hd, true, current);
            } else {
                ImGui::TextUnformatted("HD: no image pack open");
            }
            ImGui::EndTable();
        }
    }
    ImGui::EndChild();
    actions();
    ImGui::EndChild();
}

void ImagesView::factsTable(const char* id, const CachedImage* image, bool hd, std::int32_t slot) {
    if (!ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_RowBg))
        return;
    auto row = [](const char* label, const std::string& value) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::TextDisabled("%s", label);
        ImGui::TableSetColumnIndex(1);
        ImGui::TextUnformatted(value.c_str());
    };
    const std::size_t bagCount = session_.bag ? session_.bag->imageCount() : 0;
    const bool bagSlot = slot >= 0 && static_cast<std::size_t>(slot) < bagCount;
    const bool usable = image && image->error.empty() && !image->missing;
    if (!hd && bagSlot) {
        const auto& entry = session_.bag->bag.entry(static_cast<std::size_t>(slot));
        row("Name", entry.name);
        row("Type", fmt::format("{} ({}){}", entry.type, imageTypeName(entry.type),
                                encodableType(entry.type) ? "" : "  read-only"));
        row("Stored", fmt::format("{} bytes in segment {}", entry.length, entry.segment));
    }
    if (hd && session_.pack && session_.pack->has(static_cast<std::uint32_t>(slot)))
        row("Name", session_.pack->imageName(static_cast<std::uint32_t>(slot)));
    if (usable) {
        row("Size", fmt::format("{} x {}", image->drawWidth, image->drawHeight));
        if (hd)
            row("Stored at",
                fmt::format("{} x {}  ({:.3g}x)", image->width, image->height,
                            image->drawWidth < 1 ? 0.0 : static_cast<double>(image->width) / image->drawWidth));
        if (image->type > 1) {
            row("Draw offset", fmt::format("{}, {}", image->offsetX, image->offsetY));
            row("Header byte", fmt::format("{}", image->headerByte));
        }
        row("Material slots",
            image->slots.empty() ? std::string("none") : fmt::format("{}", fmt::join(image->slots, ", ")));
        if (image->hasEdgeMask)
            row("Edge mask", "yes");
        if (!image->note.empty())
            row("Stored as", image->note);
    }
    if (!hd && bagEdited(slot))
        row("Edited",
            session_.bag->slotSaved(static_cast<std::uint32_t>(slot)) ? "yes (saved)" : "yes (not saved yet)");
    if (hd && hdEdited(slot))
        row("Edited", "yes (not saved yet)");
    if (hd && hdRemoved(slot))
        row("Edited", "removed (saved with the pack)");
    ImGui::EndTable();
}

} // namespace videotools::gui

namespace videotools::gui {

namespace {

const SDL_DialogFileFilter kPngFilter{"PNG image", "png"};

// The files an extract of these slots would write that are there already.
std::vector<std::filesystem::path> existingOutputs(const ExtractRequest& request, const Session& session) {
    std::vector<std::filesystem::path> out;
    std::error_code error;
    auto check = [&](const std::filesystem::path& file) {
        if (std::filesystem::exists(file, error))
            out.push_back(file);
    };
    for (const std::uint32_t slot : request.indices) {
        const auto index = static_cast<std::int32_t>(slot);
        if (request.bag && session.bag && slot < session.bag->imageCount()) {
            const std::string stem = putBackStem(index, session.bag->bag.entry(slot).name, PutBackTarget::Bag);
            for (const char* suffix : {".png", ".json", ".mask.png", ".edge.png"})
                check(request.folder / (stem + suffix));
        }
        if (request.hd && session.pack) {
            const std::string stem = putBackStem(index, session.pack->imageName(slot), PutBackTarget::Pack);
            for (const char* suffix : {".png", ".json", ".mask.png", ".edge.png"})
                check(request.folder / (stem + suffix));
        }
    }
    return out;
}

std::string extractText(const ExtractResult& result, const std::filesystem::path& folder) {
    std::string text = fmt::format("Extracted {} video.bag and {} HD images to {}", result.bagImages, result.hdImages,
                                   folder.string());
    if (result.failed)
        text += fmt::format(" ({} failed)", result.failed);
    for (const std::string& line : result.messages)
        text += "\n  " + line;
    return text;
}

} // namespace

void ImagesView::extractTo(const std::filesystem::path& folder) {
    ExtractRequest request;
    request.files = session_.bag->files;
    request.bagInserts = session_.bag->inserts;
    if (session_.pack) {
        request.packFile = session_.pack->file;
        request.packEdits = session_.pack->edits;
    }
    request.indices.assign(selection.begin(), selection.end());
    request.bag = (extractMode & 1) != 0;
    request.hd = (extractMode & 2) != 0 && session_.packOpen();
    request.folder = folder;
    const std::uint64_t count = request.indices.size();
    auto start = [this, count](ExtractRequest r) {
        const std::filesystem::path where = r.folder;
        const bool started = session_.startJob("Extracting", where, count,
                                               [r = std::move(r)](ExportProgress& progress) {
                                                   const ExtractResult result = extractImages(
                                                       r,
                                                       [&progress](std::uint64_t done, std::uint64_t total) {
                                                           progress.done.store(done);
                                                           progress.total.store(total);
                                                       },
                                                       &progress.cancel);
                                                   return extractText(result, r.folder);
                                               },
                                               {});
        if (!started && session_.job())
            session_.fail(fmt::format("Extracting didn't start: {} is still running.", session_.job()->name));
    };
    const std::vector<std::filesystem::path> existing = existingOutputs(request, session_);
    if (existing.empty()) {
        start(std::move(request));
        return;
    }
    std::string text =
        fmt::format("{} of the files this extract writes exist in {}:", existing.size(), folder.string());
    for (std::size_t i = 0; i < existing.size() && i < 10; ++i)
        text += "\n  " + existing[i].filename().string();
    if (existing.size() > 10)
        text += "\n  ...";
    text += "\nOverwrite them?";
    session_.confirm("Overwrite?", text, [start, request]() mutable { start(std::move(request)); });
}

void ImagesView::putFolder(const std::filesystem::path& folder) {
    PutFolder found = scanPutFolder(folder);
    std::size_t skipped = found.skipped.size();
    for (std::string& line : found.skipped)
        session_.log(std::move(line));
    std::vector<InsertRequest> requests;
    for (PutFile& file : found.files) {
        const std::optional<PutBackSlot> slot = putBackSlot(file);
        if (!slot) {
            session_.log(file.png.filename().string() + ": no sidecar and no index in its name; skipped");
            ++skipped;
            continue;
        }
        requests.push_back({std::move(file), slot->target == PutBackTarget::Pack, slot->index});
    }
    session_.setStatus(fmt::format("Putting in {} PNGs from {}{}", requests.size(), folder.string(),
                                   skipped ? fmt::format(" ({} skipped: see Messages)", skipped) : std::string()));
    session_.queueInserts(std::move(requests));
}

void ImagesView::pollDialogs() {
    FileDialogs& dialogs = session_.dialogs;
    if (const auto folder = dialogs.take(kExtractDialog); folder && session_.bagOpen()) {
        session_.settings().extractDir = *folder;
        extractTo(*folder);
    }
    if (const auto png = dialogs.take(kBagPngDialog); png && bagReplacePending) {
        bagReplacePending = false;
        session_.settings().extractDir = std::filesystem::path(*png).parent_path().string();
        try {
            const PutFile file = readPutFile(*png);
            session_.putBagImage(target, file);
        } catch (const std::exception& e) {
            session_.fail(e.what());
        }
    }
    if (const auto png = dialogs.take(kHdPngDialog); png && session_.packOpen()) {
        session_.settings().extractDir = std::filesystem::path(*png).parent_path().string();
        try {
            session_.queueHdInsert(target, readPutFile(*png));
        } catch (const std::exception& e) {
            session_.fail(e.what());
        }
    }
    if (const auto folder = dialogs.take(kFolderDialog)) {
        session_.settings().extractDir = *folder;
        try {
            putFolder(*folder);
        } catch (const std::exception& e) {
            session_.fail(e.what());
        }
    }
}

void ImagesView::actions() {
    ImGui::Separator();
    const std::vector<std::int32_t> chosen(selection.begin(), selection.end());
    const bool packOpen = session_.packOpen();
    const bool waiting = session_.insertsBusy();
    const std::string start = session_.settings().extractDir;
    auto openDialog = [&](int id, int kind, bool png) {
        session_.dialogs.show(id, kind, session_.window(), start, png ? &kPngFilter : nullptr, png ? 1 : 0);
    };
    ImGui::BeginDisabled(session_.hasJob() || chosen.empty());
    if (ImGui::Button(fmt::format("Extract video.bag ({})", chosen.size()).c_str())) {
        extractMode = 1;
        openDialog(kExtractDialog, FileDialogs::openFolder, false);
    }
    ImGui::BeginDisabled(!packOpen);
    sameLineIfFits(buttonWidth("Extract HD"));
    if (ImGui::Button("Extract HD")) {
        extractMode = 2;
        openDialog(kExtractDialog, FileDialogs::openFolder, false);
    }
    sameLineIfFits(buttonWidth("Extract both"));
    if (ImGui::Button("Extract both")) {
        extractMode = 3;
        openDialog(kExtractDialog, FileDialogs::openFolder, false);
    }
    ImGui::EndDisabled();
    ImGui::EndDisabled();
    constexpr const char* kExtractHint = "PNG + .json sidecar (+ masks), to edit and put back";
    sameLineIfFits(ImGui::CalcTextSize(kExtractHint).x);
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", kExtractHint);
    ImGui::PopStyleColor();

    const std::size_t bagCount = session_.bag ? session_.bag->imageCount() : 0;
    const bool bagSlot = current >= 0 && static_cast<std::size_t>(current) < bagCount;
    const bool encodable = bagSlot && encodableType(session_.bag->bag.entry(static_cast<std::size_t>(current)).type);
    ImGui::BeginDisabled(!encodable || waiting);
    if (ImGui::Button("Replace video.bag image...")) {
        bagReplacePending = true;
        target = current;
        openDialog(kBagPngDialog, FileDialogs::openFile, true);
    }
    ImGui::EndDisabled();
    ImGui::SetItemTooltip("A PNG for #%d, re-encoded in the slot's type (offsets from its .json sidecar if it has one)",
                          current);
    const bool hasHd = packOpen && session_.pack->has(static_cast<std::uint32_t>(std::max(current, 0)));
    const char* hdLabel = hasHd ? "Replace HD image..." : "Add HD image...";
    sameLineIfFits(buttonWidth(hdLabel));
    ImGui::BeginDisabled(!packOpen || current == -1 || waiting);
    if (ImGui::Button(hdLabel)) {
        target = current;
        openDialog(kHdPngDialog, FileDialogs::openFile, true);
    }
    ImGui::EndDisabled();
    ImGui::SetItemTooltip("A larger PNG for #%d: drawn over the original's size and offsets", current);

    std::size_t hdCount = 0;
    std::size_t revertCount = 0;
    for (const std::int32_t s : chosen) {
        if (packOpen && session_.pack->has(static_cast<std::uint32_t>(s)))
            ++hdCount;
        if (bagEdited(s) || hdEdited(s) || hdRemoved(s))
            ++revertCount;
    }
    const std::string removeLabel = fmt::format("Remove HD ({})", hdCount);
    sameLineIfFits(buttonWidth(removeLabel.c_str()));
    ImGui::BeginDisabled(hdCount == 0);
    if (ImGui::Button(removeLabel.c_str())) {
        session_.confirm("Remove HD images?",
                         fmt::format("Remove {} HD image{} from the pack? QoR Core then draws the video.bag images.\n"
                                     "(Nothing is written until you save the pack.)",
                                     hdCount, hdCount == 1 ? "" : "s"),
                         [this, chosen] { session_.removeHdImages(chosen); });
    }
    ImGui::EndDisabled();
    const std::string revertLabel = fmt::format("Revert ({})", revertCount);
    sameLineIfFits(buttonWidth(revertLabel.c_str()));
    ImGui::BeginDisabled(revertCount == 0);
    if (ImGui::Button(revertLabel.c_str()))
        session_.revert(chosen);
    ImGui::EndDisabled();
    sameLineIfFits(buttonWidth("Put in a folder of PNGs..."));
    ImGui::BeginDisabled(waiting);
    if (ImGui::Button("Put in a folder of PNGs..."))
        openDialog(kFolderDialog, FileDialogs::openFolder, false);
    ImGui::EndDisabled();
    ImGui::SetItemTooltip("Every PNG with a sidecar (or named <index>_name.png / <index>_name.hd.png) into its slot");
    sameLineIfFits(checkWidth("New HD images as BC7"));
    ImGui::BeginDisabled(!packOpen);
    ImGui::Checkbox("New HD images as BC7", &session_.encodeOptions.bc7);
    ImGui::EndDisabled();
    ImGui::SetItemTooltip("BC7 with mips, as QoR Core's HD pack stores them (else lossless)");
    if (waiting) {
        const std::string left =
            fmt::format("Putting in... {} left", session_.pending.size() + session_.inFlight.size());
        sameLineIfFits(ImGui::CalcTextSize(left.c_str()).x);
        ImGui::TextDisabled("%s", left.c_str());
    }
    if (!session_.messages.empty() &&
        ImGui::CollapsingHeader(fmt::format("Messages ({})###msgs", session_.messages.size()).c_str())) {
        if (ImGui::BeginChild("msgs", ImVec2(0, 6 * ImGui::GetTextLineHeightWithSpacing()), ImGuiChildFlags_Borders)) {
            for (const std::string& line : session_.messages)
                ImGui::TextWrapped("%s", line.c_str());
            ImGui::SetScrollHereY(1.0f);
        }
        ImGui::EndChild();
    }
}

} // namespace videotools::gui
