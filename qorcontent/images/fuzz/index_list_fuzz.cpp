// parseIndexList over random texts and counts: the indices sorted, each once,
// each below the count, and every one the text names (checked one by one
// with parseIndex on its parts); or std::invalid_argument "not an index: ".

#include "qorcontent/images/index_list.h"

#include "testdata/fuzz_input.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qor::testdata::FuzzInput in{data, size};
    // Counts up to a few hundred thousand, as an image bag holds; beyond that
    // a range alone could ask for more memory than the fuzzer grants.
    const std::uint64_t count = in.take<std::uint32_t>() % 300000;
    const std::string_view text(reinterpret_cast<const char*>(in.data), in.size);
    std::vector<std::uint32_t> indices;
    try {
        indices = videotools::parseIndexList(text, count);
    } catch (const std::invalid_argument& e) {
        if (std::string_view(e.what()).rfind("not an index: ", 0) != 0)
            __builtin_trap();
        return 0;
    }
    for (std::size_t i = 0; i < indices.size(); ++i)
        if (indices[i] >= count || (i > 0 && indices[i - 1] >= indices[i]))
            __builtin_trap();
    // Each single index the text names, below the count, is in the list.
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view part = text.substr(start, comma - start);
        if (part.find('-') == std::string_view::npos && part.find_first_not_of(' ') != std::string_view::npos) {
            const auto n = static_cast<std::uint64_t>(videotools::parseIndex(part));
            if (n < count && !std::binary_search(indices.begin(), indices.end(), static_cast<std::uint32_t>(n)))
                __builtin_trap();
        }
        start = comma + 1;
    }
    return 0;
}
