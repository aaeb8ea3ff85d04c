#pragma once

#include "qor/core/byte_writer.h"

#include <cstdint>
#include <string_view>

namespace videotools::content {

// The small byte forms that every section of thing.bin is made of. Each one
// refuses a value its reader would read back differently, so a failed put
// leaves a half-written output that the caller throws away.

// u8 length, then the bytes. Longer than 255 bytes: std::length_error.
void putShortText(qor::ByteWriter& out, std::string_view text);
// u16 length, then the bytes. Longer than 65535 bytes: std::length_error.
void putLongText(qor::ByteWriter& out, std::string_view text);
// The first four characters of the tag name in reverse order ("THNG" -> G N H T);
// a shorter name is padded with blanks first.
void putTag(qor::ByteWriter& out, std::string_view tagName);
// Zero bytes up to the next multiple of 8 from the start of the output, then a u64.
void putAlignedCount(qor::ByteWriter& out, std::uint64_t count);

} // namespace videotools::content
