// The fixture game's Estate whole: select all, copy, clipboard text, read
// back, paste two cells over; the paste applies and its inverse gives the
// document back.
#include "selection_fixture.h"

#include "mapedit/document/read_document.h"
#include "mapedit/selection/clipboard_text.h"
#include "mapedit/selection/paste.h"
#include "mapedit/selection/selection_queries.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;

TEST(EstateRoundTrip, CopyTextParsePasteAndUndo) {
    qor::testdata::TempFolder folder;
    qor::testdata::writeFixtureGame(folder.path());
    MapDocument doc = loadDocument(folder / "maps" / "Estate" / "Estate.map", fixtureThings(),
                                   qor::StockKeys(qor::testdata::testKeyTable()));
    const Selection all = selectAll(doc, KindFilter{});
    ASSERT_FALSE(all.walls.empty());
    ASSERT_FALSE(all.tiles.empty());
    ASSERT_FALSE(all.objects.empty());
    const Clip clip = copySelection(doc, all, true, true, true, true);
    const auto back = parseClipboardText(clipboardText(clip, fixtureThings()), fixtureThings());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, clip);

    Selection pasted;
    const Edit paste = pasteClip(doc, *back, static_cast<std::uint8_t>(clip.anchorX + 2), clip.anchorY, &pasted);
    EXPECT_EQ(paste.label, countLabel("Paste", pasted.size()));
    EXPECT_EQ(pasted.walls.size(), all.walls.size());
    EXPECT_EQ(pasted.objects.size(), all.objects.size());
    const MapDocument before = doc;
    const Edit undo = apply(doc, paste);
    EXPECT_EQ(doc.objects.size(), before.objects.size() * 2);
    for (Cell c : all.walls)
        EXPECT_TRUE(doc.walls.contains(Cell{static_cast<std::uint8_t>(c.x + 2), c.y}));
    Selection kept = pasted;
    kept.prune(doc);
    EXPECT_EQ(kept, pasted);
    apply(doc, undo);
    doc.nextObjectId = before.nextObjectId;
    EXPECT_TRUE(doc == before);
}

} // namespace
