#include "qorsdl/src/draw/session_images.h"

#include "qor/things/thing_type.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

namespace qorsdl {
namespace {

// MISSILE, FOOD, KEY, WAND, FIRE, WEAPON, ARMOR, TREASURE, FLAG,
// CLIENT_PERSIST, CLIENT_PREDICT, PICKUP: things a player can carry.
constexpr std::uint32_t kCarriedClasses = 0xFB003051u;
constexpr auto kPlayerDraw = qor::things::DrawKind::PlayerStates;

} // namespace

PreloadList sessionImages(const qor::things::ThingDb& things, ThingArt& art, SpriteCache& cache, std::string* summary) {
    std::unordered_set<int> referenced, listed;
    std::vector<PreloadImage> players, carried, icons, named, shown;
    std::size_t carriedTypes = 0;
    const qor::video::ImagePack* pack = cache.imagePack();
    auto lsName = [&](int id) { return pack && pack->name(static_cast<std::size_t>(id)).starts_with("LS_"); };
    auto reference = [&](const qor::things::ImageRef& image) {
        const int id = cache.indexOf(image);
        if (id >= 0)
            referenced.insert(id);
        return id;
    };
    auto add = [&](int id, std::vector<PreloadImage>& group, std::uint8_t recolour) {
        if (id < 0 || !cache.hdEntry(id) || lsName(id) || !listed.insert(id).second)
            return;
        group.push_back({id, 0, recolour});
    };

    for (const qor::things::ThingType& type : things.types) {
        const TypeArt* typeArt = art.byName(type.name);
        if (type.menuIcon)
            reference(*type.menuIcon);
        if (type.prettyImage)
            reference(*type.prettyImage);
        if (!typeArt)
            continue;
        typeArt->forEachImage([&](const qor::things::ImageRef& image) { reference(image); });
        if (typeArt->draw.kind == kPlayerDraw) {
            auto part = [&](const std::optional<qor::things::FacingFrames>& frames) {
                if (!frames)
                    return;
                for (const auto& list : *frames)
                    for (const auto& frame : list)
                        add(reference(frame), players, 1);
            };
            for (const auto& state : typeArt->draw.playerStates) {
                if (!state)
                    continue;
                part(state->naked);
                for (const auto& armour : state->armorParts)
                    part(armour);
                for (const auto& weapon : state->weaponParts)
                    part(weapon);
            }
        } else if ((typeArt->classes & kCarriedClasses) && !typeArt->editVisible) {
            ++carriedTypes;
            const std::uint8_t recolour = typeArt->wornKind != 0 ? 1 : 0;
            typeArt->forEachImage(
                [&](const qor::things::ImageRef& image) { add(cache.indexOf(image), carried, recolour); });
            if (type.menuIcon)
                add(cache.indexOf(*type.menuIcon), carried, 0);
            if (type.prettyImage)
                add(cache.indexOf(*type.prettyImage), carried, 0);
        }
    }
    for (const auto& record : things.images) {
        if (record.image)
            add(reference(*record.image), named, 0);
        if (record.animation)
            for (const auto& frame : record.animation->frames)
                add(reference(frame), named, 0);
    }
    for (const auto& spell : things.spells) {
        add(reference(spell.icon), icons, 0);
        add(reference(spell.iconEnabled), icons, 0);
    }
    for (const auto& ability : things.abilities)
        for (const auto& icon : ability.icons)
            add(reference(icon), icons, 0);
    for (const auto& floor : things.floors)
        for (const auto& image : floor.images)
            reference(image);
    for (const auto& edge : things.edges)
        for (const auto& image : edge.images)
            reference(image);
    for (const auto& wall : things.walls)
        for (const auto& facing : wall.directions)
            for (const auto& variant : facing)
                for (const auto& slot : variant)
                    if (slot.image.index >= 0 || !slot.image.name.empty())
                        reference(slot.image);
    for (const int id : cache.hdImageIds())
        if (!referenced.count(id) && !listed.count(id) && !lsName(id))
            shown.push_back({id, 0, 0});

    auto area = [&](const PreloadImage& image) {
        const qor::video::PackEntry& e = pack->entries()[static_cast<std::size_t>(image.id)];
        return std::uint64_t{e.width} * e.height;
    };
    auto bySize = [&](const PreloadImage& a, const PreloadImage& b) { return area(a) < area(b); };
    if (pack) {
        std::stable_sort(named.begin(), named.end(), bySize);
        std::stable_sort(shown.begin(), shown.end(), bySize);
    }

    PreloadList list;
    list.name = "session";
    for (auto* group : {&players, &carried, &icons, &named, &shown})
        list.images.insert(list.images.end(), group->begin(), group->end());
    if (summary)
        *summary = fmt::format("players {}, carried things {} ({} types), named images {}, icons {}, interface {}",
                               players.size(), carried.size(), carriedTypes, named.size(), icons.size(), shown.size());
    return list;
}

} // namespace qorsdl
