#include "testdata/fixture_game.h"

#include "testdata/banded_tabard.h"
#include "testdata/delve_gift_things.h"
#include "testdata/delve_screen_images.h"
#include "testdata/delve_things.h"
#include "testdata/doll_images.h"
#include "testdata/draw_record_builder.h"
#include "testdata/fight_art.h"
#include "testdata/fixture_speech.h"
#include "testdata/fixture_texts.h"
#include "testdata/floor_lab.h"
#include "testdata/hd_pack_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/map_builder.h"
#include "testdata/mods/sample_mods.h"
#include "testdata/mods/service_mods.h"
#include "testdata/player_file_builder.h"
#include "testdata/reported_objects.h"
#include "testdata/sound_bag_writer.h"
#include "testdata/stock_size_map.h"
#include "testdata/string_table_writer.h"
#include "testdata/test_key_table.h"
#include "testdata/thing_db_builder.h"
#include "testdata/vqa_movie_builder.h"
#include "testdata/workshop_map.h"

#include "qor/config/config.h"
#include "qor/core/crc32.h"
#include "qor/core/files.h"
#include "qor/crypto/cipher.h"
#include "qor/json/map_sidecar.h"
#include "qor/map/map_writer.h"
#include "qor/map/xfer_creatures.h"
#include "qor/map/xfer_fixtures.h"
#include "qor/player/inventory_section.h"
#include "qor/player/list_sections.h"
#include "qor/player/spell_sets.h"
#include "qor/things/spells.h"
#include "script/compile.h"
#include "script/object_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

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
    kChest = kBoom + 4,
    kRedPotion,
    kBluePotion,
    kCurePotion,
    kGold,
    kKeeper,
    kExit,
    // The HUD's parts.
    kBarBase,
    kBarLeft,
    kBarRight,
    kBarTitle,
    kBook,
    kBookLit,
    kTubes,
    kWarriorTube,
    kPoisonTubes,
    kWarriorPoisonTube,
    // The inventory's parts and the sliders' knobs.
    kInventoryBase,
    kInventorySpecial,
    kInventoryTray,
    kKnob,
    kKnobLit,
    // The trade screens' panels.
    kShopBase,
    kShopBar,
    kShopTextBorder,
    kTradeBase,
    kDialogBase,
    // The pointer set.
    kPointerArrow,
    kPointerHand,
    kPointerTarget,
    kPointerTalk,
    kPointerBusy,
    kPointerNo,
    // The spells' and the abilities' icons, one each (the lit icon is the same).
    kSpellIcon,
    kAbilityIcon = kSpellIcon + 19,
    kDisconnectIcon = kAbilityIcon + 5,
    // The spell book: its cover and pages, the lit tabs, the page turns'
    // three frames each, the arrows and two creatures' pictures.
    kBookOfKnowledge,
    kSpellTabLit,
    kGuideTabLit,
    kPageForward,
    kPageBackward = kPageForward + 3,
    kArrowW = kPageBackward + 3,
    kArrowE,
    kSpellbookBat,
    kSpellbookWolf,
    // A door's pictures as it hangs shut along either diagonal.
    kDoor,
    kDoorCrossed,
    kBriefingPicture,
    // The generated arena's floors, wall, gates, signs, devices and dwellers.
    kDarkStone,
    kMuddyStone,
    kGreenBrick,
    kDungeonWall, // 4 shapes
    kGate = kDungeonWall + 4,
    kSign,
    kPlate,
    kLever,
    kKey,
    kTrap,
    kSkull,
    kZombie,
    kBearFallen,
    kImageCount
};

// The quest pictures the map editor offers beyond the briefing: stored
// last in the bag and named by their file names.
struct QuestPicture {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t rgb555;
};
std::vector<QuestPicture> questPictures() {
    // (200, 40, 200) is 25, 5, 25 in five bits a channel.
    return {{"WarriorChapterBegin8", 640, 480, static_cast<std::uint16_t>((25 << 10) | (5 << 5) | 25)},
            {"IconSmall", 64, 64, static_cast<std::uint16_t>((4 << 10) | (20 << 5) | 28)}};
}

// The doll's images follow the quest pictures.
std::int32_t dollImagesAt() {
    return kImageCount + delveImageCount() + fightImageCount() + delveScreenImageCount + floorLabImageCount + 1 +
           static_cast<std::int32_t>(questPictures().size());
}
const std::vector<std::string>& dollImageNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const DollImage& doll : dollImages())
            out.push_back(doll.name);
        return out;
    }();
    return names;
}

// After the doll's, so that no image before moves: the far pick-up
// pointer, the harpoon's head, the rings of the bag's slots round a worn
// item and round the quick weapon, the spherical shield's two frames and
// the quest HUD's ankh of extra lives, two frames.
enum LateImage : std::int32_t {
    kPointerHandFar = 0,
    kHarpoonHead,
    kEquipRing,
    kQuickItemRing,
    kShieldBubble,
    kExtraLivesAnkh = kShieldBubble + 2,
    kLateImageCount = kExtraLivesAnkh + 2
};
std::int32_t lateImage(LateImage image) {
    return dollImagesAt() + dollImageCount + image;
}
// After those, the doll's pieces of the kits' weapons and shield.
std::int32_t kitDollImagesAt() {
    return dollImagesAt() + dollImageCount + kLateImageCount;
}
// After those, the lit states of the HUD's and the inventory's buttons.
enum LitImage : std::int32_t {
    kSetUpLit = 0,
    kSetDownLit,
    kSetMaxLit,
    kTrayIdentifyLit,
    kTrayMapLit,
    kTrapPart,
    kTrapPartHit,
    kTrapButton,
    kTrapButtonLit,
    kTrapTray,
    kTrapTrayUpLit,
    kTrapTrayDownLit,
    // A locked door's padlock, gold and silver, for either way a door hangs.
    kLockSilverSW,
    kLockSilverSE,
    kLockGoldSW,
    kLockGoldSE,
    // The move pointer's running arrow.
    kRunArrow,
    // Charm's icon: the conjurer's first spell.
    kCharmIcon,
    // The icons of the Wolf's summons and of the summoning every summons
    // needs.
    kSummonWolfIcon,
    kSummonCreatureIcon,
    // The Imp's picture on its page of the beast guide.
    kSpellbookImp,
    // A door's leaf standing on the line the host pushes units back from:
    // from its hinge up and to the left, up and to the right, down and to
    // the right, down and to the left.
    kDoorLeaf,
    kLitImageCount = kDoorLeaf + 4
};
std::int32_t litImagesAt() {
    return kitDollImagesAt() + kitDollImageCount;
}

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

constexpr std::uint16_t kClear = 0x8000; // a transparent pixel

// A box of one colour with a border of another.
DrawnImage framed(int w, int h, std::uint16_t fill, std::uint16_t border, int offsetX = 0, int offsetY = 0,
                  int thickness = 2) {
    return drawShapeImage(
        w, h,
        [=](int x, int y) {
            const bool edge = x < thickness || y < thickness || x >= w - thickness || y >= h - thickness;
            return edge ? border : fill;
        },
        offsetX, offsetY);
}

DrawnImage disc(int diameter, std::uint16_t colour, int offsetX, int offsetY) {
    const float r = static_cast<float>(diameter) / 2;
    return drawShapeImage(
        diameter, diameter,
        [=](int x, int y) {
            const float dx = static_cast<float>(x) + 0.5f - r, dy = static_cast<float>(y) + 0.5f - r;
            return dx * dx + dy * dy <= r * r ? colour : kClear;
        },
        offsetX, offsetY);
}

// A round flask with a neck.
DrawnImage potion(std::uint16_t colour) {
    return drawShapeImage(
        12, 16,
        [=](int x, int y) {
            if (y < 5)
                return x >= 4 && x < 8 ? rgb(220, 220, 220) : kClear;
            const float dx = static_cast<float>(x) - 5.5f, dy = static_cast<float>(y) - 10.5f;
            return dx * dx + dy * dy <= 36 ? colour : kClear;
        },
        -6, -14);
}

// The HUD in layout units (a 640 x 480 screen's): the spell bar across the
// bottom middle with its five slots, its end pieces, the spell-set title
// and the book button; the tubes' frame at the bottom right, with holes
// where the health and mana levels are drawn.
void hudImages(std::vector<DrawnImage>& images) {
    const std::uint16_t stone = rgb(70, 62, 54), rim = rgb(170, 140, 70), slot = rgb(20, 18, 16);
    constexpr int kSlotLeft[5] = {71, 109, 146, 183, 220};
    images[kBarBase] = drawShapeImage(262, 75, [=](int x, int y) {
        if (y < 28)
            return kClear;
        for (int left : kSlotLeft)
            if (x >= left && x < left + 34 && y >= 32 && y < 66)
                return x == left || x == left + 33 || y == 32 || y == 65 ? rim : slot;
        return y == 28 || y == 74 ? rim : stone;
    });
    auto piece = [=](int w, int offsetX) {
        return drawShapeImage(
            w, 74,
            [=](int x, int y) {
                if (y < 20)
                    return kClear;
                return x == 0 || x == w - 1 || y == 20 || y == 73 ? rim : rgb(90, 78, 64);
            },
            offsetX, 0);
    };
    images[kBarLeft] = piece(68, 0);
    images[kBarRight] = piece(66, 258);
    images[kBarTitle] = framed(101, 18, rgb(40, 34, 30), rim, 115, 4, 1);
    auto book = [=](std::uint16_t cover) {
        return drawShapeImage(
            30, 26,
            [=](int x, int y) {
                if (x == 15)
                    return rgb(240, 230, 200);
                return x == 0 || x == 29 || y == 0 || y == 25 ? rim : cover;
            },
            // Over the button's pressable box, so a click on the picture opens the book.
            0, 2);
    };
    images[kBook] = book(rgb(110, 30, 30));
    images[kBookLit] = book(rgb(200, 60, 60));
    // The tubes' holes: x 39 to 54 and 65 to 80, y 34 to 158.
    auto tubes = [=](bool mana, std::uint16_t glass) {
        return drawShapeImage(91, 201, [=](int x, int y) {
            const bool inHealth = x >= 38 && x <= 55 && y >= 33 && y <= 159;
            const bool inMana = mana && x >= 64 && x <= 81 && y >= 33 && y <= 159;
            if (inHealth || inMana) {
                const bool hole = (inHealth && x >= 39 && x <= 54) || (inMana && x >= 65 && x <= 80);
                return hole && y >= 34 && y <= 158 ? kClear : glass;
            }
            if (x < 30 || y < 24)
                return kClear;
            return x == 30 || y == 24 || x == 90 || y == 200 ? rim : stone;
        });
    };
    images[kTubes] = tubes(true, rim);
    images[kWarriorTube] = tubes(false, rim);
    images[kPoisonTubes] = tubes(true, rgb(60, 220, 80));
    images[kWarriorPoisonTube] = tubes(false, rgb(60, 220, 80));
}

// The inventory across the top of the screen: the doll's panel on the left,
// the special tray, then rows of four cells of 50 x 50; and the knobs of
// the sliders.
void inventoryImages(std::vector<DrawnImage>& images) {
    const std::uint16_t stone = rgb(62, 54, 46), rim = rgb(170, 140, 70), cell = rgb(30, 26, 22);
    // As tall as the inventory slides (225), with windows where the doll
    // (200 x 200 at 11, 15, drawn before the panel) and the tray and grid
    // show through.
    images[kInventoryBase] = drawShapeImage(540, 225, [=](int x, int y) {
        if (x >= 254 && x < 514 && y >= 13 && y < 163)
            return kClear; // where the tray and the grid are drawn
        if (x >= 11 && x < 211 && y >= 15 && y < 215)
            return kClear; // the doll
        const bool dollFrame = x >= 10 && x <= 211 && y >= 14 && y <= 215;
        return x == 0 || y == 0 || x == 539 || y == 224 || dollFrame ? rim : stone;
    });
    images[kInventorySpecial] = framed(60, 150, cell, rim);
    images[kInventoryTray] = drawShapeImage(
        200, 50, [=](int x, int y) { return x % 50 == 0 || x % 50 == 49 || y == 0 || y == 49 ? rim : cell; });
    // The shop over the whole screen: the keeper's portrait, the goods and
    // the button bar on panels, the rest clear.
    images[kShopBase] = drawShapeImage(640, 480, [=](int x, int y) {
        const auto in = [&](int left, int top, int w, int h) {
            return x >= left && y >= top && x < left + w && y < top + h;
        };
        const auto edge = [&](int left, int top, int w, int h) {
            return x == left || y == top || x == left + w - 1 || y == top + h - 1;
        };
        for (const auto& [left, top, w, h] :
             {std::array{10, 10, 220, 250}, std::array{290, 70, 345, 190}, std::array{10, 430, 370, 50}})
            if (in(left, top, w, h))
                return edge(left, top, w, h) ? rim : stone;
        return kClear;
    });
    images[kShopBar] = drawShapeImage(
        300, 50, [=](int x, int y) { return x % 50 == 0 || x % 50 == 49 || y == 0 || y == 49 ? rim : cell; });
    images[kShopTextBorder] = framed(300, 150, cell, rim, 300, 100);
    images[kTradeBase] = framed(300, 250, stone, rim);
    images[kDialogBase] = framed(440, 300, stone, rim);
    images[kKnob] = framed(10, 14, rgb(160, 150, 130), rim, 0, 0, 1);
    images[kKnobLit] = framed(10, 14, rgb(230, 220, 190), rim, 0, 0, 1);
    // A red disc crossed by a white bar: the link is broken.
    images[kDisconnectIcon] = drawShapeImage(48, 48, [](int x, int y) {
        const int dx = x - 24, dy = y - 24;
        if (dx * dx + dy * dy > 22 * 22)
            return kClear;
        return std::abs(dx + dy) < 4 ? rgb(250, 250, 250) : rgb(200, 30, 30);
    });
}

// The pointers: each image's (64, 64) is the pointer's point, so an offset
// of (64, 64) puts the image's corner there.
void pointerImages(std::vector<DrawnImage>& images) {
    const std::uint16_t white = rgb(250, 250, 250), black = rgb(0, 0, 0);
    images[kPointerArrow] = drawShapeImage(
        12, 18,
        [=](int x, int y) {
            if (x > y || y > 16 || x + y / 2 > 12)
                return kClear;
            return x == 0 || x == y || x + y / 2 >= 11 || y == 16 ? black : white;
        },
        64, 64);
    images[kPointerHand] = drawShapeImage(
        14, 16,
        [=](int x, int y) {
            if (y < 6)
                return (x >= 3 && x <= 5) || (x >= 7 && x <= 9) ? rgb(250, 220, 170) : kClear;
            return x == 0 || x == 13 || y == 15 ? black : rgb(250, 220, 170);
        },
        60, 64);
    images[kPointerTarget] = drawShapeImage(
        17, 17,
        [=](int x, int y) {
            const int dx = x - 8, dy = y - 8;
            const int d2 = dx * dx + dy * dy;
            if ((d2 >= 42 && d2 <= 64) || (x == 8 && (y < 5 || y > 11)) || (y == 8 && (x < 5 || x > 11)))
                return rgb(255, 60, 60);
            return kClear;
        },
        56, 56);
    images[kPointerTalk] = framed(16, 12, white, black, 60, 52, 1);
    images[kPointerBusy] = disc(14, rgb(250, 200, 60), 57, 57);
    images[kPointerNo] = drawShapeImage(
        15, 15,
        [=](int x, int y) {
            const int dx = x - 7, dy = y - 7;
            const int d2 = dx * dx + dy * dy;
            return (d2 >= 30 && d2 <= 49) || x == y ? rgb(255, 40, 40) : kClear;
        },
        57, 57);
}

// The images after the doll's, in LateImage order. The far pick-up pointer
// is the pick-up hand greyed, with an open arrow beyond its fingers: the
// thing is there to take, but a step or two away.
std::vector<DrawnImage> lateImages() {
    std::vector<DrawnImage> images(kLateImageCount);
    const std::uint16_t grey = rgb(150, 150, 160), dark = rgb(40, 40, 50);
    images[kPointerHandFar] = drawShapeImage(
        24, 16,
        [=](int x, int y) {
            if (x >= 16) // the arrow: a chevron pointing away
                return std::abs(y - 8) == 22 - x || std::abs(y - 8) == 21 - x ? rgb(250, 250, 250) : kClear;
            if (x >= 14)
                return kClear;
            if (y < 6)
                return (x >= 3 && x <= 5) || (x >= 7 && x <= 9) ? grey : kClear;
            return x == 0 || x == 13 || y == 15 ? dark : grey;
        },
        60, 64);
    // A barbed head on a short shaft, lying along the flight.
    images[kHarpoonHead] = drawShapeImage(
        16, 8,
        [=](int x, int y) {
            if (x < 10)
                return y == 3 || y == 4 ? rgb(120, 90, 60) : kClear;
            return std::abs(2 * y - 7) <= 2 * (15 - x) ? rgb(200, 200, 210) : kClear;
        },
        -8, -6);
    // A ring just inside a bag slot's 50 x 50 units, drawn half see-through
    // over the slot: gold round what is worn, blue round the quick weapon.
    const auto ring = [](std::uint16_t colour) {
        return drawShapeImage(50, 50, [=](int x, int y) {
            const int dx = 2 * x - 49, dy = 2 * y - 49, d2 = dx * dx + dy * dy;
            return d2 <= 46 * 46 && d2 >= 38 * 38 ? colour : kClear;
        });
    };
    images[kEquipRing] = ring(rgb(250, 210, 60));
    images[kQuickItemRing] = ring(rgb(90, 160, 250));
    // The spherical shield: a pale blue rim round the wearer, a little
    // thicker on the second frame. Drawn 64 left of and 90 above the
    // wearer's point, so the offsets bring it back over him.
    for (int f = 0; f < 2; ++f)
        images[kShieldBubble + f] = drawShapeImage(
            64, 64,
            [=](int x, int y) {
                const int dx = 2 * x - 63, dy = 2 * y - 63, d2 = dx * dx + dy * dy;
                return d2 <= 62 * 62 && d2 >= (56 - 4 * f) * (56 - 4 * f) ? rgb(140, 200, 250) : kClear;
            },
            32, 62);
    // The ankh that counts a quest player's extra lives: a gold loop over a
    // cross, a shade brighter on the second frame. The HUD draws it 52 left
    // of the line of enchantments' next place and its count to the right of
    // that place, lower down: the offsets set it beside its count.
    for (int f = 0; f < 2; ++f)
        images[kExtraLivesAnkh + f] = drawShapeImage(
            24, 32,
            [=](int x, int y) {
                const std::uint16_t gold = f == 0 ? rgb(220, 170, 40) : rgb(250, 210, 80);
                const int dx = 2 * x - 23, dy = 2 * y - 19, d2 = dx * dx + dy * dy;
                const bool loop = y < 14 && d2 <= 20 * 20 && d2 >= 12 * 12;
                const bool bar = y >= 13 && y <= 16 && x >= 3 && x <= 20;
                const bool stem = y >= 13 && x >= 10 && x <= 13;
                return loop || bar || stem ? gold : kClear;
            },
            52, 38);
    return images;
}

