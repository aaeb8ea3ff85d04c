#include "qorsdl/src/gui/window_set.h"

#include "qorsdl/src/gui/window_file.h"

#include <algorithm>
#include <utility>

namespace qorsdl::gui {

namespace {

bool within(const Window* window, const Window* root) {
    for (const Window* at = window; at; at = at->parent)
        if (at == root)
            return true;
    return false;
}

bool treeHolds(const Window& root, const Window* wanted) {
    if (&root == wanted)
        return true;
    for (const auto& child : root.children)
        if (treeHolds(*child, wanted))
            return true;
    return false;
}

} // namespace

WindowSet::WindowSet(Resources resources_) : resources(std::move(resources_)) {}

WindowSet::~WindowSet() {
    layout = nullptr;
    slides.clear();
    windows.clear();
}

std::unique_ptr<Window> WindowSet::build(const WindowDesc& desc, Window* parent, const MessageHandler& handler) {
    auto window = std::make_unique<Window>(desc, parent, *this);
    if (window->type == kUser)
        window->onMessage = handler;
    window->children.reserve(desc.children.size());
    for (const WindowDesc& child : desc.children)
        window->children.push_back(build(child, window.get(), handler));
    return window;
}

Window* WindowSet::create(const WindowDesc& desc, const MessageHandler& handler) {
    windows.push_back(build(desc, nullptr, handler));
    return windows.back().get();
}

Window* WindowSet::load(const std::filesystem::path& path, const MessageHandler& handler) {
    const WindowDesc desc = loadWindowFile(path);
    return create(desc, handler);
}

bool WindowSet::isLive(const Window* window) const {
    for (const auto& root : windows)
        if (treeHolds(*root, window))
            return true;
    return false;
}

void WindowSet::close(Window* window) {
    if (busy_ > 0) {
        pending_.push_back({Deferred::kClose, window});
        return;
    }
    closeNow(window);
}

Window* WindowSet::detach(Window* window) {
    if (busy_ > 0) {
        pending_.push_back({Deferred::kDetach, window});
        return window;
    }
    detachNow(window);
    return window;
}

void WindowSet::clear() {
    if (busy_ > 0) {
        pending_.push_back({Deferred::kClear, nullptr});
        return;
    }
    clearNow();
}

void WindowSet::runPending() {
    // Each queued request is checked against the windows that are left: a
    // window closed by an earlier request (or cleared) is passed over.
    while (!pending_.empty()) {
        const Pending next = pending_.front();
        pending_.erase(pending_.begin());
        switch (next.what) {
            case Deferred::kClose:
                if (isLive(next.window))
                    closeNow(next.window);
                break;
            case Deferred::kDetach:
                if (isLive(next.window))
                    detachNow(next.window);
                break;
            case Deferred::kClear:
                clearNow();
                break;
        }
    }
}

void WindowSet::closeNow(Window* window) {
    std::erase_if(slides, [window](const std::unique_ptr<Slide>& slide) { return within(slide->window, window); });
    hover = nullptr;
    pressed = nullptr;
    if (modal == window)
        modal = nullptr;
    if (within(focus, window))
        focus = nullptr;
    const auto found = std::find_if(windows.begin(), windows.end(),
                                    [window](const std::unique_ptr<Window>& top) { return top.get() == window; });
    if (found != windows.end()) {
        std::unique_ptr<Window> gone = std::move(*found);
        windows.erase(found);
    }
}

void WindowSet::detachNow(Window* window) {
    Window* parent = window->parent;
    if (!parent)
        return;
    int sx = 0, sy = 0;
    window->screenPosition(sx, sy);
    auto& siblings = parent->children;
    const auto found = std::find_if(siblings.begin(), siblings.end(),
                                    [window](const std::unique_ptr<Window>& child) { return child.get() == window; });
    if (found == siblings.end())
        return;
    std::unique_ptr<Window> lifted = std::move(*found);
    siblings.erase(found);
    lifted->x = sx;
    lifted->y = sy;
    lifted->parent = nullptr;
    windows.push_back(std::move(lifted));
}

void WindowSet::clearNow() {
    slides.clear();
    windows.clear();
    hover = nullptr;
    pressed = nullptr;
    modal = nullptr;
    focus = nullptr;
}

Painter WindowSet::painter(SDL_Renderer* renderer, int outputWidth, int outputHeight) const {
    if (layout) {
        const LayoutFit fit = layout(outputWidth, outputHeight);
        return Painter(renderer, &resources, fit.scale, fit.offsetX, fit.offsetY);
    }
    return Painter(renderer, &resources, outputWidth, outputHeight);
}

void WindowSet::draw(SDL_Renderer* renderer, int outputWidth, int outputHeight) {
    BusyScope busy(*this);
    Painter p = painter(renderer, outputWidth, outputHeight);
    const auto pass = [&](auto wanted) {
        // By index: a draw handler may create windows.
        for (std::size_t i = 0; i < windows.size(); ++i) {
            Window& window = *windows[i];
            if (!window.has(status::kHidden) && wanted(window))
                drawWindow(*this, window, p);
        }
    };
    pass([](const Window& w) { return w.has(status::kBelow); });
    pass([](const Window& w) { return !w.has(status::kAbove) && !w.has(status::kBelow); });
    pass([](const Window& w) { return w.has(status::kAbove); });
}

void drawWindow(WindowSet& set, Window& window, Painter& painter) {
    if (window.onDraw)
        window.onDraw(window, painter);
    else
        drawStandard(set, window, painter);
    if (window.has(status::kBorder))
        drawBorder(set, window, painter);
    for (std::size_t i = window.children.size(); i-- > 0;) {
        if (i >= window.children.size())
            continue;
        Window& child = *window.children[i];
        if (!child.has(status::kHidden))
            drawWindow(set, child, painter);
    }
}

} // namespace qorsdl::gui
