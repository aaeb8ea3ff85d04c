#pragma once

// Values taken one after another from a fuzzer's bytes; past the end every
// value reads as zero, so a short input is still a whole case.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qor::testdata {

struct FuzzInput {
    const std::uint8_t* data;
    std::size_t size;

    template <typename T>
    T take() {
        T v{};
        const std::size_t n = size < sizeof(T) ? size : sizeof(T);
        std::memcpy(&v, data, n);
        data += n;
        size -= n;
        return v;
    }
};

} // namespace qor::testdata
