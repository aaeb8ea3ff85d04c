#pragma once

// The maker of new object records the object commands lean on: the record
// the game gives a new object of a type, and the create flags it gets.

#include "mapedit/document/map_document.h"

#include "qor/things/things_fwd.h"

#include <cstdint>
#include <string_view>

namespace qor::mapedit {

class NewObjects {
public:
    virtual ~NewObjects() = default;
    // A new object of the type at the point, carrier 0 and type code 0.
    // Throws FormatError for a type the game can't make.
    virtual DocObject newObject(std::string_view type, float x, float y) = 0;
    // The create flags a new object of the type gets.
    virtual std::uint32_t defaultFlags(std::string_view type) = 0;
    virtual const things::ThingDb& things() const = 0;
};

// The maker, or FormatError "map editor: no object maker in this build"
// where the editor has none to lend.
NewObjects& requireMaker(NewObjects* maker);

} // namespace qor::mapedit
