#include "qorcontent/gamefiles/doll_layers.h"

#include "qor/things/thing_db.h"
#include "qor/video/image_bag.h"
#include "testdata/fixture_game.h"
#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace videotools::content;

namespace {

constexpr CharacterColour kWhite{255, 255, 255};

CharacterFile character(std::uint8_t sex) {
    qor::player::FileInfo info = qor::testdata::sampleFileInfo(u"Doll", 0, qor::player::soloCharacter, {});
    info.sex = sex;
    info.colours = {{{1, 2, 3}, {10, 20, 30}, {4, 5, 6}, {7, 8, 9}, {11, 12, 13}}};
    info.clothes = {0, 1, 2, 3, 31};
    qor::player::PlayerFile file;
    file.sections.push_back({qor::player::fileInfoSection, qor::player::writeFileInfoSection(info)});
    return parseCharacterFile(file.encode());
}

// UserColor1 to UserColor32 as (n, n, 100 + n); the shirt's primary
// enchantment slot missing, the pants' material slot 0.
std::string modifierText() {
    std::string t =
        "ARMOR_DEFINITIONS\n"
        "StreetSneakers\nCOLOR1 = 1 1 1;\nCOLOR2 = 2 2 2;\nCOLOR3 = 3 3 3;\nCOLOR4 = 4 4 4;\n"
        "COLOR5 = 5 5 5;\nCOLOR6 = 6 6 6;\nMATERIAL = COLOR2;\nEFFECTIVENESS = COLOR6;\nEND\n"
        "StreetPants\nCOLOR1 = 21 21 21;\nCOLOR3 = 23 23 23;\nEFFECTIVENESS = COLOR1;\nEND\n"
        "StreetShirt\nCOLOR4 = 34 34 34;\nMATERIAL = COLOR4;\nPRIMARYENCHANTMENT = COLOR1;\nEND\n"
        "END\nENCHANTMENT\n";
    for (int n = 1; n <= 32; ++n)
        t += "UserColor" + std::to_string(n) + "\nCOLOR = " + std::to_string(n) + " " + std::to_string(n) + " " +
             std::to_string(100 + n) + ";\nEND\n";
    return t + "END\n";
}

CharacterColour user(int numberPlusOne) {
    const auto v = static_cast<std::uint8_t>(numberPlusOne);
    return {v, v, static_cast<std::uint8_t>(100 + numberPlusOne)};
}

} // namespace

TEST(DollLayers, TheBodyPicksItsImageByTheHairAndTheSex) {
    const struct {
        std::uint8_t sex;
        CharacterColour hair;
        std::string name;
    } cases[] = {
        {0, {10, 20, 30}, "MaleBaldBase"}, {1, {10, 20, 30}, "FemaleBaldBase"}, {0, {11, 20, 30}, "MaleBase"},
        {1, {10, 21, 30}, "FemaleBase"},   {0, {10, 20, 31}, "MaleBase"},       {7, {1, 2, 3}, "FemaleBase"},
    };
    for (const auto& c : cases) {
        CharacterFile ch = character(c.sex);
        ch.fileInfo.colours[hairColour] = c.hair;
        const auto layers = characterLayers(ch, nullptr);
        EXPECT_EQ(layers[0].name, c.name);
        EXPECT_EQ(layers[0].colours,
                  (MaterialColours{kWhite, c.hair, {7, 8, 9}, {10, 20, 30}, {11, 12, 13}, {4, 5, 6}, {10, 20, 30}}));
    }
}

TEST(DollLayers, WithoutATableTheClothesAreWhiteAndUserColoursBlack) {
    const auto layers = characterLayers(character(1), nullptr);
    const std::vector<std::string> names = {layers[1].name, layers[2].name, layers[3].name};
    EXPECT_EQ(names, (std::vector<std::string>{"FemaleStreetSneakers", "FemaleStreetPants", "FemaleStreetShirt"}));
    MaterialColours white;
    white.fill(kWhite);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(layers[i].colours, white) << layers[i].name;
    for (int n : {0, 5, 31, 32, -1})
        EXPECT_EQ(userColour(nullptr, n), (CharacterColour{0, 0, 0})) << n;

    // A table without the pieces' definitions leaves them white too.
    const qor::things::ModifierDb empty("ARMOR_DEFINITIONS\nEND\n");
    EXPECT_EQ(characterLayers(character(0), &empty)[3].colours, white);
}

