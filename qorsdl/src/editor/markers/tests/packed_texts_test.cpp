// The marker tools read the game's string table as the game does, the
// content packs' texts in: the Game Texts window counts and lists a pack's
// added label and shows its changed text.

#include "qorsdl/src/editor/markers/tests/marker_fixture.h"

#include "qor/content/pack_registry.h"
#include "qor/content/tests/queued_reports.h"
#include "qor/strings/string_table.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

namespace qorsdl::markers::testing {
namespace {

class PackedTextsTest : public MarkerTest {
protected:
    void TearDown() override {
        qor::content::installPacks({});
        qor::content::test::takeQueuedReports();
        MarkerTest::TearDown();
    }
    std::size_t labelsOf(const MarkerTools& t) const {
        const qor::strings::StringTable* table = t.stringTable(*editor);
        return table ? table->labels.size() : 0;
    }
    qor::testdata::TempFolder game{"qor-packed-texts-game"}, mods{"qor-packed-texts-mods"};
};

TEST_F(PackedTextsTest, APacksAddedLabelIsAmongTheGameTexts) {
    qor::testdata::installTestKeyTable();
    qor::testdata::writeFixtureGame(game.path());
    editor->context.gameFolder = game.path();
    const MarkerTools stock(*editor);
    const std::size_t stockLabels = labelsOf(stock);
    ASSERT_GT(stockLabels, 0u);

    mods.write("signs/content/strings.patch", "Signs:Welcome = Welcome to the keep\n");
    qor::content::loadPacks(mods.path());
    MarkerTools packed(*editor);
    ASSERT_EQ(labelsOf(packed), stockLabels + 1);
    MarkerTools* own = tools;
    tools = &packed;
    packed.gameTextsWindowOpen = true;
    frame([] {
        ImGui::SetWindowPos("Game Texts", ImVec2(0, 0));
        ImGui::SetWindowSize("Game Texts", ImVec2(1000, 700));
    });
    frame();
    tools = own;
    const std::string count = std::to_string(stockLabels + 1);
    EXPECT_TRUE(drewText(count + "of" + count + "texts"));
}

} // namespace
} // namespace qorsdl::markers::testing
