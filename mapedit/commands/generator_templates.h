#pragma once

// A monster generator keeps the monsters it spawns as whole object records
// with their items. These turn a stored template into document records and
// back, name the type codes the map stores types under, and carry an edit
// of a template's scratch document over to the generator's record.

#include "mapedit/commands/new_objects.h"
#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"

#include "qor/map/xfer_monster_generator.h"
#include "qor/things/things_fwd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qor::mapedit {

using GeneratorTemplate = map::xfer::MonsterGenerator::Template;

// A template's place: the generator object, its group and its index there.
struct TemplateKey {
    std::uint32_t generator = 0;
    std::uint64_t group = 0;
    std::uint64_t index = 0;

    bool operator==(const TemplateKey&) const = default;
};

// The template, or null when the key names none.
const GeneratorTemplate* templateAt(const MapDocument& doc, const TemplateKey& key);

// The document record of the template's monster; none for records that
// don't read (bad bytes, an unknown type).
std::optional<DocObject> decodeTemplate(const GeneratorTemplate& tmpl, const things::ThingDb& things);

// The stored form of one document object, its inventory counted in the
// document; type code 0. FormatError for an inventory the record can't hold.
map::ObjectRecord encodeTemplateRecord(const MapDocument& doc, const things::ThingDb& things, std::uint32_t id);

// A template whose monster is the record. Given an old template of the same
// type, it keeps the old items and type code, and the monster's inventory
// count covers the items the old monster carried directly.
GeneratorTemplate templateFromObject(const DocObject& object, const things::ThingDb& things,
                                     const GeneratorTemplate* old = nullptr);

// A template whose monster is a new object of the type.
GeneratorTemplate templateOfType(NewObjects& maker, std::string_view typeName);

// The type a code names: from 0x8000 the database's types, from 1 the
// document's ObjectTOC; empty for none.
std::string typeNameOfCode(const MapDocument& doc, std::uint16_t code, const things::ThingDb& things);
// The code of a type: its ObjectTOC code, else 0x8000 plus its database
// index; 0 for none.
std::uint16_t typeCodeOfName(const MapDocument& doc, std::string_view name, const things::ThingDb& things);

// The template unpacked into a scratch document: its monster as object 1,
// its items as objects 2, 3, ... in stored order under their carriers. None
// when the key names no template or its records don't read.
std::optional<MapDocument> templateDocument(const MapDocument& doc, const TemplateKey& key,
                                            const things::ThingDb& things);

// The template a scratch document describes (`old`: the template it was
// made from). FormatError unless it holds exactly one top-level object or
// when an item's type has no code.
GeneratorTemplate documentToTemplate(const MapDocument& doc, const MapDocument& scratch, const things::ThingDb& things,
                                     const GeneratorTemplate& old);

// The edit of the real document that gives the generator the template as
// the edit of its scratch document leaves it.
Edit editTemplate(const MapDocument& doc, const TemplateKey& key, const Edit& inner, const things::ThingDb& things);

} // namespace qor::mapedit
