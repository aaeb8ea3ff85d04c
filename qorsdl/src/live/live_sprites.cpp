#include "qorsdl/src/live/live_sprites.h"

#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/ingame/creature_panel.h"
#include "qorsdl/src/ingame/quick_bar.h"
#include "qorsdl/src/live/mouse_pick.h"
#include "qorsdl/src/live/overlays.h"
#include "qorsdl/src/live/world_queries.h"
#include "qorsdl/src/map_view/player_art.h"
#include "qorsdl/src/smoothing/interpolator.h"
#include "qorsdl/src/view3d/view3d.h"

#include "qor/core/float_to_int.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace qorsdl {
namespace {

// Draw kinds by the type's draw handler.
enum : std::uint8_t {
    kDoorDraw = 1,
    kNpcDraw = 2,
    kMaidenDraw = 3,
    kMonsterDraw = 4,
    kFlagDraw = 5,
    kMagicDraw = 9,
    kPlayerWaypointDraw = 13,
    kBoulderDraw = 19,
    kMonsterGeneratorDraw = 20,
    kGlyphDraw = 21,
};

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kIce{0, 160, 255};
constexpr Rgb kGreen{0, 255, 0};

std::uint32_t packed(Rgb c) {
    return c[0] | (static_cast<std::uint32_t>(c[1]) << 8) | (static_cast<std::uint32_t>(c[2]) << 16);
}

// A clock value as a whole frame number, saturated.
std::uint32_t wholeFrame(double now) {
    if (!(now > 0))
        return 0;
    return now >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(now);
}

// A world coordinate as a whole number for distances and remembered
// positions: the 32-bit range and a little past it (a float of the largest
// 32-bit position rounds up beyond it), never wrapped.
std::int64_t whole(float v) {
    return std::clamp<std::int64_t>(qor::floatToInt64(v), -(std::int64_t{1} << 32), std::int64_t{1} << 32);
}

std::int32_t stored(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// A difference of two whole coordinates, kept small enough to square: the
// rules that square it only ask about short distances.
std::int64_t delta(std::int64_t a, std::int64_t b) {
    return std::clamp<std::int64_t>(a - b, -(1 << 20), 1 << 20);
}

// What the alpha and tint rules make of one object.
struct Rules {
    std::uint8_t alpha = 255;
    Rgb tint{};
    bool hasTint = false;
    bool useTinted = false; // the sprite flooded with ice blue
    bool noFade = false;    // an alpha or invisibility rule applied
    bool ghost = false;
    bool hidden = false;
    bool glows = false; // a light's own picture shines in the bloom layer
};

ModifierMap outfitModifiers(const std::map<std::uint32_t, qor::client::OutfitPiece>& pieces) {
    ModifierMap out;
    for (const auto& [bit, ids] : pieces)
        out.emplace(bit, ids[0] | (static_cast<std::uint32_t>(ids[1]) << 8) |
                             (static_cast<std::uint32_t>(ids[2]) << 16) | (static_cast<std::uint32_t>(ids[3]) << 24));
    return out;
}

RecordLook npcLook(const qor::client::NpcLook& npc) {
    RecordLook look;
    look.kind = 3;
    for (std::size_t slot = 0; slot < 6; ++slot)
        look.colours[slot] = {npc.colours[3 * slot], npc.colours[3 * slot + 1], npc.colours[3 * slot + 2]};
    look.tint = npc.poison != 0 ? 1 : 0;
    look.weaponBits = npc.weaponBits;
    look.armourBits = npc.armourBits;
    look.weaponModifiers = npc.weapons;
    look.armourModifiers = npc.armour;
    return look;
}

class Frame {
public:
    Frame(LiveScene& scene, std::vector<SDL_FPoint>& placeholders, std::vector<HealthBar>& bars)
        : scene_(scene), world_(*scene.world), placeholders_(placeholders), bars_(bars), now_(liveClock(scene)) {
        const auto [mx, my] = mouseWorldPoint(scene.camera, scene.mouseX, scene.mouseY);
        PickFrame& pick = scene.pick;
        pick.candidates.clear();
        pick.glyphPolicy = glyphPolicy(world_);
        pick.infravision = localHasInfravision(world_);
        pick.drawn = true;
        pick_.emplace(scene, mx, my, pick.glyphPolicy, scene.art->byName("Glyph"), pick.infravision);
        for (const auto& change : world_.healthDeltas)
            if (std::find(damaged_.begin(), damaged_.end(), change.id) == damaged_.end())
                damaged_.push_back(change.id);
        if (scene.panel && scene.panelOpen)
            highlighted_ =
                scene.panel->highlighted(scene.camera.width, scene.camera.height, world_, scene.mouseX, scene.mouseY);
        infravision_ = localHasInfravision(world_);
        observer_ = localIsObserver(world_);
        local_ = world_.find(world_.localId);
        if (local_) {
            const auto p = position(world_.localId, *local_);
            localX_ = p.x;
            localY_ = p.y;
        }
        if (const auto it = world_.players.find(world_.localId); it != world_.players.end())
            localTeam_ = it->second.team;
    }

    void run() {
        for (const auto& [id, d] : world_.drawables)
            object(id, d);
        scene_.animations.swap(animations_);
        scene_.npcs.swap(npcs_);
        scene_.boulders.swap(boulders_);
        // Swapped, not moved: the sprites point into these entries.
        scene_.sightMemory.swap(sight_);
        pick_->resolve(scene_);
    }

    std::vector<SceneSprite> out;

private:
    static int glyphPolicy(const qor::client::World& world) {
        const auto it = world.players.find(world.localId);
        return it != world.players.end() && it->second.playerClass == 1 ? 2 : 1;
    }

    Interpolator::Position position(std::uint16_t id, const qor::client::Drawable& d) const {
        if (scene_.interpolator)
            return scene_.interpolator->position(id, d);
        return {static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z)};
    }

    bool stale(std::uint16_t id, const qor::client::Drawable& d, const TypeArt& art) const {
        if (!(art.classes & (live_class::Monster | live_class::Player)))
            return false;
        if (static_cast<std::uint64_t>(d.lastUpdateFrame) + 5 >= world_.currentFrame)
            return false;
        if (art.classes & live_class::Monster)
            return d.animState != 9 && d.animState != 10;
        return id != world_.localId;
    }

    AnimationMemory animation(std::uint16_t id, const qor::client::Drawable& d, const TypeArt& art) {
        const std::uint8_t s = d.animState;
        const AnimationMemory fresh{s, now_, -1};
        AnimationMemory m = fresh;
        if (const auto it = scene_.animations.find(id); it != scene_.animations.end()) {
            const AnimationMemory& p = it->second;
            if (art.draw.kind == qor::things::DrawKind::PlayerStates && (p.state == 3 || p.state == 7)) {
                if (s == p.state) {
                    m = p;
                } else if (s == 0 || s == 4) {
                    m = p;
                    if (m.hold < 0)
                        m.hold = now_;
                    if (now_ - m.hold >= 3.0)
                        m = fresh;
                }
            } else if (s == p.state) {
                m = p;
            }
        }
        animations_[id] = m;
        return m;
    }

    std::uint32_t boulderStep(std::uint16_t id, const TypeArt& art, float x, float y, float z) {
        BoulderMemory b;
        if (const auto it = scene_.boulders.find(id); it != scene_.boulders.end())
            b = it->second;
        const Camera& c = scene_.camera;
        const float midY = y - z - art.z;
        const bool inView = x + art.halfSize[0] >= c.left() && x - art.halfSize[0] <= c.right() &&
                            midY + art.halfSize[1] >= c.top() && midY - art.halfSize[1] <= c.bottom();
        const auto frame = static_cast<std::int32_t>(qor::floatToInt32(std::floor(now_)));
        if (inView && frame != b.frame) {
            b.frame = frame;
            const std::int64_t px = whole(x), py = whole(y);
            if (!b.hasPosition) {
                b.hasPosition = true;
                b.x = stored(px);
                b.y = stored(py);
            } else {
                const std::int64_t dx = delta(px, b.x), dy = delta(py, b.y);
                if (dx * dx + dy * dy >= 100) {
                    b.set = (dx < 1) == (dy < 1) ? 16 : 0;
                    b.step = dy < 1 ? static_cast<std::uint8_t>((b.step + 15) % 16)
                                    : static_cast<std::uint8_t>((b.step + 1) % 16);
                    b.x = stored(px);
                    b.y = stored(py);
                }
            }
        }
        boulders_[id] = b;
        return static_cast<std::uint32_t>(b.step + b.set);
    }

    bool teammate(std::uint16_t id) const {
        if (world_.friends.count(id))
            return true;
        const auto it = world_.players.find(id);
        return it != world_.players.end() && localTeam_ != 0 && it->second.team == localTeam_;
    }

    Rules rules(std::uint16_t id, const qor::client::Drawable& d, const TypeArt& art, const AnimState& q, float x,
                float y) const {
        Rules r;
        const std::uint32_t e = d.enchantments;
        const bool player = (art.classes & live_class::Player) != 0;
        if (art.classes & live_class::Light) {
            r.hasTint = true;
            r.tint = kWhite;
            r.glows = true;
        }
        if ((e & live_enchant::Freeze) || ((art.classes & live_class::Monster) && highlighted_.count(id))) {
            r.useTinted = true;
            r.hasTint = true;
            r.tint = kWhite;
        }
        bool flashing = false;
        if (!player && (e & live_enchant::Invulnerable) && !(world_.gameFlags & game_flag::Solo)) {
            flashing = true;
            r.hasTint = true;
            r.tint = (wholeFrame(now_) & 1) ? kWhite : kIce;
        }
        if (!player && (e & live_enchant::Afraid) && !flashing) {
            r.hasTint = true;
            r.tint = {115, 115, 115};
        }
        if (const auto fade = art.fadeAlpha(q)) {
            r.alpha = *fade;
            r.noFade = true;
        }
        if (art.isGhost) {
            r.noFade = true;
            r.ghost = true;
            if (infravision_) {
                r.alpha = 255;
            } else {
                const double dx = static_cast<double>(whole(x) - whole(scene_.camera.x));
                const double dy = static_cast<double>(whole(y) - whole(scene_.camera.y));
                const auto dist = static_cast<std::int64_t>(std::sqrt(dx * dx + dy * dy));
                const std::int64_t a = dist > 100000 ? 0 : 128 - 128 * dist * dist / 40000;
                r.alpha = static_cast<std::uint8_t>(std::max<std::int64_t>(a, 0));
            }
        }
        if (art.specialDraw == kGlyphDraw) {
            r.noFade = true;
            if (!local_ || infravision_) {
                r.alpha = 255;
            } else {
                const std::int64_t dx = delta(whole(x), whole(localX_)), dy = delta(whole(y), whole(localY_));
                const std::int64_t d2 = dx * dx + dy * dy;
                if (d2 > 22499)
                    r.hidden = true;
                else
                    r.alpha = static_cast<std::uint8_t>((200 - 200 * d2 / 22500) & 0xFF);
            }
        }
        if (invisibleLook(d)) {
            r.noFade = true;
            const bool recent = world_.currentFrame - d.lastMoveFrame <= 6u;
            if (observer_) {
                r.alpha = 128;
            } else if (id == world_.localId) {
                r.alpha = 128;
                if (!recent) {
                    r.hasTint = true;
                    r.tint = kGreen;
                }
            } else if (recent) {
                if (!teammate(id) && infravision_) {
                    r.alpha = 255;
                    r.hasTint = true;
                    r.tint = kGreen;
                } else {
                    r.alpha = 128;
                }
            } else if (infravision_ || teammate(id)) {
                r.alpha = teammate(id) ? 128 : 255;
                r.hasTint = true;
                r.tint = kGreen;
            } else {
                r.hidden = true;
            }
        }
        return r;
    }

    // The sprite of one image of the object: ice blue under the freeze rule,
    // else in its colours when it has any.
    const Sprite* spriteOf(const qor::things::ImageRef& image, const std::optional<ColourSet>& colours,
                           const Rules& r) const {
        if (!scene_.cache)
            return nullptr;
        if (r.useTinted)
            if (const Sprite* t = scene_.cache->tinted(image, packed(kIce)))
                return t;
        if (colours && !r.useTinted)
            return scene_.cache->recoloured(image, *colours);
        return scene_.cache->get(image);
    }

    struct Placed {
        std::uint16_t id = 0;
        const qor::client::Drawable* d = nullptr;
        const TypeArt* art = nullptr;
        float x = 0, y = 0, z = 0;
        bool isLocal = false;
        SightMemory* memory = nullptr;
        Rules rules;
        bool firstPlaced = false;
        float clipBottom = 1e9f;
    };

    void pushImage(Placed& o, const TypeArt& placeArt, const Sprite* sprite, float x, float y) {
        if (!sprite)
            return;
        SceneSprite s;
        const TypeArt& art = *o.art;
        s.key = art.flat ? o.y - 200000 : art.below ? o.y - 100000 : o.y;
        s.x = x - placeArt.halfSize[0];
        s.y = y - placeArt.halfSize[1] - placeArt.z - o.z;
        s.image = sprite;
        s.worldX = o.x;
        s.worldY = o.y;
        s.alpha = o.rules.alpha;
        s.silhouette = o.rules.glows ? 1 : 0;
        if (o.rules.hasTint) {
            s.colour = o.rules.tint;
            s.hasColour = 1;
        }
        if (!o.firstPlaced) {
            o.firstPlaced = true;
            if (o.z < 0)
                o.clipBottom = s.y + sprite->offsetY + sprite->height + o.z;
        }
        s.clipBottom = o.clipBottom;
        s.capAlpha = o.rules.ghost ? 1 : 0;
        setSightHints(s, o.id, *o.d, art, o.rules.noFade || !art.standardDraw, o.z, o.memory, o.isLocal);
        out.push_back(std::move(s));
    }

    template <class F>
    void pushRecorder(const Placed& o, F&& note) {
        auto s = overlaySprite(o.x, o.y);
        s.draw = [note = std::forward<F>(note)](SDL_Renderer*, const Camera&) { note(); };
        setSightHints(s, o.id, *o.d, *o.art, true, o.z, o.memory, o.isLocal);
        out.push_back(std::move(s));
    }

    void pushOverlayHints(const Placed& o, std::size_t from) {
        for (std::size_t i = from; i < out.size(); ++i)
            if (!out[i].typeArt)
                setSightHints(out[i], o.id, *o.d, *o.art, true, o.z, o.memory, o.isLocal);
    }

    void damageRecorder(const Placed& o) {
        if (!(o.art->classes & (live_class::Monster | live_class::Player | live_class::MonsterGenerator)))
            return;
        if (std::find(damaged_.begin(), damaged_.end(), o.id) == damaged_.end())
            return;
        pushRecorder(o, [scene = &scene_, id = o.id] { scene->damageIds.push_back(id); });
    }

    void otherRecorders(const Placed& o) {
        const TypeArt& art = *o.art;
        if (art.specialDraw == kFlagDraw && scene_.font && scene_.fontsOn && (world_.gameFlags & game_flag::FlagNames))
            pushRecorder(o, [scene = &scene_, id = o.id] { scene->flagIds.push_back(id); });
        damageRecorder(o);
        // A thing may carry several marks: each is recorded.
        for (auto marked = std::lower_bound(scene_.markedObjects.begin(), scene_.markedObjects.end(), o.id,
                                            [](const MarkedObject&m, std::uint16_t id) { return m.id < id; });
             marked != scene_.markedObjects.end() && marked->id == o.id; ++marked) {
            const float scale = drawScale(o.id, o.d->type);
            const MarkedRecord record{marked->mark, o.x, o.y, o.y - (o.z + art.zTop) * scale};
            pushRecorder(o, [scene = &scene_, record] { scene->markedRecords.push_back(record); });
        }
        if (art.specialDraw >= kMagicDraw && art.specialDraw <= kPlayerWaypointDraw && scene_.effects)
            pushRecorder(o, [effects = scene_.effects, id = o.id] { effects->markSeen(id); });
    }

    void teamMarker(const Placed& o) {
        const auto team = creatureTeam(scene_, o.id, *o.art);
        if (!team)
            return;
        const auto colour = teamColour(world_, *team);
        if (!colour)
            return;
        const TeamMarker marker{o.x, o.y - o.z - 2 * o.art->zTop, *colour};
        pushRecorder(o, [scene = &scene_, marker] { scene->teamMarkers.push_back(marker); });
    }

    float drawScale(std::uint16_t id, std::uint16_t type) const {
        const auto& t = scene_.drawScales;
        const auto it = std::lower_bound(t.begin(), t.end(), std::make_pair(id, type),
                                         [](const DrawScale& s, const std::pair<std::uint16_t, std::uint16_t>& k) {
                                             return std::make_pair(s.id, s.type) < k;
                                         });
        if (it != t.end() && it->id == id && it->type == type && std::isfinite(it->scale))
            return it->scale;
        return 1;
    }

    void enchantSprites(const Placed& o, const Anchor& anchor, int layer) {
        if (!scene_.effects || !scene_.cache)
            return;
        const std::size_t from = out.size();
        scene_.effects->enchantSprites(anchor, o.id, layer, *scene_.cache, out);
        for (std::size_t i = from; i < out.size(); ++i)
            setSightHints(out[i], o.id, *o.d, *o.art, true, o.z, o.memory, o.isLocal);
    }

    Anchor anchorOf(const Placed& o, const AnimationMemory& m, const TypeArt& placeArt,
                    const qor::things::ImageRef* image, bool character) const {
        Anchor a;
        a.x = o.x;
        a.y = o.y;
        a.left = o.x - placeArt.halfSize[0];
        a.top = o.y - placeArt.halfSize[1] - placeArt.z - o.z;
        if (image && scene_.cache) {
            const int index = scene_.cache->indexOf(*image);
            if (index >= 0) {
                a.image = static_cast<std::uint32_t>(index);
                a.hasImage = 1;
            }
        }
        a.type = o.d->type;
        a.z = o.z;
        a.facing = o.d->facing;
        a.enchantments = o.d->enchantments;
        a.animationState = m.state;
        a.isCharacter = character ? 1 : 0;
        if (invisibleLook(*o.d) && o.id != world_.localId)
            a.visibleWhenInvisible = teammate(o.id) || infravision_ ? 1 : 0;
        else
            a.visibleWhenInvisible = o.d->enabled ? 1 : 0;
        if (!character)
            a.state = o.d->stateByte;
        return a;
    }

    void applyScale(const Placed& o, std::size_t from) {
        const float scale = drawScale(o.id, o.d->type);
        if (scale == 1 || from >= out.size())
            return;
        float px = o.x, py = o.y - o.z;
        const SceneSprite& first = out[from];
        if ((o.art->classes & live_class::Missile) && first.image) {
            px = first.x + first.image->offsetX + first.image->width / 2;
            py = first.y + first.image->offsetY + first.image->height / 2;
        }
        for (std::size_t i = from; i < out.size(); ++i) {
            out[i].scale = scale;
            out[i].pivotX = px;
            out[i].pivotY = py;
        }
    }

    void object(std::uint16_t id, const qor::client::Drawable& d) {
        const TypeArt* art = scene_.art->byType(d.type);
        if (!art || !d.enabled || art->editVisible || stale(id, d, *art))
            return;
        const AnimationMemory m = animation(id, d, *art);
        auto p = position(id, d);
        if (scene_.effects)
            if (const auto h = scene_.effects->heightOverride(id, d.type))
                p.z = *h;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return;

        std::uint32_t selector = d.frameKnown ? d.frame : (id & 0xFFu);
        if (art->specialDraw == kDoorDraw)
            selector = d.stateByteKnown ? d.stateByte : 0;
        else if (art->specialDraw == kBoulderDraw)
            selector = boulderStep(id, *art, p.x, p.y, p.z);

        AnimState q;
        q.facing = scene_.view3d ? scene_.view3d->spriteFacing(d.facing, p.x, p.y) : d.facing;
        q.state = m.state;
        q.variant = selector;
        q.phase = id;
        q.now = now_;
        q.start = m.start;
        q.animating = d.enabled;
        q.flags = static_cast<std::int32_t>(d.xStatus);

        pick_->consider(id, d, *art, p.x, p.y, p.z);
        scene_.pick.candidates.push_back({id, p.x, p.y, p.z});

        Placed o;
        o.id = id;
        o.d = &d;
        o.art = art;
        o.x = p.x;
        o.y = p.y;
        o.z = p.z;
        o.isLocal = id == world_.localId;
        o.rules = rules(id, d, *art, q, p.x, p.y);
        if (o.rules.hidden)
            return;
        SightMemory& memory = sight_[id];
        if (const auto it = scene_.sightMemory.find(id); it != scene_.sightMemory.end())
            memory = it->second;
        o.memory = &memory;

        const std::size_t from = out.size();
        if (art->specialDraw == kNpcDraw)
            npc(o, m, q);
        else if (art->draw.kind == qor::things::DrawKind::PlayerStates)
            player(o, m, q);
        else
            other(o, m, q);
        applyScale(o, from);
    }

    void npc(Placed& o, const AnimationMemory& m, AnimState q) {
        if (!scene_.newPlayerArt)
            scene_.newPlayerArt = scene_.art->byName("NewPlayer");
        const TypeArt* art = *scene_.newPlayerArt;
        const auto record = world_.npcs.find(o.id);
        if (!art || record == world_.npcs.end())
            return;
        const auto& npc = record->second;
        NpcMemory memory;
        if (const auto it = scene_.npcs.find(o.id); it != scene_.npcs.end())
            memory = it->second;
        const std::uint32_t frame = wholeFrame(now_);
        if (!memory.chosen || memory.frame != frame) {
            auto pick = [this](int lo, int hi) {
                return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(lo, hi)(scene_.random));
            };
            const bool hold = o.d->frameKnown && o.d->frame != 0;
            memory.animation =
                qor::client::pickAnimationFrame(m.state, npc.weaponBits, npc.armourBits, hold, memory.remembered, pick);
            memory.frame = frame;
            memory.chosen = true;
        }
        npcs_[o.id] = memory;
        q.state = memory.animation;
        Equipment equipment;
        equipment.armourBits = npc.armourBits;
        equipment.weaponBits = npc.weaponBits;
        const auto parts = layerFrames(art->draw, q, equipment);
        const RecordLook look = npcLook(npc);
        const auto colours = scene_.modifiers ? layerColours(parts, recordLookColours(look), *scene_.modifiers,
                                                             static_cast<std::int32_t>(o.d->enchantments), frame)
                                              : std::vector<ColourSet>(parts.size());
        const Anchor anchor = anchorOf(o, m, *art, parts.empty() ? nullptr : &parts.front().image, true);
        scene_.anchors[o.id] = anchor;
        enchantSprites(o, anchor, 0);
        for (std::size_t i = 0; i < parts.size(); ++i)
            pushImage(o, *art, spriteOf(parts[i].image, colours[i], o.rules), o.x, o.y);
        if (!parts.empty()) {
            const std::size_t overlays = out.size();
            pushStatusMarkers(scene_, o.id, o.d->enchantments, now_, o.x, o.y, out);
            pushCreatureBar(world_, *o.art, o.id, o.x, o.y, o.z, out);
            pushOverlayHints(o, overlays);
            damageRecorder(o);
        }
        enchantSprites(o, anchor, 1);
    }

