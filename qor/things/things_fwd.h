#pragma once

// Forward declarations of qor_things' types, for headers that only name them.
namespace qor::things {
class ThingDb;
struct ThingType;
struct DrawRecord;
} // namespace qor::things
