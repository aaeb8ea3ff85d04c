#pragma once

// The reader of window files (".wnd"): 8-bit text that lays out one
// top-level window and its children. Forgiving: unknown words are skipped,
// malformed numbers read as 0; it fails only when the file holds no window,
// ends inside one, or nests windows deeper than kMaxWindowDepth.

#include "qorsdl/src/gui/window_desc.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl::gui {

// Windows nest a few levels in real files; deeper is refused so that a
// crafted file cannot exhaust the stack.
inline constexpr int kMaxWindowDepth = 64;
// The longest value the reader collects; a type word's longest kept length.
inline constexpr std::size_t kMaxValueLength = 255;
inline constexpr std::size_t kMaxTypeNameLength = 63;

// The state of one parse.
class WindowFileParser {
public:
    explicit WindowFileParser(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // The description of the file's first top-level window.
    WindowDesc parse();

    // The next word; false at the end of the bytes (the kept word stays).
    bool nextToken();
    // The characters up to the next semicolon, white space made spaces.
    std::string readValue();
    const std::string& lastWord() const { return word_; }

private:
    enum Colour { kEnabled, kDisabled, kHilite, kSelected, kText, kBackground, kColourCount };

    WindowDesc parseWindow(int depth);
    void parseChildren(WindowDesc& parent, int depth);
    [[noreturn]] void fail(const std::string& message) const;

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    std::string word_;
    std::array<std::uint32_t, kColourCount> defaults_{};
    std::string defaultFont_;
};

// Parses a window file's bytes; qor::FormatError "window file: ..." for a
// file without a window, one that ends inside a window or nests too deep.
WindowDesc parseWindowFile(std::span<const std::uint8_t> bytes);
WindowDesc parseWindowFile(std::string_view text);
// Reads the file (with qor::readFile, whose errors pass through) and parses it.
WindowDesc loadWindowFile(const std::filesystem::path& path);

// The pieces of a value, shared with the writer's checks: its parts split at
// spaces, a part read as a number, a value read as a colour or a flag list.
std::vector<std::string_view> valueParts(std::string_view value);
std::int32_t readNumber(std::string_view part);
std::uint32_t readColour(std::string_view value);
template <std::size_t N>
std::uint32_t readFlags(std::string_view value, const std::array<std::string_view, N>& names);

} // namespace qorsdl::gui
