#pragma once

// Forward declarations of qor_core's classes, for headers that only name them.
namespace qor {
class ByteReader;
class ByteWriter;
class FormatError;
} // namespace qor
