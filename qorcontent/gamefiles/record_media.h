#pragma once
// What a picked record looks and sounds like: its pictures from the image
// bag, the sounds it can play and a string's text; and a thing type's
// definition as thing.bin gives it.

#include "qorcontent/gamefiles/game_files.h"
#include "qorcontent/gamefiles/record_index.h"

#include <cstdint>
#include <string>
#include <vector>

namespace videotools::content {

struct RecordMedia {
    std::vector<std::int32_t> images; // image-bag indices; never -1
    std::int32_t frameDelay = 0;      // 0: not an animation
    std::vector<std::string> sounds;  // file stems or sound-bag entry names
    std::string text;                 // a string record's text
};

// Empty for records without media, missing tables and ids out of range.
RecordMedia recordMedia(const GameFiles& files, const RecordRef& ref);

// A thing type's name and its "KEY = value" lines indented by four spaces,
// each line ended by a line feed; empty for anything else.
std::string typeText(const GameFiles& files, const RecordRef& ref);

} // namespace videotools::content
