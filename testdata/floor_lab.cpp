#include "testdata/floor_lab.h"

#include "testdata/draw_record_builder.h"

#include <algorithm>

namespace qor::testdata {

namespace {

int spanStart(int row) {
    return row <= 22 ? 23 - row : row - 22;
}
int spanWidth(int row) {
    return row <= 22 ? 2 * row + 1 : 91 - 2 * row;
}

// Whether the pixel lies on the piece's part: p grows toward the NE side,
// q toward the SE side, both 0..1 across the diamond.
bool covered(int pieceClass, int x, int y) {
    const float a = static_cast<float>(x) - 23.0f, b = static_cast<float>(y) - 23.0f;
    const float p = (a - b) / 46.0f + 0.5f, q = (a + b) / 46.0f + 0.5f;
    const bool ne = p > 0.62f, sw = p<0.38f, se = q> 0.62f, nw = q < 0.38f;
    switch (pieceClass) {
        case 0:
            return p < 0.3f && q > 0.7f;
        case 1:
            return sw;
        case 2:
            return p < 0.3f && q < 0.3f;
        case 3:
            return se;
        case 4:
            return nw;
        case 5:
            return p > 0.7f && q > 0.7f;
        case 6:
            return ne;
        case 7:
            return p > 0.7f && q < 0.3f;
        case 8:
            return se || sw;
        case 9:
            return sw || nw;
        case 10:
            return ne || nw;
        default:
            return ne || se;
    }
}

} // namespace

DrawnImage drawEdgePiece(int pieceClass) {
    DrawnImage img;
    img.type = 1;
    img.width = img.height = 46;
    img.rgba.assign(46 * 46 * 4, 0);
    img.edgeMask.assign(46 * 46, 0);
    img.record.push_back(0);
    img.record.push_back(45);
    for (int row = 0; row <= 45; ++row) {
        const int width = spanWidth(row), start = spanStart(row);
        int position = 0;
        while (position < width) {
            const bool inside = covered(pieceClass, start + position, row);
            int count = 0;
            while (position + count < width && covered(pieceClass, start + position + count, row) == inside)
                ++count;
            // Op 3 takes the pixel from the other floor, op 1 leaves it.
            img.record.push_back(inside ? 3 : 1);
            img.record.push_back(static_cast<std::uint8_t>(count));
            if (inside)
                for (int i = 0; i < count; ++i)
                    img.edgeMask[static_cast<std::size_t>(row * 46 + start + position + i)] = 2;
            position += count;
        }
    }
    return img;
}

void addFloorLabImages(std::vector<DrawnImage>& images, std::vector<std::string>& names) {
    auto add = [&](DrawnImage img) {
        names.push_back("img" + std::to_string(images.size()) + ".pcx");
        images.push_back(std::move(img));
    };
    // DirtDark: a dark brown.
    add(drawSolidImage(46, 46, static_cast<std::uint16_t>(((80 >> 3) << 10) | ((60 >> 3) << 5) | (40 >> 3))));
    for (int k = 0; k < 12; ++k)
        add(drawEdgePiece(k));
}

void addFloorLabThings(ThingDbBuilder& b, std::int32_t firstImage) {
    if (std::none_of(b.db.floors.begin(), b.db.floors.end(), [](const auto& f) { return f.name == "DirtDark"; }))
        b.addFloor("DirtDark", 1, 1, 1, firstImage);
    for (things::EdgeRecord& edge : b.db.edges)
        if (edge.name == "BlendEdge") {
            edge.columns = 3;
            edge.rows = 3;
            edge.frames = 1;
            edge.images.clear();
            for (std::int32_t i = 0; i < 12; ++i)
                edge.images.push_back(imageNumber(firstImage + 1 + i));
        }
}

} // namespace qor::testdata
