// Random map-script programs through the story-scene walk: the input is
// cut into functions of code words; the walk must stay inside each
// function's code and the function list, whatever the words say.

#include "modes/coop/story_scenes.h"

#include "script/program.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qor::script::Program p;
    p.functions.emplace_back();
    for (std::size_t at = 0; at + 4 <= size; at += 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, data + at, 4);
        // A word of all ones starts the next function.
        if (word == 0xFFFFFFFFu) {
            p.functions.emplace_back();
            continue;
        }
        // Small numbers keep opcodes, builtins and function indices in range
        // often enough to reach the walk's branches.
        p.functions.back().code.push_back(word % 4 == 0 ? word : word % 256);
    }
    for (std::int32_t f = -1; f <= static_cast<std::int32_t>(p.functions.size()); ++f)
        (void)qor::coop::playsStoryScene(p, f);
    return 0;
}