DrawnImage spellIcon(std::uint16_t colour, bool ability);

// A lit button is a bright box where the button is pressed; the set
// buttons' lights cover the bar's left piece (68 x 74, the buttons on its
// right half), the tray's lights a 60 x 50 section of the special tray.
std::vector<DrawnImage> litImages() {
    std::vector<DrawnImage> images(kLitImageCount);
    const std::uint16_t glow = rgb(250, 220, 90), core = rgb(255, 250, 200);
    const auto box = [=](int left, int top, int w, int h) {
        return drawShapeImage(68, 74, [=](int x, int y) {
            if (x < left || y < top || x >= left + w || y >= top + h)
                return kClear;
            const bool edge = x == left || y == top || x == left + w - 1 || y == top + h - 1;
            return edge ? glow : core;
        });
    };
    images[kSetUpLit] = box(29, 26, 15, 19);
    images[kSetDownLit] = box(29, 55, 15, 19);
    images[kSetMaxLit] = box(47, 42, 13, 17);
    images[kTrayIdentifyLit] = framed(60, 50, rgb(120, 100, 40), glow, 0, 0, 3);
    images[kTrayMapLit] = framed(60, 50, rgb(40, 90, 120), glow, 0, 0, 3);
    // The caster's right end piece with its trap slot (lit for a moment when
    // the trap is set), the button that opens the trap tray, and the tray
    // with its two set buttons, each where the HUD takes its clicks.
    const std::uint16_t stone = rgb(90, 78, 64), rim = rgb(170, 140, 70), slot = rgb(20, 18, 16);
    const auto trapPart = [=](std::uint16_t inside) {
        return drawShapeImage(
            66, 74,
            [=](int x, int y) {
                if (y < 20)
                    return kClear;
                if (x >= 14 && x < 46 && y >= 33 && y < 65)
                    return x == 14 || x == 45 || y == 33 || y == 64 ? rim : inside;
                return x == 0 || x == 65 || y == 20 || y == 73 ? rim : stone;
            },
            258, 0);
    };
    images[kTrapPart] = trapPart(slot);
    images[kTrapPartHit] = trapPart(core);
    images[kTrapButton] = framed(12, 12, rgb(60, 50, 40), rim, 265, 23, 1);
    images[kTrapButtonLit] = framed(12, 12, core, glow, 265, 23, 1);
    images[kTrapTray] = drawShapeImage(
        199, 59,
        [=](int x, int y) {
            for (const int left : {31, 69, 106}) {
                if (x >= left && x < left + 34 && y >= 15 && y < 49)
                    return x == left || x == left + 33 || y == 15 || y == 48 ? rim : slot;
            }
            return x == 0 || x == 198 || y == 0 || y == 58 ? rim : stone;
        },
        40, 20);
    images[kTrapTrayUpLit] = framed(10, 14, core, glow, 55, 32, 1);
    images[kTrapTrayDownLit] = framed(10, 14, core, glow, 55, 52, 1);
    // A door's lock is drawn 64 left of and 79 above the door, moved by
    // its facing; these offsets bring a padlock back onto the door's face.
    const std::uint16_t gold = rgb(240, 200, 40), silver = rgb(200, 205, 215), shackle = rgb(40, 30, 20);
    const auto padlock = [=](std::uint16_t body, int offsetX) {
        return drawShapeImage(
            10, 12,
            [=](int x, int y) {
                if (y < 4)
                    return (x == 2 || x == 7) && y > 0 ? shackle : (y == 0 && x > 2 && x < 7 ? shackle : kClear);
                return x == 0 || x == 9 || y == 4 || y == 11 ? shackle : body;
            },
            offsetX, 75);
    };
    images[kLockSilverSW] = padlock(silver, 74);
    images[kLockSilverSE] = padlock(silver, 44);
    images[kLockGoldSW] = padlock(gold, 74);
    images[kLockGoldSE] = padlock(gold, 44);
    // Each leaf runs 32 units from the hinge, the object's point, along a
    // diagonal, and stands 30 high: its foot is where the host's leaf lies,
    // so what a player walks into is what he sees.
    const std::uint16_t wood = rgb(110, 70, 30), frame = rgb(60, 40, 20);
    for (int k = 0; k < 4; ++k) {
        const int dx = (k == 1 || k == 2) ? 22 : -22, dy = k < 2 ? -22 : 22;
        constexpr int tall = 30;
        const int w = 24, h = 22 + tall + 2;
        const int ox = std::min(0, dx) - 1, oy = std::min(0, dy) - tall - 1;
        images[kDoorLeaf + k] = drawShapeImage(
            w, h,
            [=](int x, int y) {
                const int px = x + ox, py = y + oy;
                if (px < std::min(0, dx) || px > std::max(0, dx))
                    return kClear;
                const int foot = px * dy / dx;
                if (py > foot || py < foot - tall)
                    return kClear;
                return px == 0 || px == dx || py >= foot - 1 || py <= foot - tall + 1 ? frame : wood;
            },
            ox, oy);
    }
    // A double arrow, its point where the walking arrow's is.
    const std::uint16_t white = rgb(250, 250, 250), black = rgb(0, 0, 0), amber = rgb(250, 190, 60);
    images[kRunArrow] = drawShapeImage(
        18, 18,
        [=](int x, int y) {
            for (const int shift : {0, 6}) {
                const int u = x - shift, v = y - shift;
                if (u < 0 || v < 0 || u > v || v > 11 || u + v / 2 > 8)
                    continue;
                return u == 0 || u == v || u + v / 2 >= 7 || v == 11 ? black : (shift ? white : amber);
            }
            return kClear;
        },
        64, 64);
    images[kCharmIcon] = spellIcon(rgb(240, 120, 180), false);
    images[kSummonWolfIcon] = spellIcon(rgb(150, 150, 160), false);
    images[kSummonCreatureIcon] = spellIcon(rgb(60, 150, 90), false);
    images[kSpellbookImp] = drawShapeImage(38, 38, [=](int x, int y) {
        const int dx = std::abs(x - 19), dy = y - 21;
        return dx * dx + dy * dy < 90 || (dy < -6 && dy > -16 && dx > 5 && dx < 9) ? rgb(200, 60, 40) : kClear;
    });
    return images;
}

// The spells of the fixture wizard's and conjurer's default sets and a few more: their numbers,
// flags and the colour of their icon. Flag 0x400 casts on the caster; 0x2000
// marks a creature's summons, which the summoning (0x1000) brings with it.
struct FixtureSpell {
    std::uint32_t id;
    std::uint32_t flags;
    std::uint16_t colour;
};

const std::array<FixtureSpell, 19>& fixtureSpells() {
    static const std::array<FixtureSpell, 19> spells{{
        {4, 0x400, rgb(120, 200, 255)},  {16, 0, rgb(250, 250, 250)},       {24, 0, rgb(120, 160, 255)},
        {27, 0, rgb(255, 110, 20)},      {34, 0x400000, rgb(200, 200, 60)}, {39, 0x400, rgb(150, 150, 170)},
        {41, 0x400, rgb(80, 220, 120)},  {43, 0, rgb(90, 120, 255)},        {50, 0, rgb(230, 90, 230)},
        {51, 0x400, rgb(200, 170, 60)},  {29, 0, rgb(160, 120, 80)},        {58, 0, rgb(250, 220, 120)},
        {74, 0, rgb(240, 240, 120)},     {77, 0x2000, rgb(120, 72, 40)},    {128, 0, rgb(120, 200, 40)},
        {52, 0, rgb(180, 220, 255)},     {83, 0x2000, rgb(250, 150, 200)},  {87, 0x2000, rgb(200, 60, 40)},
        {92, 0x2000, rgb(110, 140, 90)},
    }};
    return spells;
}

// A spell icon: a framed square of the spell's colour with a light cross,
// in the slot's 30 x 30 units.
DrawnImage spellIcon(std::uint16_t colour, bool ability) {
    const std::uint16_t rim = ability ? rgb(230, 200, 80) : rgb(240, 240, 240);
    return drawShapeImage(30, 30, [=](int x, int y) {
        if (x == 0 || y == 0 || x == 29 || y == 29)
            return rim;
        if ((x >= 13 && x <= 16 && y >= 6 && y <= 23) || (y >= 13 && y <= 16 && x >= 6 && x <= 23))
            return ability ? rgb(40, 30, 20) : rgb(255, 255, 230);
        return colour;
    });
}

void spellIcons(std::vector<DrawnImage>& images) {
    const auto& spells = fixtureSpells();
    for (std::size_t i = 0; i < spells.size(); ++i)
        images[kSpellIcon + static_cast<int>(i)] = spellIcon(spells[i].colour, false);
    const std::uint16_t abilityColours[5] = {rgb(200, 40, 40), rgb(230, 150, 40), rgb(140, 140, 140), rgb(90, 70, 160),
                                             rgb(60, 160, 200)};
    for (int i = 0; i < 5; ++i)
        images[kAbilityIcon + i] = spellIcon(abilityColours[i], true);
}

// The open spell book, drawn with its corner 24 by 76 up and left of the
// page area (285 x 168): a leather cover, two parchment pages with a spine,
// and the two tabs on the right page (the lit ones lie over them).
void bookImages(std::vector<DrawnImage>& images) {
    const std::uint16_t leather = rgb(90, 40, 30), parchment = rgb(236, 222, 184), spine = rgb(160, 130, 90),
                        tab = rgb(196, 176, 130), rim = rgb(120, 90, 50);
    images[kBookOfKnowledge] = drawShapeImage(333, 254, [=](int x, int y) {
        if (x < 20 || y < 64 || x > 320)
            return kClear;
        const bool page = x >= 24 && x < 309 && y >= 76 && y < 244;
        if (!page)
            return leather;
        if (x >= 154 && x < 158)
            return spine;
        const bool spellTab = x >= 277 && x < 304 && y >= 137 && y < 177;
        const bool guideTab = x >= 281 && x < 308 && y >= 91 && y < 131;
        if (spellTab || guideTab)
            return x == 277 || x == 281 || y == 137 || y == 91 || y == 176 || y == 130 ? rim : tab;
        return parchment;
    });
    images[kSpellTabLit] = framed(27, 40, rgb(250, 200, 90), rim, 277, 137, 1);
    images[kGuideTabLit] = framed(27, 40, rgb(140, 220, 120), rim, 281, 91, 1);
    // A page lifting across the book: a shaded band that moves with the frame.
    for (int f = 0; f < 3; ++f)
        for (const bool forward : {true, false}) {
            const int band = forward ? 250 - 100 * f : 30 + 100 * f;
            images[(forward ? kPageForward : kPageBackward) + f] = drawShapeImage(
                285, 168,
                [=](int x, int) {
                    if (x >= band && x < band + 24)
                        return rgb(200, 184, 146);
                    return x >= 130 && x < 134 ? spine : parchment;
                },
                24, 76);
        }
    const auto arrow = [=](bool west) {
        return drawShapeImage(20, 20, [=](int x, int y) {
            const int tip = west ? x : 19 - x;
            return std::abs(y - 10) <= tip / 2 ? rgb(110, 60, 30) : kClear;
        });
    };
    images[kArrowW] = arrow(true);
    images[kArrowE] = arrow(false);
    images[kSpellbookBat] = drawShapeImage(38, 38, [=](int x, int y) {
        const int dx = std::abs(x - 19), dy = y - 19;
        return dy * dy + dx * dx / 4 < 120 && dy > -dx / 2 - 4 ? rgb(60, 50, 60) : kClear;
    });
    images[kSpellbookWolf] = drawShapeImage(
        38, 38, [=](int x, int y) { return y > 12 && y < 30 && x > 4 && x < 34 ? rgb(130, 130, 140) : kClear; });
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
    // The slain Bear lies low and dark.
    images[kBearFallen] = drawSolidImage(36, 12, rgb(60, 36, 20), -18, -10);
    for (int i = 0; i < 4; ++i)
        images[kBoom + i] = drawSolidImage(12 + 8 * i, 12 + 8 * i, rgb(255, 200 - 40 * i, 40), -6 - 4 * i, -6 - 4 * i);
    images[kChest] = framed(28, 20, rgb(150, 100, 50), rgb(230, 200, 80), -14, -18);
    images[kRedPotion] = potion(rgb(230, 40, 40));
    images[kBluePotion] = potion(rgb(60, 90, 250));
    images[kCurePotion] = potion(rgb(60, 220, 80));
    images[kGold] = disc(10, rgb(250, 210, 40), -5, -8);
    images[kKeeper] = drawSolidImage(16, 40, rgb(240, 200, 60), -8, -36);
    images[kExit] = framed(30, 30, rgb(40, 40, 120), rgb(120, 200, 255), -15, -22);
    images[kDoor] = framed(14, 40, rgb(110, 70, 30), rgb(60, 40, 20), -7, -36);
    images[kDoorCrossed] = framed(40, 14, rgb(110, 70, 30), rgb(60, 40, 20), -20, -12);
    images[kDarkStone] = drawSolidImage(46, 46, rgb(70, 70, 84));
    images[kMuddyStone] = drawSolidImage(46, 46, rgb(96, 80, 56));
    images[kGreenBrick] = drawSolidImage(46, 46, rgb(60, 110, 80));
    for (int i = 0; i < 4; ++i)
        images[kDungeonWall + i] = drawSolidImage(24, 56, rgb(110 - 10 * i, 110 - 10 * i, 130), 50, 28);
    images[kGate] = framed(30, 40, rgb(160, 40, 160), rgb(255, 160, 255), -15, -36);
    images[kSign] = framed(20, 16, rgb(200, 180, 120), rgb(90, 60, 30), -10, -20);
    images[kPlate] = drawSolidImage(24, 12, rgb(150, 150, 150), -12, -6);
    images[kLever] = drawSolidImage(6, 20, rgb(200, 200, 60), -3, -18);
    images[kKey] = disc(8, rgb(220, 220, 240), -4, -6);
    images[kTrap] = drawSolidImage(14, 14, rgb(220, 60, 30), -7, -10);
    images[kSkull] = disc(12, rgb(240, 240, 220), -6, -10);
    images[kZombie] = drawSolidImage(16, 36, rgb(90, 150, 70), -8, -32);
    hudImages(images);
    inventoryImages(images);
    pointerImages(images);
    spellIcons(images);
    bookImages(images);
    // The warrior's first briefing: a night sky over a dark field with a
    // gold horizon.
    images[kBriefingPicture] = drawShapeImage(640, 480, [](int, int y) {
        if (y >= 300 && y < 304)
            return rgb(230, 180, 60);
        return y < 300 ? rgb(20, 30 + y / 6, 80 + y / 4) : rgb(40, 30 + (y - 300) / 8, 20);
    });
    addDelveImages(images);
    addFightImages(images);
    return images;
}

qor::things::DrawRecord staticDraw(std::int32_t image) {
    qor::things::DrawData data;
    data.images = {imageNumber(image)};
    return encodeDrawRecord("StaticDraw", data);
}

// The fighters' images follow the Delving's.
std::int32_t fightImagesAt() {
    return kImageCount + delveImageCount();
}

// A creature that fights: it strikes, flinches and falls where it is seen.
qor::things::DrawRecord fighterDraw(FighterBody body) {
    return creatureFightDraw(fightImagesAt(), body);
}