    void player(Placed& o, const AnimationMemory& m, const AnimState& q) {
        const auto record = world_.players.find(o.id);
        if (record == world_.players.end())
            return;
        const auto& player = record->second;
        if ((player.status & 1) && !o.isLocal)
            return;
        const bool seen = canSee(world_, o.id, o.d->enchantments);
        const auto label = playerLabel(scene_, o.id, player, o.d->enchantments, o.x, o.y);
        if (!o.isLocal && (world_.gameFlags & (game_flag::Solo | game_flag::Quest)) && scene_.hud &&
            scene_.hud->showMeters && seen) {
            const HealthBar bar{o.x,
                                o.y,
                                o.z,
                                std::round(2 * o.art->extentRadius),
                                player.memberHealth,
                                static_cast<std::uint8_t>((player.status >> 10) & 1)};
            pushRecorder(o, [bars = &bars_, bar] { bars->push_back(bar); });
        }
        Equipment equipment;
        equipment.armourBits = player.armourBits;
        equipment.weaponBits = player.weaponBits;
        const ModifierMap armour = outfitModifiers(player.armour), weapons = outfitModifiers(player.weapons);
        const LookColours look = drawableLookColours(&player.look, (player.status & 0x400) ? 4 : 0, &armour, &weapons);
        const auto parts = characterLayers(o.art->draw, q, equipment, look, scene_.modifiers,
                                           static_cast<std::int32_t>(o.d->enchantments), wholeFrame(now_));
        const Anchor anchor = anchorOf(o, m, *o.art, parts.empty() ? nullptr : &parts.front().image, true);
        scene_.anchors[o.id] = anchor;
        enchantSprites(o, anchor, 0);
        const std::size_t first = out.size();
        for (const LookLayer& part : parts)
            pushImage(o, *o.art, spriteOf(part.image, part.colours.value_or(ColourSet{}), o.rules), o.x, o.y);
        const bool drewLayer = out.size() > first;
        if (player.weaponBits & qor::client::weapon_kind::Flag)
            flagMarker(o);
        damageRecorder(o);
        if (!drewLayer)
            placeholders_.push_back({o.x, o.y - o.z});
        if (seen) {
            const std::size_t overlays = out.size();
            pushStatusMarkers(scene_, o.id, o.d->enchantments, now_, o.x, o.y, out);
            pushOverlayHints(o, overlays);
        }
        if (label) {
            const std::size_t overlays = out.size();
            pushNameLabel(scene_, *label, out);
            pushOverlayHints(o, overlays);
        }
        enchantSprites(o, anchor, 1);
    }

