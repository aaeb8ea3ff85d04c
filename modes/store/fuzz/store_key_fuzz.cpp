// Random bytes as keys and as texts for key parts: keyProblem never fails,
// every part keyPartOf makes passes the key rules, and a valid key joined
// of such parts stays valid.
#include "modes/store/store_keys.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::modes::script;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string problem = keyProblem(text);
    if (problem.empty() && (text.empty() || text.size() > kMaxKeyBytes))
        std::abort();
    const auto part = keyPartOf(text);
    if (part) {
        if (part->empty() || part->size() > kMaxKeyPartBytes || !keyProblem(*part).empty())
            std::abort();
        if (!keyProblem("a/" + *part).empty() && part->size() + 2 <= kMaxKeyBytes)
            std::abort();
    } else if (size * 1 <= 21) {
        // 21 bytes make at most 63 letters.
        std::abort();
    }
    return 0;
}