// What a player meets on the solo maps: potions and gold to pick up, a
// chest, a shop keeper, a creature to fight and the way to the next map.
void addPlayThings(ThingDbBuilder& b) {
    const struct {
        const char* name;
        const char* subclass;
        Image image;
    } potions[] = {{"RedPotion", "POTION + HEALTH_POTION", kRedPotion},
                   {"BluePotion", "POTION + MANA_POTION", kBluePotion},
                   {"CurePoisonPotion", "POTION + CURE_POISON_POTION", kCurePotion}};
    for (const auto& p : potions) {
        auto& potion = b.addType(
            p.name, {"CLASS = FOOD + SIMPLE + PICKUP", std::string("SUBCLASS = ") + p.subclass, "EXTENT = CIRCLE 6",
                     "PICKUP = PotionPickup", "USE = PotionUse 25", "WEIGHT = 1", "WORTH = 20"});
        potion.draw = staticDraw(p.image);
        // The editor's palette shows the red one with its picture.
        if (p.image == kRedPotion)
            potion.menuIcon = imageNumber(kRedPotion);
    }
    b.addType("Gold",
              {"CLASS = TREASURE + SIMPLE + PICKUP", "EXTENT = CIRCLE 5", "PICKUP = GoldPickup", "XFER = GoldXfer"})
        .draw = staticDraw(kGold);
    b.addType("Chest",
              {"CLASS = OBSTACLE + IMMOBILE", "SUBCLASS = CHEST_SE", "EXTENT = BOX 24 16", "COLLIDE = ChestCollide"})
        .draw = staticDraw(kChest);
    // A shopkeeper is a live creature of the host's world, as the players'
    // clients must see it to trade with it: a map-placed immobile one is
    // drawn by the client from the map alone, and only useable ones of those
    // answer the pointer.
    b.addType("Keeper", {"CLASS = MONSTER + SIMPLE", "SUBCLASS = SHOPKEEPER + NPC", "EXTENT = CIRCLE 10",
                         "CREATE = MonsterCreate", "UPDATE = MonsterUpdate", "XFER = MonsterXfer", "HEALTH = 100",
                         "COLLIDE = MonsterCollide"})
        .draw = staticDraw(kKeeper);
    // A warrior's cry stuns it.
    b.addType("Wolf", {"CLASS = MONSTER + COMPLEX", "SUBCLASS = MEDIUM_MONSTER + WARCRY_STUN", "EXTENT = CIRCLE 12",
                       "SPEED = 4", "HEALTH = 40", "CREATE = MonsterCreate", "UPDATE = MonsterUpdate",
                       "XFER = MonsterXfer", "COLLIDE = MonsterCollide", "EXPERIENCE = 20"})
        .draw = fighterDraw(FighterBody::Beast);
    // A way on is a pad that players walk onto, not a post that stops them.
    b.addType("Exit", {"CLASS = EXIT + IMMOBILE", "FLAGS = ALLOW_OVERLAP", "EXTENT = CIRCLE 14",
                       "COLLIDE = ExitCollide", "XFER = ExitXfer"})
        .draw = staticDraw(kExit);
}

// The HUD's and the pointer's named images.
void addInterfaceImages(ThingDbBuilder& b) {
    const std::pair<const char*, Image> named[] = {
        {"QuickBarBase", kBarBase},
        {"QuickBarWarriorLeft", kBarLeft},
        {"QuickBarWarriorRight", kBarRight},
        {"QuickBarSpellSetBase", kBarLeft},
        {"QuickBarTitle", kBarTitle},
        {"SpellbookButton", kBook},
        {"SpellbookButtonLit", kBookLit},
        {"HealthManaTubes", kTubes},
        {"WarriorHealthTube", kWarriorTube},
        {"PoisonTube", kPoisonTubes},
        {"WarriorPoisonTube", kWarriorPoisonTube},
        {"InventoryBase", kInventoryBase},
        {"InventoryIdentifyBase", kInventoryBase},
        {"InventoryTraySpecial", kInventorySpecial},
        {"InventoryTray1", kInventoryTray},
        {"InventoryTray2", kInventoryTray},
        {"InventoryTray3", kInventoryTray},
        {"InventorySliderButton", kKnob},
        {"ShopBase", kShopBase},
        {"ShopInventoryBar1", kShopBar},
        {"ShopInventoryBar2", kShopBar},
        {"ShopTextBorder", kShopTextBorder},
        {"TradeBase", kTradeBase},
        {"DialogBase", kDialogBase},
        {"DisconnectIcon", kDisconnectIcon},
        {"OptionsVolumeSlider", kKnob},
        {"OptionsVolumeSliderLit", kKnobLit},
        {"UISlider", kKnob},
        {"UISliderLit", kKnobLit},
        {"ShopInventorySlider", kKnob},
        {"ShopInventorySliderSelected", kKnobLit},
        {"CursorSelect", kPointerArrow},
        {"CursorGrab", kPointerHand},
        {"CursorPickup", kPointerHand},
        {"CursorTrade", kPointerTalk},
        {"CursorTalk", kPointerTalk},
        {"CursorTarget", kPointerTarget},
        {"CursorIdentify", kPointerArrow},
        {"CursorIdentifyNo", kPointerNo},
        {"CursorRepair", kPointerHand},
        {"CursorCreateGame", kPointerArrow},
        {"CursorBusy", kPointerBusy},
        {"CursorBuy", kPointerHand},
        {"CursorSell", kPointerHand},
        {"CursorUse", kPointerHand},
        {"CursorCaution", kPointerNo},
    };
    for (const auto& [name, image] : named)
        b.addNamedImage(name, imageNumber(image));
    b.addNamedImage("CursorPickupFar", imageNumber(lateImage(kPointerHandFar)));
    b.addNamedImage("InventoryEquipRing", imageNumber(lateImage(kEquipRing)));
    b.addNamedImage("InventoryQuickItemRing", imageNumber(lateImage(kQuickItemRing)));
    const std::pair<const char*, Image> book[] = {
        {"BookOfKnowledge", kBookOfKnowledge},
        {"SpellTabLit", kSpellTabLit},
        {"GuideTabLit", kGuideTabLit},
        {"ArrowW", kArrowW},
        {"ArrowE", kArrowE},
        {"SpellbookBat", kSpellbookBat},
        {"SpellbookWolf", kSpellbookWolf},
    };
    for (const auto& [name, image] : book)
        b.addNamedImage(name, imageNumber(image));
    b.addNamedImage("WarriorChapterBegin1", imageNumber(kBriefingPicture));
    for (const QuestPicture& picture : questPictures())
        b.addNamedImage(picture.name, qor::things::ImageRef{-1, 0, std::string(picture.name) + ".pcx"});
    b.addNamedAnimation("BookPageForward", animationOf("OneShot", 1, 3, kPageForward));
    b.addNamedAnimation("BookPageBackward", animationOf("OneShot", 1, 3, kPageBackward));
    b.addNamedAnimation("SphericalShieldAnim", animationOf("Loop", 2, 2, lateImage(kShieldBubble)));
    b.addNamedAnimation("ExtraLives", animationOf("Loop", 8, 2, lateImage(kExtraLivesAnkh)));
}

// The class a spell is listed for in the book: both casters, the wizard or
// the conjurer.
std::uint32_t bookClassFlag(std::uint32_t id) {
    constexpr std::uint32_t kBoth = 0x1000000, kWizard = 0x2000000, kConjurer = 0x4000000;
    switch (id) {
        case 4:  // Blink
        case 34: // Glyph
        case 41: // Lesser Heal
            return kBoth;
        case 16:
        case 24:
        case 27:
        case 39:
        case 43:
        case 50:
        case 51:
            return kWizard;
        default:
            return kConjurer;
    }
}

// The incantation of the i-th fixture spell: three phonemes, none the
// silent centre, a different sequence for every spell, so that each cast
// speaks and lights its own gestures and the gestures name one spell.
std::vector<qor::things::Phoneme> fixturePhonemes(std::size_t i) {
    static constexpr std::uint8_t kSpoken[8] = {1, 7, 3, 5, 0, 2, 6, 8};
    const auto at = [](std::size_t k) { return static_cast<qor::things::Phoneme>(kSpoken[k % 8]); };
    return {at(i / 8 + 1), at(i), at(i / 2 + 3)};
}

// The stem of each ability's sound names, by ability, and the sample of
// the sound bag each plays.
constexpr const char* kAbilitySounds[5] = {"BerserkerCharge", "Warcry", "Harpoon", "TreadLightly", "EyeOfTheWolf"};
constexpr const char* kAbilitySamples[5] = {"charge", "warcry", "harpoon", "sneak", "wolfeye"};

// The spell records with their icons, titles, descriptions and flags; the
// five abilities with their sounds.
void addSpells(ThingDbBuilder& b) {
    const auto& spells = fixtureSpells();
    for (std::size_t i = 0; i < spells.size(); ++i) {
        auto& spell = b.addSpell(spells[i].id, static_cast<std::uint8_t>(10 + 5 * (i % 4)));
        spell.flags = spells[i].flags | bookClassFlag(spells[i].id);
        spell.icon = spell.iconEnabled = imageNumber(kSpellIcon + static_cast<int>(i));
        spell.title = spell.name;
        spell.description = spell.name + "_DESC";
        spell.phonemes = fixturePhonemes(i);
    }
    // Charm, which every quest conjurer starts with, after the others so
    // that their icons keep their numbers.
    auto& charm = b.addSpell(9, 20);
    charm.flags = bookClassFlag(9);
    charm.icon = charm.iconEnabled = imageNumber(litImagesAt() + kCharmIcon);
    charm.title = charm.name;
    charm.description = charm.name + "_DESC";
    charm.phonemes = fixturePhonemes(spells.size());
    // The Wolf's summons, the second creature a quest conjurer has met, and
    // the summoning that teaches every creature's summons at once: without
    // it a conjurer summons nothing his guide lists.
    auto& wolf = b.addSpell(106, 30);
    wolf.flags = 0x2000 | bookClassFlag(106);
    wolf.icon = wolf.iconEnabled = imageNumber(litImagesAt() + kSummonWolfIcon);
    wolf.title = wolf.name;
    wolf.description = wolf.name + "_DESC";
    wolf.phonemes = fixturePhonemes(spells.size() + 1);
    auto& summoning = b.addSpell(134, 0);
    summoning.flags = 0x1000 | bookClassFlag(134);
    summoning.icon = summoning.iconEnabled = imageNumber(litImagesAt() + kSummonCreatureIcon);
    summoning.title = summoning.name;
    summoning.description = summoning.name + "_DESC";
    summoning.phonemes = fixturePhonemes(spells.size() + 2);
    for (std::int32_t a = 1; a <= 5; ++a) {
        auto& ability = b.addAbility(std::string(qor::player::abilityName(a)));
        ability.icons = {imageNumber(kAbilityIcon + a - 1), imageNumber(kAbilityIcon + a - 1),
                         imageNumber(kAbilityIcon + a - 1)};
        ability.title = ability.name;
        ability.description = ability.name + "_DESC";
        // Its sounds as it starts, runs and ends.
        const char* sounds = kAbilitySounds[static_cast<std::size_t>(a - 1)];
        ability.abilitySounds = {std::string(sounds) + "Invoke", std::string(sounds) + "On",
                                 std::string(sounds) + "Off"};
    }
}

// A wizard of the fixture folder, "Wiz.plr": Fireball and Lightning known,
// and a spell bar of his own in the first set.
qor::player::PlayerFile wizardCharacter() {
    qor::player::FileInfo info = sampleFileInfo(u"Wiz", 1, qor::player::multiplayerCharacter, {2026, 1, 4, 1, 12});
    qor::player::PlayerFile file = fullCharacterFile(info);
    qor::player::SpellSets bars = qor::player::defaultSpellSets(1, 0, nullptr);
    bars.sets[0] = {{{27, false}, {24, false}, {4, true}, {50, false}, {41, true}}};
    bars.trapSets[0][0] = {27, false};
    if (auto* gui = file.find(qor::player::guiSection))
        gui->data = qor::player::writeGuiSection(qor::player::makeGui(bars, 1));
    qor::player::Spellbook book;
    book.entries = std::vector<qor::player::Spellbook::Entry>{{"SPELL_FIREBALL", 1}, {"SPELL_LIGHTNING", 1}};
    if (auto* known = file.find(qor::player::spellbookSection))
        known->data = qor::player::writeSpellbookSection(book);
    qor::player::FieldGuide guide;
    guide.names = std::vector<std::string>{"Bat", "Wolf"};
    if (auto* met = file.find(qor::player::fieldGuideSection))
        met->data = qor::player::writeFieldGuideSection(guide);
    return file;
}

// A solo wizard of the fixture folder, "Apprentice.plr", for the spell
// screens: only Lightning known, and his bars hold four spells in the first
// set and nothing else, so an awarded spell has free slots to fly into
// (Fireball, which every default wizard set holds, is not among them).
qor::player::PlayerFile apprenticeCharacter() {
    qor::player::FileInfo info = sampleFileInfo(u"Apprentice", 1, qor::player::soloCharacter, {2026, 1, 5, 1, 12});
    qor::player::PlayerFile file = fullCharacterFile(info);
    qor::player::SpellSets bars;
    bars.sets[0] = {{{24, false}, {4, true}, {50, false}, {41, true}, {0, false}}};
    if (auto* gui = file.find(qor::player::guiSection))
        gui->data = qor::player::writeGuiSection(qor::player::makeGui(bars, 1));
    qor::player::Spellbook book;
    book.entries = std::vector<qor::player::Spellbook::Entry>{{"SPELL_LIGHTNING", 1}};
    if (auto* known = file.find(qor::player::spellbookSection))
        known->data = qor::player::writeSpellbookSection(book);
    // A caster's enchantments carry no warrior's cooldowns, or the host
    // would refuse the file.
    if (auto* enchanted = file.find(qor::player::enchantmentSection)) {
        qor::player::Enchantment none;
        none.entries = std::vector<qor::player::Enchantment::Entry>{};
        enchanted->data = qor::player::writeEnchantmentSection(none);
    }
    return file;
}

// A wizard kept only from joins, "Joiner.plr": his GUI (four spells on the
// first bar), file info and music, and no game section, as no solo game
// ever saved him. A co-op guest with him starts with empty bars.
qor::player::PlayerFile joinerCharacter() {
    qor::player::FileInfo info = sampleFileInfo(u"Joiner", 1, qor::player::multiplayerCharacter, {2026, 1, 6, 1, 12});
    qor::player::SpellSets bars;
    bars.sets[0] = {{{27, false}, {24, false}, {50, false}, {41, true}, {0, false}}};
    qor::player::PlayerFile file;
    file.sections.push_back({qor::player::guiSection, qor::player::writeGuiSection(qor::player::makeGui(bars, 1))});
    file.sections.push_back({qor::player::fileInfoSection, qor::player::writeFileInfoSection(info)});
    file.sections.push_back({qor::player::musicSection, qor::player::writeMusicSection(qor::player::Music{
                                                            11, qor::player::Music::Body{{1, 2, 3, 4}, {}}})});
    return file;
}

// What a quest character carries, as the host keeps it: each item's plain
// record (the fixture's items have no kind data), the first `worn` of them
// worn.
std::vector<std::uint8_t> carriedItems(const std::vector<const char*>& types, std::size_t worn, std::uint32_t gold) {
    qor::player::Inventory inventory;
    qor::player::InventoryBody body;
    body.gold = gold;
    std::uint32_t extent = 1;
    for (const char* type : types) {
        MapBuilder::Object item;
        item.typeName = type;
        item.extent = extent;
        item.version = 60; // the plain record's version
        body.items.push_back({type, MapBuilder::recordBytes(item)});
        if (extent <= worn)
            body.equipped.push_back(extent);
        ++extent;
    }
    inventory.body = std::move(body);
    return qor::player::writeInventorySection(inventory);
}

// The fixture folder's quest characters, "Quester.plr" (a warrior) and
// "QuestWizard.plr", made for quests and as whole as a played stock one:
// the street clothes a quest dresses its players in, worn (a warrior's
// without the shirt), without which the doll is bare skin, their weapons
// (the first worn), potions in the bag (only what a quest lets a character
// bring), beasts met and, for the wizard, three spells known while his bars
// hold his class's five first ones. A host's save of either is as large as a stock character's, so the
// guest's writer keeps it.
qor::player::PlayerFile questerCharacter() {
    qor::player::FileInfo info = sampleFileInfo(u"Quester", 0, qor::player::questCharacter, {2026, 1, 6, 1, 12});
    info.mapName = "So_Druid";
    return qor::testdata::questCharacterFile(
        info,
        carriedItems({"StreetPants", "StreetSneakers", "Sword", "WoodenShield", "Longsword", "WarHammer", "RedPotion",
                      "RedPotion", "RedPotion", "RedPotion", "BluePotion", "CurePoisonPotion", "CurePoisonPotion",
                      "CurePoisonPotion"},
                     4, 120),
        {}, {"Imp", "Wolf", "Bear"});
}

// A quest character's bars as a client puts its spells there: every slot of
// a spell whose record casts it on its caster (flags 0x200 and 0x400, such
// as Blink and Lesser Heal) marked to cast on him. Without the mark a
// press of the slot aims at what lies under the pointer, mostly nothing,
// and neither spell has anything to work on.
qor::player::PlayerFile withSelfCastSlots(qor::player::PlayerFile file) {
    auto* section = file.find(qor::player::guiSection);
    if (!section)
        return file;
    const qor::player::Gui gui = qor::player::readGui(section->data.data(), section->data.size());
    if (gui.characterClass == 0)
        return file;
    const auto castOnSelf = [](std::int32_t id) {
        for (const FixtureSpell& spell : fixtureSpells())
            if (static_cast<std::int32_t>(spell.id) == id)
                return (spell.flags & 0x600u) != 0;
        return false;
    };
    qor::player::SpellSets bars = qor::player::spellSetsFromGui(gui);
    for (auto& set : bars.sets)
        for (auto& slot : set)
            slot.flag = castOnSelf(slot.id);
    section->data = qor::player::writeGuiSection(qor::player::makeGui(bars, gui.characterClass));
    return file;
}

qor::player::PlayerFile questWizardCharacter() {
    qor::player::FileInfo info = sampleFileInfo(u"Mage", 1, qor::player::questCharacter, {2026, 1, 6, 1, 30});
    info.mapName = "So_Druid";
    return withSelfCastSlots(qor::testdata::questCharacterFile(
        info,
        carriedItems({"StreetShirt", "StreetPants", "StreetSneakers", "StaffWooden", "RedPotion", "RedPotion",
                      "RedPotion", "BluePotion", "BluePotion", "BluePotion", "BluePotion", "BluePotion",
                      "CurePoisonPotion", "CurePoisonPotion"},
                     4, 80),
        {{"SPELL_FIREBALL", 1}, {"SPELL_LIGHTNING", 1}, {"SPELL_BLINK", 1}}, {"Imp", "Wolf", "Bear"}));
}

