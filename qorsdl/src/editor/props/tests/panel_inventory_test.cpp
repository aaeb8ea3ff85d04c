// Inventories, a generator's monsters and a shopkeeper's goods in headless
// frames, with a maker of new records as the object tools lend one.

#include "qorsdl/src/editor/props/tests/panel_fixture.h"

#include "mapedit/commands/generator_templates.h"
#include "mapedit/commands/object_records.h"
#include "mapedit/fields/object_fields.h"
#include "qor/map/xfer_creatures.h"
#include "qor/map/xfer_monster_generator.h"

namespace qorsdl::props::testing {
namespace {

namespace xf = qor::map::xfer;

class Maker final : public qor::mapedit::NewObjects {
public:
    qor::mapedit::DocObject newObject(std::string_view type, float x, float y) override {
        qor::mapedit::DocObject o = object(std::string(type).c_str(), 0, true);
        o.header.x = x;
        o.header.y = y;
        o.header.version = 64;
        if (type == "Ogre") {
            o.recordVersion = 64;
            o.xfer = xf::Monster{};
        } else if (type != "Apple" && type != "Crate") {
            throw std::invalid_argument("map editor: can't make a " + std::string(type));
        }
        return o;
    }
    std::uint32_t defaultFlags(std::string_view) override { return 0; }
    const qor::things::ThingDb& things() const override { return testing::things(); }
};

class PanelInventory : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        objectTools->maker = &maker;
    }
    std::size_t count(const std::string& text) const {
        std::size_t n = 0;
        for (std::size_t at = shownText.find(text); at != std::string::npos; at = shownText.find(text, at + 1))
            ++n;
        return n;
    }
    const xf::MonsterGenerator& generatorOf(std::uint32_t id) const {
        return std::get<xf::MonsterGenerator>(at(id).xfer);
    }
    std::uint32_t spawner() {
        qor::mapedit::DocObject o = object("Spawner", 3);
        o.xfer = xf::MonsterGenerator{};
        o.recordVersion = 63;
        return add(o);
    }
    Maker maker;
};

TEST_F(PanelInventory, AnEmptyInventoryIsClosedAndAFullOneOffersNoMore) {
    const std::uint32_t crate = add(object("Crate", 1));
    selectIds({crate});
    frame();
    EXPECT_TRUE(shows("Inventory (0)"));
    EXPECT_FALSE(shows("drop an item here"));
    step("add-item:Apple");
    frame();
    EXPECT_TRUE(shows("Inventory (1)"));
    EXPECT_TRUE(shows("Apple #"));
    EXPECT_TRUE(shows("drop an item here"));

    qor::mapedit::AddObjectsOp many;
    std::uint32_t next = editor->document.nextObjectId;
    for (int i = 0; i < 254; ++i) {
        qor::mapedit::DocObject apple = object("Apple", static_cast<std::uint32_t>(100 + i), true);
        apple.carrier = crate;
        many.objects.push_back({next++, apple});
    }
    ASSERT_TRUE(editor->apply({"Fill", {many}}));
    frame();
    EXPECT_TRUE(shows("Inventory (255)"));
    EXPECT_FALSE(shows("drop an item here"));
    const std::uint64_t before = undoSteps();
    click(where("Clone"));
    EXPECT_EQ(undoSteps(), before);
    EXPECT_EQ(editor->statusText, "map editor: an inventory holds at most 255 items");
}

TEST_F(PanelInventory, RemovingAnOpenedItemForgetsItsRow) {
    const std::uint32_t crate = add(object("Crate", 1, true));
    selectIds({crate});
    step("add-item:Apple");
    step("add-item:Apple");
    step("item-open:0");
    const std::uint32_t first = editor->document.carriedBy(crate).front();
    ASSERT_TRUE(panel->openItems.contains(first));
    frame();
    // The row's "x" follows its first "Clone".
    const ImVec2 clone = where("Clone");
    const ImGuiStyle& style = ImGui::GetStyle();
    click(
        ImVec2(clone.x + ImGui::CalcTextSize("Clone").x + 2 * style.FramePadding.x + style.ItemSpacing.x + 2, clone.y));
    EXPECT_FALSE(editor->document.objects.contains(first));
    EXPECT_FALSE(panel->openItems.contains(first));
    EXPECT_EQ(editor->document.carriedBy(crate).size(), 1u);
    EXPECT_EQ(editor->history.steps.back().edit.label, "Remove Apple from the inventory");
    frame();
    EXPECT_TRUE(shows("Inventory (1)"));
}

TEST_F(PanelInventory, AnOpenedItemShowsItsFieldsWithoutItsPosition) {
    const std::uint32_t crate = add(object("Crate", 1, true));
    selectIds({crate});
    step("add-item:Apple");
    step("item-open:0");
    frame();
    EXPECT_EQ(count("Position"), 1u) << shownText;
}

TEST_F(PanelInventory, AGeneratorWithoutVariantsShowsThreeEmptyTabs) {
    const std::uint32_t id = spawner();
    selectIds({id});
    frame();
    frame();
    // Tab labels are drawn, not logged.
    for (const char* tab : {"Variant1(0)", "Variant2(0)", "Variant3(0)"})
        EXPECT_NE(glyphColour(tab), 0u) << tab;
    EXPECT_TRUE(shows("drop a monster here"));
    panel->addGeneratorMonster(id, 2, "Ogre");
    ASSERT_EQ(generatorOf(id).groups.size(), 3u);
    EXPECT_TRUE(generatorOf(id).groups[0].empty());
    EXPECT_TRUE(generatorOf(id).groups[1].empty());
    EXPECT_EQ(generatorOf(id).groups[2].size(), 1u);
    EXPECT_EQ(editor->history.steps.back().edit.label, "Add generator monster Ogre");
}

