#include "qorcontent/gamefiles/palette.h"

#include "testdata/palette_file_builder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace videotools::content;
using qor::testdata::paletteFileBytes;
using qor::testdata::paletteSection;
using qor::testdata::PaletteSectionSpec;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string failure(const Bytes& bytes) {
    try {
        parsePalette(bytes);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(decoded)";
}

} // namespace

TEST(Palette, BadFilesFailWithTheirTexts) {
    PaletteSectionSpec shortPalette = paletteSection("PALETTE");
    shortPalette.data.pop_back();
    Bytes oneMore = paletteFileBytes({paletteSection("PALETTE"), paletteSection("SHADEMAP")});
    oneMore.push_back('P');
    PaletteSectionSpec shortTrans = paletteSection("TRANSMAP");
    shortTrans.data.resize(10);

    const struct {
        const char* what;
        Bytes bytes;
        std::string error;
    } cases[] = {
        {"empty", {}, "no PALETTE section first"},
        {"767 colour bytes", paletteFileBytes({shortPalette}), "PALETTE cut short"},
        {"SHADEMAP first", paletteFileBytes({paletteSection("SHADEMAP"), paletteSection("PALETTE")}),
         "no PALETTE section first"},
        {"one byte more", oneMore, "an unknown section at 8975"},
        {"an unknown name", paletteFileBytes({paletteSection("PALETTE"), {"COLORMAP", Bytes(16)}}),
         "an unknown section at 775"},
        {"a table cut short", paletteFileBytes({paletteSection("PALETTE"), shortTrans}), "TRANSMAP cut short"},
        {"a name cut short", paletteFileBytes({paletteSection("PALETTE"), {"SHADE", {}}}), "an unknown section at 775"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure(c.bytes), c.error) << c.what;
}

TEST(Palette, ReadsEverySectionInAnyOrder) {
    const Palette alone = parsePalette(paletteFileBytes({paletteSection("PALETTE", 3)}));
    EXPECT_EQ(alone.sections, (std::vector<std::string>{"PALETTE"}));
    EXPECT_EQ(alone.colours[0], 3);
    EXPECT_EQ(alone.colours[767], static_cast<std::uint8_t>(767 * 7 + 3));
    EXPECT_TRUE(alone.lookupTable.empty());
    EXPECT_TRUE(alone.shadeMap.empty());
    EXPECT_TRUE(alone.blendTable.empty());

    const PaletteSectionSpec trans = paletteSection("TRANSMAP", 1);
    const PaletteSectionSpec shade = paletteSection("SHADEMAP", 2);
    const PaletteSectionSpec lookup = paletteSection("LOOKUPTABLE", 4);
    const Palette all = parsePalette(paletteFileBytes({paletteSection("PALETTE"), trans, shade, lookup}));
    EXPECT_EQ(all.sections, (std::vector<std::string>{"PALETTE", "TRANSMAP", "SHADEMAP", "LOOKUPTABLE"}));
    EXPECT_EQ(all.blendTable, trans.data);
    EXPECT_EQ(all.shadeMap, shade.data);
    EXPECT_EQ(all.lookupTable, lookup.data);
}

TEST(Palette, ALaterSectionOfAKindWins) {
    const Palette p = parsePalette(paletteFileBytes({paletteSection("PALETTE", 1), paletteSection("SHADEMAP", 5),
                                                     paletteSection("PALETTE", 9), paletteSection("SHADEMAP", 6)}));
    EXPECT_EQ(p.sections, (std::vector<std::string>{"PALETTE", "SHADEMAP", "PALETTE", "SHADEMAP"}));
    EXPECT_EQ(p.colours[0], 9);
    EXPECT_EQ(p.shadeMap[0], 6);
}
