#include "testdata/fixture_game.h"

#include "testdata/draw_record_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/map_builder.h"
#include "testdata/sound_bag_writer.h"
#include "testdata/string_table_writer.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"

#include "qor/core/files.h"
#include "qor/crypto/cipher.h"

#include <iterator>
#include <string_view>
#include <utility>
#include "qor/map/map_writer.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace qor::testdata {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Image numbers of the image bag.
enum Image : std::int32_t {
    kGrass = 0,
    kFlagstone,
    kEdge,     // 2 to 5: the edge's four directions
    kWall = 6, // 6 to 9: the wall's four shapes
    kBarrel = 10,
    kCrate,
    kTorch,
    kStart,
    kPlayer,
    kOutfit,
    kBear,
    kBoom, // kBoom to kBoom + 3: an explosion's frames
    kImageCount = kBoom + 4
};

Bytes textBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A text table, enciphered as the stock files are (padded to whole blocks).
Bytes enciphered(int key, std::string_view text) {
    return encipherFile(key, textBytes(text), true);
}

// RGB555 from 8-bit channels.
std::uint16_t rgb(int r, int g, int b) {
    return static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

std::vector<DrawnImage> drawnImages() {
    std::vector<DrawnImage> images(kImageCount);
    images[kGrass] = drawSolidImage(46, 46, rgb(72, 120, 56));
    images[kFlagstone] = drawSolidImage(46, 46, rgb(128, 120, 104));
    for (int i = 0; i < 4; ++i)
        images[kEdge + i] = drawTileEdge(static_cast<std::uint32_t>(40 + i));
    for (int i = 0; i < 4; ++i)
        // The wall draw places an image at (23x - 50, 23y - 72) of its cell:
        // these stand on the cell's middle.
        images[kWall + i] = drawSolidImage(24, 56, rgb(150 - 12 * i, 96, 64), 50, 28);
    images[kBarrel] = drawSolidImage(16, 20, rgb(160, 100, 40), -8, -16);
    images[kCrate] = drawSolidImage(22, 22, rgb(200, 170, 90), -11, -18);
    images[kTorch] = drawSolidImage(6, 24, rgb(255, 220, 64), -3, -22);
    images[kStart] = drawSolidImage(12, 12, rgb(64, 160, 255), -6, -6);
    images[kPlayer] = drawSolidImage(16, 40, rgb(230, 230, 230), -8, -36);
    images[kOutfit] = drawSolidImage(16, 16, rgb(200, 40, 40), -8, -14);
    images[kBear] = drawSolidImage(36, 28, rgb(120, 72, 40), -18, -26);
    for (int i = 0; i < 4; ++i)
        images[kBoom + i] = drawSolidImage(12 + 8 * i, 12 + 8 * i, rgb(255, 200 - 40 * i, 40), -6 - 4 * i, -6 - 4 * i);
    return images;
}

qor::things::DrawRecord staticDraw(std::int32_t image) {
    qor::things::DrawData data;
    data.images = {imageNumber(image)};
    return encodeDrawRecord("StaticDraw", data);
}

ThingDbBuilder things() {
    ThingDbBuilder b;
    b.addFloor("Grass", 1, 1, 1, kGrass);
    b.addFloor("Flagstone", 1, 1, 1, kFlagstone);
    b.addEdge("GrassEdge", 1, 1, 1, kEdge);
    // Both facings (and so both diagonals of a room) draw; stone blocks
    // sight, as the game's own walls do.
    auto& wall = b.addWall("StoneWall", 1, 0, kWall);
    wall.directions[1] = wall.directions[0];
    b.addType("Barrel", {"CLASS = IMMOBILE", "EXTENT = CIRCLE 8"}).draw = staticDraw(kBarrel);
    b.addType("Crate", {"CLASS = IMMOBILE", "EXTENT = BOX 20 20"}).draw = staticDraw(kCrate);
    b.addType("TorchInWall", {"CLASS = IMMOBILE", "EXTENT = CIRCLE 4", "LIGHTINTENSITY = 40"}).draw =
        staticDraw(kTorch);
    b.addType("PlayerStart", {"CLASS = MARKER", "EXTENT = CIRCLE 10"}).draw = staticDraw(kStart);
    b.addType("NewPlayer", {"CLASS = PLAYER + COMPLEX", "EXTENT = CIRCLE 10", "SPEED = 6", "COLLIDE = PlayerCollide"})
        .draw = staticDraw(kPlayer);
    b.addType("StreetShirt", {"CLASS = ARMOR", "SUBCLASS = CHEST", "EXTENT = CIRCLE 6"}).draw = staticDraw(kOutfit);
    // What the effects draw: sparks (drawn as dots, no images), explosions and a bear.
    for (const char* colour : {"Blue", "Yellow", "Cyan", "Violet", "Green", "White"})
        b.addType(std::string(colour) + "Spark").draw = encodeDrawRecord(std::string(colour) + "SparkDraw", {});
    b.addType("Spark").draw = encodeDrawRecord("RedSparkDraw", {});
    for (const char* boom : {"FireBoom", "MediumFireBoom", "DamagePoof", "TeleportPoof"}) {
        qor::things::DrawData data;
        data.animations = {animationOf("OneShot", 3, 4, kBoom)};
        b.addType(boom).draw = encodeDrawRecord("AnimateDraw", data);
    }
    b.addType("Bear", {"CLASS = MONSTER", "EXTENT = CIRCLE 14"}).draw = staticDraw(kBear);
    b.addSound("BarrelBreak", {"barrel"});
    b.addSound("TorchLoop", {"torch"});
    return b;
}

// A diamond room of walls around (cx, cy) in wall cells, floored inside,
// with a player start at its centre and a few objects.
MapBuilder room(int cx, int cy, int radius, std::uint8_t floor, std::uint32_t seed) {
    MapBuilder b;
    b.writeEmptySections = true;
    for (int i = 0; i <= 2 * radius; ++i) {
        const int d = i - radius;
        const int side = radius - std::abs(d);
        // Top and bottom corners meet at (cx, cy - radius) and (cx, cy + radius).
        b.addWall(static_cast<std::uint8_t>(cx + d), static_cast<std::uint8_t>(cy - side), d < 0 ? 1 : 0);
        if (side != 0)
            b.addWall(static_cast<std::uint8_t>(cx + d), static_cast<std::uint8_t>(cy + side), d < 0 ? 0 : 1);
    }
    const float centreX = 23.0f * static_cast<float>(cx) + 11.5f;
    const float centreY = 23.0f * static_cast<float>(cy) + 11.5f;
    const float reach = 23.0f * static_cast<float>(radius);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const float fx = 46.0f * static_cast<float>(x) + 23;
            const float fy = 46.0f * static_cast<float>(y) + 23;
            if (std::abs(fx - centreX) + std::abs(fy - centreY) < reach + 23)
                b.addFloor(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                           static_cast<std::uint8_t>((x + y + seed) % 3 == 0 ? 1 - floor : floor));
        }
    std::uint32_t extent = 1;
    const float step = reach / 3;
    const struct {
        const char* type;
        float dx, dy;
    } objects[] = {{"PlayerStart", 0, 0}, {"Barrel", -step, 0}, {"Barrel", -step + 14, 10},
                   {"Crate", step, -12},  {"Crate", 0, step},   {"TorchInWall", 0, -reach + 30}};
    for (const auto& o : objects)
        b.addObject(o.type, extent++, centreX + o.dx, centreY + o.dy).version = 60; // the plain record's version
    return b;
}

