#include "testdata/thing_db_builder.h"
#include "testdata/draw_record_builder.h"
#include "testdata/test_key_table.h"

#include "qorcontent/thing_bin_check.h"
#include "qorcontent/thing_bin_writer.h"

#include "qor/core/files.h"
#include "qor/crypto/cipher.h"
#include "qor/things/draw_data.h"
#include "testdata/byte_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace things = qor::things;
using qor::testdata::imageNumber;

namespace {

using qor::testdata::TempFolder;

std::uint32_t typeNumber(const things::ThingDb& db, std::string_view name) {
    const things::ThingType* type = db.find(name);
    return type ? std::uint32_t(type - db.types.data()) + 1 : 0;
}

} // namespace

TEST(ThingDbBuilder, SampleFileLoadsAndAnswersLookups) {
    qor::testdata::ThingDbBuilder builder;
    builder.addSampleContent();
    TempFolder folder;
    things::ThingDb db = things::loadThingDb(builder.writeTo(folder.path()), qor::testdata::testKeyTable());

    for (std::size_t bit = 0; bit < 32; ++bit) {
        const things::ThingType* type = db.find("Class" + std::string(things::classNames[bit]));
        ASSERT_NE(type, nullptr) << things::classNames[bit];
        EXPECT_EQ(type->classBits(), 1u << bit) << type->name;
    }
    EXPECT_EQ(typeNumber(db, "ClassMISSILE"), 1u);
    EXPECT_EQ(typeNumber(db, "IconType"), db.types.size());
    EXPECT_EQ(db.find("IconType")->menuIcon, imageNumber(7));

    // Each layout's images are numbered from 1000, 100 apart; the shown image
    // is facing 6 where there are facings.
    struct Draw {
        const char* type;
        things::DrawKind kind;
        std::int32_t shownImage;
    };
    const Draw draws[] = {
        {"DrawStaticDraw", things::DrawKind::StaticImage, 1000},
        {"DrawStaticRandomDraw", things::DrawKind::ImageVariants, 1100},
        {"DrawAnimateDraw", things::DrawKind::OneAnimation, 1200},
        {"DrawConditionalAnimateDraw", things::DrawKind::AnimationList, 1300},
        {"DrawVectorAnimateDraw", things::DrawKind::FacingAnimation, 1400 + 6 * 2},
        {"DrawPlayerDraw", things::DrawKind::PlayerStates, 1500 + 6},
        {"DrawMonsterDraw", things::DrawKind::MonsterStates, 1600 + 6},
        {"DrawAnimateStateDraw", things::DrawKind::AnimationSlots, 1700},
    };
    for (const Draw& d : draws) {
        const things::ThingType* type = db.find(d.type);
        ASSERT_NE(type, nullptr) << d.type;
        ASSERT_TRUE(type->draw) << d.type;
        things::DrawData data(*type->draw);
        EXPECT_EQ(data.kind, d.kind) << d.type;
        EXPECT_EQ(data.firstImage(), imageNumber(d.shownImage)) << d.type;
    }

    ASSERT_EQ(db.floors.size(), 2u);
    EXPECT_EQ(db.floors[1].name, "Animated");
    EXPECT_EQ(db.floors[1].images.size(), 8u);
    ASSERT_EQ(db.walls.size(), 2u);
    EXPECT_EQ(db.walls[1].flags, 4u);
    EXPECT_EQ(db.walls[1].debris, std::vector<std::string>{"GlassShard"});
    EXPECT_EQ(db.edges.at(0).images.size(), 4u);
    ASSERT_NE(db.spell(27), nullptr);
    EXPECT_EQ(db.spell(27)->manaCost, 30);
    EXPECT_NE(db.spell(24), nullptr);
    EXPECT_EQ(db.spell(1), nullptr);
    EXPECT_EQ(db.abilities.at(0).abilitySounds[2], "WarcryStop");
    EXPECT_EQ(db.sounds.at(0).samples, (std::vector<std::string>{"hit1", "hit2"}));
    EXPECT_EQ(db.soundOverrides.at(0).volume, 80);
    EXPECT_EQ(db.images.at(1).animation->frames.size(), 4u);

    // Checked and written again, the loaded database gives the same bytes.
    std::vector<std::uint8_t> plain = builder.plainBytes();
    videotools::content::ThingBinLayout layout = videotools::content::checkThingBin(plain.data(), plain.size(), db);
    EXPECT_EQ(videotools::content::writeThingBin(db, layout), plain);
    EXPECT_EQ(videotools::content::writeThingBinEnciphered(db, layout, qor::testdata::testKeyTable()),
              qor::readFile(folder.path() / "thing.bin"));
}

