#include "testdata/gui/options_windows.h"

#include "testdata/gui/control_builders.h"
#include "testdata/gui/server_options_windows.h"
#include "testdata/gui/window_file_writer.h"

namespace qor::testdata {
namespace {

using namespace qorsdl::gui;

// A control in the options screens' look: grey-blue fills, white text.
WindowDesc control(std::uint32_t id, int x, int y, int w, int h, std::uint8_t type) {
    static constexpr wnd::Look kLook{0x705040, 0x303030, 0xA08070, 0x40C040, 0xF0F0F0};
    auto d = wnd::control(id, x, y, w, h, type, kLook);
    if (type == kHorzSlider)
        d.data = SliderData{0, 100};
    return d;
}

} // namespace

WindowDesc optionsWindow() {
    // The title on top, the controls below it.
    constexpr int top = 30;
    WindowDesc root = control(300, 0, 0, 380, 400 + top, kUser);
    root.x = 40; // the window puts it at the corner
    root.backgroundColor = 0x182430;
    // The labels, first: the controls draw over them.
    const struct {
        std::uint32_t id;
        int x, y, w;
        const char* text;
    } labels[] = {{390, 20, 8 - top, 340, "Options.wnd:Title"}, {391, 20, 4, 200, "Options.wnd:SoundFX"},
                  {392, 20, 34, 200, "Options.wnd:Dialog"},     {393, 20, 64, 200, "Options.wnd:Music"},
                  {394, 20, 102, 200, "Options.wnd:ViewSize"},  {395, 20, 142, 120, "Options.wnd:Mode"}};
    for (const auto& l : labels) {
        auto text = control(l.id, l.x, l.y + top, l.w, 14, kStaticText);
        text.text = l.text;
        std::get<StaticTextData>(text.data).word = l.text;
        text.enabledColor = text.disabledColor = text.hiliteColor = text.selectedColor = kTransparent;
        root.children.push_back(text);
    }
    // A check box with its words beside it.
    auto labelled = [](std::uint32_t id, int x, int y, int w, const char* text) {
        auto box = control(id, x, y, w, 18, kCheckBox);
        box.text = text;
        return box;
    };
    for (std::uint32_t i = 0; i < 3; ++i) {
        root.children.push_back(control(351 + i, 20, 20 + 30 * static_cast<int>(i) + top, 200, 14, kHorzSlider));
        root.children.push_back(labelled(361 + i, 240, 18 + 30 * static_cast<int>(i) + top, 80, "Options.wnd:SoundOn"));
    }
    // The volume sliders are drawn as their knobs only: their grooves are the
    // window's, as a picture behind them would give them. Each is an edge and
    // a dark inside, taking no input, after the sliders so that they lie
    // under them (a window's first children are drawn last).
    auto groove = [](std::uint32_t id, int x, int y, int w, int h, std::uint32_t colour) {
        auto g = control(id, x, y, w, h, kUser);
        g.status = 0;
        g.backgroundColor = colour;
        return g;
    };
    for (std::uint32_t i = 0; i < 3; ++i) {
        const int y = 20 + 30 * static_cast<int>(i) + top;
        root.children.push_back(groove(382 + 2 * i, 21, y + 4, 198, 6, 0x080604));
        root.children.push_back(groove(381 + 2 * i, 20, y + 3, 200, 8, 0x3C78A0));
    }
    const char* sizes[] = {"Options.wnd:Size65", "Options.wnd:Size75", "Options.wnd:Size85", "Options.wnd:Size100"};
    for (std::uint32_t i = 0; i < 4; ++i) {
        auto size = control(311 + i, 20 + 60 * static_cast<int>(i), 120 + top, 50, 18, kRadioButton);
        size.group = 1;
        size.text = sizes[i];
        root.children.push_back(size);
        auto mode = control(321 + i, 20, 160 + 20 * static_cast<int>(i) + top, 120, 18, kRadioButton);
        mode.group = 2;
        mode.text = "Options.wnd:Mode";
        root.children.push_back(mode);
    }
    root.children.push_back(labelled(331, 200, 160 + top, 160, "Options.wnd:Gore"));
    root.children.push_back(labelled(332, 200, 190 + top, 160, "Options.wnd:Tips"));
    auto bindings = control(341, 20, 350 + top, 120, 24, kPushButton);
    bindings.text = "Options.wnd:Bindings";
    root.children.push_back(bindings);
    auto close = control(371, 240, 350 + top, 120, 24, kPushButton);
    close.text = "Options.wnd:Close";
    root.children.push_back(close);
    return root;
}

WindowDesc advancedOptionsWindow() {
    WindowDesc root = control(2000, 420, 40, 200, 280, kUser);
    root.backgroundColor = 0x301818;
    const std::pair<std::uint32_t, const char*> boxes[] = {
        {2010, "UnlockSurface"},      {2012, "SoftShadowEdge"},
        {2014, "TranslucentConsole"}, {2015, "RenderGlow"},
        {2016, "FadeObjects"},        {2017, "Gamma"},
        {2020, "DrawFrontWalls"},     {2021, "TranslucentFrontWalls"},
        {2022, "HighResFrontWalls"},  {2031, "HighResFloors"},
        {2032, "LockHighResFloors"},  {2033, "FlatShadedFloors"},
        {2041, "RenderBubbles"},      {2040, "RenderGUI"}};
    int y = 10;
    for (const auto& [id, name] : boxes) {
        auto box = control(id, 10, y, 180, 16, kCheckBox);
        box.text = std::string("advidopt.wnd:") + name;
        box.font = "small";
        box.enabledImage = "OptionsCheckBox";
        root.children.push_back(box);
        y += 18;
    }
    root.children.push_back(control(2099, 10, 262, 180, 14, kStaticText));
    return root;
}

void writeOptionsWindows(const std::filesystem::path& folder) {
    writeWindowFileTo(folder, "Options.wnd", optionsWindow());
    writeWindowFileTo(folder, "advidopt.wnd", advancedOptionsWindow());
    writeWindowFileTo(folder, "servopts.wnd", serverOptionsWindow());
}

} // namespace qor::testdata