TEST(DollLayers, ClothesTakeTheirDefinitionsAndTheUserColours) {
    const qor::things::ModifierDb table(modifierText());
    EXPECT_EQ(userColour(&table, 31), user(32));
    EXPECT_EQ(userColour(&table, 0), user(1));
    EXPECT_EQ(userColour(&table, 32), (CharacterColour{0, 0, 0})) << "no UserColor33";

    const auto layers = characterLayers(character(0), &table);
    EXPECT_EQ(layers[1].name, "MaleStreetSneakers");
    // Material takes the shoes (3), effectiveness the shoe trim (31).
    EXPECT_EQ(layers[1].colours,
              (MaterialColours{kWhite, {1, 1, 1}, user(4), {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, user(32)}));
    // No material slot: the definition's own colours stay, unset ones black.
    EXPECT_EQ(layers[2].colours,
              (MaterialColours{kWhite, {21, 21, 21}, {0, 0, 0}, {23, 23, 23}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    // Material the shirt (1), primary enchantment the shirt trim (2).
    EXPECT_EQ(layers[3].colours,
              (MaterialColours{kWhite, user(3), {0, 0, 0}, {0, 0, 0}, user(2), {0, 0, 0}, {0, 0, 0}}));
}

TEST(DollLayers, TintFollowsTheMaterialNumbers) {
    MaterialColours colours;
    for (std::size_t k = 0; k < colours.size(); ++k)
        colours[k] = {static_cast<std::uint8_t>(10 * (k + 1)), 128, 255};
    // Materials 0, 1, 7, 8 and 200 on grey 200 pixels, alpha 99.
    const std::vector<std::uint8_t> materials = {0, 1, 7, 8, 200};
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 6; ++i)
        pixels.insert(pixels.end(), {200, 200, 200, 99});
    tintByMaterial(pixels, materials, colours);
    const std::vector<std::uint8_t> expected = {
        200, 200, 200, 99, // material 0 untouched
        7,   100, 199, 99, // entry 0: 200 * 10 / 256
        54,  100, 199, 99, // entry 6: 200 * 70 / 256
        54,  100, 199, 99, // 8 and above: entry 6
        54,  100, 199, 99, //
        200, 200, 200, 99, // past the material plane
    };
    EXPECT_EQ(pixels, expected);

    // White gives the grey times 255/256; an empty plane changes nothing.
    std::vector<std::uint8_t> one = {255, 128, 1, 255};
    MaterialColours white;
    white.fill(kWhite);
    tintByMaterial(one, std::vector<std::uint8_t>{1}, white);
    EXPECT_EQ(one, (std::vector<std::uint8_t>{254, 127, 0, 255}));
    tintByMaterial(one, {}, colours);
    EXPECT_EQ(one, (std::vector<std::uint8_t>{254, 127, 0, 255}));
    // A pixel plane cut mid-pixel tints only whole pixels.
    std::vector<std::uint8_t> partial = {100, 100, 100, 100, 100, 100};
    tintByMaterial(partial, std::vector<std::uint8_t>{1, 1}, colours);
    EXPECT_EQ(partial, (std::vector<std::uint8_t>{3, 50, 99, 100, 100, 100}));
}

// The fixture game's street clothes: the cloth of each piece takes the
// chosen clothes colour and its trim the trim colour, as a new character
// wears them (a shirt of UserColor17 is red where the cloth is).
TEST(DollLayers, TheFixturesClothesWearTheChosenColoursOnClothAndTrim) {
    qor::testdata::TempFolder dir("qor-doll-fixture");
    qor::testdata::writeFixtureGame(dir.path());
    const qor::StockKeys keys(qor::testdata::testKeyTable());
    const qor::things::ModifierDb table = qor::things::loadModifierDb(dir / "modifier.bin", {}, keys);
    const auto things = qor::things::loadThingDb(dir / "thing.bin", keys);
    qor::video::ImageBag bag(dir / "video.bag", dir / "video.idx");

    CharacterFile ch = character(0);
    ch.fileInfo.clothes[pantsColour] = 3;
    ch.fileInfo.clothes[shirtColour] = 16;
    ch.fileInfo.clothes[shirtTrimColour] = 11;
    ch.fileInfo.clothes[shoesColour] = 1;
    ch.fileInfo.clothes[shoeTrimColour] = 2;
    const auto layers = characterLayers(ch, &table);
    const struct {
        std::size_t layer;
        int cloth, trim;
    } pieces[] = {{1, 1, 2}, {2, 3, -1}, {3, 16, 11}};
    for (const auto& piece : pieces) {
        const DollLayer& layer = layers[piece.layer];
        SCOPED_TRACE(layer.name);
        const qor::things::ImageRef* ref = nullptr;
        for (const auto& image : things.images)
            if (image.name == layer.name && image.image)
                ref = &*image.image;
        ASSERT_NE(ref, nullptr);
        qor::video::DecodedImage image = *bag.decoded(*ref);
        const std::vector<std::uint8_t> grey = image.pixels;
        tintByMaterial(image.pixels, image.materials, layer.colours);
        // Each pixel of a material is its grey times the colour it takes.
        const auto expectTint = [&](std::uint8_t material, CharacterColour want) {
            std::size_t seen = 0;
            for (std::size_t i = 0; i < image.materials.size(); ++i)
                if (image.materials[i] == material) {
                    ++seen;
                    for (std::size_t c = 0; c < 3; ++c)
                        ASSERT_EQ(image.pixels[i * 4 + c], grey[i * 4 + c] * want[c] / 256) << i;
                }
            EXPECT_GT(seen, 20u) << "material " << int{material};
        };
        expectTint(2, userColour(&table, piece.cloth));
        if (piece.trim >= 0)
            expectTint(3, userColour(&table, piece.trim));
    }
    // UserColor17 is a red one.
    const CharacterColour red = userColour(&table, 16);
    EXPECT_GT(red[0], 2 * red[1]);
}
