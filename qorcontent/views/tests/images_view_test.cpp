#include "qorcontent/views/images_view.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace videotools::gui;

std::vector<std::int32_t> range(std::int32_t first, std::int32_t last) {
    std::vector<std::int32_t> out(static_cast<std::size_t>(last - first + 1));
    std::iota(out.begin(), out.end(), first);
    return out;
}

// 20 slots: 0-15 video.bag (type = slot % 9, names "img<slot>", slot 3
// "Barrel", 7 "BARRELS"), 16-19 extra pack slots; HD images on even slots;
// slot 5 edited.
SlotFacts sampleFacts(std::size_t count = 20, bool packOpen = true) {
    SlotFacts f;
    f.count = count;
    f.bagCount = 16;
    f.packOpen = packOpen;
    f.name = [](std::int32_t s) {
        if (s == 3)
            return std::string("Barrel");
        if (s == 7)
            return std::string("BARRELS");
        return s < 16 ? "img" + std::to_string(s) : std::string();
    };
    f.type = [](std::int32_t s) { return static_cast<std::uint8_t>(s % 9); };
    f.hasHd = [](std::int32_t s) { return s % 2 == 0; };
    f.edited = [](std::int32_t s) { return s == 5; };
    return f;
}

TEST(ImagesFilter, IndexListsNamesAndFallbacks) {
    struct Case {
        const char* text;
        std::size_t count;
        std::vector<std::int32_t> want;
    };
    const std::vector<Case> cases = {
        {"#5", 20, {5}},
        {"5", 20, {5}},
        {"5-3", 20, {}},
        {"2-4,4,9", 20, {2, 3, 4, 9}},
        {"10-999999", 4000, range(10, 3999)},
        {"#x", 20, {}}, // a name search: no name holds "#x"
        {"1a", 20, {}}, // likewise
        {"barrel", 20, {3, 7}},
        {"IMG1", 20, {1, 10, 11, 12, 13, 14, 15}},
        {"", 20, range(0, 19)},
    };
    for (const Case& c : cases) {
        SlotFilter filter;
        filter.text = c.text;
        SlotFacts facts = sampleFacts(c.count);
        if (c.count > 20)
            facts.bagCount = c.count;
        EXPECT_EQ(filterSlots(filter, facts), c.want) << c.text;
    }
}

TEST(ImagesFilter, TypeHdAndEditedFilters) {
    SlotFilter filter;
    filter.type = 3;
    EXPECT_EQ(filterSlots(filter, sampleFacts()), (std::vector<std::int32_t>{3, 12})); // no extra pack slot
    filter = {};
    filter.hd = 1;
    EXPECT_EQ(filterSlots(filter, sampleFacts()), (std::vector<std::int32_t>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18}));
    EXPECT_TRUE(filterSlots(filter, sampleFacts(20, false)).empty()); // no pack: nothing has HD
    filter.hd = 2;
    EXPECT_EQ(filterSlots(filter, sampleFacts(20, false)).size(), 20u);
    filter = {};
    filter.editedOnly = true;
    EXPECT_EQ(filterSlots(filter, sampleFacts()), (std::vector<std::int32_t>{5}));
    filter.text = "#1-4";
    EXPECT_TRUE(filterSlots(filter, sampleFacts()).empty());
}

TEST(ImagesFilter, TheKeyCountsEditsOnlyWhereAFilterLooksAtThem) {
    SlotFilter filter;
    filter.text = "ab";
    EXPECT_EQ(filterKeyOf(filter, 7), "ab|-1|0|false|0");
    filter.editedOnly = true;
    EXPECT_EQ(filterKeyOf(filter, 7), "ab|-1|0|true|7");
    filter.editedOnly = false;
    filter.hd = 2;
    EXPECT_EQ(filterKeyOf(filter, 3), "ab|-1|2|false|3");
}

struct View {
    Settings settings;
    Session session{nullptr, nullptr, settings, 1.0f};
    ImagesView view{session};
    View() { view.filtered = {2, 4, 6, 8, 10}; }
};

TEST(ImagesSelection, ClicksWithShiftAndCtrl) {
    View v;
    ImagesView& view = v.view;
    view.click(1, false, false);
    EXPECT_EQ(view.selection, (std::set<std::int32_t>{4}));
    EXPECT_EQ(view.anchor, 4);
    view.click(3, true, false);
    EXPECT_EQ(view.selection, (std::set<std::int32_t>{4, 6, 8}));
    EXPECT_EQ(view.anchor, 4);
    EXPECT_EQ(view.current, 8);
    view.click(0, true, true); // Ctrl keeps what was selected
    EXPECT_EQ(view.selection, (std::set<std::int32_t>{2, 4, 6, 8}));
    view.click(2, false, true); // Ctrl on a selected row deselects it
    EXPECT_EQ(view.selection, (std::set<std::int32_t>{2, 4, 8}));
    EXPECT_EQ(view.anchor, 6);
    view.anchor = 99; // filtered out: Shift changes only the current slot
    view.click(4, true, false);
    EXPECT_EQ(view.selection, (std::set<std::int32_t>{2, 4, 8}));
    EXPECT_EQ(view.current, 10);
    view.click(9, false, false); // past the list: nothing
    EXPECT_EQ(view.current, 10);
}

TEST(ImagesSelection, ArrowKeys) {
    View v;
    ImagesView& view = v.view;
    view.current = 10;
    EXPECT_FALSE(view.step(true, false)); // Down at the last row
    EXPECT_TRUE(view.step(false, true));
    EXPECT_EQ(view.current, 8);
    EXPECT_EQ(view.selection, (std::set<std::int32_t>{8}));
    EXPECT_EQ(view.anchor, 8);
    EXPECT_FALSE(view.step(true, true)); // both: stays
    view.current = 77;                   // not listed: Up selects the first row
    EXPECT_TRUE(view.step(false, true));
    EXPECT_EQ(view.current, 2);
    view.filtered.clear();
    EXPECT_FALSE(view.step(true, false));
}

TEST(ImagesSelection, SelectRevealsAHiddenSlotByClearingTheFilters) {
    View v;
    ImagesView& view = v.view;
    view.select(6); // listed: filters stay
    EXPECT_TRUE(view.scrollToCurrent);
    EXPECT_EQ(view.filterKey, std::string(1, '\x01'));
    view.filterKey = "x";
    view.editedOnly = true;
    view.hdFilter = 1;
    view.typeFilter = 3;
    std::snprintf(view.filterText.data(), view.filterText.size(), "barrel");
    view.select(5);
    EXPECT_EQ(view.selection, (std::set<std::int32_t>{5}));
    EXPECT_EQ(view.current, 5);
    EXPECT_EQ(view.anchor, 5);
    EXPECT_FALSE(view.editedOnly);
    EXPECT_EQ(view.hdFilter, 0);
    EXPECT_EQ(view.typeFilter, -1);
    EXPECT_EQ(view.filterText[0], '\0');
    EXPECT_EQ(view.filterKey, std::string(1, '\x01'));
}

} // namespace
