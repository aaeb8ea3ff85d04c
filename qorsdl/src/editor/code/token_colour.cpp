#include "qorsdl/src/editor/code/token_colour.h"

#include "mapedit/code_text/code_tokenizer.h"

#include <array>

namespace qorsdl::editor {

using qor::mapedit::TokenClass;
namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

constexpr int classCount = static_cast<int>(TokenClass::Punctuation) + 1;

// Rows by class, columns Dark, Medium, Light.
constexpr std::array<std::array<Rgb, 3>, classCount> colours = {{
    {{{214, 214, 214}, {226, 218, 200}, {30, 30, 30}}},    // Plain
    {{{200, 140, 240}, {214, 150, 220}, {150, 40, 140}}},  // Keyword
    {{{90, 170, 255}, {110, 170, 240}, {30, 80, 170}}},    // TypeName
    {{{255, 186, 80}, {230, 190, 90}, {150, 100, 0}}},     // Builtin
    {{{110, 214, 200}, {120, 210, 200}, {20, 120, 120}}},  // UserFunction
    {{{176, 222, 134}, {170, 220, 140}, {20, 120, 40}}},   // Number
    {{{234, 150, 112}, {230, 150, 110}, {170, 60, 30}}},   // String
    {{{112, 150, 104}, {120, 135, 115}, {110, 120, 110}}}, // Comment
    {{{214, 172, 120}, {200, 160, 110}, {140, 90, 30}}},   // Directive
    {{{170, 170, 170}, {190, 185, 170}, {70, 70, 70}}},    // Punctuation
}};

} // namespace

ImU32 tokenColour(std::uint8_t tokenClass, int theme) {
    const int column = theme == 1 || theme == 2 ? theme : 0;
    const int row = tokenClass < classCount ? tokenClass : 0;
    const Rgb c = colours[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    return IM_COL32(c.r, c.g, c.b, 255);
}

} // namespace qorsdl::editor
