#include "qorcontent/gamefiles/record_media.h"

#include "qor/strings/text_conversion.h"

#include <algorithm>
#include <filesystem>

namespace videotools::content {

namespace {

// Tiles and walls cycle through their pictures at this many game frames each.
constexpr std::int32_t kTileFrameDelay = 15;

void addImages(RecordMedia& media, const std::vector<qor::things::ImageRef>& images) {
    for (const qor::things::ImageRef& image : images)
        media.images.push_back(image.index);
}

void addStems(RecordMedia& media, const std::vector<std::string>& files) {
    for (const std::string& file : files)
        media.sounds.push_back(std::filesystem::path(file).stem().string());
}

// Whether id (read as signed) names an element of a collection of `size`.
bool within(std::uint32_t id, std::size_t size) {
    return static_cast<std::int32_t>(id) >= 0 && id < size;
}

void thingMedia(RecordMedia& media, const qor::things::ThingDb& db, RecordKind kind, std::uint32_t id) {
    switch (kind) {
        case RecordKind::Type:
            if (within(id, db.types.size())) {
                const auto& icon = db.types[id].menuIcon;
                if (icon && icon->index >= 0)
                    media.images.push_back(icon->index);
            }
            break;
        case RecordKind::Spell:
            if (within(id, db.spells.size()))
                media.images.push_back(db.spells[id].icon.index);
            break;
        case RecordKind::Ability:
            if (within(id, db.abilities.size())) {
                for (const qor::things::ImageRef& icon : db.abilities[id].icons)
                    media.images.push_back(icon.index);
                media.frameDelay = kTileFrameDelay;
            }
            break;
        case RecordKind::SoundEvent:
            if (within(id, db.sounds.size()))
                addStems(media, db.sounds[id].samples);
            break;
        case RecordKind::Avnt:
            if (within(id, db.soundOverrides.size()) && db.soundOverrides[id].samples)
                addStems(media, *db.soundOverrides[id].samples);
            break;
        case RecordKind::Floor:
            if (within(id, db.floors.size())) {
                addImages(media, db.floors[id].images);
                media.frameDelay = kTileFrameDelay;
            }
            break;
        case RecordKind::Edge:
            if (within(id, db.edges.size())) {
                addImages(media, db.edges[id].images);
                media.frameDelay = kTileFrameDelay;
            }
            break;
        case RecordKind::Wall:
            if (within(id, db.walls.size())) {
                // A variant shows by its first placed image.
                for (const auto& variants : db.walls[id].directions)
                    for (const qor::things::WallVariant& variant : variants)
                        media.images.push_back(variant[0].image.index);
                media.frameDelay = kTileFrameDelay;
            }
            break;
        case RecordKind::NamedImage:
            if (within(id, db.images.size())) {
                const qor::things::ImageRecord& record = db.images[id];
                if (record.image) {
                    media.images.push_back(record.image->index);
                } else if (record.animation) {
                    addImages(media, record.animation->frames);
                    media.frameDelay = record.animation->frameDelay;
                }
            }
            break;
        default:
            break;
    }
}

} // namespace

RecordMedia recordMedia(const GameFiles& files, const RecordRef& ref) {
    RecordMedia media;
    switch (ref.kind) {
        case RecordKind::String:
            if (files.strings && within(ref.id, files.strings->labels.size())) {
                const auto& strings = files.strings->labels[ref.id].strings;
                if (!strings.empty())
                    media.text = qor::strings::toUtf8(strings.front().text);
            }
            return media;
        case RecordKind::Audio:
            if (files.audio && within(ref.id, files.audio->entries.size()))
                media.sounds.push_back(files.audio->entries[ref.id].name);
            return media;
        default:
            break;
    }
    if (!files.things)
        return media;
    thingMedia(media, *files.things, ref.kind, ref.id);
    media.images.erase(std::remove(media.images.begin(), media.images.end(), -1), media.images.end());
    return media;
}

std::string typeText(const GameFiles& files, const RecordRef& ref) {
    if (ref.kind != RecordKind::Type || !files.things || !within(ref.id, files.things->types.size()))
        return {};
    const qor::things::ThingType& type = files.things->types[ref.id];
    std::string text = type.name + '\n';
    for (const std::string& line : type.lines) {
        text += "    ";
        text += line;
        text += '\n';
    }
    return text;
}

} // namespace videotools::content