    void flagMarker(Placed& o) {
        if (!scene_.flagArt)
            scene_.flagArt = scene_.art->byName("Flag");
        const TypeArt* art = *scene_.flagArt;
        if (!art || !scene_.cache)
            return;
        AnimState q;
        q.facing = 7;
        q.phase = o.id;
        q.now = now_;
        q.animating = true;
        const auto* image = art->frame(q);
        if (!image)
            return;
        std::optional<ColourSet> colours;
        for (const auto& [team, status] : world_.flagStatus)
            if (status.holder == o.id)
                if (const auto c = teamColour(world_, team)) {
                    colours.emplace();
                    for (int slot = 1; slot <= 6; ++slot)
                        colours->set(slot, (*c)[0], (*c)[1], (*c)[2]);
                    break;
                }
        pushImage(o, *art, spriteOf(*image, colours, Rules{}), o.x + 15, o.y - 25);
    }

    void other(Placed& o, const AnimationMemory& m, const AnimState& q) {
        const TypeArt& art = *o.art;
        const auto* image = art.frame(q);
        std::optional<ColourSet> colours;
        if (scene_.modifiers)
            colours = typeLook(art, o.d->modifierKnown ? std::optional<std::uint32_t>(o.d->modifier) : std::nullopt,
                               *scene_.modifiers);
        if (art.specialDraw == kMaidenDraw)
            if (const auto npc = world_.npcs.find(o.id); npc != world_.npcs.end())
                colours = recordLookColours(npcLook(npc->second)).colours;
        const Anchor anchor = anchorOf(o, m, art, image, false);
        scene_.anchors[o.id] = anchor;
        enchantSprites(o, anchor, 0);
        if (image) {
            const std::size_t first = out.size();
            pushImage(o, art, spriteOf(*image, colours, o.rules), o.x, o.y);
            if (art.specialDraw == kMonsterGeneratorDraw && out.size() > first)
                if (const auto* overlay = art.generatorOverlay(q))
                    if (const Sprite* sprite = scene_.cache->get(*overlay)) {
                        SceneSprite copy = out[first];
                        copy.image = sprite;
                        out.push_back(std::move(copy));
                    }
        }
        if (art.specialDraw == kMaidenDraw || art.specialDraw == kMonsterDraw) {
            const std::size_t overlays = out.size();
            pushCreatureBar(world_, art, o.id, o.x, o.y, o.z, out);
            pushOverlayHints(o, overlays);
            teamMarker(o);
        }
        otherRecorders(o);
        enchantSprites(o, anchor, 1);
    }

