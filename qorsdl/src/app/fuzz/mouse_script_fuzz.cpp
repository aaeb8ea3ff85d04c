// Random --mouse-script texts: the parser may not crash, keeps at most one
// record per entry, and every key record it keeps holds a key code in range.

#include "qorsdl/src/app/launch_options.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto records = qorsdl::parseMouseScript(text);
    const auto entries = static_cast<std::size_t>(std::count(text.begin(), text.end(), ';') +
                                                  std::count(text.begin(), text.end(), '\n')) +
                         1;
    if (records.size() > entries)
        std::abort();
    for (const auto& r : records)
        if (r.kind == 8 && !(std::isfinite(r.x) && r.x >= 0 && r.x <= 2147483647.0f))
            std::abort();
    return 0;
}