// "QuestConjurer.plr", the fixture's quest conjurer: a staff, potions,
// his class's first spells, beasts met that a quest teaches (a quest
// host refuses a field guide with any other, such as the Bat) and the
// summoning with the summons of those beasts, as a game saves a conjurer
// who learnt it, so that a conjurer too plays a quest with a character of
// his own that the host's saves keep, and summons what his guide lists.
// His first bar holds his two first spells and his two summons.
qor::player::PlayerFile questConjurerCharacter() {
    qor::player::FileInfo info = sampleFileInfo(u"Summoner", 2, qor::player::questCharacter, {2026, 1, 6, 1, 48});
    info.mapName = "So_Druid";
    qor::player::PlayerFile file = qor::testdata::questCharacterFile(
        info,
        carriedItems({"StreetShirt", "StreetPants", "StreetSneakers", "StaffWooden", "RedPotion", "RedPotion",
                      "RedPotion", "RedPotion", "BluePotion", "BluePotion", "BluePotion", "CurePoisonPotion",
                      "CurePoisonPotion", "CurePoisonPotion"},
                     4, 60),
        {{"SPELL_CHARM", 1},
         {"SPELL_LESSER_HEAL", 1},
         {"SPELL_SUMMON_IMP", 1},
         {"SPELL_SUMMON_WOLF", 1},
         {"SPELL_SUMMON_CREATURE", 1}},
        {"Wolf", "Imp"});
    if (auto* gui = file.find(qor::player::guiSection)) {
        qor::player::SpellSets bars = qor::player::defaultSpellSets(2, 0, nullptr);
        bars.sets[0] = {{{9, false}, {41, false}, {87, false}, {106, false}, {0, false}}};
        gui->data = qor::player::writeGuiSection(qor::player::makeGui(bars, 2));
    }
    return withSelfCastSlots(std::move(file));
}

// What the generated arena "GenArena" is made of: the Dungeon's floors and
// wall, the Crypt's floor its gate shows, the gates and their signs, and the
// traps', puzzles' and dwellers' things. After every other record, so that
// those keep their numbers.
void addArenaThings(ThingDbBuilder& b, const qor::things::DrawData& door) {
    b.addFloor("DungeonStoneDark", 2, 2, 1, kDarkStone).images.assign(4, imageNumber(kDarkStone));
    b.addFloor("DungeonStoneMuddy", 1, 1, 1, kMuddyStone);
    b.addFloor("GreenBrick", 1, 1, 1, kGreenBrick);
    // The generator's own floor, which the Vadov lobby keeps.
    b.addFloor("CobblestoneGrayLight", 1, 1, 1, kFlagstone);
    auto& wall = b.addWall("DungeonStone", 1, 0, kDungeonWall);
    for (std::size_t shape : {1u, 7u, 8u, 9u, 10u})
        wall.directions[shape] = wall.directions[0];
    for (const char* gate : {"GauntletExitA", "GauntletExitB"})
        b.addType(gate, {"CLASS = EXIT + IMMOBILE", "EXTENT = CIRCLE 14", "COLLIDE = ExitCollide", "XFER = ExitXfer"})
            .draw = staticDraw(kGate);
    // A sign collides, so that it is an object of the world the modes can
    // find (the Vadov's lobby signs, a level's gate signs).
    b.addType("Sign1",
              {"CLASS = READABLE + IMMOBILE", "EXTENT = CIRCLE 6", "COLLIDE = DefaultCollide", "XFER = ReadableXfer"})
        .draw = staticDraw(kSign);
    // A spell book: taken, it is read (in a solo game at once) and teaches
    // the spell its record names.
    b.addType("SpellBook", {"CLASS = READABLE + SIMPLE", "EXTENT = CIRCLE 5", "PICKUP = SpellBookPickup",
                            "USE = SpellRewardUse", "XFER = SpellRewardXfer", "WEIGHT = 1"})
        .draw = staticDraw(kSign);
    b.addType("RewardMarkerPlus", {"CLASS = MARKER", "XFER = RewardMarkerXfer"}).draw = staticDraw(kStart);
    // A plate is pressed by what it touches: with NO_COLLIDE nothing would
    // ever touch it.
    auto& plate =
        b.addType("PressurePlate", {"CLASS = TRIGGER", "FLAGS = BELOW", "EXTENT = BOX 20 20",
                                    "COLLIDE = TriggerCollide", "UPDATE = TriggerUpdate", "XFER = TriggerXfer"});
    plate.draw = staticDraw(kPlate);
    plate.menuIcon = imageNumber(kPlate);
    b.addType("Lever1", {"CLASS = IMMOBILE + TRIGGER", "EXTENT = CIRCLE 6", "XFER = TriggerXfer"}).draw =
        staticDraw(kLever);
    b.addType("CryptDoor", {"CLASS = DOOR + IMMOBILE", "FLAGS = SHADOW", "EXTENT = BOX 8 40", "COLLIDE = DoorCollide",
                            "XFER = DoorXfer"})
        .draw = encodeDrawRecord("DoorDraw", door);
    // A key is taken as the stock one is: a pointer on it is the pickup's.
    b.addType("SilverKey", {"CLASS = KEY + SIMPLE + PICKUP", "EXTENT = CIRCLE 4", "PICKUP = KeyPickup"}).draw =
        staticDraw(kKey);
    b.addType("Trigger", {"CLASS = TRIGGER", "FLAGS = NO_COLLIDE", "EXTENT = BOX 20 20", "COLLIDE = TriggerCollide",
                          "XFER = TriggerXfer"});
    b.addType("PeriodicSpike", {"CLASS = IMMOBILE + DANGEROUS", "EXTENT = CIRCLE 8"}).draw = staticDraw(kTrap);
    b.addType("Glyph", {"CLASS = IMMOBILE", "EXTENT = CIRCLE 6", "XFER = GlyphXfer"}).draw = staticDraw(kTrap);
    for (const char* arrows : {"ArrowTrap1", "ArrowTrap2"})
        b.addType(arrows, {"CLASS = IMMOBILE", "EXTENT = CIRCLE 4"}).draw = staticDraw(kTrap);
    b.addType("SpikeBlock", {"CLASS = IMMOBILE + DANGEROUS", "EXTENT = BOX 20 20", "XFER = DefaultXfer"}).draw =
        staticDraw(kTrap);
    b.addType("Mover", {"CLASS = IMMOBILE", "XFER = MoverXfer"});
    b.addType("ImaginaryCaster", {"CLASS = IMMOBILE", "EXTENT = CIRCLE 2"});
    b.addType("PitCrumblingFloor", {"CLASS = HOLE", "EXTENT = BOX 20 20", "XFER = HoleXfer"}).draw =
        staticDraw(kMuddyStone);
    for (const char* skull : {"Skull3", "Skull4"})
        b.addType(skull, {"CLASS = IMMOBILE", "EXTENT = CIRCLE 6"}).draw = staticDraw(kSkull);
    // It hunts and strikes like the other creatures (the Tide and the
    // Delving send it at the players).
    b.addType("Zombie", {"CLASS = MONSTER + COMPLEX", "SUBCLASS = MEDIUM_MONSTER + UNDEAD", "EXTENT = CIRCLE 10",
                         "HEALTH = 30", "SPEED = 3", "CREATE = MonsterCreate", "UPDATE = MonsterUpdate",
                         "XFER = MonsterXfer", "COLLIDE = MonsterCollide", "EXPERIENCE = 10"})
        .draw = fighterDraw(FighterBody::Zombie);
    b.addType("CryptChest1", {"CLASS = IMMOBILE + OBSTACLE", "EXTENT = BOX 20 20", "COLLIDE = DefaultCollide"}).draw =
        staticDraw(kChest);
    // The world takes floor number 6 for lava (it burns whoever stands on
    // it), so the lava floor is the one that gets it.
    b.addFloor("Lava", 1, 1, 1, kMuddyStone);
    // The Tide's lobby: its floor, its second sign and its records board.
    b.addFloor("CobblestoneGrayDark", 1, 1, 1, kFlagstone);
    // Both collide, as the first sign does, so that the lobbies find them:
    // the second sign speaks every other rule line (the gate's among them)
    // and the board tells the records.
    b.addType("Sign2",
              {"CLASS = READABLE + IMMOBILE", "EXTENT = CIRCLE 6", "COLLIDE = DefaultCollide", "XFER = ReadableXfer"})
        .draw = staticDraw(kSign);
    b.addType("SignShop01",
              {"CLASS = READABLE + IMMOBILE", "EXTENT = CIRCLE 8", "COLLIDE = DefaultCollide", "XFER = ReadableXfer"})
        .draw = staticDraw(kSign);
}

// What the in-game test drivers and the spell screens name, after every
// other record: the fake shop's keeper and wares, the missiles the tracker
// knows as the player's own, and the eight gesture images of an incantation.
void addSpellScreenThings(ThingDbBuilder& b) {
    b.addType("ShopkeeperWarriorsRealm",
              {"CLASS = MONSTER + IMMOBILE", "SUBCLASS = SHOPKEEPER + NPC", "EXTENT = CIRCLE 10"})
        .draw = staticDraw(kBear);
    for (const char* weapon : {"Longsword", "WarHammer"})
        b.addType(weapon, {"CLASS = WEAPON + SIMPLE + PICKUP", "SUBCLASS = SWORD", "EXTENT = CIRCLE 6", "WORTH = 100"})
            .draw = staticDraw(kOutfit);
    // The conjurer's fists fall from the sky on the place cast at and crush
    // what they land on, a larger one at each higher level of the spell.
    // No missiles: a missile flies and touches nothing standing still,
    // where a fist must meet what it lands on; it overlaps what stands
    // under it as it falls, rather than push it out of its way.
    for (const auto& [fist, extent] : {std::pair{"SmallFist", "EXTENT = CIRCLE 16"},
                                       {"MediumFist", "EXTENT = CIRCLE 20"},
                                       {"LargeFist", "EXTENT = CIRCLE 24"}})
        b.addType(fist, {extent, "FLAGS = ALLOW_OVERLAP", "UPDATE = FistUpdate", "COLLIDE = FistCollide",
                         "CLIENTUPDATE = FistUpdateDraw"})
            .draw = staticDraw(kBear);
    for (const char* missile : {"DeathBall", "Meteor"})
        b.addType(missile, {"CLASS = MISSILE", "EXTENT = CIRCLE 4", "FLAGS = NO_COLLIDE"}).draw = staticDraw(kKey);
    // The wizard's darts and the conjurer's pixies seek their foes: each
    // pushes on to four times its speed a frame (12 units), so that it
    // crosses a screen in well under its life.
    b.addType("MagicMissile", {"CLASS = MISSILE", "EXTENT = CIRCLE 4", "SPEED = 48", "UPDATE = MagicMissileUpdate",
                               "COLLIDE = BoomCollide"})
        .draw = staticDraw(kKey);
    b.addType("Pixie", {"CLASS = MISSILE", "EXTENT = CIRCLE 4", "SPEED = 48", "UPDATE = PixieUpdate",
                        "COLLIDE = PixieCollide 10"})
        .draw = staticDraw(kKey);
    for (const char* gesture : {"SpellGestureNW", "SpellGestureN", "SpellGestureNE", "SpellGestureW", "SpellGestureE",
                                "SpellGestureSW", "SpellGestureS", "SpellGestureSE"})
        b.addNamedImage(gesture, imageNumber(kArrowW));
}

// What a Tide run makes: the low creatures of every set the Tide draws
// from (with the arena's Zombie and the Bat, Imp and Wolf before them), the
// soul gems, the level-up glow, the revive shrine and the orbiting ring's
// orbs. After the biomes' grounds, so that those keep their numbers.
void addTideThings(ThingDbBuilder& b) {
    for (const char* creature : {"GiantLeech", "SmallSpider", "Wasp", "Urchin"})
        b.addType(creature, {"CLASS = MONSTER + COMPLEX", "SUBCLASS = SMALL_MONSTER", "EXTENT = CIRCLE 10", "SPEED = 4",
                             "HEALTH = 20", "CREATE = MonsterCreate", "UPDATE = MonsterUpdate", "XFER = MonsterXfer",
                             "COLLIDE = MonsterCollide", "EXPERIENCE = 10"})
            .draw = fighterDraw(FighterBody::Beast);
    // Not immobile: an immobile thing that never collides would be static
    // scenery, which the world keeps no object of.
    for (const char* gem : {"RedOrb", "GreenOrb", "BlueOrb"})
        b.addType(gem, {"EXTENT = CIRCLE 6", "FLAGS = NO_COLLIDE"}).draw = staticDraw(kKey);
    b.addType("LevelUp", {"EXTENT = CIRCLE 2", "FLAGS = NO_COLLIDE"}).draw = staticDraw(kTorch);
    b.addType("SoulGate", {"CLASS = IMMOBILE", "EXTENT = CIRCLE 16", "COLLIDE = DefaultCollide"}).draw =
        staticDraw(kExit);
    b.addType("MagicEnergy", {"CLASS = MISSILE", "EXTENT = CIRCLE 6", "FLAGS = NO_COLLIDE"}).draw = staticDraw(kKey);
    // An arrow or a bolt crosses a screen within its life of 40 frames.
    for (const char* missile : {"ArcherArrow", "ArcherBolt"})
        b.addType(missile, {"CLASS = MISSILE", "EXTENT = CIRCLE 4", "SPEED = 320"}).draw = staticDraw(kKey);
}

// The rest of what a Tide run on any biome draws: the tide's stronger
// creatures of every set and the guardians, and the pickups its creatures
// drop. After everything else, so that every type before keeps its number.
void addTideRunThings(ThingDbBuilder& b) {
    for (const char* creature :
         {"VileZombie",   "Swordsman",    "Horrendous", "Mimic",      "WillOWisp",       "OgreBrute",
          "Beholder",     "AlbinoSpider", "Archer",     "GruntAxe",   "MechanicalGolem", "FlyingGolem",
          "WizardGreen",  "WizardWhite",  "EvilCherub", "Scorpion",   "SpittingSpider",  "OgreWarlord",
          "UrchinShaman", "BlackWolf",    "WhiteWolf",  "EmberDemon", "MeleeDemon",      "LichLord"})
        b.addType(creature, {"CLASS = MONSTER + COMPLEX", "SUBCLASS = MEDIUM_MONSTER", "EXTENT = CIRCLE 12",
                             "SPEED = 4", "HEALTH = 60", "CREATE = MonsterCreate", "UPDATE = MonsterUpdate",
                             "XFER = MonsterXfer", "COLLIDE = MonsterCollide", "EXPERIENCE = 30"})
            .draw = fighterDraw(FighterBody::Beast);
    for (const char* potion :
         {"HastePotion", "ShieldPotion", "VampirismPotion", "InvisibilityPotion", "InvulnerabilityPotion"})
        b.addType(potion, {"CLASS = FOOD + SIMPLE + PICKUP", "SUBCLASS = POTION", "EXTENT = CIRCLE 6",
                           "PICKUP = PotionPickup", "WEIGHT = 1", "WORTH = 20"})
            .draw = staticDraw(kBluePotion);
    b.addType("Meat", {"CLASS = FOOD + SIMPLE + PICKUP", "SUBCLASS = FOOD", "EXTENT = CIRCLE 6", "PICKUP = FoodPickup",
                       "WEIGHT = 1", "WORTH = 5"})
        .draw = staticDraw(kRedPotion);
    for (const char* treasure :
         {"AmuletOfClarity", "AmuletofCombat", "CrystalBall", "AmuletofManipulation", "Ruby", "Emerald", "Diamond"})
        b.addType(treasure, {"CLASS = TREASURE + SIMPLE + PICKUP", "EXTENT = CIRCLE 5", "WEIGHT = 1", "WORTH = 50"})
            .draw = staticDraw(kGold);
}

// What the editor's object palette files under its folders, each with a
// picture of its own in the palette and a static draw: a light, a staff,
// two trees and a container. Last of all, so that no type moves.
void addPaletteThings(ThingDbBuilder& b) {
    auto withIcon = [&](std::string name, std::vector<std::string> lines, Image image) {
        auto& t = b.addType(std::move(name), std::move(lines));
        t.draw = staticDraw(image);
        t.menuIcon = imageNumber(image);
    };
    withIcon("InvisibleLight", {"EXTENT = CIRCLE 2", "FLAGS = NO_COLLIDE", "XFER = InvisibleLightXfer"}, kTorch);
    withIcon("StaffLong",
             {"CLASS = WEAPON", "SUBCLASS = STAFF_LONG", "EXTENT = CIRCLE 6", "WEIGHT = 5", "XFER = WeaponXfer"},
             kOutfit);
    withIcon("TreeAspen", {"CLASS = IMMOBILE", "EXTENT = CIRCLE 10"}, kGrass);
    withIcon("TreeConifer", {"CLASS = IMMOBILE", "EXTENT = CIRCLE 10"}, kGrass);
    withIcon("BarrelOfWebs", {"CLASS = IMMOBILE", "EXTENT = CIRCLE 8"}, kBarrel);
}

// What the Workshop holds beyond the types before: the pad that sends a
// player to its partner, the pit that calls the script when stepped on, and
// the den that spawns Ogres. After the palette's, so that no type moves.
void addWorkshopThings(ThingDbBuilder& b) {
    b.addType("Teleporter", {"CLASS = TRANSPORTER + IMMOBILE", "FLAGS = ALLOW_OVERLAP", "EXTENT = CIRCLE 14",
                             "XFER = TransporterXfer"})
        .draw = staticDraw(kExit);
    b.addType("Pit", {"CLASS = HOLE", "EXTENT = BOX 20 20", "XFER = HoleXfer"}).draw = staticDraw(kMuddyStone);
    b.addType("OgreGenerator",
              {"CLASS = MONSTERGENERATOR + IMMOBILE", "EXTENT = CIRCLE 16", "XFER = MonsterGeneratorXfer"})
        .draw = staticDraw(kBear);
}

