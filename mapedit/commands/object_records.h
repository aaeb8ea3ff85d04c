#pragma once

// The commands that change whole object records: replacing records, a new
// thing type, fresh type data and the header's details switch.

#include "mapedit/commands/new_objects.h"
#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qor::mapedit {

// The create flags where no maker is at hand.
inline constexpr std::uint32_t defaultCreateFlags = 0x1000000u;

// One ReplaceObjects op of the listed records that name an object and differ
// from its record, in list order; the empty edit when none does.
Edit replaceObjects(const MapDocument& doc, const std::vector<ObjectEntry>& records, std::string label);

// Gives the objects the new type: a new object of it in each one's place,
// keeping its extent, script id, inventory place, stored framing, details
// and facing.
Edit changeType(const MapDocument& doc, NewObjects& maker, const std::set<std::uint32_t>& ids,
                std::string_view typeName);

// Gives the objects the kind data of a new object of their own type.
Edit resetTypeData(const MapDocument& doc, NewObjects& maker, const std::set<std::uint32_t>& ids);

// A copy with header details (given `flags` when it had none) and the
// optional parts its header version calls for.
DocObject withHeaderDetails(DocObject object, std::uint32_t flags);

// Adds or removes one object's header details. Removing them from an object
// that carries items throws FormatError.
Edit setHeaderDetails(const MapDocument& doc, std::uint32_t id, bool on, NewObjects* maker);

} // namespace qor::mapedit
