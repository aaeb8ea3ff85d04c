// The automation steps' argument readers over random text: the at-sign
// rewrite, the number scan, the float split, the live fields, the wait count.

#include "qorsdl/src/editor/core/step_parsers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy: a read past the text shows as a heap overflow.
    const std::string text(reinterpret_cast<const char*>(data), size);
    using namespace qorsdl::editor;
    (void)scanNumbers(text);
    (void)readWaitCount(text);
    (void)rewriteViewRelative(text, 2944.0f, 17.5f);
    if (const auto f = parseFloatArguments(text); f && f->window.size() >= text.size())
        std::abort();
    if (const auto l = parseLiveFields(text); l && (l->name.size() > 63 || l->type.size() > 63 || l->name.empty()))
        std::abort();
    (void)parseChatArguments(text);
    return 0;
}