    LiveScene& scene_;
    const qor::client::World& world_;
    std::vector<SDL_FPoint>& placeholders_;
    std::vector<HealthBar>& bars_;
    double now_ = 0;
    std::optional<MousePick> pick_;
    std::vector<std::uint16_t> damaged_;
    std::set<std::uint16_t> highlighted_;
    bool infravision_ = false;
    bool observer_ = false;
    const qor::client::Drawable* local_ = nullptr;
    float localX_ = 0, localY_ = 0;
    std::uint32_t localTeam_ = 0;
    std::unordered_map<std::uint16_t, AnimationMemory> animations_;
    std::unordered_map<std::uint16_t, NpcMemory> npcs_;
    std::unordered_map<std::uint16_t, BoulderMemory> boulders_;
    std::unordered_map<std::uint16_t, SightMemory> sight_;
};

} // namespace

double liveClock(const LiveScene& scene) {
    if (scene.interpolator) {
        const double t = scene.smoothObjects ? scene.interpolator->renderTime : scene.interpolator->newestTime;
        if (std::isfinite(t))
            return t;
    }
    return scene.world ? static_cast<double>(scene.world->currentFrame) : 0;
}

std::pair<float, float> mouseWorldPoint(const Camera& camera, float mouseX, float mouseY) {
    const float zoom = camera.zoom > 0 ? camera.zoom : 1;
    return {camera.x - static_cast<float>(camera.width) / (2 * zoom) + mouseX / zoom,
            camera.y - static_cast<float>(camera.height) / (2 * zoom) + mouseY / zoom};
}

std::vector<MapView::SceneSprite> liveSprites(LiveScene& scene, std::vector<SDL_FPoint>& placeholders,
                                              std::vector<HealthBar>& healthBars) {
    scene.teamMarkers.clear();
    scene.flagIds.clear();
    scene.damageIds.clear();
    scene.markedRecords.clear();
    scene.namePlates.clear();
    scene.anchors.clear();
    scene.hover = {};
    scene.pick.candidates.clear();
    if (!scene.world || !scene.art)
        return {};
    Frame frame(scene, placeholders, healthBars);
    frame.run();
    return std::move(frame.out);
}

} // namespace qorsdl
