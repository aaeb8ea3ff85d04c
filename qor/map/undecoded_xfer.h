#pragma once

#include <cstdint>
#include <vector>

namespace qor {
class ByteReader;
class ByteWriter;
} // namespace qor

namespace qor::map::xfer {

// Stands in for a record kind whose fields are not decoded yet: it keeps the
// kind's bytes exactly as stored and writes them back unchanged. It takes
// everything from the reader's position to the end, so it only frames data
// correctly when the reader ends with the record (as the map decoder's does).
struct UndecodedXfer {
    std::vector<std::uint8_t> bytes;

    bool operator==(const UndecodedXfer&) const = default;
};

void readUndecoded(ByteReader& r, UndecodedXfer& out);
// One put of all the bytes.
void putUndecoded(ByteWriter& w, const UndecodedXfer& in);

} // namespace qor::map::xfer
