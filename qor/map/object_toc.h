#pragma once

#include "qor/core/core_fwd.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qor::map {

// The "ObjectTOC" section: the small numbers by which a map's object records
// name their thing types.
struct ObjectTocEntry {
    std::uint16_t id = 0;
    std::string name;

    bool operator==(const ObjectTocEntry&) const = default;
};

struct ObjectToc {
    std::uint16_t version = 1;
    std::vector<ObjectTocEntry> entries;

    bool operator==(const ObjectToc&) const = default;
};

ObjectToc readObjectToc(std::span<const std::uint8_t> bytes);
void putObjectToc(ByteWriter& w, const ObjectToc& toc);
std::vector<std::uint8_t> writeObjectToc(const ObjectToc& toc);

} // namespace qor::map