TEST(ThingDbBuilder, CutOrCorruptedSampleFilesFailWithTheirOffsets) {
    qor::testdata::ThingDbBuilder builder;
    builder.addSampleContent();
    const std::vector<std::uint8_t> plain = builder.plainBytes();
    auto at = [&](std::string_view bytes) {
        auto it = std::search(plain.begin(), plain.end(), bytes.begin(), bytes.end());
        EXPECT_NE(it, plain.end()) << bytes;
        return std::size_t(it - plain.begin());
    };
    TempFolder folder;
    auto loadError = [&](std::vector<std::uint8_t> data) {
        std::vector<std::uint8_t> file = qor::testdata::encipherFile(qor::kThingKey, std::move(data));
        qor::writeFile(folder.path() / "thing.bin", file.data(), file.size());
        return qor::testdata::errorOf(
            [&] { things::loadThingDb(folder.path() / "thing.bin", qor::testdata::testKeyTable()); });
    };

    const std::size_t floor = at("ROLF");
    std::vector<std::uint8_t> header = plain;
    header[floor + 4] = 2;
    EXPECT_EQ(loadError(header), "thing.bin: record header is not 1 at offset " + std::to_string(floor + 8));

    const std::size_t images = at("GAMI");
    std::vector<std::uint8_t> tag = plain;
    tag[images] = 'X';
    EXPECT_EQ(loadError(tag), "thing.bin: unknown section tag at offset " + std::to_string(images + 4));

    // The fireball's first phoneme; the text points after its third.
    const std::size_t phonemes = at("SPELL_FIREBALL") + 14 + 1 + 2 + 1;
    std::vector<std::uint8_t> phoneme = plain;
    phoneme[phonemes] = 9;
    EXPECT_EQ(loadError(phoneme), "thing.bin: invalid phoneme 9 at offset " + std::to_string(phonemes + 3));

    // Cut at a block boundary inside the animated floor's eight image numbers.
    const std::size_t firstImage = at(std::string_view("\x14\0\0\0\x15\0\0\0", 8));
    const std::size_t cut = (firstImage / 8 + 2) * 8;
    const std::size_t have = (cut - firstImage) % 4;
    EXPECT_EQ(loadError(std::vector<std::uint8_t>(plain.begin(), plain.begin() + cut)),
              "thing.bin: unexpected end of data (need 4 bytes, have " + std::to_string(have) + ") at offset " +
                  std::to_string(cut - have));

    std::vector<std::uint8_t> trailing = plain;
    trailing.resize(plain.size() + 8, 0);
    EXPECT_EQ(loadError(trailing),
              "thing.bin: unexpected data after the end tag at offset " + std::to_string(trailing.size()));
}

TEST(ThingDbBuilder, DrawRecordsDecodeToTheDataTheyWereMadeFrom) {
    const things::DrawKind kinds[] = {
        things::DrawKind::Unknown,      things::DrawKind::StaticImage,   things::DrawKind::ImageVariants,
        things::DrawKind::OneAnimation, things::DrawKind::AnimationList, things::DrawKind::FacingAnimation,
        things::DrawKind::PlayerStates, things::DrawKind::MonsterStates, things::DrawKind::AnimationSlots,
    };
    for (things::DrawKind kind : kinds) {
        things::DrawRecord record = qor::testdata::sampleDrawRecord(kind, 50);
        things::DrawData data(record);
        EXPECT_EQ(data.kind, kind) << record.kindName;
        // Encoding the decoded data again gives the same bytes.
        EXPECT_EQ(qor::testdata::encodeDrawRecord(record.kindName, data), record) << record.kindName;
    }
    things::DrawData player(qor::testdata::sampleDrawRecord(things::DrawKind::PlayerStates, 50));
    ASSERT_EQ(player.playerStates.size(), 55u);
    ASSERT_TRUE(player.playerStates[0] && player.playerStates[0]->weaponParts[8]);
    EXPECT_EQ((*player.playerStates[0]->weaponParts[8])[0][0], imageNumber(66));
    EXPECT_TRUE(player.playerStates[4]);
    things::DrawData monster(qor::testdata::sampleDrawRecord(things::DrawKind::MonsterStates, 50));
    ASSERT_TRUE(monster.monsterStates[9]);
    EXPECT_EQ(monster.monsterStates[9]->sound, "MonsterDie");
}

TEST(ThingDbBuilder, DrawDataTheLayoutCannotCarryIsRefused) {
    things::DrawData twoImages;
    twoImages.images = {imageNumber(1), imageNumber(2)};
    EXPECT_THROW(qor::testdata::encodeDrawRecord("StaticDraw", twoImages), std::invalid_argument);
    things::DrawData uneven;
    uneven.facingAnimation = qor::testdata::facingAnimationOf("Loop", 0, 2, 1);
    uneven.facingAnimation->facings[3].pop_back();
    EXPECT_THROW(qor::testdata::encodeDrawRecord("VectorAnimateDraw", uneven), std::invalid_argument);
}