ThingDbBuilder things() {
    ThingDbBuilder b;
    b.addFloor("Grass", 1, 1, 1, kGrass);
    b.addFloor("Flagstone", 1, 1, 1, kFlagstone);
    b.addEdge("GrassEdge", 1, 1, 1, kEdge);
    // A stone wall blocks sight as well as walkers. Both straight shapes and
    // the four corners (7 to 10) draw.
    auto& wall = b.addWall("StoneWall", 1, 0, kWall);
    for (std::size_t shape : {1u, 7u, 8u, 9u, 10u})
        wall.directions[shape] = wall.directions[0];
    // Solid scenery: it stops walkers (an object with no COLLIDE line is
    // walked through).
    b.addType("Barrel", {"CLASS = IMMOBILE + OBSTACLE", "EXTENT = CIRCLE 8", "COLLIDE = DefaultCollide"}).draw =
        staticDraw(kBarrel);
    // An obelisk the minimap remembers once the player has seen it.
    b.addType("Obelisk", {"CLASS = IMMOBILE", "SUBCLASS = VISIBLE_OBELISK", "EXTENT = CIRCLE 8", "XFER = ObeliskXfer"})
        .draw = staticDraw(kExit);
    b.addType("Crate", {"CLASS = IMMOBILE + OBSTACLE", "EXTENT = BOX 20 20", "COLLIDE = DefaultCollide"}).draw =
        staticDraw(kCrate);
    b.addType("TorchInWall",
              {"CLASS = IMMOBILE + LIGHT", "EXTENT = CIRCLE 4", "LIGHTINTENSITY = 40", "LIGHTCOLOR = 255 200 140"})
        .draw = staticDraw(kTorch);
    b.addType("PlayerStart", {"CLASS = MARKER", "EXTENT = CIRCLE 10"}).draw = staticDraw(kStart);
    // The mark a solo save leaves where the player stands (or at the exit
    // he leaves through); the saved map's copy puts him back there. It lives
    // only while a save writes its map, but it has a picture as the stock
    // type does: the saved map keeps only objects with one, and without the
    // mark a load put the player at the map's start.
    b.addType("SaveGameLocation", {"CLASS = OBSTACLE", "EXTENT = CIRCLE 2"}).draw = staticDraw(kStart);
    b.addType("NewPlayer", {"CLASS = PLAYER + COMPLEX", "EXTENT = CIRCLE 10", "SPEED = 6", "COLLIDE = PlayerCollide",
                            "CARRYCAPACITY = 250"})
        .draw = playerFightDraw(fightImagesAt());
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
    // A live creature like the others: COMPLEX, so that the host sends it to
    // the players (it is drawn with its one picture), made and run as a
    // monster, with its row in the monster table. Its body stands as high as
    // its picture, so a pointer on its back is on the Bear.
    b.addType("Bear", {"CLASS = MONSTER + COMPLEX", "SUBCLASS = LARGE_MONSTER", "EXTENT = CIRCLE 14", "ZSIZE = 0 26",
                       "SPEED = 4", "HEALTH = 60", "CREATE = MonsterCreate", "UPDATE = MonsterUpdate",
                       "XFER = MonsterXfer", "COLLIDE = MonsterCollide", "EXPERIENCE = 30"})
        .draw = pictureCreatureDraw(kBear, kBearFallen);
    // The editor's palette shows these with their own pictures.
    const std::pair<const char*, Image> icons[] = {
        {"Barrel", kBarrel}, {"Crate", kCrate}, {"TorchInWall", kTorch}, {"PlayerStart", kStart}, {"Bear", kBear}};
    for (auto& t : b.db.types)
        for (const auto& [name, image] : icons)
            if (t.name == name)
                t.menuIcon = imageNumber(image);
    b.addSound("BarrelBreak", {"barrel"});
    b.addSound("TorchLoop", {"torch"});
    addPlayThings(b);
    addInterfaceImages(b);
    addSpells(b);
    // Last, so that the types before it keep their numbers: the door of Arena2.
    // A door is drawn by its swing, one picture for each of its 32 angles:
    // the leaf along the diagonal nearer its own (angle 0 runs up and to the
    // left, 8 up and to the right, 16 down and to the right).
    qor::things::DrawData door;
    for (int angle = 0; angle < 32; ++angle)
        door.images.push_back(imageNumber(litImagesAt() + kDoorLeaf + (angle + 4) / 8 % 4));
    // Its collide handler makes it a door of the world: an immobile type
    // without one is scenery, neither sent to clients nor in the way. A shut
    // door is seen as the sight's blocker it is, as walls are: without SHADOW
    // it is no blocker, so a client never sees it shut, wherever it stands.
    auto& woodenDoor = b.addType("WoodenDoor", {"CLASS = DOOR + IMMOBILE", "FLAGS = SHADOW", "EXTENT = BOX 8 40",
                                                "COLLIDE = DoorCollide", "XFER = DoorXfer"});
    woodenDoor.draw = encodeDrawRecord("DoorDraw", door);
    woodenDoor.menuIcon = imageNumber(kDoor);
    // The creatures the built-in modes' data name (the arena's Zombie among
    // them), after the door so that the types before them keep their numbers.
    // Their bodies stand as high as they are drawn, so a pointer on a
    // creature's head is on the creature.
    for (const char* creature : {"Bat", "Imp", "Spider", "Skeleton", "Ghost", "SkeletonLord", "Troll", "Ogre", "Shade",
                                 "Demon", "Lich", "StoneGolem"})
        b.addType(creature,
                  {"CLASS = MONSTER + COMPLEX", "SUBCLASS = MEDIUM_MONSTER", "EXTENT = CIRCLE 12", "ZSIZE = 0 28",
                   "SPEED = 4", "HEALTH = 40", "CREATE = MonsterCreate", "UPDATE = MonsterUpdate", "XFER = MonsterXfer",
                   "COLLIDE = MonsterCollide", "EXPERIENCE = 20"})
            .draw = fighterDraw(FighterBody::Beast);
    // The Ogre has its picture in the editor's palette.
    for (auto& t : b.db.types)
        if (t.name == "Ogre")
            t.menuIcon = imageNumber(kBear);
    addArenaThings(b, door);
    // After them, for the same reason: a barrel that can be pushed about, sent
    // to clients as it moves (mods make these at run time: clients learn
    // immobile things from the map).
    b.addType("MovableBarrel",
              {"CLASS = OBSTACLE + SIMPLE", "EXTENT = CIRCLE 8", "MASS = 20", "COLLIDE = DefaultCollide"})
        .draw = staticDraw(kBarrel);
    addSpellScreenThings(b);
    // Every biome's grounds and chests, which the generated levels and
    // arenas are made of, then the Tide's things.
    addDelveThings(b, kImageCount);
    addTideThings(b);
    addDelveGiftThings(b);
    addTideRunThings(b);
    // The floor tools' floors and blend pieces, drawn with images after all
    // the others so that no record or image moves.
    addFloorLabThings(b, kImageCount + delveImageCount() + fightImageCount() + delveScreenImageCount);
    addPaletteThings(b);
    addWorkshopThings(b);
    // A wizard's fireball, a type of its own at each spell level, drawn as
    // the torch's flame; last, so that every type before keeps its number.
    // It flies 20 units a frame, so that it crosses a screen well within its
    // life of 40 frames and reaches a creature a few steps off before that
    // steps aside.
    for (const char* fireball : {"Fireball", "StrongFireball", "TitanFireball"})
        b.addType(fireball,
                  {"CLASS = MISSILE", "EXTENT = CIRCLE 4", "SPEED = 320", "COLLIDE = SparkExplosionCollide 30"})
            .draw = staticDraw(kTorch);
    // The lights the built and the natural biomes hang on their walls (the
    // Dungeon's, the Crypt's and the Castle's torches, the Mines', the
    // Caves' and the Lava Fields' poles): plain things, so that a generated
    // level places them, each lighting the wall it stands by.
    for (const char* light : {"Torch", "TorchPole"})
        b.addType(light,
                  {"CLASS = IMMOBILE + LIGHT", "EXTENT = CIRCLE 4", "LIGHTINTENSITY = 40", "LIGHTCOLOR = 255 200 140"})
            .draw = staticDraw(kTorch);
    // The warrior's harpoon: a missile that homes in on a foe before it,
    // hooks it and is reeled in; last, so that every type before keeps its
    // number.
    qor::things::DrawData harpoon;
    harpoon.images = {imageNumber(lateImage(kHarpoonHead))};
    b.addType("HarpoonBolt", {"CLASS = MISSILE", "EXTENT = CIRCLE 4", "SPEED = 480", "UPDATE = HarpoonUpdate",
                              "COLLIDE = HarpoonCollide"})
        .draw = encodeDrawRecord("HarpoonDraw", harpoon);
    // What a new character is handed and the map did not give him: the solo
    // game's sword and wooden staff, and the warrior's shield beside the
    // long sword of a game of the arenas; last, so that every type before
    // keeps its number.
    b.addType("Sword", {"CLASS = WEAPON + SIMPLE + PICKUP", "SUBCLASS = SWORD", "EXTENT = CIRCLE 6", "WORTH = 50"})
        .draw = staticDraw(kOutfit);
    b.addType("StaffWooden", {"CLASS = WEAPON + SIMPLE + PICKUP", "EXTENT = CIRCLE 6", "WORTH = 50"}).draw =
        staticDraw(kOutfit);
    b.addType("WoodenShield", {"CLASS = ARMOR + SIMPLE + PICKUP", "SUBCLASS = SHIELD", "EXTENT = CIRCLE 6"}).draw =
        staticDraw(kOutfit);
    // A quest stage's way on to the next: an exit pad of the quest's kind;
    // last, so that every type before keeps its number.
    b.addType("QuestExit", {"CLASS = EXIT + IMMOBILE", "SUBCLASS = QUEST_EXIT", "FLAGS = ALLOW_OVERLAP",
                            "EXTENT = CIRCLE 14", "COLLIDE = ExitCollide", "XFER = ExitXfer"})
        .draw = staticDraw(kExit);
    // The rest of a new character's street clothes, which every class is
    // dressed in; last, so that every type before keeps its number.
    b.addType("StreetPants", {"CLASS = ARMOR", "SUBCLASS = PANTS", "EXTENT = CIRCLE 6"}).draw = staticDraw(kOutfit);
    b.addType("StreetSneakers", {"CLASS = ARMOR", "SUBCLASS = BOOTS", "EXTENT = CIRCLE 6"}).draw = staticDraw(kOutfit);
    // The abilities' sounds as they start, run and end, the harpoon's reel
    // and break and the charge's crash.
    for (std::size_t a = 0; a < std::size(kAbilitySounds); ++a) {
        const std::string stem = kAbilitySounds[a];
        b.addSound(stem + "Invoke", {kAbilitySamples[a]});
        b.addSound(stem + "On", {kAbilitySamples[a]});
        b.addSound(stem + "Off", {"abilityoff"});
    }
    b.addSound("HarpoonReel", {"harpoon"});
    b.addSound("HarpoonBroken", {"abilityoff"});
    b.addSound("BerserkerCrash", {"barrel"});
    // The character's doll, its images the bag's last.
    for (int i = 0; i < dollImageCount; ++i)
        b.addNamedImage(dollImageNames()[static_cast<std::size_t>(i)], imageNumber(dollImagesAt() + i));
    // The kits' weapons and shield on the doll, after the late images.
    const std::vector<DollImage> kit = kitDollImages();
    for (int i = 0; i < kitDollImageCount; ++i)
        b.addNamedImage(kit[static_cast<std::size_t>(i)].name, imageNumber(kitDollImagesAt() + i));
    // Every creature has its picture in the editor's palette, as the stock
    // game's have: the Content Browser offers each one the Type box does.
    constexpr std::uint32_t monsterClass = 0x2;
    for (auto& t : b.db.types)
        if (!t.menuIcon && (t.parseClassBits() & monsterClass) != 0)
            t.menuIcon = imageNumber(kBear);
    // So has every key, weapon and piece of armour (the inventory's icon):
    // the palette files them under their folders, placeable.
    constexpr std::uint32_t keyClass = 0x40, carriedClasses = keyClass | 0x1000 | 0x1000000 | 0x2000000;
    for (auto& t : b.db.types)
        if (const std::uint32_t classes = t.parseClassBits(); !t.menuIcon && (classes & carriedClasses) != 0)
            t.menuIcon = imageNumber((classes & keyClass) ? kKey : kOutfit);
    const std::pair<const char*, LitImage> lit[] = {
        {"QuickBarSpellSetUpLit", kSetUpLit},      {"QuickBarSpellSetDownLit", kSetDownLit},
        {"QuickBarSpellSetMaxLit", kSetMaxLit},    {"InventoryTrayIdentifyLit", kTrayIdentifyLit},
        {"InventoryTrayMapLit", kTrayMapLit},      {"QuickBarTrap", kTrapPart},
        {"QuickBarTrapHit", kTrapPartHit},         {"QuickBarBomber", kTrapPart},
        {"QuickBarBomberHit", kTrapPartHit},       {"QuickBarTrapButton", kTrapButton},
        {"QuickBarTrapButtonLit", kTrapButtonLit}, {"QuickBarTrapTray", kTrapTray},
        {"QuickBarTrapTrayUpLit", kTrapTrayUpLit}, {"QuickBarTrapTrayDownLit", kTrapTrayDownLit},
        {"DoorLockSilverSW", kLockSilverSW},       {"DoorLockSilverSE", kLockSilverSE},
        {"DoorLockGoldSW", kLockGoldSW},           {"DoorLockGoldSE", kLockGoldSE},
        {"SpellbookImp", kSpellbookImp},
    };
    for (const auto& [name, image] : lit)
        b.addNamedImage(name, imageNumber(litImagesAt() + image));
    // The move pointer's 32 walking directions, then its 32 running ones:
    // here one arrow for each, the running one doubled.
    qor::things::Animation move;
    move.kindName = "Loop";
    move.kind = qor::things::animationKindFromName(move.kindName);
    for (int frame = 0; frame < 64; ++frame)
        move.frames.push_back(
            imageNumber(frame < 32 ? static_cast<std::int32_t>(kPointerArrow) : litImagesAt() + kRunArrow));
    b.addNamedAnimation("CursorMove", move);
    // Objects drawn by what the host reports of them; last, so that every
    // type and image before keeps its number.
    addReportedObjectThings(b, litImagesAt() + kLitImageCount);
    // A recoloured thing for the first-person view; after those for the same reason.
    addBandedTabardThing(b, litImagesAt() + kLitImageCount + kReportedObjectImageCount);
    return b;
}

// The radius in wall cells of a room whose floor covers a 1280 x 800 window
// around its centre: the window's corners lie 640 + 400 units from it along
// the two axes, inside a diamond of 48 cells of 23 units.
constexpr int kWindowFillingRadius = 48;

// A diamond room of walls around (cx, cy) in wall cells, floored inside,
// with a player start at its centre and a few objects, placed as in a room
// of objectRadius (the radius when 0).
MapBuilder room(int cx, int cy, int radius, std::uint8_t floor, std::uint32_t seed, int objectRadius = 0) {
    MapBuilder b;
    b.writeEmptySections = true;
    // Each side runs along the diagonal of its cells that joins them, so the
    // walls close: shape 0 (from a cell's upper-right corner to its lower-left)
    // on the upper-left and lower-right sides, shape 1 on the other two, and
    // at the four corners the corner shapes that join their two sides (left 8,
    // top 9, right 10, bottom 7).
    for (int i = 0; i <= 2 * radius; ++i) {
        const int d = i - radius;
        const int side = radius - std::abs(d);
        const auto x = static_cast<std::uint8_t>(cx + d);
        if (side == 0) {
            b.addWall(x, static_cast<std::uint8_t>(cy), d < 0 ? 8 : 10);
            continue;
        }
        b.addWall(x, static_cast<std::uint8_t>(cy - side), d < 0 ? 0 : d == 0 ? 9 : 1);
        b.addWall(x, static_cast<std::uint8_t>(cy + side), d < 0 ? 1 : d == 0 ? 7 : 0);
    }
    // No polygon holds the room: its walls are of group 0, which the
    // minimap shows whatever group the viewer stands in.
    for (auto& w : b.walls.walls)
        w.minimapGroup = 0;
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
    const float objectReach = objectRadius > 0 ? 23.0f * static_cast<float>(objectRadius) : reach;
    const float step = objectReach / 3;
    const struct {
        const char* type;
        float dx, dy;
    } objects[] = {{"PlayerStart", 0, 0}, {"Barrel", -step, 0}, {"Barrel", -step + 14, 10},
                   {"Crate", step, -12},  {"Crate", 0, step},   {"TorchInWall", 0, -objectReach + 30}};
    for (const auto& o : objects)
        b.addObject(o.type, extent++, centreX + o.dx, centreY + o.dy).version = 60; // the plain record's version
    return b;
}

// Kind data of an object of a type of the database.
std::vector<std::uint8_t> kindData(const qor::things::ThingDb& db, const qor::map::XferRecord& record,
                                   std::uint16_t version, const MapBuilder::Object& object) {
    const qor::things::ThingType* type = db.find(object.typeName);
    return MapBuilder::kindData(record, version, type->classBits(), type->subclassBits(), object);
}

