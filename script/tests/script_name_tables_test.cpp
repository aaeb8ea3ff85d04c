#include "script/script_name_tables.h"

#include <gtest/gtest.h>

namespace qor::script {
namespace {

TEST(ScriptNameTables, EffectsAreFoundIgnoringCaseAndKnowTheirKinds) {
    EXPECT_EQ(effectCodeByName("SMOKE_BLAST"), 138);
    EXPECT_EQ(effectCodeByName("smoke_blast"), 138);
    EXPECT_EQ(effectCodeByName("Smoke_Blast"), 138);
    EXPECT_EQ(effectCodeByName("GREEN_EXPLOSION"), 153);
    EXPECT_EQ(effectCodeByName("NO_SUCH_EFFECT"), 0);
    EXPECT_EQ(effectCodeByName("PLASMA"), 0); // 125 is before the effects Effect knows
    EXPECT_EQ(effectCodeByName(""), 0);

    auto fx = fxEffects();
    ASSERT_EQ(fx.size(), 29u);
    EXPECT_EQ(fx.front().name, "SUMMON");
    EXPECT_EQ(fx.front().code, 126);
    EXPECT_EQ(fx.back().name, "WHITE_FLASH");
    EXPECT_EQ(fx.back().code, 154);
    EXPECT_EQ(fx.back().kind, EffectKind::point);

    EXPECT_EQ(effectKindOf(151), EffectKind::screenShake);
    EXPECT_EQ(effectKindOf(126), EffectKind::none);
    EXPECT_EQ(effectKindOf(155), EffectKind::none);
    EXPECT_EQ(effectKindOf(140), EffectKind::ray);
    EXPECT_EQ(effectKindOf(147), EffectKind::burst);
}

TEST(ScriptNameTables, SubclassTablesAndDialogTypes) {
    const auto& tables = subclassTables();
    ASSERT_EQ(tables.size(), 9u);
    EXPECT_EQ(tables[0].kind, "armour");
    EXPECT_EQ(tables[0].flags.at(0), "HELMET");
    EXPECT_EQ(tables[2].kind, "monster");
    EXPECT_EQ(tables[2].flags.at(13), "BOMBER");
    EXPECT_EQ(tables[8].kind, "exit");
    EXPECT_EQ(tables[8].flags.size(), 2u);

    EXPECT_EQ(dialogTypes().size(), 4u);
    EXPECT_EQ(dialogTypeByName("YESNO"), 1);
    EXPECT_EQ(dialogTypeByName("yesno"), 0);
    EXPECT_EQ(dialogTypeByName("YESNONEXT"), 3);
    EXPECT_EQ(dialogTypeByName(std::string_view("NEXT\0junk", 9)), 2);
    EXPECT_EQ(dialogTypeByName("OTHER"), 0);
}

} // namespace
} // namespace qor::script