void put(std::vector<fs::path>& written, const fs::path& path, const Bytes& bytes) {
    qor::writeFile(path, bytes.data(), bytes.size());
    written.push_back(path);
}

} // namespace

std::vector<fs::path> writeFixtureGame(const fs::path& folder) {
    fs::create_directories(folder);
    std::vector<fs::path> written;

    // The stand-in executable carries the key table the files are enciphered with.
    put(written, folder / "GAME.EXE", executableWithKeyTable(96 * 1024, 40960, testKeyTable(), 7));

    const ThingDbBuilder db = things();
    put(written, folder / "thing.bin", db.fileBytes());
    put(written, folder / "gamedata.bin",
        enciphered(qor::kGameDataKey,
                   "BaseHealth = 100\nBaseMana = 100\n"
                   // Each class's most, which an arena game starts the players at.
                   "WarriorMaxHealth = 150\nWizardMaxHealth = 75\nConjurerMaxHealth = 100\n"
                   "WarriorMaxMana = 0\nWizardMaxMana = 150\nConjurerMaxMana = 125\n"
                   // Players walk: every class at full speed.
                   "BaseSpeed = 60000\nWarriorMaxSpeed = 60000\n"
                   "WizardMaxSpeed = 60000\nConjurerMaxSpeed = 60000\n"));
    put(written, folder / "modifier.bin",
        enciphered(qor::kModifierKey, ("WEAPON_DEFINITIONS\nEND\nARMOR_DEFINITIONS\nEND\n"
                                       "EFFECTIVENESS\nEND\nMATERIAL\nEND\nENCHANTMENT\nEND\n")));
    put(written, folder / "monster.bin",
        enciphered(qor::kMonsterKey, "Bat\nHEALTH 10\nEND\nOgre\nHEALTH 50\nSOLO HEALTH 30\nEND\n"));
    put(written, folder / "soundset.bin", enciphered(qor::kSoundSetKey, "Bat\nDIE_SOUND BarrelBreak\nEND\n"));

    // The front menus' labels as their window files name them.
    const std::pair<const char*, std::u16string_view> menuLabels[] = {
        {"MainMenu.wnd:Solo", u"Solo"},       {"MainMenu.wnd:Multiplayer", u"Multiplayer"},
        {"MainMenu.wnd:Intro", u"Intro"},     {"MainMenu.wnd:Credits", u"Credits"},
        {"OptsBack.wnd:Options", u"Options"}, {"OptsBack.wnd:Back", u"Back"},
        {"OptsBack.wnd:Quit", u"Quit"},       {"ArnaMain.wnd:Online", u"Online"},
        {"ArnaMain.wnd:Network", u"Network"}, {"rovudude.wnd:Host", u"Host"},
        {"SelColor.c:DefaultName", u"Jack"},
    };
    const auto menuCount = static_cast<std::uint32_t>(std::size(menuLabels));
    CsfWriter csf(3, 3 + menuCount, 3 + menuCount);
    csf.label("GuiMsg.c:SystemMsg", 1).text(u"%S");
    csf.label("Guirank.c:team", 1).text(u"Team");
    csf.label("thing.db:Barrel", 1).text(u"Barrel");
    for (const auto& [key, text] : menuLabels)
        csf.label(key, 1).text(text);
    put(written, folder / "qor.csf", csf.out.b);

    put(written, folder / "default.cfg",
        textBytes("VideoMode = 1024 768 16\n"
                  "FXVolume = 100\n"
                  "DialogVolume = 100\n"
                  "MusicVolume = 100\n"
                  "---\n"
                  "MousePickup = Left\n"
                  "MOUSE_BUTTON_RIGHT = MoveForward\n"
                  "MOUSE_BUTTON_LEFT = Action\n"
                  "SPACE = Jump\n"
                  "TAB = ToggleMap\n"
                  "I = ToggleInventory\n"
                  "B = ToggleBook\n"
                  "ENTER = Chat\n"
                  "ESC = ToggleQuitMenu\n"
                  "PAGEUP = IncreaseGamma\n"
                  "PAGEDOWN = DecreaseGamma\n"
                  "---\n"));

    const BagFiles bag = imageBagOf(drawnImages());
    put(written, folder / "video.bag", bag.bag);
    put(written, folder / "video.idx", bag.index);

    const SoundBagFiles sounds =
        soundBagOf({{"barrel", 22050, squareWave(4410, 100, 8000)}, {"torch", 22050, squareWave(22050, 40, 2000)}});
    put(written, folder / "Audio.bag", sounds.bag);
    put(written, folder / "Audio.idx", sounds.index);

    const qor::things::ThingDb parsed = db.parsed();
    const qor::StockKeys keys(testKeyTable());
    int seed = 0;
    for (const std::string& name : kFixtureMaps) {
        MapBuilder map =
            room(64, 64, 10 + 2 * seed, static_cast<std::uint8_t>(seed % 2), static_cast<std::uint32_t>(seed));
        // The game types a host lists the map under: the first map takes every
        // kind of match, the second arena and last-one-standing.
        qor::map::MapInfo info;
        info.gameTypes = seed == 0 ? 0x7Cu : 0x24u;
        map.info = info;
        const auto images = qor::map::packMapImages(qor::map::encodeMap(map.build(), parsed), keys);
        written.push_back(qor::map::saveMapFiles(folder / "maps", name, images, "fixture"));
        ++seed;
    }
    return written;
}

} // namespace qor::testdata
