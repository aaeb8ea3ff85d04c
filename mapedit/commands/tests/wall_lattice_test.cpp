#include "mapedit/commands/wall_lattice.h"

#include <gtest/gtest.h>

#include <optional>

namespace qor::mapedit {
namespace {

TEST(WallLatticeTest, NeighboursStopAtTheLatticeEdges) {
    struct Case {
        Cell cell;
        std::uint8_t direction;
        std::optional<Cell> expected;
    };
    const Case cases[] = {
        {{0, 10}, armNw, std::nullopt},   {{0, 10}, armSw, std::nullopt},   {{254, 10}, armNe, std::nullopt},
        {{254, 10}, armSe, std::nullopt}, {{10, 0}, armNw, std::nullopt},   {{10, 0}, armNe, std::nullopt},
        {{10, 255}, armSw, std::nullopt}, {{11, 255}, armSe, std::nullopt}, {{10, 10}, armNw, Cell{9, 9}},
        {{10, 10}, armNe, Cell{11, 9}},   {{10, 10}, armSw, Cell{9, 11}},   {{10, 10}, armSe, Cell{11, 11}},
        {{253, 1}, armSe, Cell{254, 2}},  {{10, 10}, 3, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(neighbourCell(c.cell, c.direction), c.expected) << int{c.cell.x} << "," << int{c.cell.y};
        const std::uint32_t packed = wallNeighbour(cellValue(c.cell), c.direction);
        EXPECT_EQ((packed & 0x10000u) != 0, c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(packed & 0xFFFF, cellValue(*c.expected));
        }
    }
}

TEST(WallLatticeTest, ArmsAndFacingsAgree) {
    const std::uint8_t arms[] = {6, 9, 15, 7, 11, 14, 13, 3, 10, 12, 5, 6, 9};
    for (std::uint8_t f = 0; f < 13; ++f) {
        EXPECT_EQ(wallArms(f), arms[f]) << int{f};
        EXPECT_EQ(wallArms(static_cast<std::uint8_t>(f | 0x80)), arms[f]) << int{f};
        if (f <= 10) {
            EXPECT_EQ(facingForArms(arms[f]), f) << int{f};
        }
    }
    EXPECT_EQ(wallArms(13), 0);
    EXPECT_EQ(wallArms(14), 0);
    EXPECT_EQ(wallArms(0x7F), 0);
    EXPECT_EQ(facingForArms(0), std::nullopt);
    EXPECT_EQ(facingForArms(armSe), 1);
    EXPECT_EQ(facingForArms(armNw), 1);
    EXPECT_EQ(facingForArms(armSw), 0);
    EXPECT_EQ(facingForArms(armNe), 0);
    for (std::uint8_t mask = 1; mask < 16; ++mask) {
        const auto f = facingForArms(mask);
        ASSERT_TRUE(f.has_value()) << int{mask};
        EXPECT_LE(*f, 10) << int{mask};
    }
}

TEST(WallLatticeTest, NeighboursOfTheDocument) {
    MapDocument doc;
    map::Wall w;
    for (auto [x, y] : {std::pair{9, 9}, {11, 11}, {12, 12}}) {
        w.x = static_cast<std::uint8_t>(x);
        w.y = static_cast<std::uint8_t>(y);
        doc.setWall(w);
    }
    EXPECT_EQ(wallNeighbours(doc, Cell{10, 10}), armNw | armSe);
    EXPECT_EQ(wallNeighbours(doc, Cell{0, 0}), 0);
}

} // namespace
} // namespace qor::mapedit