TEST_F(PanelInventory, AFullVariantHasNoAddControlsAndTheStepAddsNothing) {
    const std::uint32_t id = spawner();
    selectIds({id});
    for (int i = 0; i < 4; ++i)
        step("template-add:0,Ogre");
    ASSERT_EQ(generatorOf(id).groups[0].size(), 4u);
    frame();
    frame();
    EXPECT_NE(glyphColour("Variant1(4)"), 0u);
    EXPECT_FALSE(shows("drop a monster here"));
    const std::uint64_t before = undoSteps();
    step("template-add:0,Ogre");
    EXPECT_EQ(generatorOf(id).groups[0].size(), 4u);
    EXPECT_EQ(undoSteps(), before);
}

TEST_F(PanelInventory, AnOpenedTemplateShowsItsInventoryThenItsFieldsAndTheirEditsAreLabelled) {
    const std::uint32_t id = spawner();
    selectIds({id});
    step("template-add:0,Ogre");
    step("template-open:0,0");
    frame();
    const std::size_t inventory = shownText.find("Inventory (0)");
    const std::size_t fields = shownText.find("Fields", inventory == std::string::npos ? 0 : inventory);
    EXPECT_NE(inventory, std::string::npos) << shownText;
    EXPECT_NE(fields, std::string::npos);
    EXPECT_FALSE(shows("Script name")) << "the Header group is left out";

    const auto record = qor::mapedit::decodeTemplate(generatorOf(id).groups[0][0], things());
    ASSERT_TRUE(record);
    for (const qor::mapedit::FieldDesc& f : qor::mapedit::objectFields(*record, panel->fieldContext))
        if (f.key == "monster.health") {
            qor::mapedit::FieldValue v = f.get(*record);
            v.i = 77;
            panel->setTemplateField(id, 0, 0, f, v, ~std::uint64_t{0});
            EXPECT_EQ(editor->history.steps.back().edit.label, "Set generator monster's " + f.label);
        }
    const auto changed = qor::mapedit::decodeTemplate(generatorOf(id).groups[0][0], things());
    ASSERT_TRUE(changed);
    EXPECT_EQ(std::get<xf::Monster>(changed->xfer).health, 77);

    step("template-item-add:0,0,Apple");
    EXPECT_TRUE(editor->history.steps.back().edit.label.ends_with(" (generator monster)"));
    frame();
    EXPECT_TRUE(shows("Inventory (1)"));
}

TEST_F(PanelInventory, AChangeToATemplatesItemsClosesItsOpenedItems) {
    const std::uint32_t id = spawner();
    selectIds({id});
    step("template-add:0,Ogre");
    step("template-item-add:0,0,Apple");
    step("template-item-open:0,0,0");
    ASSERT_EQ(panel->openTemplateItems.size(), 1u);
    frame();
    ASSERT_TRUE(shows("Inventory (1)")) << shownText;
    const std::uint64_t before = undoSteps();
    click(where("Worn"));
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_EQ(editor->history.steps.back().edit.label, "Equip Apple (generator monster)");
    EXPECT_TRUE(panel->openTemplateItems.empty());
}

TEST_F(PanelInventory, AShopItemShowsTheChoicesOfItsKind) {
    qor::mapedit::DocObject o = object("Merchant", 1);
    xf::Monster m;
    m.shop.emplace();
    o.xfer = m;
    o.recordVersion = 64;
    const std::uint32_t id = add(o);
    selectIds({id});
    std::vector<std::size_t> nones;
    for (const char* type : {"Apple", "Scroll", "Sword"}) {
        editor->apply(
            qor::mapedit::replaceObjects(editor->document,
                                         {{id,
                                           [&] {
                                               qor::mapedit::DocObject c = at(id);
                                               std::get<xf::Monster>(c.xfer).shop->items = {{1, type, {}, {}}};
                                               return c;
                                           }()}},
                                         "Set"));
        frame();
        EXPECT_TRUE(shows("Shop items (1)")) << shownText;
        nones.push_back(count("(none)"));
    }
    EXPECT_EQ(nones[1], nones[0] + 1);
    EXPECT_EQ(nones[2], nones[0] + 4);
}

TEST_F(PanelInventory, AShopCountIsOneToTwoHundredFiftyFive) {
    qor::mapedit::DocObject o = object("Merchant", 1);
    xf::Monster m;
    m.shop.emplace();
    m.shop->items.push_back({77, "Scroll", "SPELL_BLINK", {}});
    m.shop->items.back().modifiers.material = "Steel";
    m.shop->items.push_back({88, "Sword", "", {}});
    o.xfer = m;
    o.recordVersion = 64;
    const std::uint32_t id = add(o);
    selectIds({id});
    // The shop stands below a monster's many fields.
    step("props-scroll:Shop items");
    idle([this] { panel->draw(editor->selection); });
    const auto item = [&](std::size_t i = 0) { return std::get<xf::Monster>(at(id).xfer).shop->items.at(i); };
    retype("77", "0");
    EXPECT_EQ(item().count, 1);
    EXPECT_EQ(editor->history.steps.back().edit.label, "Set shop count");
    retype("88", "1000");
    EXPECT_EQ(item(1).count, 255);
}

} // namespace
} // namespace qorsdl::props::testing
