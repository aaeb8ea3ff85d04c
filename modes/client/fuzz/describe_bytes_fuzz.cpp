// Raw bytes through the printer of script values: nothing may crash, and the
// text stays short whatever the bytes hold.
#include "modes/client/value_printer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = qor::modes::script::describeBytes({data, size});
    // 300 bytes, then at most one more value's text and the closing braces.
    if (text.empty() || text.size() > 1200)
        std::abort();
    return 0;
}
