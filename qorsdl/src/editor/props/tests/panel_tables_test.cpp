// The panel's tables as the program hands them: the game's modifier table
// from the object tools, so that a weapon's modifier fields and a shop
// item's modifier pickers offer the table's names and an unknown name is
// flagged; the sound-set table read with the content packs' sound sets in.

#include "qorsdl/src/editor/props/tests/panel_fixture.h"

#include "mapedit/fields/field_choices.h"
#include "qor/content/pack_registry.h"
#include "qor/content/tests/queued_reports.h"
#include "qor/map/xfer_creatures.h"
#include "qor/map/xfer_items.h"
#include "qor/tables/modifier_db.h"
#include "qor/tables/sound_set_db.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <algorithm>

namespace qorsdl::props::testing {
namespace {

namespace xf = qor::map::xfer;

const qor::things::ModifierDb& modifierDb() {
    static const qor::things::ModifierDb db(
        "EFFECTIVENESS\nQuality1\n    WORTH = 1;\nEND\nQuality2\n    WORTH = 2;\nEND\nEND\n"
        "MATERIAL\nSteel\n    WORTH = 5;\nEND\nLeather\n    WORTH = 2;\nEND\nEND\n");
    return db;
}

class PanelTables : public PanelTest {
protected:
    void SetUp() override {
        modifierTable = &modifierDb();
        PanelTest::SetUp();
    }
    std::uint32_t sword(const std::string& material) {
        qor::mapedit::DocObject o = object("Sword", 1);
        xf::Weapon w;
        w.modifiers.material = material;
        o.xfer = w;
        o.recordVersion = 64;
        return add(o);
    }
};

TEST_F(PanelTables, AWeaponsModifierFieldsNameTheTablesModifiersAndFlagAnUnknownOne) {
    ASSERT_EQ(panel->fieldContext.modifiers, &modifierDb());
    selectIds({sword("BogusName")});
    frame();
    frame();
    EXPECT_TRUE(shows("\"BogusName\" isn't a known name: the game ignores it")) << shownText;

    selectIds({sword("Steel")});
    frame();
    frame();
    EXPECT_FALSE(shows("isn't a known name")) << shownText;
}

TEST_F(PanelTables, AShopItemsModifierPickerOffersTheTablesNames) {
    qor::mapedit::DocObject o = object("Merchant", 1);
    xf::Monster m;
    m.shop.emplace();
    m.shop->items.push_back({1, "Sword", "", {}});
    o.xfer = m;
    o.recordVersion = 64;
    const std::uint32_t id = add(o);
    selectIds({id});
    step("props-scroll:Shop items");
    idle([this] { panel->draw(editor->selection); });
    // The first picker, the item's effectiveness, opened with its filter
    // empty lists the table's every effectiveness.
    step("props-combo:##mod");
    idle([this] { panel->draw(editor->selection); });
    EXPECT_TRUE(shows("Quality1")) << shownText;
    EXPECT_TRUE(shows("Quality2")) << shownText;
}

// A pack's new sound set is among the panel's sound sets, as it is among
// the game's.
TEST_F(PanelTables, TheSoundSetsAreReadWithTheContentPacks) {
    qor::testdata::installTestKeyTable();
    qor::testdata::TempFolder game{"qor-panel-tables-game"}, mods{"qor-panel-tables-mods"};
    qor::testdata::writeFixtureGame(game.path());
    mods.write("ghosts/content/soundset.patch", "Ghost\nDIE_SOUND BarrelBreak\nEND\n");
    qor::content::loadPacks(mods.path());
    editor->context.gameFolder = game.path();
    const PropertyPanel withPacks(*editor);
    qor::content::installPacks({});
    qor::content::test::takeQueuedReports();
    ASSERT_NE(withPacks.fieldContext.soundSets, nullptr);
    const auto names = qor::mapedit::fieldChoices(qor::mapedit::FieldKind::SoundSet, withPacks.fieldContext, "", 0);
    EXPECT_NE(std::find(names.begin(), names.end(), "Ghost"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Bat"), names.end());

    const PropertyPanel stock(*editor);
    const auto stockNames = qor::mapedit::fieldChoices(qor::mapedit::FieldKind::SoundSet, stock.fieldContext, "", 0);
    EXPECT_EQ(std::find(stockNames.begin(), stockNames.end(), "Ghost"), stockNames.end());
}

} // namespace
} // namespace qorsdl::props::testing