// The casters' first maps give a new character the spells of its class
// (a warrior's abilities come with its levels): the wizard Fireball, Blink
// and Lesser Heal, the conjurer Fist of Vengeance and Lesser Heal. Each is a
// spell book of the map that the script hands the host: a solo player uses
// a book as he takes it, and a spell he learns so for the first time flies
// from his book into his spell bar. The books are handed two seconds apart
// (the game waits while a spell flies), so that each has its own flight.
// The conjurer's first map also plays a short cut-scene: the wide-screen
// bars come two seconds in and go ten seconds in.
constexpr std::string_view kWizardStartScript = R"(
void MapInitialize()
{
    FrameTimer(1, FirstSpell);
    FrameTimer(60, SecondSpell);
    FrameTimer(120, ThirdSpell);
}
void FirstSpell()
{
    Pickup(GetHost(), Object("FirstSpellBook1"));
}
void SecondSpell()
{
    Pickup(GetHost(), Object("FirstSpellBook2"));
}
void ThirdSpell()
{
    Pickup(GetHost(), Object("FirstSpellBook3"));
}
)";
constexpr std::string_view kConjurerStartScript = R"(
void MapInitialize()
{
    FrameTimer(1, FirstSpell);
    FrameTimer(60, SecondSpell);
    FrameTimer(60, CutSceneStarts);
    FrameTimer(300, CutSceneEnds);
}
void FirstSpell()
{
    Pickup(GetHost(), Object("FirstSpellBook1"));
}
void SecondSpell()
{
    Pickup(GetHost(), Object("FirstSpellBook2"));
}
void CutSceneStarts()
{
    WideScreen(1);
}
void CutSceneEnds()
{
    WideScreen(0);
}
)";

// The briefing map: its start shows the first chapter's briefing.
constexpr std::string_view kBriefingScript = R"(
void MapInitialize()
{
    StartupScreen(1);
}
)";

// CoopA: the host is moved beside the torch at the room's east end 8
// seconds in, so a party game shows its members brought along with him, and
// 4 seconds later onto the way on to CoopB, where the party goes with him.
constexpr std::string_view kMoveHostScript = R"(
void MapInitialize()
{
    SecondTimer(8, MoveHost);
}
void MoveHost()
{
    MoveObject(GetHost(), 1690.0, 1483.0);
    SecondTimer(4, ToTheWayOn);
}
void ToTheWayOn()
{
    MoveObject(GetHost(), 1391.5, 1391.5);
}
)";

// Lanterns: the left lantern goes out four seconds in.
constexpr std::string_view kLightsOutScript = R"(
void MapInitialize()
{
    SecondTimer(4, LightsOut);
}
void LightsOut()
{
    ObjectOff(Object("Lantern1"));
}
)";

std::vector<std::uint8_t> compiledScript(std::string_view source) {
    qor::script::CompileResult compiled = qor::script::compile(source, {});
    if (!compiled.program)
        throw std::runtime_error("fixture map script: " + (compiled.problems.empty() ? std::string("no program")
                                                                                     : compiled.problems[0].message));
    return qor::script::writeProgram(*compiled.program);
}

// The things of a solo map, around the room's centre: potions and gold to
// pick up, a chest, a shop keeper selling potions, a creature and, where
// the map leads on, its exit.
void furnish(MapBuilder& b, const qor::things::ThingDb& db, float cx, float cy, float reach, std::uint32_t extent,
             const std::string& exitTo) {
    const float step = reach / 3;
    auto place = [&](const char* type, float dx, float dy) -> MapBuilder::Object& {
        auto& o = b.addObject(type, extent++, cx + dx, cy + dy);
        o.version = 60;
        return o;
    };
    // The potions and the gold lie within a pick-up's reach (74 units) of
    // the start, so that a player takes each with a click where he stands.
    place("RedPotion", 26, 30);
    place("BluePotion", 40, 30);
    place("CurePoisonPotion", 54, 30);
    auto& gold = place("Gold", 40, 50);
    gold.data = kindData(db, qor::map::xfer::Gold{25}, 60, gold);
    // The chest opens on a touch and drops what it holds.
    auto& chest = place("Chest", -step, step);
    b.addCarried(chest, "RedPotion", extent++).version = 60;
    auto& inChest = b.addCarried(chest, "Gold", extent++);
    inChest.version = 60;
    inChest.data = kindData(db, qor::map::xfer::Gold{50}, 60, inChest);
    auto& keeper = place("Keeper", step, step);
    keeper.version = 64;
    qor::map::xfer::Monster shopkeeper;
    qor::map::xfer::Shop shop;
    shop.shopBuy = 0.5f;
    shop.shopSell = 1.0f;
    shop.shopGreeting = "Keeper.c:Greeting";
    for (const char* item : {"RedPotion", "BluePotion", "CurePoisonPotion"}) {
        qor::map::xfer::Shop::Item goods;
        goods.count = 5;
        goods.type = item;
        shop.items.push_back(goods);
    }
    shopkeeper.shop = shop;
    shopkeeper.health = 100;
    // Each creature starts at its whole health (the share of it the map gives).
    shopkeeper.startHealth = 1.0f;
    keeper.data = kindData(db, shopkeeper, 64, keeper);
    auto& wolf = place("Wolf", step, -step);
    wolf.version = 64;
    qor::map::xfer::Monster creature;
    creature.health = 40;
    creature.startHealth = 1.0f;
    creature.sight = 250;
    creature.aggression = 1;
    wolf.data = kindData(db, creature, 64, wolf);
    // A short wall between the start and the creature, which hides it when
    // sight is on. Its cells step down and to the right, so each holds the
    // diagonal that joins it to the next (shape 1): a closed wall, not a row
    // of stubs a walker slips between.
    const int cellX = static_cast<int>((cx - 11.5f) / 23), cellY = static_cast<int>((cy - 11.5f) / 23);
    for (int i = 0; i < 5; ++i)
        b.addWall(static_cast<std::uint8_t>(cellX - 1 + i), static_cast<std::uint8_t>(cellY - 5 + i), 1);
    // Torches along the walls, so that the whole room is lit.
    for (const auto& [dx, dy] :
         {std::pair{-reach + 40, 0.0f}, std::pair{reach - 40, 0.0f}, std::pair{0.0f, reach - 40}})
        place("TorchInWall", dx, dy);
    if (!exitTo.empty()) {
        auto& exit = place("Exit", -step, -step);
        exit.data = kindData(db, qor::map::xfer::Exit{exitTo, 0, 0}, 60, exit);
    }
}

// The way out of a campaign's last map: an exit that leads to no map, over a
// plate only a player presses, whose press ends the campaign (the class's
// ending, then the credits). `classIndex` is the class whose campaign it is:
// 0 warrior, 1 wizard, 2 conjurer.
constexpr std::string_view kCampaignEndHandler = "CampaignEnds";

std::string campaignEndScript(int classIndex) {
    return "\nvoid CampaignEnds()\n{\n    EndGame(" + std::to_string(classIndex) + ");\n}\n";
}

void campaignEnd(MapBuilder& b, const qor::things::ThingDb& db, float x, float y, std::uint32_t extent) {
    auto& exit = b.addObject("Exit", extent, x, y);
    exit.version = 60;
    exit.data = kindData(db, qor::map::xfer::Exit{}, 60, exit);
    auto& plate = b.addObject("PressurePlate", extent + 1, x, y);
    plate.version = 61;
    qor::map::xfer::Trigger trigger;
    trigger.sizeX = 20;
    trigger.sizeY = 20;
    trigger.flags = 0x2; // once
    trigger.onPressed.name = std::string(kCampaignEndHandler);
    trigger.allowed = 1u << 2; // players alone
    plate.data = kindData(db, trigger, 61, plate);
}

// The factory settings: a window of 1024 x 768, full volumes, and a binding
// for every control.
qor::config::Config defaultSettings() {
    qor::config::Config c;
    // Volumes go from 0 to 16384.
    c.settings = {{"VideoMode", "1024 768 16"}, {"FXVolume", "16384"}, {"DialogVolume", "16384"},
                  {"MusicVolume", "16384"},     {"MaxPlayers", "32"},  {"SendMessageOfTheDay", "1"}};
    c.mousePickup = "Left";
    const std::pair<const char*, const char*> bindings[] = {
        {"MOUSE_BUTTON_RIGHT", "MoveForward"},
        {"MOUSE_BUTTON_LEFT", "Action"},
        {"SPACE", "Jump"},
        {"I", "ToggleInventory"},
        {"B", "ToggleBook"},
        {"TAB", "ToggleMap"},
        {"MINUS", "MapZoomOut"},
        {"EQUALS", "MapZoomIn"},
        {"A", "InvokeSlot1"},
        {"S", "InvokeSlot2"},
        {"D", "InvokeSlot3"},
        {"F", "InvokeSlot4"},
        {"G", "InvokeSlot5"},
        {"Q", "PreviousSpellSet"},
        {"E", "NextSpellSet"},
        {"W", "SelectSpellSet"},
        {"LEFT_CTRL", "InvertSpellTarget"},
        {"V", "PlaceTrapBomber"},
        {"R", "SwapWeapons"},
        // As the HUD's potion slots name them.
        {"X", "QuickHealth"},
        {"C", "QuickMana"},
        {"Z", "QuickCurePoison"},
        {"ENTER", "Chat"},
        {"T", "TeamChat"},
        {"F1", "ToggleConsole"},
        {"TICK", "ToggleConsole"},
        {"ESC", "ToggleQuitMenu"},
        {"F2", "ToggleServerMenu"},
        {"K", "ToggleRank"},
        {"N", "ToggleNetstat"},
        {"H", "ToggleGUI"},
        {"F5", "AutoSave"},
        {"F9", "AutoLoad"},
        {"1", "Taunt"},
        {"2", "Point"},
        {"3", "Laugh"},
        {"KPPLUS", "IncreaseWindowSize"},
        {"KPMINUS", "DecreaseWindowSize"},
        {"PAGEUP", "IncreaseGamma"},
        {"PAGEDOWN", "DecreaseGamma"},
        {"F12", "ScreenShot"},
    };
    for (const auto& [key, control] : bindings)
        c.bindings.push_back({{qor::config::keyByName(key)->code}, {control}});
    return c;
}

void put(std::vector<fs::path>& written, const fs::path& path, const Bytes& bytes) {
    qor::writeFile(path, bytes.data(), bytes.size());
    written.push_back(path);
}

// Arena2's own look: a wall across the room, off its centre, with a door in
// a gap of it.
void partition(MapBuilder& b, const qor::things::ThingDb& db, int cx, int cy, std::uint32_t extent) {
    constexpr int kDoorAt = -3;
    for (int k = -5; k <= 5; ++k)
        if (k != kDoorAt)
            b.addWall(static_cast<std::uint8_t>(cx + 1 + k), static_cast<std::uint8_t>(cy + 1 - k), 0);
    auto& door = b.addObject("WoodenDoor", extent, 23.0f * static_cast<float>(cx + 1 + kDoorAt) + 11.5f,
                             23.0f * static_cast<float>(cy + 1 - kDoorAt) + 11.5f);
    door.version = 60;
    door.data = kindData(db, qor::map::xfer::Door{}, 60, door);
}

// The host's message of the day: 25 lines, so that its window scrolls.
std::string messageOfTheDay() {
    std::string text = "Welcome to the fixture's arena.\r\n\r\n";
    for (int i = 3; i <= 25; ++i)
        text += "Line " + std::to_string(i) + " of the message of the day.\r\n";
    return text;
}

// The 32 clothing colours that the new character's swatches choose from,
// each an enchantment named UserColor1 to UserColor32: eight hues in four
// shades, from dark to light.
std::string userColours() {
    static constexpr std::array<std::array<int, 3>, 8> hues{{{200, 40, 40},
                                                             {210, 120, 30},
                                                             {210, 190, 50},
                                                             {60, 160, 60},
                                                             {40, 140, 170},
                                                             {50, 70, 190},
                                                             {130, 60, 170},
                                                             {150, 150, 150}}};
    std::string text;
    for (int i = 0; i < 32; ++i) {
        const auto& hue = hues[static_cast<std::size_t>(i % 8)];
        const int shade = i / 8; // 0 darkest, 3 lightest
        text += "UserColor" + std::to_string(i + 1) + "\nCOLOR =";
        for (const int c : hue)
            text += " " + std::to_string(std::min(255, c * (2 + shade) / 4 + 16 * shade));
        text += ";\nEND\n";
    }
    return text;
}

// A map the game lists under `gameTypes`, lit as the game's own maps are:
// a bright ambient light.
void kindAndLight(MapBuilder& map, std::uint32_t gameTypes) {
    qor::map::MapInfo info;
    info.gameTypes = gameTypes;
    map.info = info;
    map.ambient = qor::map::AmbientData{1, 150, 150, 150};
}

// The map written into the folder's maps as the game reads it.
fs::path writeMap(MapBuilder& map, const fs::path& folder, std::string_view name, const qor::things::ThingDb& parsed,
                  const qor::StockKeys& keys) {
    const auto images = qor::map::packMapImages(qor::map::encodeMap(map.build(), parsed), keys);
    return qor::map::saveMapFiles(folder / "maps", std::string(name), images, "fixture");
}

// A wall of five cells that screens a way out from a room's start: from
// (x, y) each cell steps one to the right and `stepY` down, holding the
// diagonal that joins it to the next (shape 0 going up, 1 going down), so
// that it is closed.
void screenWall(MapBuilder& map, int x, int y, int stepY) {
    for (int i = 0; i < 5; ++i)
        map.addWall(static_cast<std::uint8_t>(x + i), static_cast<std::uint8_t>(y + stepY * i), stepY < 0 ? 0 : 1);
}

// A hosted quest's stages: "QuestA", where the rules file "OTQuest.rul"
// that the front end runs on the chat map begins the quest, then "QuestB"
// to "QuestE", which the host picks from the maps of the quest's kind.
// Each is a lit room whose creatures come at the players, with two points a
// Blink lands on and, behind a wall across the room, the way on to the next
// stage, which a player must go round to find. A quest has no last stage:
// its exits pick a map not played in the last four stages, so with five
// maps each is played once and the sixth stage is "QuestA" again, harder
// (with fewer the party would find no way on after the third).
struct QuestStage {
    const char* name;
    std::uint32_t seed;
    std::vector<const char*> creatures;
    bool lockedDoor = false; // a door locked with a gold key, beside the start
};

void writeQuestStage(std::vector<fs::path>& written, const fs::path& folder, const qor::things::ThingDb& parsed,
                     const qor::StockKeys& keys, const QuestStage& stage) {
    // The room's walls lie on the cells the game looks walls up on (x + y
    // even): with a radius of 11 that puts its centre one cell east of 64.
    constexpr int kCellX = 65, kCellY = 64, kRadius = 11;
    MapBuilder map = room(kCellX, kCellY, kRadius, 0, stage.seed);
    kindAndLight(map, 0x2u); // a quest's map
    const float cx = 23.0f * kCellX + 11.5f, cy = 23.0f * kCellY + 11.5f;
    std::uint32_t extent = 100;
    // The way on lies on the room's east side, behind a wall of five cells
    // that runs across the room between it and the start (cells 68 to 72).
    auto& exit = map.addObject("QuestExit", extent++, cx + 175, cy);
    exit.version = 60;
    exit.data = kindData(parsed, qor::map::xfer::Exit{}, 60, exit);
    screenWall(map, kCellX + 3, kCellY + 2, -1);
    // The creatures wait in closets along the room's sides, each behind a
    // wall of four cells that runs along the side, two cells in from it: a
    // stage begins on a page that hides the world while it runs, and a
    // creature in a quest sees across the whole room, so none may see where
    // the party arrives (a clear spot up to 60 from the start). Each
    // closet's far end meets a wall but for a slit no one passes, and each
    // creature stands in it looking out of its mouth, the way a player
    // comes in: one who comes into its sight, or strikes it, it comes at.
    // Two closets share the north-west side, open in its middle; one lies
    // on the south-west side, open towards the start's door; one on the
    // north-east side, open towards the way on.
    const auto closetWall = [&map](int x, int y, int stepY) {
        for (int i = 0; i < 4; ++i)
            map.addWall(static_cast<std::uint8_t>(x + i), static_cast<std::uint8_t>(y + stepY * i), stepY < 0 ? 0 : 1);
    };
    closetWall(kCellX - 8, kCellY + 1, -1); // the west closet's
    closetWall(kCellX - 2, kCellY - 5, -1); // the north closet's
    closetWall(kCellX - 2, kCellY + 5, 1);  // the south closet's
    closetWall(kCellX + 1, kCellY - 6, 1);  // the north-east closet's
    struct Spot {
        float x, y;
        std::array<std::int32_t, 2> facing;
    };
    // In the north, south, west and north-east closets, in that order, each
    // halfway between its walls: a stage of two creatures fills the first two.
    const std::array<Spot, 4> spots{{{cx - 28.75f, cy - 178.25f, {-1, 1}},
                                     {cx - 28.75f, cy + 178.25f, {-1, -1}},
                                     {cx - 178.25f, cy - 28.75f, {1, -1}},
                                     {cx + 66.125f, cy - 140.875f, {1, 1}}}};
    for (std::size_t i = 0; i < stage.creatures.size() && i < spots.size(); ++i) {
        auto& creature = map.addObject(stage.creatures[i], extent++, spots[i].x, spots[i].y);
        creature.version = 64;
        qor::map::xfer::Monster m;
        m.direction = spots[i].facing;
        m.health = std::string_view(stage.creatures[i]) == "Zombie" ? 30 : 40;
        m.startHealth = 1.0f;
        m.sight = 140;
        m.aggression = 1;
        creature.data = kindData(parsed, m, 64, creature);
    }
    // Where a Blink may take a wizard or a conjurer.
    map.addWaypoint(1, cx - 120, cy + 60);
    map.addWaypoint(2, cx + 60, cy + 150);
    map.linkWaypoints(1, 2, 0x80);
    map.linkWaypoints(2, 1, 0x80);
    // In the far ends of the west and south closets, as far from the
    // corner as the room's own torch in the north one.
    for (const auto& [dx, dy] : {std::pair{-223.0f, 0.0f}, std::pair{0.0f, 223.0f}})
        map.addObject("TorchInWall", extent++, cx + dx, cy + dy).version = 60;
    // Off every way the party takes, in sight of the start: a quest shows
    // the lock of a door that needs a key.
    if (stage.lockedDoor) {
        auto& door = map.addObject("WoodenDoor", extent++, cx - 80, cy + 40);
        door.version = 60;
        qor::map::xfer::Door locked;
        locked.lock = 2; // "GoldKey"
        door.data = kindData(parsed, locked, 60, door);
    }
    written.push_back(writeMap(map, folder, stage.name, parsed, keys));
}

} // namespace

