// Reads random text as a categories file: it reads or is refused with a
// FormatError, never anything else; what it reads, written out and read
// again, gives back the same categories, and writing that again gives the
// same text. The scan is linear, so even long inputs finish at once.

#include "mapedit/placing/object_categories.h"

#include "qor/core/format_error.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::mapedit;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<Category> read;
    try {
        read = readCategories(text);
    } catch (const qor::FormatError&) {
        return 0;
    }
    const std::string written = writeCategories(read);
    const std::vector<Category> again = readCategories(written);
    if (again != read) {
        std::fprintf(stderr, "categories: writing and reading back changed them\n");
        std::abort();
    }
    if (writeCategories(again) != written) {
        std::fprintf(stderr, "categories: a second write differs\n");
        std::abort();
    }
    return 0;
}
