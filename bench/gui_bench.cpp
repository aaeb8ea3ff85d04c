// The window toolkit: parsing a 200-window file, building and drawing a
// 40-window set with texts at 1920 x 1080 on the software renderer, and
// routing 1,000 mouse events.
#include "qorsdl/src/gui/window_file.h"
#include "qorsdl/src/gui/window_set.h"

#include "qorsdl/src/draw/font.h"
#include "testdata/gui/window_file_writer.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace qorsdl::gui;

// A USER root with `count` - 1 children of every control type, in rows.
WindowDesc manyWindows(int count) {
    static constexpr const char* kTypes[] = {"PUSHBUTTON", "RADIOBUTTON", "CHECKBOX",    "HORZSLIDER", "SCROLLLISTBOX",
                                             "ENTRYFIELD", "STATICTEXT",  "PROGRESSBAR", "USER"};
    WindowDesc root;
    root.id = 1;
    root.width = 640;
    root.height = 480;
    root.typeName = "USER";
    root.type = kUser;
    root.status = status::kEnabled;
    root.backgroundColor = 0x202020;
    root.textColor = 0xFFFFFF;
    root.enabledColor = 0x808080;
    const WindowDesc blank = root;
    for (int i = 1; i < count; ++i) {
        WindowDesc child = blank;
        child.id = static_cast<std::uint32_t>(100 + i);
        child.x = (i % 8) * 78 + 4;
        child.y = (i / 8) * 24 % 456 + 4;
        child.width = 74;
        child.height = 20;
        child.typeName = kTypes[i % 9];
        child.type = windowTypeByName(child.typeName);
        child.text = "Label " + std::to_string(i);
        if (child.type == kHorzSlider)
            child.data = SliderData{0, 100};
        if (child.type == kStaticText)
            child.data = StaticTextData{true, true, ""};
        root.children.push_back(child);
    }
    return root;
}

void BM_ParseWindowFile200(benchmark::State& state) {
    const std::string text = qor::testdata::writeWindowFile(manyWindows(200));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseWindowFile(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseWindowFile200);

struct Screen {
    SDL_Surface* surface = SDL_CreateSurface(1920, 1080, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    qor::testdata::TempFolder folder{"qor-gui-bench"};
    std::unique_ptr<qorsdl::Font> font = qorsdl::Font::load(renderer, folder.path());
    ~Screen() {
        font.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
};

void BM_BuildAndDraw40(benchmark::State& state) {
    Screen screen;
    Resources resources;
    resources.font = screen.font.get();
    const WindowDesc desc = manyWindows(40);
    for (auto _ : state) {
        WindowSet set{resources};
        Window* root = set.create(desc, {});
        if (Window* list = root->find(104))
            for (int r = 0; r < 5; ++r)
                list->rows.push_back({"row " + std::to_string(r), 0xFFFFFF, false, 0});
        set.draw(screen.renderer, 1920, 1080);
        SDL_FlushRenderer(screen.renderer);
    }
}
BENCHMARK(BM_BuildAndDraw40)->Unit(benchmark::kMillisecond);

void BM_Route1000MouseEvents(benchmark::State& state) {
    WindowSet set{Resources{}};
    int messages = 0;
    set.create(manyWindows(40), [&](Window&, int, Window&) { ++messages; });
    SDL_Event events[1000];
    for (int i = 0; i < 1000; ++i) {
        SDL_Event& e = events[i];
        e = SDL_Event{};
        const float x = static_cast<float>((i * 37) % 1920);
        const float y = static_cast<float>((i * 53) % 1080);
        e.type = i % 3 == 0   ? SDL_EVENT_MOUSE_MOTION
                 : i % 3 == 1 ? SDL_EVENT_MOUSE_BUTTON_DOWN
                              : SDL_EVENT_MOUSE_BUTTON_UP;
        if (e.type == SDL_EVENT_MOUSE_MOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.x = x;
            e.button.y = y;
            e.button.button = SDL_BUTTON_LEFT;
        }
    }
    for (auto _ : state)
        for (const SDL_Event& e : events)
            benchmark::DoNotOptimize(set.handleEvent(e, 1920, 1080));
    state.SetItemsProcessed(state.iterations() * 1000);
    benchmark::DoNotOptimize(messages);
}
BENCHMARK(BM_Route1000MouseEvents);

} // namespace