void writeQuestStart(std::vector<fs::path>& written, const fs::path& folder, const qor::things::ThingDb& parsed,
                     const qor::StockKeys& keys) {
    const QuestStage stages[] = {{"QuestA", 7, {"Wolf", "Zombie"}, true},
                                 {"QuestB", 3, {"Wolf", "Wolf", "Zombie"}},
                                 {"QuestC", 5, {"Zombie", "Zombie", "Wolf", "Wolf"}},
                                 {"QuestD", 11, {"Wolf", "Zombie", "Wolf"}},
                                 {"QuestE", 13, {"Zombie", "Wolf", "Zombie", "Wolf"}}};
    for (const QuestStage& stage : stages)
        writeQuestStage(written, folder, parsed, keys, stage);
    put(written, folder / "OTQuest.rul", textBytes("load QuestA\n"));
}

std::vector<fs::path> writeFixtureGame(const fs::path& folder) {
    fs::create_directories(folder);
    std::vector<fs::path> written;

    // The stand-in executable carries the key table the files are enciphered with.
    put(written, folder / "GAME.EXE", executableWithKeyTable(96 * 1024, 40960, testKeyTable(), 7));

    const ThingDbBuilder db = things();
    put(written, folder / "thing.bin", db.fileBytes());
    put(written, folder / "gamedata.bin",
        enciphered(qor::kGameDataKey,
                   // Each entry ends at its ';', as in the stock file.
                   "BaseHealth = 100;\nBaseMana = 100;\n"
                   // Every class at one speed: 3 units a frame, so a walk
                   // settles at 6 a frame (180 a second) and a run at 12.
                   "BaseSpeed = 30000;\nWarriorMaxSpeed = 30000;\n"
                   "WizardMaxSpeed = 30000;\nConjurerMaxSpeed = 30000;\n"
                   // Each class's health, mana and strength.
                   "BaseStrength = 40;\nWarriorMaxHealth = 150;\nWarriorMaxMana = 0;\n"
                   "WarriorMaxStrength = 120;\nWizardMaxHealth = 100;\nWizardMaxMana = 150;\n"
                   "WizardMaxStrength = 50;\nConjurerMaxHealth = 120;\nConjurerMaxMana = 120;\n"
                   "ConjurerMaxStrength = 80;\n"
                   // A fireball flies at its type's speed at every level.
                   "FireballSpeedCoeff = 1 1 1 1 1;\n"
                   // The experience each level needs, levels 0 to 10: a new
                   // character (no experience) is at level 1.
                   "XPTable = 0 0 100 300 700 1500 3000 6000 12000 24000 48000;\n"
                   // A quest's difficulty: its stage, and half a stage more
                   // for each player beyond the first; at the first stage
                   // with one player the creatures keep their table's health
                   // and the players take the blows' own damage, and both
                   // grow from there (without these a quest's creatures had
                   // 1 health and its players took no damage).
                   "PlayerDifficultyDelta = 0.5;\nPlayerDamageCap = 2;\nPlayerDamageDiffInit = 1;\n"
                   "PlayerDamageDiffCoeff = 0.25;\nSystemHealthCap = 3;\nSystemHealthDiffInit = 1;\n"
                   "SystemHealthDiffCoeff = 0.5;\n"
                   // The quest's exit countdown: the first player through a
                   // stage's way on gives the others twenty seconds (less
                   // the share already through) before the party moves on;
                   // and the lives a quest starts with.
                   "QuestExitTimerStart = 20;\nQuestGameStartingExtraLives = 2;\nMaxExtraLives = 5;\n"
                   // The warrior's abilities, in frames: how long each takes
                   // to come back and how long it runs (a charge of two
                   // seconds, a cry that lasts its animation, a harpoon out
                   // for up to five seconds, twenty seconds of soft steps
                   // and thirty of the wolf's eyes).
                   "BerserkerChargeDelay = 300;\nWarcryDelay = 450;\nHarpoonDelay = 150;\n"
                   "TreadLightlyDelay = 90;\nEyeOfTheWolfDelay = 900;\n"
                   "BerserkerChargeDuration = 60;\nWarCryDuration = 45;\nHarpoonDuration = 150;\n"
                   "TreadLightlyDuration = 600;\nEyeOfTheWolfDuration = 900;\n"
                   // A charge's hit, and what running into a wall costs: a
                   // two-second stun and a tenth of the health.
                   "BerserkerDamage = 60;\nBerserkerStunDuration = 60;\nBerserkerPainRatio = 0.1;\n"
                   // The harpoon: how far it flies and holds, the closest it
                   // reels in, how long it holds, its hit and its pull.
                   "MaxHarpoonFlightDistance = 300;\nMaxHarpoonDistance = 300;\nMinHarpoonDistance = 40;\n"
                   "MaxHarpoonExistence = 150;\nHarpoonDamage = 10;\nHarpoonForce = 2;\n"
                   // A solo player's blows on a creature his field guide
                   // knows land a quarter harder (without it they would
                   // land none).
                   "FieldGuideDamageBonus = 1.25;\n"
                   // What the wizard's and the conjurer's first spells read,
                   // by power level where the spell has levels. Blink waits
                   // a third of a second at the first level and less above;
                   // Lesser Heal closes 20 of a wizard's 100.
                   "TeleportDelay = 10 8 6 4 2;\nLesserHealAmount = 20;\n"
                   // Force Field: twenty seconds and up, and the blows it
                   // takes before it breaks.
                   "ShieldDuration = 600 750 900 1050 1200;\nShieldHealth = 50 75 100 125 150;\n"
                   // Magic Missile: darts a cast, each dart's hit, its
                   // splash's hit and reach, and its push.
                   "MagicMissileCount = 4 4 4 5 5;\nMagicMissileDamage = 10;\nMagicMissileSplashDamage = 2;\n"
                   "MagicMissileRange = 30;\nMagicMissilePushRange = 40;\nMagicMissileForce = 20;\n"
                   // Lightning and Chain Lightning: reach, hits a frame, how
                   // long a bolt waits for a foe, a glyph's hit.
                   "LightningRange = 300;\nLightningDamage = 1 1.5 2 2.5 3;\nLightningSearchTime = 15;\n"
                   "LightningGlyphDamage = 20;\nEnergyBoltDamage = 1 1.5 2 2.5 3;\nEnergyBoltGlyphDamage = 20;\n"
                   // Invisibility lasts a minute; Death Ray's burst.
                   "InvisibilityEnchantDuration = 1800;\n"
                   "DeathRayOutRadius = 30;\nDeathRayInRadius = 10;\nDeathRayDamage = 100;\n"
                   // The conjurer's: a summons takes one, two or three
                   // seconds by the creature's size; pixies a cast and how
                   // long (seconds) they seek before coming home; the fist's
                   // and the meteor's hit and fall; Stun's length; the toxic
                   // cloud's seconds.
                   "SummonDuration = 30 60 90;\nPixieCount = 3 4 5 6 7;\nPixieReturnTimeout = 10;\n"
                   "FistOfVengeanceDamage = 50 75 100 125 150;\nFistSpeed = 20;\n"
                   "MeteorDamage = 40 60 80 100 120;\nMeteorSpeed = 20;\n"
                   "StunEnchantDuration = 60 90 120 150 180;\nToxicCloudLifetime = 10;\n"
                   // Glyphs: the most a player lays, how near a foe sets one
                   // off, and the mana a trap's spells cost.
                   "MaxTrapCount = 10;\nMaxBomberCount = 2;\nGlyphRange = 30;\n"
                   "EnergyBoltTrapCost = 20;\nLightningTrapCost = 20;\nManaBombTrapCost = 50;\n"));
    put(written, folder / "modifier.bin",
        enciphered(qor::kModifierKey,
                   // The weapons new characters are handed. A weapon the
                   // table does not define is no class's to wield: the new
                   // warrior's kit sword was taken away again and he fought
                   // with his fists, whose reach is shorter.
                   "WEAPON_DEFINITIONS\n"
                   "Longsword\n    DESC = modifier.db:LongswordDesc;\n    CLASSUSE = WARRIOR;\n"
                   "    DAMAGE_MIN = 20;\n    DAMAGE_COEFFICIENT = 0.1;\n    REQUIRED_STRENGTH = 40;\n"
                   "    RANGE = 30;\n    DURABILITY = 150;\nEND\n"
                   "WarHammer\n    DESC = modifier.db:WarHammerDesc;\n    CLASSUSE = WARRIOR;\n"
                   "    DAMAGE_MIN = 30;\n    DAMAGE_COEFFICIENT = 0.15;\n    REQUIRED_STRENGTH = 60;\n"
                   "    RANGE = 25;\n    DURABILITY = 200;\nEND\n"
                   "Sword\n    DESC = modifier.db:SwordDesc;\n    CLASSUSE = WARRIOR;\n"
                   "    DAMAGE_MIN = 15;\n    DAMAGE_COEFFICIENT = 0.1;\n    REQUIRED_STRENGTH = 20;\n"
                   "    RANGE = 30;\n    DURABILITY = 120;\nEND\n"
                   "StaffWooden\n    DESC = modifier.db:StaffWoodenDesc;\n    CLASSUSE = WIZARD CONJURER;\n"
                   "    DAMAGE_MIN = 5;\n    DAMAGE_COEFFICIENT = 0.05;\n"
                   "    RANGE = 30;\n    DURABILITY = 100;\nEND\n"
                   "END\n"
                   // The new character's clothes: their cloth (material 2 of
                   // the doll's pictures, tinted by COLOR1) takes the chosen
                   // colour, their trim (material 3, COLOR2) the trim colour.
                   "ARMOR_DEFINITIONS\n"
                   // Every class wears them.
                   "StreetSneakers\n    CLASSUSE = WARRIOR WIZARD CONJURER;\n    MATERIAL = COLOR1;\n"
                   "    EFFECTIVENESS = COLOR2;\nEND\n"
                   "StreetPants\n    CLASSUSE = WARRIOR WIZARD CONJURER;\n    MATERIAL = COLOR1;\nEND\n"
                   "StreetShirt\n    CLASSUSE = WARRIOR WIZARD CONJURER;\n    MATERIAL = COLOR1;\n"
                   "    PRIMARYENCHANTMENT = COLOR2;\nEND\n"
                   "WoodenShield\n    DESC = modifier.db:WoodenShieldDesc;\n    CLASSUSE = WARRIOR;\n"
                   "    ARMOR_VALUE = 0.1;\n    DURABILITY = 100;\nEND\n" +
                       bandedTabardDefinition() +
                       "END\n"
                       "EFFECTIVENESS\nEND\n"
                       // One material, which a content pack may change.
                       "MATERIAL\nSteel\n    WORTH = 5;\nEND\nEND\n"
                       "ENCHANTMENT\n" +
                       userColours() + "END\n"));
    put(written, folder / "monster.bin", enciphered(qor::kMonsterKey, fixtureMonsterTable()));
    put(written, folder / "soundset.bin", enciphered(qor::kSoundSetKey, "Bat\nDIE_SOUND BarrelBreak\nEND\n"));

    const auto texts = fixtureTexts();
    const auto variantTexts = fixtureVariantTexts();
    auto labelCount = static_cast<std::uint32_t>(texts.size());
    std::uint32_t stringCount = labelCount;
    for (const VariantLabel& label : variantTexts) {
        ++labelCount;
        stringCount += static_cast<std::uint32_t>(label.variants.size());
    }
    CsfWriter csf(3, labelCount, stringCount);
    for (const auto& [key, text] : texts)
        csf.label(key, 1).text(std::u16string(text.begin(), text.end()));
    for (const VariantLabel& label : variantTexts) {
        csf.label(label.key, static_cast<std::uint32_t>(label.variants.size()));
        for (const VariantText& v : label.variants) {
            const std::vector<std::uint16_t> units(v.text.begin(), v.text.end());
            if (v.speech.empty())
                csf.units(kCsfPlainTag, units);
            else
                csf.units(kCsfPlainExtraTag, units).extra(v.speech);
        }
    }
    put(written, folder / "qor.csf", csf.out.b);
    for (fs::path& path : writeFixtureSpeech(folder))
        written.push_back(std::move(path));

    put(written, folder / "default.cfg", textBytes(defaultSettings().write()));
    put(written, folder / "motd.txt", textBytes(messageOfTheDay()));
    written.push_back(writeCharacter(folder / "Wiz.plr", wizardCharacter()));
    written.push_back(writeCharacter(folder / "Apprentice.plr", apprenticeCharacter()));
    written.push_back(writeCharacter(folder / "Quester.plr", questerCharacter()));
    written.push_back(writeCharacter(folder / "QuestWizard.plr", questWizardCharacter()));
    written.push_back(writeCharacter(folder / "QuestConjurer.plr", questConjurerCharacter()));
    written.push_back(writeCharacter(folder / "Joiner.plr", joinerCharacter()));

    std::vector<DrawnImage> drawn = drawnImages();
    std::vector<std::string> imageNames = addDelveScreenImages(drawn);
    addFloorLabImages(drawn, imageNames);
    // Last, so that no other image moves: a run-length sprite shaded in
    // material slot 9 (code 10), for the content tool's masks.
    imageNames.push_back("img" + std::to_string(drawn.size()) + ".pcx");
    drawn.push_back(drawClassedImage(12, 8, static_cast<std::uint16_t>((20 << 10) | (12 << 5) | 6), 160, 10, -6, -8));
    // After it, for the map editor's quest pictures: a full-screen picture in
    // one colour and a small icon, which the thing database names by name.
    for (const QuestPicture& picture : questPictures()) {
        imageNames.push_back(std::string(picture.name) + ".pcx");
        drawn.push_back(drawSolidImage(picture.width, picture.height, picture.rgb555));
    }
    if (static_cast<std::int32_t>(drawn.size()) != dollImagesAt())
        throw std::logic_error("fixture game: the doll's images would not stand where thing.bin names them");
    for (DollImage& doll : dollImages()) {
        imageNames.push_back(doll.name + ".pcx");
        drawn.push_back(std::move(doll.image));
    }
    for (DrawnImage& late : lateImages()) {
        imageNames.push_back("img" + std::to_string(drawn.size()) + ".pcx");
        drawn.push_back(std::move(late));
    }
    if (static_cast<std::int32_t>(drawn.size()) != kitDollImagesAt())
        throw std::logic_error("fixture game: the kit's doll pieces would not stand where thing.bin names them");
    for (DollImage& piece : kitDollImages()) {
        imageNames.push_back(piece.name + ".pcx");
        drawn.push_back(std::move(piece.image));
    }
    if (static_cast<std::int32_t>(drawn.size()) != litImagesAt())
        throw std::logic_error("fixture game: the lit buttons would not stand where thing.bin names them");
    for (DrawnImage& lit : litImages()) {
        imageNames.push_back("img" + std::to_string(drawn.size()) + ".pcx");
        drawn.push_back(std::move(lit));
    }
    if (static_cast<std::int32_t>(drawn.size()) != litImagesAt() + kLitImageCount)
        throw std::logic_error("fixture game: the reported objects' images would not stand where thing.bin names them");
    for (DrawnImage& reported : reportedObjectImages()) {
        imageNames.push_back("img" + std::to_string(drawn.size()) + ".pcx");
        drawn.push_back(std::move(reported));
    }
    for (DrawnImage& tabard : bandedTabardImages()) {
        imageNames.push_back("img" + std::to_string(drawn.size()) + ".pcx");
        drawn.push_back(std::move(tabard));
    }
    const BagFiles bag = imageBagOf(drawn, imageNames);
    put(written, folder / "video.bag", bag.bag);
    put(written, folder / "video.idx", bag.index);
    // The HD image pack made from this video.idx: the floor, the walls and
    // the map's objects at twice their size in colours of their own; and the
    // same as BC7 blocks, for the GPU renderer's shared pages.
    {
        std::vector<HdSlot> rgba, bc7;
        auto add = [&](std::int32_t id) {
            const std::string name = "img" + std::to_string(id) + ".pcx";
            rgba.push_back(
                {static_cast<std::uint32_t>(id), scaledPackImage(drawn[static_cast<std::size_t>(id)], 2, name)});
            bc7.push_back({static_cast<std::uint32_t>(id), bc7PackImage(drawn[static_cast<std::size_t>(id)], 2, name)});
        };
        for (std::int32_t id = kGrass; id <= kExit; ++id)
            add(id);
        add(kDoor);
        add(kDoorCrossed);
        for (int k = 0; k < 4; ++k)
            add(litImagesAt() + kDoorLeaf + k);
        // One picture past the bag's last image, that only the pack has.
        const auto packOnly = static_cast<std::uint32_t>(drawn.size());
        const DrawnImage campfire = delveCampfirePicture();
        rgba.push_back({packOnly, scaledPackImage(campfire, 2, "Vadov/Campfire")});
        bc7.push_back({packOnly, bc7PackImage(campfire, 2, "Vadov/Campfire")});
        const std::uint32_t crc = qor::crc32(bag.index.data(), bag.index.size());
        const auto slots = packOnly + 1;
        writeHdPack(folder / "video_hd.qxp", slots, rgba, crc);
        written.push_back(folder / "video_hd.qxp");
        writeHdPack(folder / "video_hd_bc7.qxp", slots, bc7, crc);
        written.push_back(folder / "video_hd_bc7.qxp");
    }

    const SoundBagFiles sounds = soundBagOf({{"barrel", 22050, squareWave(4410, 100, 8000)},
                                             {"torch", 22050, squareWave(22050, 40, 2000)},
                                             // The warrior's abilities: a low rush, a high cry, a
                                             // twang, a soft tick, a faint hum; and the end of one.
                                             {"charge", 22050, squareWave(11025, 160, 6000)},
                                             {"warcry", 22050, squareWave(16538, 30, 7000)},
                                             {"harpoon", 22050, squareWave(4410, 60, 6000)},
                                             {"sneak", 22050, squareWave(2205, 20, 1500)},
                                             {"wolfeye", 22050, squareWave(11025, 90, 2500)},
                                             {"abilityoff", 22050, squareWave(2205, 120, 4000)}});
    put(written, folder / "Audio.bag", sounds.bag);
    put(written, folder / "Audio.idx", sounds.index);

    // Two short movies: the intro (blue bands) and the warrior's (red).
    fs::create_directories(folder / "movies");
    put(written, folder / "movies" / "Intro.vqa", bandMovie(320, 200, 30, 22050, 0x2D7F));
    put(written, folder / "movies" / "Warrior.vqa", bandMovie(320, 200, 30, 22050, 0x7D4A));

    const qor::things::ThingDb parsed = db.parsed();
    const qor::StockKeys keys(testKeyTable());
    int seed = 0;
    for (const std::string& name : kFixtureMaps) {
        const int radius = seed < 2 ? 10 + 2 * seed : 12;
        // The solo game's first map is a room that fills the window at the
        // start; its things stand where they stand in the smaller rooms.
        MapBuilder map = room(64, 64, name == "War01a" ? kWindowFillingRadius : radius,
                              static_cast<std::uint8_t>(seed % 2), static_cast<std::uint32_t>(seed), radius);
        // The game types a host lists the map under: Estate takes every kind
        // of match, So_Druid (the chat map where the menus' games and the
        // quests start) arena and last-one-standing; the others are solo maps, which no host lists and
        // whose worlds are co-operative, so the kit goes along to the next map.
        qor::map::MapInfo info;
        info.gameTypes = name == "Estate" || name == "Arena2" ? 0x7Cu : name == "So_Druid" ? 0x80000024u : 0x1u;
        map.info = info;
        // A lit room, as the game's own maps are: a bright ambient light.
        map.ambient = qor::map::AmbientData{1, 150, 150, 150};
        if (name == "Estate")
            map.addObject("Obelisk", 90, 23.0f * 64 + 11.5f + 60, 23.0f * 64 + 11.5f - 60).version = 60;
        // The first solo map's obelisks: one in sight of the start, and one at
        // the room's far end that the player finds only when he walks there.
        if (name == "War01a") {
            map.addObject("Obelisk", 90, 23.0f * 64 + 11.5f - 150, 23.0f * 64 + 11.5f + 100).version = 60;
            map.addObject("Obelisk", 91, 23.0f * 64 + 11.5f - 900, 23.0f * 64 + 11.5f + 40).version = 60;
        }
        if (info.gameTypes == 0x1u)
            furnish(map, parsed, 23.0f * 64 + 11.5f, 23.0f * 64 + 11.5f, 23.0f * static_cast<float>(radius), 100,
                    name == "War01a"  ? "War02a"
                    : name == "CoopA" ? "CoopB"
                                      : "");
        // Where a wizard's or a conjurer's Blink may take him: two points of
        // open floor across the room from each other, linked as points a
        // teleport lands on (without them a Blink went to the start).
        if (name == "Wiz01a" || name == "Con01a") {
            const float c = 23.0f * 64 + 11.5f;
            map.addWaypoint(1, c - 150, c - 40);
            map.addWaypoint(2, c + 140, c + 90);
            map.linkWaypoints(1, 2, 0x80);
            map.linkWaypoints(2, 1, 0x80);
            // The first spells. books, beside the start; the map.s
            // script hands them to the host as the map begins.
            const std::vector<const char*> spells =
                name == "Wiz01a" ? std::vector{"SPELL_FIREBALL", "SPELL_BLINK", "SPELL_LESSER_HEAL"}
                                 : std::vector{"SPELL_FIST", "SPELL_LESSER_HEAL"};
            for (std::size_t i = 0; i < spells.size(); ++i) {
                auto& book = map.addObject("SpellBook", 400 + static_cast<std::uint32_t>(i),
                                           c + 60 + 14 * static_cast<float>(i), c + 70);
                book.version = 60;
                book.details = qor::map::ObjectDetails{};
                book.details->flags = 1u << 24; // enabled
                book.details->scriptName = "FirstSpellBook" + std::to_string(i + 1);
                book.data = kindData(parsed, qor::map::xfer::SpellReward{spells[i]}, 60, book);
            }
        }
        // Each class's last map (the wizard's and the conjurer's campaigns
        // are their first maps alone) ends its campaign where its way on
        // would be.
        const int endsCampaignOf = name == "War02a" ? 0 : name == "Wiz01a" ? 1 : name == "Con01a" ? 2 : -1;
        if (endsCampaignOf >= 0) {
            const float c = 23.0f * 64 + 11.5f, step = 23.0f * static_cast<float>(radius) / 3;
            campaignEnd(map, parsed, c - step, c - step, 300);
        }
        std::string script = name == "Wiz01a"   ? std::string(kWizardStartScript)
                             : name == "Con01a" ? std::string(kConjurerStartScript)
                                                : std::string();
        if (endsCampaignOf >= 0)
            script += campaignEndScript(endsCampaignOf);
        if (!script.empty())
            map.script = compiledScript(script);
        if (name == "Arena2")
            partition(map, parsed, 64, 64, 100);
        if (name == "CoopA") {
            map.script = compiledScript(kMoveHostScript);
            // A breakable cell of the short wall, and a bear by the way on.
            map.breakableWalls.walls.push_back({66, 62});
            auto& bear = map.addObject("Bear", 200, 23.0f * 64 + 11.5f - 60, 23.0f * 64 + 11.5f - 140);
            bear.version = 64;
            qor::map::xfer::Monster record;
            record.health = 60;
            record.startHealth = 1.0f;
            bear.data = kindData(parsed, record, 64, bear);
        }
        written.push_back(writeMap(map, folder, name, parsed, keys));
        ++seed;
    }
    {
        // War01a again, with the briefing at its start.
        MapBuilder map = room(64, 64, kWindowFillingRadius, 1, 1, 12);
        kindAndLight(map, 0x1u);
        furnish(map, parsed, 23.0f * 64 + 11.5f, 23.0f * 64 + 11.5f, 23.0f * 12, 100, "");
        map.script = compiledScript(kBriefingScript);
        written.push_back(writeMap(map, folder, "Brief01", parsed, keys));
    }
    {
        // CoopB, where CoopA's way on leads: a room of flagstone alone, the
        // party's last, with the way out that ends a warrior's campaign.
        MapBuilder map = room(64, 64, 10, 1, 0);
        for (auto& pair : map.floor.pairs)
            if (pair.first)
                pair.first->tile = 1;
        kindAndLight(map, 0x1u);
        // The way out lies on the room's west side behind a wall (cells 57
        // to 61, on the cells the game looks walls up on), where the party must go to find it: a bot walking about the
        // start does not end the campaign before the players have seen the
        // map.
        const float c = 23.0f * 64 + 11.5f;
        campaignEnd(map, parsed, c - 170, c, 300);
        screenWall(map, 57, 63, 1);
        map.script = compiledScript(campaignEndScript(0));
        written.push_back(writeMap(map, folder, "CoopB", parsed, keys));
    }
    {
        // WallLab, for the wall tools: a room with a cross of walls at cell
        // (100, 100) and its four arms; the player starts away from them.
        // Game types 0: no host lists it.
        MapBuilder map = room(100, 100, 8, 0, 7);
        for (auto [x, y, facing] : {std::tuple{100, 100, 2}, {99, 99, 1}, {101, 99, 0}, {99, 101, 0}, {101, 101, 1}})
            map.addWall(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(facing));
        for (auto& w : map.walls.walls)
            w.minimapGroup = 0;
        for (auto& object : map.objects)
            if (object.typeName == "PlayerStart")
                object.y += 110;
        kindAndLight(map, 0);
        written.push_back(writeMap(map, folder, "WallLab", parsed, keys));
    }
    {
        // Lanterns: a dim room with two lanterns and an obelisk by the start.
        // Four seconds in, the map's script switches the left lantern off;
        // the obelisk shows the charge the host reports of it.
        MapBuilder map = room(64, 64, 10, 0, 9);
        const float c = 23.0f * 64 + 11.5f;
        const auto named = [&](const char* type, std::uint32_t extent, float x, float y, const char* name) {
            auto& o = map.addObject(type, extent, x, y);
            o.version = 60;
            o.details = qor::map::ObjectDetails{};
            o.details->flags = 1u << 24; // enabled
            o.details->scriptName = name;
        };
        named("Lantern", 300, c - 70, c - 30, "Lantern1");
        named("Lantern", 301, c + 70, c - 30, "Lantern2");
        named("ChargeObelisk", 302, c, c - 70, "Obelisk1");
        map.script = compiledScript(kLightsOutScript);
        qor::map::MapInfo info;
        info.gameTypes = 0; // no host lists it
        map.info = info;
        map.ambient = qor::map::AmbientData{1, 40, 40, 50};
        written.push_back(writeMap(map, folder, "Lanterns", parsed, keys));
    }
    {
        // Wardrobe: a bright room with a recoloured tabard lying east of
        // the start, for the first-person view. Game types 0: no host lists it.
        MapBuilder map = room(64, 64, 10, 0, 9);
        const float c = 23.0f * 64 + 11.5f;
        placeBandedTabard(map, parsed, c, c);
        kindAndLight(map, 0);
        written.push_back(writeMap(map, folder, "Wardrobe", parsed, keys));
    }
    {
        // Hideaway: a room with a short wall north-east of the start whose
        // middle cell is a secret wall that its timer opens twenty seconds in
        // and that then stays open. Its secret list names first a cell left
        // with no wall, as an edited map's may. Game types 0: no host lists
        // it.
        MapBuilder map = room(64, 64, 10, 0, 9);
        screenWall(map, 64, 58, 1);
        qor::map::SecretWall gone;
        gone.x = 40;
        gone.y = 40;
        gone.state = 1;
        map.secretWalls.walls.push_back(gone);
        qor::map::SecretWall secret;
        secret.x = 66;
        secret.y = 60;
        secret.wait = 5;
        secret.flags = 4 | 8; // moves on its own, its timer opening it
        secret.state = 1;     // shut
        secret.timer = 600;   // frames until it opens
        map.secretWalls.walls.push_back(secret);
        kindAndLight(map, 0);
        written.push_back(writeMap(map, folder, "Hideaway", parsed, keys));
    }
    {
        // FloorLab and RuleLab, for the floor tools: a room floored with
        // DirtDark on one side of a diagonal line through its middle and
        // GrassNorm on the other, without edges. RuleLab's sidecar keeps a
        // floor tool state: seed 7, a line that means nothing and the pair
        // DirtDark over GrassNorm set not to lap. Game types 0: no host lists
        // them.
        auto floorIndex = [&](std::string_view floorName) {
            for (std::size_t i = 0; i < parsed.floors.size(); ++i)
                if (parsed.floors[i].name == floorName)
                    return static_cast<std::uint8_t>(i);
            throw std::logic_error("fixture: no floor " + std::string(floorName));
        };
        const std::uint8_t dirt = floorIndex("DirtDark"), grass = floorIndex("GrassNorm");
        MapBuilder map = room(100, 100, 8, 0, 7);
        for (auto& pair : map.floor.pairs) {
            auto kind = [&](int x, int y) {
                qor::map::FloorTile t;
                t.tile = (x + y) / 2 < 100 ? dirt : grass;
                return t;
            };
            pair.first = kind(2 * pair.x + 1, 2 * pair.y - 1);
            pair.second = kind(2 * pair.x, 2 * pair.y);
        }
        kindAndLight(map, 0);
        const auto images = qor::map::packMapImages(qor::map::encodeMap(map.build(), parsed), keys);
        written.push_back(qor::map::saveMapFiles(folder / "maps", "FloorLab", images, "fixture"));
        qor::mapedit::Sidecar sidecar;
        sidecar.setText("paint", "seed 7\nnot a line of the state\nr pair\tDirtDark\tGrassNorm\tnone\t-\n");
        const std::string qxe = qor::mapedit::writeSidecar(sidecar);
        written.push_back(qor::map::saveMapFiles(folder / "maps", "RuleLab", images, "fixture", qxe));
    }
    {
        // Workshop, for the editor's script tools: Estate's room with things
        // that have script events and a script that names them. Game types 0:
        // no host lists it.
        MapBuilder map = room(64, 64, 10, 0, 0, 10);
        kindAndLight(map, 0);
        furnishWorkshop(map, parsed);
        written.push_back(writeMap(map, folder, "Workshop", parsed, keys));
    }
    {
        // Expanse, the stock-size map (testdata/stock_size_map.h), for the
        // editor's frames on a map as large as the game's own.
        const auto images = qor::map::packMapImages(qor::map::encodeMap(stockSizeMap(parsed).build(), parsed), keys);
        written.push_back(qor::map::saveMapFiles(folder / "maps", "Expanse", images, "fixture"));
    }
    writeQuestStart(written, folder, parsed, keys);
    // The mods folder: mods that load and mods that are refused.
    for (fs::path& path : writeSampleMods(folder / "mods"))
        written.push_back(std::move(path));
    for (fs::path& path : writeServiceMods(folder / "mods"))
        written.push_back(std::move(path));
    return written;
}

