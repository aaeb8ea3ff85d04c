#pragma once

#include "qorcontent/compare/image_compare.h"
#include "qorcontent/session/session.h"

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace videotools::gui {

// What the list's filter asks of each slot. Slots below bagCount are
// video.bag's; the rest exist only in the HD pack.
struct SlotFacts {
    std::size_t count = 0;
    std::size_t bagCount = 0;
    bool packOpen = false;
    std::function<std::string(std::int32_t)> name;  // empty when it has none
    std::function<std::uint8_t(std::int32_t)> type; // video.bag slots only
    std::function<bool(std::int32_t)> hasHd;        // with a pack open
    std::function<bool(std::int32_t)> edited;       // any pending edit
};

// The filter controls of the list.
struct SlotFilter {
    std::string text;
    std::int32_t type = -1; // -1 all, else 0 .. 8
    std::int32_t hd = 0;    // 0 either, 1 only with an HD image, 2 only without
    bool editedOnly = false;
};

// The slots that pass the filter, ascending. A text starting with "#" or a
// digit is an index list; one that doesn't parse is searched as a name.
std::vector<std::int32_t> filterSlots(const SlotFilter& filter, const SlotFacts& facts);

// The key a filtered list was computed for: the list is recomputed only
// when it changes (edits count only where a filter looks at them).
std::string filterKeyOf(const SlotFilter& filter, std::size_t editCount);

// The "Images" window's list of every slot of video.bag and the HD pack,
// with a detail pane of the current slot. GUI thread only.
class ImagesView {
public:
    explicit ImagesView(Session& session);

    // Makes the slot the only selected one, the current one and the anchor,
    // clearing the filters when they hide it, and scrolls to it.
    void select(std::int32_t image);
    void draw();

    // Recomputes `filtered` when the filter key changed.
    void refilter();
    // A click on the row at filtered position i.
    void click(std::size_t i, bool shift, bool ctrl);
    // Down/Up in the list; true when the current slot moved.
    bool step(bool down, bool up);

    SlotFacts facts() const;

    // The action row under the facts, and the answers of its dialogs.
    void actions();
    void pollDialogs();
    // The extract for the folder, asking first when it would overwrite files.
    void extractTo(const std::filesystem::path& folder);
    // Puts every PNG of a folder into its slot.
    void putFolder(const std::filesystem::path& folder);

    static constexpr int kExtractDialog = 6;
    static constexpr int kBagPngDialog = 7;
    static constexpr int kHdPngDialog = 8;
    static constexpr int kFolderDialog = 9;

    std::array<char, 128> filterText{};
    std::string filterKey = std::string(1, '\x01');
    std::int32_t typeFilter = -1;
    std::int32_t hdFilter = 0;
    bool editedOnly = false;
    std::vector<std::int32_t> filtered;
    std::set<std::int32_t> selection;
    std::int32_t current = -1;
    std::int32_t anchor = -1;
    bool scrollToCurrent = false;
    bool windowFocused = true;
    bool bagReplacePending = false;
    std::int32_t target = -1;
    std::uint32_t extractMode = 0; // 1 video.bag images, 2 HD images

    ImageCompare compare;

private:
    void listPane(float height);
    void detailPane(float height);
    void factsTable(const char* id, const CachedImage* image, bool hd, std::int32_t slot);
    void rows();
    std::string slotName(std::int32_t slot) const;
    bool bagEdited(std::int32_t slot) const;
    bool hdEdited(std::int32_t slot) const;
    bool hdRemoved(std::int32_t slot) const;
    void makeOnly(std::int32_t slot);

    Session& session_;
};

} // namespace videotools::gui
