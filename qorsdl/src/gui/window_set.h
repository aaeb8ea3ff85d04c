#pragma once

// The windows of one screen: top-level windows with their trees, the window
// under the mouse, the pressed, modal and focused windows, and the window
// slides. The screen hands the set its events, the clock once a frame and
// the output size at every draw. Main thread only.

#include "qorsdl/src/gui/painter.h"
#include "qorsdl/src/gui/resources.h"
#include "qorsdl/src/gui/window.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace qorsdl::gui {

// Slide sounds played through the resources.
inline constexpr std::uint32_t kSoundSlideIn = 922;
inline constexpr std::uint32_t kSoundSlideOut = 923;
// A slide takes one step per this many milliseconds.
inline constexpr std::uint64_t kSlideStepMs = 33;

// One window moving between its home and an away position.
struct Slide {
    Window* window = nullptr;
    std::int32_t awayX = 0, awayY = 0;
    std::int32_t homeX = 0, homeY = 0;
    std::int32_t inStepX = 0, inStepY = 0;
    std::int32_t outStepX = 0, outStepY = 0;
    bool slidingOut = false;
    bool finished = false;
    std::function<void()> onSlidOut;
};

// A layout's fit of the 640 x 480 layout onto an output.
struct LayoutFit {
    float scale = 1;
    float offsetX = 0;
    float offsetY = 0;
};

class WindowSet {
public:
    explicit WindowSet(Resources resources);
    ~WindowSet();
    WindowSet(const WindowSet&) = delete;
    WindowSet& operator=(const WindowSet&) = delete;

    // Builds a tree and appends it as a top-level window.
    Window* create(const WindowDesc& desc, const MessageHandler& handler);
    // Reads a window file (its errors pass through; nothing is added then).
    Window* load(const std::filesystem::path& path, const MessageHandler& handler);
    // A window with its whole subtree; USER windows get a copy of the handler.
    std::unique_ptr<Window> build(const WindowDesc& desc, Window* parent, const MessageHandler& handler);

    // Closing, detaching and clearing inside a handler, an update or a draw
    // of this set are queued and done when that call returns, so that the
    // routing never touches a window a handler freed.
    void close(Window* window);
    Window* detach(Window* window);
    void clear();

    void draw(SDL_Renderer* renderer, int outputWidth, int outputHeight);
    Painter painter(SDL_Renderer* renderer, int outputWidth, int outputHeight) const;

    // Routes an event; true when a window took it.
    bool handleEvent(const SDL_Event& event, int outputWidth, int outputHeight);
    Window* hitTest(int px, int py, bool enabledOnly);
    // Lights the enabled, shown push button of the tree `step` places on from
    // the lit one in reading order (top to bottom, then left to right),
    // wrapping round; from none, the first (step > 0) or the last. It gets the
    // pointer's messages. False when the tree has no such button.
    bool stepHover(Window& root, int step);
    // Clicks the lit button when it is such a button of the tree.
    bool clickHover(Window& root);
    // Advances the slides to the time (SDL's milliseconds).
    void update(std::uint64_t now);
    Slide* slideIn(Window* window, int awayX, int awayY, int inStepX, int inStepY, int outStepX, int outStepY);
    void slideOut(Slide* slide, std::function<void()> onSlidOut);
    bool sliding() const;
    // Sets a slider's value from a layout point.
    void dragSlider(Window* slider, int px, int py);

    Resources resources;
    std::vector<std::unique_ptr<Window>> windows;
    std::vector<std::unique_ptr<Slide>> slides;
    Window* hover = nullptr;
    Window* pressed = nullptr;
    Window* modal = nullptr;
    Window* focus = nullptr;
    std::uint64_t lastStep = 0;
    std::function<LayoutFit(int, int)> layout;

private:
    friend class BusyScope;
    enum class Deferred : std::uint8_t { kClose, kDetach, kClear };
    struct Pending {
        Deferred what;
        Window* window;
    };

    void closeNow(Window* window);
    void detachNow(Window* window);
    void clearNow();
    bool isLive(const Window* window) const;
    void runPending();

    int busy_ = 0;
    std::vector<Pending> pending_;
};

// Marks the set busy while a handler may run; the outermost scope runs the
// queued closes when it ends.
class BusyScope {
public:
    explicit BusyScope(WindowSet& set) : set_(set) { ++set_.busy_; }
    ~BusyScope() {
        if (--set_.busy_ == 0)
            set_.runPending();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    WindowSet& set_;
};

// Draws a window (its handler or its standard look, its border) and its
// visible children, the last child first.
void drawWindow(WindowSet& set, Window& window, Painter& painter);
// The standard look by type.
void drawStandard(WindowSet& set, Window& window, Painter& painter);
// The border images 10 pixels outside the window.
void drawBorder(WindowSet& set, Window& window, Painter& painter);

} // namespace qorsdl::gui
