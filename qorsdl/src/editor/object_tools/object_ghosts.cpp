// The translucent picture of what the Object tool would put down: the type
// or prefab under the mouse, one dragged from the Content Browser, or the
// objects a scatter stroke has laid so far, drawn among the scene's sprites.

#include "qorsdl/src/editor/object_tools/object_tools.h"

#include "qor/things/thing_db.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/editor/core/map_editor.h"

#include <exception>
#include <variant>

namespace qorsdl {

namespace {

struct Ghost {
    qor::mapedit::DocObject object;
    std::vector<const qor::mapedit::DocObject*> items;
};

// The image a ghost is drawn from, as the map view draws the object.
const qor::things::ImageRef* frameOf(const TypeArt& art, const qor::mapedit::DocObject& object, double time) {
    if (const auto* door = std::get_if<qor::map::xfer::Door>(&object.xfer))
        return art.frameFor(0, static_cast<std::uint16_t>((door->current & 0x1Fu) + 256), 0, false, 0, 0, time);
    if (const auto* monster = std::get_if<qor::map::xfer::Monster>(&object.xfer); monster && art.specialDraw != 2) {
        AnimState state;
        state.facing = static_cast<std::uint8_t>(directionIndex(monster->direction[0], monster->direction[1]));
        state.now = time;
        state.animating = true;
        if (const qor::things::ImageRef* image = art.frame(state))
            return image;
        return art.defaultImage ? &*art.defaultImage : nullptr;
    }
    return art.defaultImage ? art.frameFor(0, 0, 0, false, 0, 0, time) : nullptr;
}

} // namespace

std::vector<MapView::SceneSprite> ObjectTools::ghostSprites() {
    std::vector<MapView::SceneSprite> out;
    const bool dragging = !dragTypeName.empty() || dragPrefab >= 0;
    const std::optional<std::array<float, 2>> mouse = editor.ui ? editor.ui->mouseWorld(editor) : std::nullopt;
    if (!dragging && (editor.tool != MapEditor::Tool::Object || !mouse))
        return out;
    if (!tables_.art || !tables_.sprites || !editor.context.things)
        return out;

    std::vector<Ghost> ghosts;
    const bool painting = stroke.has_value();
    if (painting) {
        for (const qor::mapedit::DocObject& placed : stroke->placed)
            ghosts.push_back({placed, {}});
    } else {
        if (!mouse)
            return out;
        const std::string type = dragging ? dragTypeName : selectedType;
        const int prefab = dragging ? dragPrefab : armedPrefab;
        // The point as if the candidate were the tool's own; the tool's
        // type and prefab are put back.
        const std::string ownType = selectedType;
        const int ownPrefab = armedPrefab;
        selectedType = type;
        armedPrefab = prefab;
        const qor::mapedit::WorldPoint point = placementPoint((*mouse)[0], (*mouse)[1]);
        selectedType = ownType;
        armedPrefab = ownPrefab;
        if (prefab >= 0 && static_cast<std::size_t>(prefab) < prefabs.size()) {
            const qor::mapedit::Clip& clip = prefabs[static_cast<std::size_t>(prefab)].clip;
            const qor::mapedit::WorldPoint anchor = clip.centre();
            std::set<std::uint32_t> ids;
            for (const auto& entry : clip.objects)
                ids.insert(entry.id);
            for (const auto& entry : clip.objects) {
                if (entry.object.carrier != 0 && entry.object.carrier != entry.id && ids.count(entry.object.carrier))
                    continue;
                Ghost g{entry.object, {}};
                g.object.header.x += point.x - anchor.x;
                g.object.header.y += point.y - anchor.y;
                for (const auto& item : clip.objects)
                    if (item.object.carrier == entry.id)
                        g.items.push_back(&item.object);
                ghosts.push_back(std::move(g));
            }
        } else if (toolMode == 0 && !type.empty()) {
            // Asked without a message: a type that can't be made shows no
            // ghost, and a click still says why.
            try {
                qor::mapedit::DocObject made = prototypes->newObject(type, point.x, point.y);
                made.setFacing(facing);
                ghosts.push_back({std::move(made), {}});
            } catch (const std::exception&) {
            }
        }
    }

    const double time = static_cast<double>(editor.now()) * 30 / 1000;
    const bool session = editor.inSession();
    const std::uint8_t alpha = session ? (painting ? 255 : 230) : (painting ? 200 : 150);
    SpriteCache& sprites = *tables_.sprites;
    for (const Ghost& g : ghosts) {
        const TypeArt* art = tables_.art->byName(g.object.typeName);
        if (!art)
            continue;
        const qor::things::ImageRef* frame = frameOf(*art, g.object, time);
        std::uint8_t lookDirection = 7;
        if (const auto* npc = std::get_if<qor::map::xfer::Npc>(&g.object.xfer))
            lookDirection = static_cast<std::uint8_t>(directionIndex(npc->direction[0], npc->direction[1]));
        std::vector<LookLayer> layers;
        if (tables_.modifiers)
            layers = lookLayers(*art, lookOf(g.object, g.items), frame, *tables_.art, *tables_.modifiers, lookDirection,
                                time);
        else if (frame)
            layers.push_back({*frame, std::nullopt});
        if (layers.empty())
            if (const qor::things::ThingType* type = editor.context.things->find(g.object.typeName);
                type && type->menuIcon)
                layers.push_back({*type->menuIcon, std::nullopt});
        const float x = g.object.header.x, y = g.object.header.y;
        for (const LookLayer& layer : layers) {
            Sprite* sprite = layer.colours ? sprites.recoloured(layer.image, *layer.colours) : sprites.get(layer.image);
            if (!sprite)
                continue;
            MapView::SceneSprite s;
            s.key = y;
            // Anchored as the map view anchors the object once placed: half
            // its size up and left, lifted by its height.
            s.x = x - art->halfSize[0];
            s.y = y - art->halfSize[1] - art->z;
            s.image = sprite;
            s.worldX = x;
            s.worldY = y;
            s.alpha = alpha;
            if (session)
                s.ghostImage = sprites.indexOf(layer.image);
            out.push_back(std::move(s));
        }
    }
    return out;
}

} // namespace qorsdl
