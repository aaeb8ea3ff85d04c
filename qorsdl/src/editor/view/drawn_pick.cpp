// Picking an object by its picture: a door, a tree or a sign is drawn well
// above the spot it stands on, and a click on what the user sees must find
// it as a click on its spot does.

#include "qorsdl/src/editor/view/map_drawing.h"

#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/map_view/map_view.h"

namespace qorsdl::editor {

std::optional<std::uint32_t> MapDrawing::objectDrawnAt(std::array<float, 2> world) const {
    if (!editor_.mapView || !art_.sprites || !editor_.settings.layers.objects)
        return std::nullopt;
    const MapView& view = *editor_.mapView;
    SpriteCache& sprites = *art_.sprites;
    std::optional<std::uint32_t> extent;
    float front = 0;
    for (const MapView::MapObject& o : view.objects_) {
        if (!o.art || o.isPlate)
            continue;
        // The picture as the map view places it: the type's half size and
        // height above the spot, the image's own offset, the image the
        // view shows for the object's state (a door's by its facing).
        const qor::things::ImageRef* image =
            o.layers.empty()
                ? o.art->frameFor(static_cast<std::uint16_t>(o.extent), o.isDoor ? o.doorDirection + 256 : 0,
                                  o.slave ? *o.slave : 0, false, static_cast<std::int32_t>(o.status), 0, 0)
                : &o.layers.front().image;
        if (!image)
            continue;
        const Sprite* sprite = sprites.get(*image);
        if (!sprite || sprite->width <= 0 || sprite->height <= 0)
            continue;
        const float left = o.x - o.art->halfSize[0] + sprite->offsetX;
        const float top = o.y - o.art->halfSize[1] - o.art->z + sprite->offsetY;
        if (world[0] < left || world[0] >= left + sprite->width || world[1] < top || world[1] >= top + sprite->height)
            continue;
        // Pictures lower on the map are drawn over those above them.
        if (!extent || o.y >= front) {
            extent = o.extent;
            front = o.y;
        }
    }
    if (!extent)
        return std::nullopt;
    for (const auto& [id, object] : editor_.document.objects)
        if (object.carrier == 0 && object.header.extent == *extent)
            return id;
    return std::nullopt;
}

} // namespace qorsdl::editor
