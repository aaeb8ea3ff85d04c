#pragma once

// The texts of the last rendered frame as the editor's panel tests read them
// back: runs of glyphs found in the draw lists, and where a text of them
// stands, so that a test can click a label by its words. Needs the frame's
// draw data (after ImGui::Render) and the interface font as the first font.

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl::editor::testing {

// Glyphs drawn one after another on a line, blanks left out (a blank draws
// no quad). `text` holds a byte per glyph, '?' for one beyond ASCII.
struct DrawnText {
    std::string text;
    // The first glyph's vertex colour.
    ImU32 colour = 0;
    // Each glyph's quad left and the top of its line.
    std::vector<ImVec2> glyphs;
    // Each glyph's vertex colour.
    std::vector<ImU32> colours;
};

// How far a glyph may start from the one before and still continue its run
// (less than 12 pixels, on the same line), measured from:
enum class RunGap {
    // the right edge of the glyph before;
    QuadEdge,
    // the pen after the glyph before, so that a blank after a narrow glyph
    // keeps the words in one run.
    Pen,
};

// Runs of glyphs as the draw lists hold them: a glyph's quad starts with its
// top-left corner at the glyph's first texture corner.
inline std::vector<DrawnText> drawnGlyphRuns(RunGap gap = RunGap::QuadEdge) {
    std::vector<DrawnText> runs;
    ImFontBaked* baked = ImGui::GetIO().Fonts->Fonts[0]->GetFontBaked(ImGui::GetStyle().FontSizeBase);
    for (const ImDrawList* list : ImGui::GetDrawData()->CmdLists) {
        DrawnText run;
        float lastX = -1e9f, lastY = -1e9f;
        const auto& v = list->VtxBuffer;
        for (int i = 0; i + 1 < v.Size; ++i) {
            for (const ImFontGlyph& g : baked->Glyphs) {
                if (!g.Visible || v[i].uv.x != g.U0 || v[i].uv.y != g.V0 || v[i + 1].uv.x != g.U1)
                    continue;
                const bool follows = std::abs(v[i].pos.y - g.Y0 - lastY) < 1 && v[i].pos.x - lastX < 12;
                if (!follows && !run.text.empty()) {
                    runs.push_back(run);
                    run = {};
                }
                if (run.text.empty())
                    run.colour = v[i].col;
                run.glyphs.push_back(ImVec2(v[i].pos.x, v[i].pos.y - g.Y0));
                run.colours.push_back(v[i].col);
                run.text += static_cast<char>(g.Codepoint < 128 ? g.Codepoint : '?');
                lastX = gap == RunGap::Pen ? v[i].pos.x - g.X0 + g.AdvanceX : v[i + 1].pos.x;
                lastY = v[i].pos.y - g.Y0;
                break;
            }
        }
        if (!run.text.empty())
            runs.push_back(run);
    }
    return runs;
}

// Which run answers when a text stands in more than one.
enum class Pick {
    First,
    Last,
    // A run that is the whole text ("Save" beside "Don't Save"), the last
    // such; else the last run that holds it.
    WholeRunThenLast,
};

// A point a little inside the first glyph of `wanted` (blanks ignored) in
// the runs. Fails the test, listing the runs, when none holds it.
inline ImVec2 whereDrawn(const std::vector<DrawnText>& runs, std::string_view wanted, Pick pick) {
    std::string squeezed;
    for (char ch : wanted)
        if (ch != ' ')
            squeezed += ch;
    const auto inside = [](const DrawnText& run, std::size_t at) {
        return ImVec2(run.glyphs[at].x + 2, run.glyphs[at].y + 6);
    };
    if (pick == Pick::WholeRunThenLast)
        for (auto run = runs.rbegin(); run != runs.rend(); ++run)
            if (run->text == squeezed)
                return inside(*run, 0);
    std::optional<ImVec2> found;
    for (const DrawnText& run : runs) {
        const std::size_t at = run.text.find(squeezed);
        if (at == std::string::npos)
            continue;
        found = inside(run, at);
        if (pick == Pick::First)
            break;
    }
    if (found)
        return *found;
    std::string listed;
    for (const DrawnText& run : runs)
        listed += run.text + " | ";
    ADD_FAILURE() << "not drawn: " << wanted << "\n" << listed;
    return ImVec2(-100, -100);
}

} // namespace qorsdl::editor::testing
