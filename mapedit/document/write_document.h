#pragma once

// A document turned back into a map: its sections, the body bytes and the
// two file images. What the document remembers from reading is used where
// the edits left its part unchanged, so an unedited map comes out as read.

#include "mapedit/document/map_document.h"
#include "qor/crypto/key_table.h"
#include "qor/map/floor_map.h"
#include "qor/map/map_file.h"
#include "qor/map/map_writer.h"
#include "qor/map/wall_map.h"
#include "qor/things/things_fwd.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qor::mapedit {

// The document as a section container (its CRC word left 0).
map::MapFile writeSections(const MapDocument& doc, const things::ThingDb& things);
// The body bytes of the map file with its CRC word, not enciphered.
std::vector<std::uint8_t> mapBytes(const MapDocument& doc, const things::ThingDb& things);
// The same from the document's already encoded map (`map::encodeMap` of its
// sections).
std::vector<std::uint8_t> mapBytes(const MapDocument& doc, std::vector<std::uint8_t> encoded);
// The ".map" and ".qxz" images of the body (`keys`: the installed table by default).
map::MapImages encodeMapFile(const MapDocument& doc, const things::ThingDb& things, const StockKeys& keys = {});

// The WallMap walls and the FloorMap entries in write order.
std::vector<map::Wall> wallList(const MapDocument& doc);
std::vector<map::TilePair> floorList(const MapDocument& doc);

// The cell bounds of a list of walls or floor entries; none for an empty list.
std::optional<Bounds> cellBounds(std::span<const map::Wall> list);
std::optional<Bounds> cellBounds(std::span<const map::TilePair> list);
std::optional<Bounds> wallBounds(const MapDocument& doc);
std::optional<Bounds> floorBounds(const MapDocument& doc);

} // namespace qor::mapedit
