#pragma once

// Little helpers for the map section tests: the running CRC that a given
// split into puts must produce, and a put run on a fresh folding writer. The
// hand-made bytes (so the tests do not lean on the writers they check) and the
// text of a failure come from the shared test byte builder.

#include "qor/core/byte_writer.h"
#include "qor/core/crc32.h"
#include "testdata/byte_builder.h"

#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace qor::testing {

// Hand-made bytes come from the shared builder; these helpers add the
// folding checks that the section tests share.
using testdata::ByteBuilder;
using testdata::Bytes;
using testdata::errorOf;

// The CRC a folding writer ends with when `bytes` were put in pieces of the
// given sizes (a size of 0 is a put of nothing, which still takes a step).
inline std::uint32_t crcOfPuts(const Bytes& bytes, const std::vector<std::size_t>& putSizes) {
    if (std::accumulate(putSizes.begin(), putSizes.end(), std::size_t{0}) != bytes.size())
        throw std::logic_error("put sizes do not add up to the bytes");
    std::uint32_t crc = 0xFFFFFFFFu;
    std::size_t at = 0;
    for (std::size_t n : putSizes) {
        crc = crc32Update(crc, bytes.data() + at, n);
        at += n;
    }
    return crc;
}

// Runs a put operation on a fresh folding writer: its bytes and its CRC.
struct Folded {
    Bytes bytes;
    std::uint32_t crc = 0;
};
template <typename Put>
Folded foldedPut(Put put) {
    ByteWriter w;
    w.crcOn = true;
    put(w);
    return {std::move(w.bytes), w.crc};
}

// Put sizes repeated: {1, 1} x 3 -> {1, 1, 1, 1, 1, 1}.
inline std::vector<std::size_t> repeatPuts(const std::vector<std::size_t>& pattern, std::size_t times) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < times; ++i)
        out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
}
inline std::vector<std::size_t> joinPuts(std::initializer_list<std::vector<std::size_t>> parts) {
    std::vector<std::size_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace qor::testing
