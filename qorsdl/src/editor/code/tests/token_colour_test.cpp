// The colours of the token classes in every theme.
#include "qorsdl/src/editor/code/token_colour.h"
#include "mapedit/code_text/code_tokenizer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qorsdl::editor {

using qor::mapedit::TokenClass;
namespace {

TEST(TokenColour, TableOfEveryThemeWithUnknownThemesAsDark) {
    const ImU32 dark[] = {IM_COL32(214, 214, 214, 255), IM_COL32(200, 140, 240, 255), IM_COL32(90, 170, 255, 255),
                          IM_COL32(255, 186, 80, 255),  IM_COL32(110, 214, 200, 255), IM_COL32(176, 222, 134, 255),
                          IM_COL32(234, 150, 112, 255), IM_COL32(112, 150, 104, 255), IM_COL32(214, 172, 120, 255),
                          IM_COL32(170, 170, 170, 255)};
    const ImU32 medium[] = {IM_COL32(226, 218, 200, 255), IM_COL32(214, 150, 220, 255), IM_COL32(110, 170, 240, 255),
                            IM_COL32(230, 190, 90, 255),  IM_COL32(120, 210, 200, 255), IM_COL32(170, 220, 140, 255),
                            IM_COL32(230, 150, 110, 255), IM_COL32(120, 135, 115, 255), IM_COL32(200, 160, 110, 255),
                            IM_COL32(190, 185, 170, 255)};
    const ImU32 light[] = {IM_COL32(30, 30, 30, 255),  IM_COL32(150, 40, 140, 255),  IM_COL32(30, 80, 170, 255),
                           IM_COL32(150, 100, 0, 255), IM_COL32(20, 120, 120, 255),  IM_COL32(20, 120, 40, 255),
                           IM_COL32(170, 60, 30, 255), IM_COL32(110, 120, 110, 255), IM_COL32(140, 90, 30, 255),
                           IM_COL32(70, 70, 70, 255)};
    for (std::uint8_t c = 0; c < 10; ++c) {
        SCOPED_TRACE(int{c});
        EXPECT_EQ(tokenColour(c, 0), dark[c]);
        EXPECT_EQ(tokenColour(c, 1), medium[c]);
        EXPECT_EQ(tokenColour(c, 2), light[c]);
        EXPECT_EQ(tokenColour(c, 7), dark[c]);
    }
    // A class a colouring hook made up of its own draws as plain text.
    EXPECT_EQ(tokenColour(12, 0), tokenColour(static_cast<std::uint8_t>(TokenClass::Plain), 0));
    EXPECT_EQ(tokenColour(12, 2), tokenColour(static_cast<std::uint8_t>(TokenClass::Plain), 2));
}

} // namespace
} // namespace qorsdl::editor
