#include "qorcontent/catalog/catalog.h"

#include <gtest/gtest.h>

using namespace videotools;

namespace {

Track track(std::string name, std::vector<std::int32_t> frames) {
    return Track{std::move(name), std::move(frames), {}};
}

Sequence directions(std::vector<std::int32_t> firsts) {
    static const char* names[] = {"NW", "N", "NE", "W", "E", "SW", "S", "SE"};
    Sequence s;
    s.trackKind = TrackKind::Direction;
    for (int d = 0; d < 8; ++d)
        s.tracks.push_back(track(names[d], {firsts[static_cast<std::size_t>(d)], 99}));
    return s;
}

CatalogEntry named(std::string name) {
    CatalogEntry e;
    e.name = std::move(name);
    return e;
}

} // namespace

TEST(CatalogModel, PreviewRule) {
    // S starts with -1, the rest with 12: no considered track gives one, so the
    // first non-negative frame in track order.
    EXPECT_EQ(previewImage({directions({12, 12, 12, 12, 12, 12, -1, 12})}), 12);
    EXPECT_EQ(previewImage({directions({5, 12, 12, 12, 12, 12, -1, 12})}), 5);
    // The S track wins over earlier tracks of a direction sequence.
    EXPECT_EQ(previewImage({directions({5, 6, 7, 8, 9, 10, 40, 11})}), 40);
    // In other sequences a track whose first frame is -1 is passed over, its
    // later frames only looked at in the second pass.
    Sequence images;
    images.tracks = {track("", {-1, 7}), track("", {3})};
    EXPECT_EQ(previewImage({images}), 3);
    images.tracks = {track("", {-1, 7}), track("", {})};
    EXPECT_EQ(previewImage({images}), 7);
    images.tracks = {track("", {-1, -1})};
    EXPECT_EQ(previewImage({images}), -1);
    EXPECT_EQ(previewImage({}), -1);
}

TEST(CatalogModel, TitlesCountsAndNames) {
    Sequence s;
    s.group = "IDLE";
    s.name = "NAKED";
    s.tracks = {track("a", {1, -1}), track("b", {})};
    EXPECT_EQ(s.title(), "IDLE/NAKED");
    EXPECT_EQ(s.frameCount(), 2u);
    s.group.clear();
    EXPECT_EQ(s.title(), "NAKED");
    CatalogEntry e;
    e.sequences = {s, s};
    Category c{"x", {e, e, e}};
    EXPECT_EQ(c.frameCount(), 12u);

    EXPECT_EQ(trackKindName(TrackKind::None), "none");
    EXPECT_EQ(trackKindName(static_cast<TrackKind>(4)), "none");
    EXPECT_EQ(trackKindName(TrackKind::Slot), "slot");
    EXPECT_EQ(imageTypeName(9), "unknown");
    EXPECT_EQ(imageTypeName(7), imageTypeName(2));
    EXPECT_EQ(imageTypeName(5), "run-length sprite (RGBA4444)");
    EXPECT_EQ(imageTypeName(8), "run-length sprite (RGB565)");
}

TEST(CatalogModel, EntryNamesCompareLowerCasedAsUnsignedBytes) {
    EXPECT_TRUE(compareEntryNames(named("apple"), named("Banana")));
    EXPECT_FALSE(compareEntryNames(named("Banana"), named("apple")));
    EXPECT_TRUE(compareEntryNames(named("Bat"), named("bats"))); // a proper prefix first
    EXPECT_FALSE(compareEntryNames(named("BAT"), named("bat")));
    EXPECT_TRUE(compareEntryNames(named("z"), named("\xC3\xA9"))); // bytes from 0x80 after ASCII
}

TEST(CatalogModel, FindEntry) {
    std::vector<Category> categories = {
        {"Monsters", {named("BAT"), named("Bear")}}, {"Players", {named("bat")}}, {"Floors", {named("Grass")}}};
    const Category* found = nullptr;
    bool ambiguous = true;
    const auto* e = findEntry(categories, "monsters/Bat", &found, &ambiguous);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name, "BAT");
    EXPECT_EQ(found, &categories[0]);
    EXPECT_FALSE(ambiguous);

    found = &categories[2];
    EXPECT_EQ(findEntry(categories, "Bat", &found, &ambiguous), nullptr);
    EXPECT_TRUE(ambiguous);
    EXPECT_EQ(found, &categories[2]); // not written when ambiguous

    e = findEntry(categories, "/grass", &found, &ambiguous); // an empty category name is none
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(found, &categories[2]);

    EXPECT_EQ(findEntry(categories, "Players/Bear", &found, &ambiguous), nullptr);
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(ambiguous);
    EXPECT_EQ(findEntry(categories, "Grass ", nullptr, nullptr), nullptr); // no trimming
    EXPECT_EQ(findEntry({}, "Bat", &found, &ambiguous), nullptr);
    EXPECT_FALSE(ambiguous);
}
