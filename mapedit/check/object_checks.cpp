// The map check's pass over the objects: their headers, what the stock game
// mishandles in some record kinds, what the game leaves out, and whether each
// record reads back as it writes.

#include "mapedit/check/map_checker.h"

#include "mapedit/document/map_document.h"
#include "mapedit/document/thing_types.h"
#include "mapedit/document/unseen_objects.h"
#include "mapedit/grid/grid_geometry.h"
#include "qor/map/object_xfer.h"
#include "qor/map/xfer_registry.h"

#include <map>
#include <new>
#include <optional>

namespace qor::mapedit {

namespace {

std::string number(std::uint64_t value) {
    return std::to_string(value);
}

} // namespace

void MapChecker::checkObjects() {
    std::map<std::uint32_t, std::size_t> perExtent;
    bool playerStart = false;
    for (const auto& [id, o] : doc_.objects) {
        ++perExtent[o.header.extent];
        playerStart = playerStart || o.typeName == "PlayerStart";
        const std::string where = "object " + number(o.header.extent) + " (" + o.typeName + ")";

        // A crafted record may throw anything the codecs know; each becomes an
        // issue of its object.
        std::optional<map::XferTypeInfo> type;
        try {
            type = requireType(things_, o.typeName);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            addError(where, e.what());
            continue;
        }

        const map::ObjectHeader& h = o.header;
        if (h.version < map::minObjectHeaderVersion || h.version > map::maxObjectHeaderVersion)
            addError(where, "header version " + number(h.version));
        if (h.details && h.details->scriptName.size() > 255)
            addError(where, "script name longer than 255 bytes");
        if (o.carrier != 0 && !doc_.objects.contains(o.carrier))
            addError(where, "inventory owner is gone");
        if (const auto* exit = std::get_if<map::xfer::Exit>(&o.xfer)) {
            if (exit->map.substr(0, exit->map.find('\0')).size() > 79)
                addError(where,
                         "the map name is longer than the game's 79 bytes (it runs over the exit's point: "
                         "OB-207)");
        } else if (const auto* glyph = std::get_if<map::xfer::Glyph>(&o.xfer)) {
            if (glyph->spells.size() > 5)
                addWarning(
                    where,
                    "more than 5 glyph spells: the game's glyph holds 5 and the rest run over its data (OB-024)");
        } else if (const auto* gen = std::get_if<map::xfer::MonsterGenerator>(&o.xfer)) {
            for (std::uint8_t rate : gen->rates)
                if (rate > 4)
                    addWarning(where,
                               "a spawn rate past 4: the game takes an address as the interval and never "
                               "spawns (OB-206)");
            if (o.recordVersion > 62 && gen->mode == 0)
                addWarning(where, "its spawn mode is 0: it never spawns");
            for (const auto& group : gen->groups)
                for (const auto& tmpl : group)
                    for (const map::ObjectRecord& item : tmpl.inventory)
                        if (typeCodeName(doc_, item.typeId, things_).empty())
                            addError(where, tmpl.typeName + " (a monster it makes) carries an item whose type id " +
                                                number(item.typeId) + " names no type");
        } else if (std::holds_alternative<map::xfer::Door>(o.xfer) && o.carrier == 0) {
            // A door stands in a gap of its wall: on a wall's cell it lies
            // across the wall, which blocks the way it should open.
            if (const auto cell = wallCellUnder({h.x, h.y}); cell && doc_.walls.contains(*cell))
                addWarning(where, "stands on the wall at " + number(cell->x) + "," + number(cell->y) +
                                      ": the wall stays under it and blocks the way (take the wall out where the "
                                      "door goes)");
        } else if (const auto* trigger = std::get_if<map::xfer::Trigger>(&o.xfer)) {
            const auto w = static_cast<std::int32_t>(trigger->sizeX);
            const auto hgt = static_cast<std::int32_t>(trigger->sizeY);
            if (w < 0 || w > 60 || hgt < 0 || hgt > 60)
                addWarning(where, "a size past 60 (the server takes 60; the client draws it as stored) or below 0");
        }

        if (const auto why = unseenInGame(o, things_))
            addWarning(where, "never shows in the game: " + *why);

        try {
            map::ObjectXfer record;
            record.version = o.recordVersion;
            record.header = o.header;
            const std::uint64_t base = record.headerSize();
            const std::vector<std::uint8_t> first = map::writeXfer(o.xfer, o.recordVersion, type->bits(), base);
            const map::XferRecord back =
                map::readXfer(type->kind, o.recordVersion, first.data(), first.size(), type->bits(), base);
            if (map::writeXfer(back, o.recordVersion, type->bits(), base) != first)
                addError(where, "type data doesn't read back the same");
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            addError(where, std::string("type data: ") + e.what());
        }
    }

    for (const auto& [extent, count] : perExtent)
        if (count > 1)
            addWarning("extent " + number(extent), number(count) + " objects share it (links and groups name extents)");
    if (!playerStart && (doc_.info.gameTypes & 0x3u) == 0)
        addWarning("ObjectData", "no PlayerStart: nobody can join");
}

} // namespace qor::mapedit
