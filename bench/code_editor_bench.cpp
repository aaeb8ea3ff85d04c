// The code editor's per-keystroke and per-frame work: a keystroke (typeText
// and the recolour of the whole text it runs) in a 20,000-line Luau file
// against the 16 ms of a frame; tokenizing 1 MB of Luau; and one render of
// 60 visible lines through the editor's host on the software renderer
// (under 1 ms for the widget's own part).
#include "mapedit/code_text/code_tokenizer.h"
#include "qorsdl/src/editor/code/code_editor.h"
#include "qorsdl/src/imgui_host/imgui_host.h"
#include "qorsdl/src/imgui_host/theme.h"

#include "bench/software_window.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>
#include <vector>

namespace {

using qor::mapedit::CodeLanguage;
using qorsdl::editor::CodeEditor;

// Luau of a mod's shape: functions, loops, strings, comments and a long
// comment now and then.
std::string luauSource(std::size_t lineCount) {
    static const char* const shapes[] = {
        "local function step%d(unit, dt)",
        "    if unit.health < 10 and not unit.fleeing then",
        "        unit:say(\"help me %d\") -- cry out",
        "        for i = 1, #unit.friends do",
        "            local f = unit.friends[i]",
        "            f.target = unit.target or nil",
        "        end",
        "    elseif unit.mana >= 0x1F then",
        "        return math.max(1e-5, dt * %d.5)",
        "    end",
        "end",
        "--[[ state %d ]]",
    };
    std::string out;
    char line[160];
    for (std::size_t i = 0; i < lineCount; ++i) {
        std::snprintf(line, sizeof line, shapes[i % 12], static_cast<int>(i));
        out += line;
        out += '\n';
    }
    return out;
}

void BM_KeystrokeIn20000LuauLines(benchmark::State& state) {
    CodeEditor editor;
    editor.setLanguage(CodeLanguage::Luau);
    editor.setText(luauSource(20000));
    editor.setCursor(qorsdl::editor::TextPos{10000, 8}, false);
    for (auto _ : state) {
        editor.typeText("x");
        editor.backspace(false);
    }
    // Two edits an iteration, each with its recolour.
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["edits"] =
        benchmark::Counter(static_cast<double>(state.iterations() * 2), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KeystrokeIn20000LuauLines)->Unit(benchmark::kMillisecond);

void BM_TokenizeOneMegabyteOfLuau(benchmark::State& state) {
    std::vector<std::string> lines;
    std::size_t bytes = 0;
    {
        const std::string text = luauSource(30000);
        std::size_t start = 0;
        while (bytes < (1u << 20)) {
            const std::size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            bytes += lines.back().size() + 1;
            start = end + 1;
        }
    }
    std::vector<qor::mapedit::Token> tokens;
    for (auto _ : state) {
        std::uint8_t lexer = 0;
        for (const std::string& line : lines) {
            qor::mapedit::tokenizeLineInto(CodeLanguage::Luau, line, lexer, {}, tokens);
            benchmark::DoNotOptimize(tokens.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_TokenizeOneMegabyteOfLuau)->Unit(benchmark::kMillisecond);

// One host frame with the editor showing 60 lines of a long Luau file, with
// a classify hook and a few findings, drawn by the software renderer; arg 0
// leaves the editor out, so the difference is the editor's share, most of
// it the renderer's rasterizing of the glyphs.
void BM_RenderSixtyLines(benchmark::State& state) {
    const qor::bench::SoftwareWindow screen(1280, 1000);
    if (!screen.renderer) {
        state.SkipWithError(screen.error.c_str());
        return;
    }
    SDL_Window* window = screen.window;
    SDL_Renderer* renderer = screen.renderer;
    {
        qorsdl::editor::ImGuiHost host;
        host.init(window, renderer, "", qorsdl::editor::themeDark, false, 1.0f, true);
        CodeEditor editor;
        editor.setLanguage(CodeLanguage::Luau);
        editor.setText(luauSource(2000));
        editor.classifyWord = [](std::string_view word) { return word == "math" ? std::uint8_t{3} : std::uint8_t{0}; };
        editor.setDiagnostics({{3, 9, true, "unknown field"}, {8, 16, false, "shadowed"}});
        editor.setFind("unit", false);
        const bool withEditor = state.range(0) != 0;
        const auto frame = [&] {
            host.newFrame();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1280, 1000));
            ImGui::Begin("Mod Code", nullptr, ImGuiWindowFlags_NoDecoration);
            if (withEditor)
                editor.render("code", host.fixedFont, ImVec2(0, 60 * editor.lineHeight()));
            ImGui::End();
            SDL_RenderClear(renderer);
            host.render();
            // Draw now: the renderer otherwise queues every frame until a present.
            SDL_FlushRenderer(renderer);
        };
        frame(); // builds the font atlas and measures the font
        frame();
        for (auto _ : state)
            frame();
    }
}
BENCHMARK(BM_RenderSixtyLines)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The widget's own work of that frame (the 1 ms target): Dear ImGui's frame
// with the editor, without the renderer's rasterizing.
void BM_RenderSixtyLinesWidgetOnly(benchmark::State& state) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 1000);
    io.DeltaTime = 1.0f / 60;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    CodeEditor editor;
    editor.setLanguage(CodeLanguage::Luau);
    editor.setText(luauSource(2000));
    editor.setFind("unit", false);
    const auto frame = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1280, 1000));
        ImGui::Begin("Mod Code", nullptr, ImGuiWindowFlags_NoDecoration);
        editor.render("code", nullptr, ImVec2(0, 60 * editor.lineHeight()));
        ImGui::End();
        ImGui::Render();
    };
    frame();
    frame();
    for (auto _ : state)
        frame();
    ImGui::DestroyContext(context);
}
BENCHMARK(BM_RenderSixtyLinesWidgetOnly)->Unit(benchmark::kMicrosecond);

} // namespace