// monster.bin: each creature's health, its speed (in 32nds of the world's
// unit, which a record sets in place of its type's; the types' 4, the
// Zombie's 3) and the blow it strikes (reach, damage, the frame of its
// attack it lands on and the pause between blows), so that the creatures the
// maps and the modes bring come at the players and fight. The shopkeeper
// only has health.
std::string fixtureMonsterTable() {
    struct Creature {
        const char* name;
        int health, damage;
        const char* extra;
    };
    static constexpr Creature kCreatures[] = {
        {"Bat", 10, 5, ""},
        {"Ogre", 50, 15, "SOLO HEALTH 30\n"},
        {"Bear", 60, 12, ""},
        {"Wolf", 40, 8, ""},
        {"Zombie", 30, 8, ""},
        {"GiantLeech", 20, 6, ""},
        {"SmallSpider", 15, 5, ""},
        {"Imp", 20, 6, ""},
        {"Wasp", 10, 5, ""},
        {"Urchin", 25, 6, ""},
        {"Spider", 30, 8, ""},
        {"Skeleton", 40, 10, ""},
        {"Ghost", 30, 8, ""},
        {"SkeletonLord", 80, 15, ""},
        {"Troll", 90, 15, ""},
        {"Shade", 50, 10, ""},
        {"Demon", 120, 20, ""},
        {"Lich", 100, 18, ""},
        {"StoneGolem", 150, 25, "ARENA HEALTH 150\n"},
        // The Tide's creatures and night guardians of every land: one
        // without a record has no mind and stands where it was made.
        {"VileZombie", 45, 10, ""},
        {"Swordsman", 60, 12, ""},
        {"Horrendous", 160, 25, ""},
        {"Mimic", 70, 14, ""},
        {"WillOWisp", 40, 8, ""},
        {"OgreBrute", 110, 18, ""},
        {"Beholder", 90, 15, ""},
        {"AlbinoSpider", 50, 10, ""},
        {"Archer", 40, 8, ""},
        {"GruntAxe", 60, 12, ""},
        {"MechanicalGolem", 170, 25, ""},
        {"FlyingGolem", 40, 8, ""},
        {"WizardGreen", 60, 10, ""},
        {"WizardWhite", 60, 10, ""},
        {"EvilCherub", 30, 6, ""},
        {"Scorpion", 50, 10, ""},
        {"SpittingSpider", 40, 8, ""},
        {"OgreWarlord", 160, 25, ""},
        {"UrchinShaman", 40, 8, ""},
        {"BlackWolf", 50, 10, ""},
        {"WhiteWolf", 60, 12, ""},
        {"EmberDemon", 60, 12, ""},
        {"MeleeDemon", 90, 16, ""},
        {"LichLord", 160, 25, ""},
    };
    std::string text = "Keeper\nHEALTH 100\nEND\n";
    for (const Creature& c : kCreatures)
        text += std::string(c.name) + "\nHEALTH " + std::to_string(c.health) + "\n" + c.extra + "SPEED " +
                (std::string_view(c.name) == "Zombie" ? "96" : "128") +
                "\nRUN_MULTIPLIER 1.5\nMELEE_ATTACK_RANGE 20\nMELEE_ATTACK_DAMAGE " + std::to_string(c.damage) +
                "\nMELEE_ATTACK_FRAME 1\nMELEE_ATTACK_MIN_DELAY 20\nMELEE_ATTACK_MAX_DELAY 40\nEND\n";
    return text;
}

qor::things::ThingDb fixtureThingDb() {
    return things().parsed();
}

} // namespace qor::testdata
