#include "qorsdl/src/map_view/map_view.h"

#include "qorsdl/src/draw/thing_art.h"

#include "qor/audio/sound_names.h"
#include "qor/map/object_data.h"
#include "qor/map/object_nesting.h"
#include "qor/map/object_toc.h"
#include "qor/map/xfer_registry.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/thing_db.h"

#include <algorithm>

namespace qorsdl {
namespace {

constexpr std::uint32_t staticClasses = 0x20400000; // IMMOBILE | CLIENT_PERSIST
constexpr std::uint32_t lightClass = 0x80000;
constexpr std::uint32_t doorClass = 0x80;
constexpr std::uint32_t enabledFlag = 1u << 24;
constexpr std::uint32_t equippedFlag = 1u << 8;

// The record's kind data decoded under the type's xfer name; none on failure.
std::optional<qor::map::XferRecord> decode(const TypeArt& art, const qor::map::ObjectXfer& r) {
    try {
        return qor::map::readXfer(art.xfer, r.version, r.data.data(), r.data.size(), {art.classes, art.subclasses},
                                  r.headerSize());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool enabledOf(const qor::map::ObjectXfer& r) {
    return r.header.details ? (r.header.details->flags & enabledFlag) != 0 : true;
}

const qor::map::xfer::ModifierNames* modifierNamesOf(const qor::map::XferRecord& record) {
    if (const auto* w = std::get_if<qor::map::xfer::Weapon>(&record))
        return &w->modifiers;
    if (const auto* a = std::get_if<qor::map::xfer::Armor>(&record))
        return &a->modifiers;
    return nullptr;
}

} // namespace

const qor::things::ImageRef* MapView::MapObject::frameAt(double time) const {
    // A frame the host reported is marked by 256 over its number, as a door's
    // direction is: frame 0 is a frame too.
    return art->frameFor(static_cast<std::uint16_t>(extent), isDoor ? doorDirection + 256 : 0,
                         slave ? static_cast<std::uint16_t>(*slave + 256) : 0, enabled,
                         static_cast<std::int32_t>(status), statusTime, time);
}

void MapView::reloadObjects(const qor::map::MapFile& map) {
    bumpRevision();
    forgetDrawing();
    objects_.clear();
    objectByExtent_.clear();
    lights_.clear();
    soundLoops_.clear();
    doors_.clear();
    loadObjects(map);
    if (!hiddenObjectMarks_.empty())
        markHiddenObjects();
    if (!goneExtents_.empty())
        markGoneObjects();
}

void MapView::setGoneObjects(const std::set<std::uint32_t>& extents) {
    if (extents == goneExtents_)
        return;
    goneExtents_ = extents;
    markGoneObjects();
}

void MapView::markGoneObjects() {
    bumpRevision();
    for (auto& o : objects_)
        o.gone = goneExtents_.count(o.extent) != 0;
    for (auto& l : lights_)
        if (goneExtents_.count(l.extent))
            l.enabled = false;
    for (auto& s : soundLoops_)
        if (goneExtents_.count(s.extent))
            s.enabled = false;
    collectDoors();
    indexObjects();
}

void MapView::loadObjects(const qor::map::MapFile& map) {
    std::map<std::uint16_t, std::string> names;
    for (const auto& e : map.objectToc().entries)
        names[e.id] = e.name;
    const auto data = map.objectData();
    std::vector<qor::map::ObjectXfer> records;
    records.reserve(data.records.size());
    for (std::size_t i = 0; i < data.records.size(); ++i) {
        try {
            records.emplace_back(std::span<const std::uint8_t>(data.records[i].data));
        } catch (qor::FormatError& e) {
            qor::map::addObjectContext(e, data, i);
            throw;
        }
    }
    const auto nodes = qor::map::nestInventories(records, records.size());
    std::map<std::uint32_t, std::array<float, 2>> staticPositions;

    for (const auto& node : nodes) {
        const auto& r = records[node.index];
        const auto found = names.find(data.records[node.index].typeId);
        if (found == names.end())
            continue;
        const std::string& name = found->second;
        if (const auto* type = things_.find(name)) {
            const bool isStatic = (type->classBits() & staticClasses) != 0;
            if (isStatic)
                staticPositions.emplace(r.header.extent, std::array<float, 2>{r.header.x, r.header.y});
            if (auto loop = type->field("AUDIOLOOP")) {
                SoundLoop s;
                s.extent = r.header.extent;
                s.x = r.header.x;
                s.y = r.header.y;
                s.name = std::string(*loop);
                if (auto id = qor::audio::soundId(s.name))
                    s.sound = static_cast<std::uint16_t>(*id);
                s.isStatic = isStatic;
                s.enabled = enabledOf(r);
                soundLoops_.push_back(std::move(s));
            }
        }
        const TypeArt* art = art_.byName(name);
        if (!art)
            continue;
        const bool enabled = enabledOf(r);
        if (art->classes & lightClass)
            addLight(*art, r, (art->classes & staticClasses) != 0);

        bool keep = false;
        bool dressed = false;
        RecordLook look;
        std::vector<LookLayer> layers;
        if (mode_ == 3 && (art->specialDraw == 2 || art->specialDraw == 3 || art->wornKind != 0)) {
            try {
                const auto record = decode(*art, r);
                if (!record)
                    throw std::runtime_error("record");
                std::vector<LookItem> items;
                for (const auto& carried : node.carried) {
                    const auto& cr = records[carried.index];
                    const auto cn = names.find(data.records[carried.index].typeId);
                    if (cn == names.end())
                        continue;
                    const TypeArt* carriedArt = art_.byName(cn->second);
                    if (!carriedArt)
                        continue;
                    LookItem item;
                    item.typeName = cn->second;
                    item.equipped = cr.header.details && (cr.header.details->flags & equippedFlag) ? 1 : 0;
                    if (const auto cd = decode(*carriedArt, cr)) {
                        const qor::map::xfer::ModifierNames* m = modifierNamesOf(*cd);
                        if (!m)
                            if (const auto* a = std::get_if<qor::map::xfer::Ammo>(&*cd))
                                m = &a->modifiers;
                        if (m)
                            item.modifiers = std::array<std::string, 4>{m->effectiveness, m->material, m->enchantment1,
                                                                        m->enchantment2};
                    }
                    items.push_back(std::move(item));
                }
                look = objectLook(*art, &*record, items, things_, modifiers_);
                dressed = true;
                if (look.kind == 3) {
                    layers = lookLayers(*art, look, nullptr, art_, modifiers_, 7, 0);
                    keep = (art->defaultImage || art->specialDraw == 7 || !layers.empty()) && !art->editVisible;
                    if (!keep)
                        continue;
                } else {
                    keep = (art->defaultImage || art->specialDraw == 7) && !art->editVisible;
                }
            } catch (const std::exception&) {
                dressed = false;
                look = {};
                layers.clear();
                keep = (art->defaultImage || art->specialDraw == 7) && !art->editVisible;
            }
        } else {
            keep = (art->defaultImage || art->specialDraw == 7) && !art->editVisible;
        }
        if (!keep)
            continue;
        if (mode_ == 1 && (art->classes & staticClasses) == 0)
            continue;

        MapObject o;
        o.x = r.header.x;
        o.y = r.header.y;
        o.extent = r.header.extent;
        o.art = art;
        o.enabled = enabled;
        o.status = r.header.details ? r.header.details->xStatus : 0;
        if (art->specialDraw == 7) {
            const auto record = decode(*art, r);
            if (!record)
                continue; // a plate whose record fails is not kept
            o.plateColours = {Rgb{90, 90, 90}, Rgb{10, 10, 10}};
            if (const auto* t = std::get_if<qor::map::xfer::Trigger>(&*record)) {
                o.plateSize = {static_cast<float>(static_cast<std::int32_t>(t->sizeX)),
                               static_cast<float>(static_cast<std::int32_t>(t->sizeY))};
                if (r.version > 40)
                    o.plateColours = {Rgb{t->edge.red, t->edge.green, t->edge.blue},
                                      Rgb{t->back.red, t->back.green, t->back.blue}};
            }
            o.isPlate = true;
        }
        if (dressed) {
            if (!layers.empty())
                o.layers = std::move(layers);
            if (look.kind != 3 && art->defaultImage) {
                const auto l = lookLayers(*art, look, &*art->defaultImage, art_, modifiers_, 7, 0);
                if (!l.empty())
                    o.colours = l.front().colours;
            }
        } else if (art->wornKind != 0) {
            std::optional<std::uint32_t> ids;
            if (const auto record = decode(*art, r))
                if (const auto* m = modifierNamesOf(*record))
                    ids = modifierIds({m->effectiveness, m->material, m->enchantment1, m->enchantment2}, modifiers_);
            o.colours = typeLook(*art, ids, modifiers_);
        }
        if (art->xfer == "DoorXfer") {
            const auto record = decode(*art, r);
            if (!record) {
                o.isDoor = true; // a door whose record fails: direction 0, no lock
            } else if (const auto* d = std::get_if<qor::map::xfer::Door>(&*record)) {
                o.isDoor = true;
                o.doorDirection = static_cast<std::uint8_t>(d->current & 0x1F);
                o.lock = static_cast<std::uint8_t>(d->lock);
                o.locked = o.lock != 0;
            }
        }
        objectByExtent_[o.extent] = objects_.size();
        objects_.push_back(std::move(o));
    }

    for (auto& light : lights_)
        if (light.cone && (light.cone->flags & qorsdl::MapLight::aimsAtTarget)) {
            const auto at = staticPositions.find(light.cone->targetExtent);
            if (at != staticPositions.end()) {
                light.cone->targetX = at->second[0];
                light.cone->targetY = at->second[1];
                light.cone->hasTarget = true;
            }
        }
    collectDoors();
    indexObjects();
}

void MapView::addLight(const TypeArt& art, const qor::map::ObjectXfer& r, bool isStatic) {
    MapLight l;
    l.intensity = art.lightIntensity;
    l.colour = art.lightColor;
    l.flicker = art.flicker;
    l.direction = art.lightDirection;
    l.penumbra = art.lightPenumbra;
    l.directed = art.lightDirected;
    l.extent = r.header.extent;
    l.id = r.header.extent;
    l.x = r.header.x;
    l.y = r.header.y;
    l.isStatic = isStatic;
    l.enabled = enabledOf(r);
    if (art.xfer == "InvisibleLightXfer") {
        const auto record = decode(art, r);
        if (!record)
            return; // a light record that fails gives no light at all
        if (const auto* il = std::get_if<qor::map::xfer::InvisibleLight>(&*record)) {
            auto clamp = [](std::uint32_t v) {
                const auto s = static_cast<std::int32_t>(v);
                return static_cast<std::uint8_t>(std::clamp(s, 0, 255));
            };
            l.intensity = il->intensity;
            l.colour = {clamp(il->red), clamp(il->green), clamp(il->blue)};
            l.anti = il->anti != 0;
            std::size_t n = 0;
            for (const auto& c : il->colorKeys)
                n += (c.red | c.green | c.blue) != 0 ? 1 : 0;
            for (std::size_t i = 0; i < n; ++i)
                l.colourKeys.push_back({il->colorKeys[i].red, il->colorKeys[i].green, il->colorKeys[i].blue});
            std::size_t m = 0;
            for (auto v : il->intensityKeys)
                m += v != 0 ? 1 : 0;
            l.intensityKeys.assign(il->intensityKeys.begin(),
                                   il->intensityKeys.begin() + static_cast<std::ptrdiff_t>(m));
            l.colourStep = il->colorStep;
            l.animation = (static_cast<std::uint32_t>(il->anim) << 16) | il->intensityStep;
            l.cone = qorsdl::MapLight(*il);
        }
    }
    if (l.intensity < 0) {
        l.intensity = -l.intensity;
        l.anti = true;
    }
    if (l.intensity > 1.0f || l.intensityKeys.size() > 1)
        lights_.push_back(std::move(l));
}

void MapView::collectDoors() {
    doors_.clear();
    for (const auto& o : objects_)
        if (o.isDoor && !o.gone && (o.art->classes & doorClass))
            doors_.push_back({o.x, o.y, o.doorDirection});
}

void MapView::indexObjects() {
    doorObjects_.clear();
    shadowObjects_.clear();
    pickableObjects_.clear();
    lightByExtent_.clear();
    soundLoopsByExtent_.clear();
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        const auto& o = objects_[i];
        if (o.gone)
            continue;
        if (o.isDoor)
            doorObjects_.push_back(i);
        if (o.art->shadow)
            shadowObjects_.push_back(i);
        if ((o.art->classes & 0x400000) && (o.art->subclasses & 0x80))
            pickableObjects_.push_back(i);
    }
    for (std::size_t i = 0; i < lights_.size(); ++i)
        lightByExtent_.emplace(lights_[i].extent, i);
    for (std::size_t i = 0; i < soundLoops_.size(); ++i)
        soundLoopsByExtent_[soundLoops_[i].extent].push_back(i);
}

} // namespace qorsdl
