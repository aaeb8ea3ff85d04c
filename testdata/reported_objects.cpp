#include "testdata/reported_objects.h"

#include "testdata/draw_record_builder.h"

namespace qor::testdata {
namespace {

std::uint16_t rgb(int r, int g, int b) {
    return static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

} // namespace

std::vector<DrawnImage> reportedObjectImages() {
    std::vector<DrawnImage> images;
    // A stone column whose glowing band rises with the charge.
    for (int frame = 0; frame < 8; ++frame)
        images.push_back(drawShapeImage(
            20, 48,
            [frame](int, int y) {
                const int band = 48 - 6 * (frame + 1);
                return y >= band ? rgb(80 + 20 * frame, 160 + 12 * frame, 255) : rgb(60, 60, 70);
            },
            -10, -44));
    images.push_back(drawSolidImage(8, 18, rgb(255, 150, 40), -4, -16));
    return images;
}

void addReportedObjectThings(ThingDbBuilder& b, std::int32_t firstImage) {
    qor::things::DrawData charges;
    for (int frame = 0; frame < 8; ++frame)
        charges.images.push_back(imageNumber(firstImage + frame));
    // An obstacle one bumps into: a fixed thing without collision and
    // shadow would be scenery the host keeps aside, never charged, never
    // reported.
    b.addType("ChargeObelisk", {"CLASS = IMMOBILE + OBSTACLE", "SUBCLASS = VISIBLE_OBELISK", "EXTENT = CIRCLE 10",
                                "COLLIDE = DefaultCollide", "CREATE = ObeliskCreate", "UPDATE = ObeliskUpdate"})
        .draw = encodeDrawRecord("SlaveDraw", charges);
    qor::things::DrawData lantern;
    lantern.images = {imageNumber(firstImage + 8)};
    b.addType("Lantern", {"CLASS = IMMOBILE + LIGHT + VISIBLE_ENABLE", "EXTENT = CIRCLE 4", "LIGHTINTENSITY = 60",
                          "LIGHTCOLOR = 255 150 60"})
        .draw = encodeDrawRecord("StaticDraw", lantern);
}

} // namespace qor::testdata
