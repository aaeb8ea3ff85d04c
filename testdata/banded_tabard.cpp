#include "testdata/banded_tabard.h"

#include "testdata/draw_record_builder.h"

#include "qor/map/xfer_items.h"
#include "qor/things/thing_db.h"

#include <stdexcept>

namespace qor::testdata {

std::vector<DrawnImage> bandedTabardImages() {
    // 24 x 40: bands six columns wide, the bottom ten rows its hem.
    return {drawPaintedSprite(
        24, 40,
        [](int x, int y) {
            using P = SpritePixel;
            if (y >= 30)
                return P{P::material, 0, 255, 2};
            static constexpr std::uint16_t bands[4] = {0x7C00, 0x03E0, 0x001F, 0x7FE0};
            return P{P::colour, bands[x / 6], 0, 1};
        },
        -12, -36)};
}

void addBandedTabardThing(ThingDbBuilder& b, std::int32_t image) {
    qor::things::DrawData draw;
    draw.images = {imageNumber(image)};
    b.addType("BandedTabard", {"CLASS = ARMOR", "SUBCLASS = CHEST", "EXTENT = CIRCLE 6", "XFER = ArmorXfer"}).draw =
        encodeDrawRecord("ArmorDraw", draw);
}

std::string bandedTabardDefinition() {
    return "BandedTabard\n    CLASSUSE = WARRIOR WIZARD CONJURER;\n    COLOR1 = 255 0 255;\nEND\n";
}

void placeBandedTabard(MapBuilder& map, const qor::things::ThingDb& db, float x, float y) {
    auto& o = map.addObject("BandedTabard", 400, x + 60, y);
    o.version = 61;
    const qor::things::ThingType* type = db.find(o.typeName);
    if (!type)
        throw std::logic_error("fixture: no type BandedTabard");
    qor::map::xfer::Armor armor;
    armor.durability = 100;
    o.data = MapBuilder::kindData(armor, o.version, type->classBits(), type->subclassBits(), o);
}

} // namespace qor::testdata
