#include "qorcontent/catalog/export_manifests.h"

#include "qorcontent/catalog/catalog.h"
#include "qorcontent/catalog/export_names.h"
#include "qorcontent/catalog/json_writer.h"

#include <fmt/format.h>

namespace videotools {

namespace {

constexpr int kMaskScale = 32;

} // namespace

bool isJsonWholeNumber(std::string_view text) {
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    // JSON has no leading zeros: "007" stays a text.
    return text.size() == 1 || text.front() != '0';
}

void writeSourceJson(JsonWriter& json, const SourceFiles& files) {
    json.key("source");
    json.open('{');
    json.field("videoBag", files.videoBag.generic_string());
    json.field("videoIdx", files.videoIdx.generic_string());
    json.field("thingBin", files.thingBin.generic_string());
    json.close('}');
}

void writeEntryJson(JsonWriter& json, const CatalogEntry& entry) {
    json.key("entry");
    json.open('{');
    json.field("name", entry.name);
    json.field("source", entry.source);
    if (!entry.detail.empty())
        json.field("drawType", entry.detail);
    if (entry.typeId != 0) {
        json.key("thingId");
        json.literal(std::to_string(entry.typeId));
    }
    if (!entry.lines.empty()) {
        json.key("attributes");
        json.open('[');
        for (const auto& line : entry.lines) {
            json.beforeValue();
            json.string(line);
        }
        json.close(']');
    }
    json.close('}');
}

void writeSequenceJson(JsonWriter& json, const Sequence& sequence) {
    json.field("path", sequence.title());
    if (!sequence.group.empty())
        json.field("group", sequence.group);
    json.field("name", sequence.name);
    if (!sequence.kind.empty())
        json.field("kind", sequence.kind);
    if (sequence.frameDelay >= 0) {
        json.field("frameDelay", sequence.frameDelay);
        json.field("gameFramesPerFrame", sequence.frameDelay + 1);
    }
    if (sequence.state >= 0)
        json.field("state", sequence.state);
    if (!sequence.sound.empty())
        json.field("sound", sequence.sound);
    json.field("trackKind", trackKindName(sequence.trackKind));
    json.key("tracks");
    json.open('[');
    for (const Track& track : sequence.tracks) {
        json.open('{');
        json.field("name", track.name);
        json.key("frames");
        json.literal(std::to_string(track.frames.size()));
        json.close('}');
    }
    json.close(']');
    if (!sequence.info.empty()) {
        json.key("info");
        json.open('{');
        for (const auto& [key, value] : sequence.info) {
            json.key(key);
            if (isJsonWholeNumber(value))
                json.literal(value);
            else {
                json.beforeValue();
                json.string(value);
            }
        }
        json.close('}');
    }
}

void writeMaskLegendJson(JsonWriter& json) {
    json.key("masks");
    json.open('{');
    json.field("encoding", fmt::format("8-bit grey PNG, value = code * {}", kMaskScale));
    json.field("material",
               "0 plain colour, n = material slot n-1: the pixel holds a grey intensity the game "
               "multiplies by that slot's colour");
    json.field("edge", "0 leave what is there, 1 the edge's own colour, 2 the floor being blended in");
    json.close('}');
}

} // namespace videotools
