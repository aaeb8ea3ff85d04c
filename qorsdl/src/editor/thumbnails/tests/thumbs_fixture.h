#pragma once

// A tiny game folder for the thumbnails: an image bag of drawn images, an HD
// pack of one of them at twice its size, a "thing.bin" stand-in for the
// cache key, and a thing database in memory whose types pick their
// pictures in each of the ways the renderer knows.

#include "qor/things/thing_db.h"
#include "qorsdl/src/editor/thumbnails/thumbnail_render.h"
#include "testdata/draw_record_builder.h"
#include "testdata/hd_pack_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qorsdl::editor::testing {

// RGB555 colours.
inline constexpr std::uint16_t kRed = 0x7C00;
inline constexpr std::uint16_t kBlue = 0x001F;
inline constexpr std::uint16_t kGreen = 0x03E0;

// Types by index.
enum FixtureType : std::uint64_t {
    kPlain = 0, // StaticDraw 40 x 20 and its icon
    kIconOnly,  // no DRAW, a MENUICON of the 12 x 12 image
    kDrawWins,  // StaticDraw of the 12 x 12 image, MENUICON of the 40 x 20 one
    kDyed,      // StaticDraw of the classed 20 x 10 image
    kDyedPlain, // StaticDraw of the 12 x 12 image, which has no classes
    kFallback,  // ArmorDraw of a missing image, MENUICON of the 40 x 20 one
    kNamed,     // MENUICON by name, no DRAW
    kNothing,   // nothing to draw
    kFixtureTypes
};

struct ThumbsFixture {
    qor::testdata::TempFolder folder{"qor-thumbs"};
    std::vector<qor::testdata::DrawnImage> images;
    qor::things::ThingDb things;
    std::filesystem::path game;
    std::filesystem::path hdPack;

    explicit ThumbsFixture(std::size_t extraPlainTypes = 0) {
        using namespace qor::testdata;
        images.push_back(drawSolidImage(40, 20, kRed, -20, -18));
        images.push_back(drawClassedImage(20, 10, kGreen, 200, 2, -10, -8));
        images.push_back(drawSolidImage(12, 12, kBlue, -6, -6));
        game = folder / "game";
        const BagFiles bag = imageBagOf(images);
        folder.write("game/video.idx", bag.index);
        folder.write("game/video.bag", bag.bag);
        folder.write("game/thing.bin", std::string_view("stand-in"));
        hdPack = folder / "hd.qxp";
        writeHdPack(hdPack, static_cast<std::uint32_t>(images.size()), {{0, scaledPackImage(images[0], 2, "img0")}}, 0);

        ThingDbBuilder b;
        auto& plain = b.addType("Plain", {"CLASS = IMMOBILE"});
        plain.draw = encodeDrawRecord("StaticDraw", drawOf(0));
        plain.menuIcon = imageNumber(0);
        b.addType("IconOnly").menuIcon = imageNumber(2);
        auto& drawWins = b.addType("DrawWins");
        drawWins.draw = encodeDrawRecord("StaticDraw", drawOf(2));
        drawWins.menuIcon = imageNumber(0);
        auto& dyed = b.addType("Dyed", {"CLASS = MONSTER"});
        dyed.draw = encodeDrawRecord("StaticDraw", drawOf(1));
        dyed.menuIcon = imageNumber(1);
        auto& dyedPlain = b.addType("DyedPlain", {"CLASS = MONSTER"});
        dyedPlain.draw = encodeDrawRecord("StaticDraw", drawOf(2));
        dyedPlain.menuIcon = imageNumber(2);
        auto& fallback = b.addType("Fallback", {"CLASS = ARMOR"});
        fallback.draw = encodeDrawRecord("ArmorDraw", drawOf(99));
        fallback.menuIcon = imageNumber(0);
        b.addType("Named").menuIcon = imageNamed("img2.pcx");
        b.addType("Nothing");
        for (std::size_t i = 0; i < extraPlainTypes; ++i) {
            auto& t = b.addType("Extra" + std::to_string(i));
            t.draw = encodeDrawRecord("StaticDraw", drawOf(static_cast<std::int32_t>(i % 3 == 1 ? 0 : i % 3)));
            t.menuIcon = imageNumber(static_cast<std::int32_t>(i % 3 == 1 ? 0 : i % 3));
        }
        things = b.parsed();
    }

    static qor::things::DrawData drawOf(std::int32_t image) {
        qor::things::DrawData data;
        data.images = {qor::testdata::imageNumber(image)};
        return data;
    }
};

// The box of pixels whose alpha is not 0, and the pixel at (x, y).
struct Box {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};
inline Box opaqueBox(const Thumbnail& t) {
    int l = 64, tp = 64, r = -1, b = -1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (t[static_cast<std::size_t>(y * 64 + x) * 4 + 3] != 0) {
                l = std::min(l, x);
                tp = std::min(tp, y);
                r = std::max(r, x);
                b = std::max(b, y);
            }
    if (r < 0)
        return {};
    return {l, tp, r - l + 1, b - tp + 1};
}
inline std::vector<std::uint8_t> pixelAt(const Thumbnail& t, int x, int y) {
    const auto* p = t.data() + static_cast<std::size_t>(y * 64 + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

} // namespace qorsdl::editor::testing
