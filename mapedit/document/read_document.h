#pragma once

// A map read into a document, with what writing it back byte for byte needs.

#include "mapedit/document/map_document.h"
#include "qor/crypto/key_table.h"
#include "qor/map/map_file.h"
#include "qor/map/object_data.h"
#include "qor/map/object_toc.h"
#include "qor/things/things_fwd.h"

#include <filesystem>
#include <vector>

namespace qor::mapedit {

// Throws FormatError for what the editor can't represent (texts beginning
// "map editor: ") and passes on the section readers' errors.
MapDocument readDocument(const map::MapFile& file, const things::ThingDb& things);

// Loads, deciphers (`keys`: the installed table by default) and reads a
// ".map" file; the document is named after the file's stem.
MapDocument loadDocument(const std::filesystem::path& path, const things::ThingDb& things, const StockKeys& keys = {});

// Fills the document's objects and nextObjectId from the stored records.
void readObjects(MapDocument& doc, std::vector<map::ObjectTocEntry> toc, const std::vector<map::ObjectRecord>& records,
                 const things::ThingDb& things);

} // namespace qor::mapedit
