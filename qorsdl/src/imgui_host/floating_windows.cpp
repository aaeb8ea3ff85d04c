// Dear ImGui's vector arithmetic, before its header comes in.
#define IMGUI_DEFINE_MATH_OPERATORS
#include "qorsdl/src/imgui_host/floating_windows.h"

#include "qorsdl/src/imgui_host/floating_draw.h"
#include "qorsdl/src/imgui_host/imgui_host.h"

#include "qor/archive/png_writer.h"
#include "qor/core/files.h"

#include <dlfcn.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace qorsdl::editor {

bool rectContains(const FloatRect& rect, ImVec2 p) {
    return rect.pos.x <= p.x && p.x < rect.pos.x + rect.size.x && rect.pos.y <= p.y && p.y < rect.pos.y + rect.size.y;
}

bool rectFits(const FloatRect& inner, const FloatRect& outer) {
    return inner.pos.x >= outer.pos.x && inner.pos.y >= outer.pos.y &&
           inner.pos.x + inner.size.x <= outer.pos.x + outer.size.x &&
           inner.pos.y + inner.size.y <= outer.pos.y + outer.size.y;
}

bool offEveryDisplay(ImVec2 point, const std::vector<FloatRect>& displays) {
    if (displays.empty())
        return false;
    return std::none_of(displays.begin(), displays.end(),
                        [&](const FloatRect& display) { return rectContains(display, point); });
}

FloatRect placeOverMainWindow(const FloatRect& work, ImVec2 fullSize, int k, float step) {
    FloatRect placed;
    const float offset = static_cast<float>(k + 1) * step;
    placed.pos = ImVec2(work.pos.x + offset, work.pos.y + offset);
    placed.size.x = std::min(fullSize.x, std::max(200.0f, work.size.x - 2 * step));
    placed.size.y = std::min(fullSize.y, std::max(150.0f, work.size.y - 2 * step));
    return placed;
}

namespace {

// The drivers whose windows know where the pointer is on the desktop.
bool knowsGlobalMouse() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver)
        return false;
    const std::string_view name(driver);
    return name == "x11" || name == "windows" || name == "cocoa";
}

// The window's title as shown: its name up to a "##".
std::string shownTitle(const char* name) {
    const std::string_view whole(name ? name : "");
    return std::string(whole.substr(0, whole.find("##")));
}

SDL_WindowID eventWindow(const SDL_Event& event) {
    switch (event.type) {
        case SDL_EVENT_MOUSE_MOTION:
            return event.motion.windowID;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
        case SDL_EVENT_MOUSE_BUTTON_UP:
            return event.button.windowID;
        case SDL_EVENT_MOUSE_WHEEL:
            return event.wheel.windowID;
        case SDL_EVENT_KEY_DOWN:
        case SDL_EVENT_KEY_UP:
            return event.key.windowID;
        case SDL_EVENT_TEXT_INPUT:
            return event.text.windowID;
        case SDL_EVENT_TEXT_EDITING:
            return event.edit.windowID;
        default:
            if (event.type >= SDL_EVENT_WINDOW_FIRST && event.type <= SDL_EVENT_WINDOW_LAST)
                return event.window.windowID;
            return 0;
    }
}

// Hands the keyboard to the window. A window manager does it when SDL
// raises the window; with none, the X server keeps the focus where it was
// last set, and a destroyed window takes it along to no window at all.
// There the window takes it through Xlib (the copy SDL's X11 driver has
// loaded; the program does not link it), as a window of the program that
// has the focus may pass it on.
void giveKeyboardTo(SDL_Window* window) {
    SDL_RaiseWindow(window);
    const SDL_PropertiesID props = SDL_GetWindowProperties(window);
    void* display = SDL_GetPointerProperty(props, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr);
    const auto xid = static_cast<unsigned long>(SDL_GetNumberProperty(props, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
    if (!display || xid == 0)
        return;
    using SetInputFocus = int (*)(void*, unsigned long, int, unsigned long);
    using Flush = int (*)(void*);
    static const auto xlib = [] {
        std::pair<SetInputFocus, Flush> found{nullptr, nullptr};
        if (void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD)) {
            found = {reinterpret_cast<SetInputFocus>(dlsym(lib, "XSetInputFocus")),
                     reinterpret_cast<Flush>(dlsym(lib, "XFlush"))};
            // SDL holds the library; this handle's reference goes again.
            dlclose(lib);
        }
        return found;
    }();
    if (!xlib.first || !xlib.second)
        return;
    constexpr int revertToParent = 2;
    constexpr unsigned long currentTime = 0;
    xlib.first(display, xid, revertToParent, currentTime);
    xlib.second(display);
}

SDL_Event windowEvent(SDL_EventType type, SDL_WindowID id) {
    SDL_Event made{};
    made.type = type;
    made.window.timestamp = SDL_GetTicksNS();
    made.window.windowID = id;
    return made;
}

} // namespace

FloatingWindows::FloatingWindows(SDL_Window* main, DockLayout& dock, TextureMirror& imguiTextures, bool screenshotRun)
    : main_(main),
      dock_(dock),
      imguiTextures_(imguiTextures),
      screenshotRun_(screenshotRun),
      globalMouse_(knowsGlobalMouse()) {}

FloatingWindows::~FloatingWindows() {
    closeAll();
}

FloatingWindows::Window* FloatingWindows::byWindowId(SDL_WindowID id) {
    for (Window& w : windows_)
        if (id != 0 && w.windowId == id)
            return &w;
    return nullptr;
}

FloatingWindows::Window* FloatingWindows::byPanel(ImGuiID id) {
    for (Window& w : windows_)
        if (w.id == id)
            return &w;
    return nullptr;
}

int FloatingWindows::count() const {
    return static_cast<int>(
        std::count_if(windows_.begin(), windows_.end(), [](const Window& w) { return w.window != nullptr; }));
}

ImVec2 FloatingWindows::mainScreenPos() const {
    int x = 0, y = 0;
    if (main_)
        SDL_GetWindowPosition(main_, &x, &y);
    return ImVec2(static_cast<float>(x), static_cast<float>(y));
}

ImVec2 FloatingWindows::mouseAt(const Window& window, float localX, float localY) const {
    // A window that follows the panel being dragged moves under the pointer:
    // its own coordinates lag behind the move, the desktop's do not.
    if (globalMouse_) {
        float x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        const ImVec2 corner = mainScreenPos();
        return ImVec2(x - corner.x, y - corner.y);
    }
    return ImVec2(window.rect.pos.x + localX, window.rect.pos.y + localY);
}

void FloatingWindows::setEnabled(bool on, float step) {
    if (!on && enabled_ && ImGui::GetCurrentContext()) {
        int k = 0;
        for (const Window& w : windows_)
            if (ImGuiWindow* panel = ImGui::FindWindowByID(w.id))
                putBack(panel, k++, step);
    }
    if (!on) {
        closeAll();
        takenOut_.clear();
    }
    enabled_ = on;
}

void FloatingWindows::takeOut(ImGuiID panel) {
    if (enabled_ && !takenOut(panel))
        takenOut_.push_back({panel, dock_.isFreePanel(panel)});
}

bool FloatingWindows::takenOut(ImGuiID panel) const {
    return std::any_of(takenOut_.begin(), takenOut_.end(), [panel](const TakenOut& t) { return t.panel == panel; });
}

bool FloatingWindows::wasFreeOf(ImGuiID panel) const {
    return std::any_of(takenOut_.begin(), takenOut_.end(),
                       [panel](const TakenOut& t) { return t.panel == panel && t.wasFree; });
}

void FloatingWindows::letIn(ImGuiID panel) {
    std::erase_if(takenOut_, [panel](const TakenOut& t) { return t.panel == panel; });
}

int FloatingWindows::closeAll() {
    const int closed = count();
    for (Window& w : windows_)
        close(w);
    windows_.clear();
    return closed;
}

void FloatingWindows::close(Window& w) {
    if (w.renderer) {
        imguiTextures_.forgetRenderer(w.renderer);
        keptTextures().forgetRenderer(w.renderer);
        SDL_DestroyRenderer(w.renderer);
        w.renderer = nullptr;
    }
    if (w.window) {
        // The keyboard would go with the window, to no window at all: the
        // main window takes it first (the game's keys in a play-test among
        // them), while the window still has it to give.
        if (SDL_GetKeyboardFocus() == w.window && main_ && !screenshotRun_)
            giveKeyboardTo(main_);
        SDL_DestroyWindow(w.window);
    }
    if (mouseWindow_ == w.windowId)
        mouseWindow_ = 0;
    w.window = nullptr;
    w.windowId = 0;
}

void FloatingWindows::open(ImGuiWindow* panel) {
    Window w;
    w.id = panel->ID;
    w.title = shownTitle(panel->Name);
    w.rect = {ImFloor(panel->Pos), ImMax(ImFloor(panel->Size), ImVec2(1, 1))};
    // Placed as it is made: a place set on a hidden window may give way to
    // the system's own when it is shown.
    const ImVec2 corner = mainScreenPos();
    const SDL_PropertiesID made = SDL_CreateProperties();
    SDL_SetStringProperty(made, SDL_PROP_WINDOW_CREATE_TITLE_STRING, w.title.c_str());
    SDL_SetNumberProperty(made, SDL_PROP_WINDOW_CREATE_X_NUMBER, static_cast<Sint64>(corner.x + w.rect.pos.x));
    SDL_SetNumberProperty(made, SDL_PROP_WINDOW_CREATE_Y_NUMBER, static_cast<Sint64>(corner.y + w.rect.pos.y));
    SDL_SetNumberProperty(made, SDL_PROP_WINDOW_CREATE_WIDTH_NUMBER, static_cast<Sint64>(w.rect.size.x));
    SDL_SetNumberProperty(made, SDL_PROP_WINDOW_CREATE_HEIGHT_NUMBER, static_cast<Sint64>(w.rect.size.y));
    SDL_SetBooleanProperty(made, SDL_PROP_WINDOW_CREATE_HIDDEN_BOOLEAN, true);
    SDL_SetBooleanProperty(made, SDL_PROP_WINDOW_CREATE_BORDERLESS_BOOLEAN, true);
    w.window = SDL_CreateWindowWithProperties(made);
    SDL_DestroyProperties(made);
    if (!w.window) {
        // It stays in the main window, as though floating panels were off.
        SDL_Log("map editor: no window for the floating panel %s: %s", w.title.c_str(), SDL_GetError());
        return;
    }
    w.windowId = SDL_GetWindowID(w.window);
    w.renderer = SDL_CreateRenderer(w.window, nullptr);
    if (!w.renderer) {
        SDL_Log("map editor: a floating panel's renderer: %s (software instead)", SDL_GetError());
        w.renderer = SDL_CreateRenderer(w.window, "software");
    }
    if (!w.renderer) {
        SDL_Log("map editor: no renderer for a floating panel's window: %s", SDL_GetError());
    } else {
        SDL_SetRenderVSync(w.renderer, 0);
        SDL_Log("map editor: floating window opened for %s (%s renderer, %.0fx%.0f at %.0f,%.0f)", w.title.c_str(),
                SDL_GetRendererName(w.renderer), static_cast<double>(w.rect.size.x), static_cast<double>(w.rect.size.y),
                static_cast<double>(w.rect.pos.x), static_cast<double>(w.rect.pos.y));
    }
    // A screenshot run shows nothing; a window coming back after the game had
    // the screen does not take the keyboard from it.
    if (!screenshotRun_) {
        const bool quiet = ImGui::GetFrameCount() < noFocusUntilFrame_;
        if (quiet)
            SDL_SetHint(SDL_HINT_WINDOW_ACTIVATE_WHEN_SHOWN, "0");
        SDL_ShowWindow(w.window);
        if (quiet)
            SDL_ResetHint(SDL_HINT_WINDOW_ACTIVATE_WHEN_SHOWN);
    }
    windows_.push_back(std::move(w));
}

void FloatingWindows::follow(Window& w, ImGuiWindow* panel) {
    const FloatRect now{ImFloor(panel->Pos), ImMax(ImFloor(panel->Size), ImVec2(1, 1))};
    // Moved with the panel, and put back where the panel is when something
    // else placed it.
    const ImVec2 corner = mainScreenPos();
    const int x = static_cast<int>(corner.x + now.pos.x), y = static_cast<int>(corner.y + now.pos.y);
    int atX = 0, atY = 0;
    SDL_GetWindowPosition(w.window, &atX, &atY);
    if (now.pos.x != w.rect.pos.x || now.pos.y != w.rect.pos.y || atX != x || atY != y)
        SDL_SetWindowPosition(w.window, x, y);
    if (now.size.x != w.rect.size.x || now.size.y != w.rect.size.y)
        SDL_SetWindowSize(w.window, static_cast<int>(now.size.x), static_cast<int>(now.size.y));
    w.rect = now;
    const std::string title = shownTitle(panel->Name);
    if (title != w.title) {
        w.title = title;
        SDL_SetWindowTitle(w.window, title.c_str());
    }
}

std::optional<SDL_Event> FloatingWindows::route(const SDL_Event& event, std::optional<SDL_Event>& extra) {
    extra.reset();
    const SDL_WindowID mainId = main_ ? SDL_GetWindowID(main_) : 0;
    const SDL_WindowID id = eventWindow(event);
    Window* own = byWindowId(id);
    const bool ours = own || (id != 0 && id == mainId);
    switch (event.type) {
        case SDL_EVENT_WINDOW_MOUSE_ENTER:
            if (ours)
                mouseWindow_ = id;
            break;
        case SDL_EVENT_WINDOW_MOUSE_LEAVE:
            if (id == mouseWindow_)
                mouseWindow_ = 0;
            break;
        case SDL_EVENT_WINDOW_MOVED:
            if (id != 0 && id == mainId)
                mainMoved();
            break;
        case SDL_EVENT_WINDOW_HIDDEN:
        case SDL_EVENT_WINDOW_MINIMIZED:
            // The pointer cannot stay in a window that went away.
            if (id != 0 && id == mouseWindow_) {
                extra = windowEvent(SDL_EVENT_WINDOW_MOUSE_LEAVE, mainId);
                mouseWindow_ = 0;
            }
            break;
        case SDL_EVENT_MOUSE_MOTION:
            // The entry into a window can come late: the first motion in it
            // counts as one.
            if (ours && id != mouseWindow_ && event.motion.state == 0) {
                extra = windowEvent(SDL_EVENT_WINDOW_MOUSE_ENTER, mainId);
                mouseWindow_ = id;
            }
            break;
        case SDL_EVENT_WINDOW_FOCUS_LOST:
            // Going from one of the windows to another is no loss: decided at
            // the next frame, when the keyboard's window is known.
            if (ours && !windows_.empty()) {
                focusLostPending_ = true;
                return std::nullopt;
            }
            break;
        case SDL_EVENT_WINDOW_FOCUS_GAINED:
            if (ours) {
                focusLostPending_ = false;
                if (own) {
                    SDL_Event gained = event;
                    gained.window.windowID = mainId;
                    return gained;
                }
            }
            break;
        default:
            break;
    }
    if (!own)
        return event;

    SDL_Event fed = event;
    switch (event.type) {
        case SDL_EVENT_MOUSE_MOTION: {
            const ImVec2 at = mouseAt(*own, event.motion.x, event.motion.y);
            fed.motion.windowID = mainId;
            fed.motion.x = at.x;
            fed.motion.y = at.y;
            return fed;
        }
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
        case SDL_EVENT_MOUSE_BUTTON_UP: {
            const ImVec2 at = mouseAt(*own, event.button.x, event.button.y);
            fed.button.windowID = mainId;
            fed.button.x = at.x;
            fed.button.y = at.y;
            return fed;
        }
        case SDL_EVENT_MOUSE_WHEEL: {
            const ImVec2 at = mouseAt(*own, event.wheel.mouse_x, event.wheel.mouse_y);
            fed.wheel.windowID = mainId;
            fed.wheel.mouse_x = at.x;
            fed.wheel.mouse_y = at.y;
            return fed;
        }
        case SDL_EVENT_KEY_DOWN:
        case SDL_EVENT_KEY_UP:
            fed.key.windowID = mainId;
            return fed;
        case SDL_EVENT_TEXT_INPUT:
            fed.text.windowID = mainId;
            return fed;
        case SDL_EVENT_TEXT_EDITING:
            fed.edit.windowID = mainId;
            return fed;
        case SDL_EVENT_WINDOW_MOUSE_ENTER:
        case SDL_EVENT_WINDOW_MOUSE_LEAVE:
            fed.window.windowID = mainId;
            return fed;
        case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
            // Closing a panel's own window brings the panel back, whole.
            putBackQueue_.push_back(own->id);
            letIn(own->id);
            return std::nullopt;
        default:
            // Its moves, sizes and exposures are the host's own doing.
            return std::nullopt;
    }
}

void FloatingWindows::mainMoved() {
    // The floating windows stay where they are on the desktop: in the main
    // window's coordinates they move the other way.
    const ImVec2 now = mainScreenPos();
    const ImVec2 before = mainPos_.value_or(now);
    mainPos_ = now;
    const ImVec2 shift(before.x - now.x, before.y - now.y);
    if ((shift.x == 0 && shift.y == 0) || !ImGui::GetCurrentContext())
        return;
    for (Window& w : windows_) {
        w.rect.pos += shift;
        if (ImGuiWindow* panel = ImGui::FindWindowByID(w.id))
            ImGui::SetWindowPos(panel, panel->Pos + shift, ImGuiCond_Always);
    }
}

std::optional<SDL_Event> FloatingWindows::focusEvent() {
    if (!std::exchange(focusLostPending_, false))
        return std::nullopt;
    SDL_Window* focus = SDL_GetKeyboardFocus();
    if (focus && (focus == main_ || byWindowId(SDL_GetWindowID(focus))))
        return std::nullopt;
    return windowEvent(SDL_EVENT_WINDOW_FOCUS_LOST, main_ ? SDL_GetWindowID(main_) : 0);
}

std::vector<SDL_Event> FloatingWindows::pointerOutside() {
    std::vector<SDL_Event> events;
    const ImGuiIO& io = ImGui::GetIO();
    if (!globalMouse_ || !main_ || !(io.MouseDown[0] || io.MouseDown[1] || io.MouseDown[2]))
        return events;
    float x = 0, y = 0;
    const SDL_MouseButtonFlags held = SDL_GetGlobalMouseState(&x, &y);
    const ImVec2 corner = mainScreenPos();
    const ImVec2 at(x - corner.x, y - corner.y);
    int w = 0, h = 0;
    SDL_GetWindowSize(main_, &w, &h);
    if (rectContains({ImVec2(0, 0), ImVec2(static_cast<float>(w), static_cast<float>(h))}, at))
        return events;
    for (const Window& own : windows_)
        if (rectContains(own.rect, at))
            return events;
    const SDL_WindowID mainId = SDL_GetWindowID(main_);
    SDL_Event moved{};
    moved.type = SDL_EVENT_MOUSE_MOTION;
    moved.motion.timestamp = SDL_GetTicksNS();
    moved.motion.windowID = mainId;
    moved.motion.state = held;
    moved.motion.x = at.x;
    moved.motion.y = at.y;
    events.push_back(moved);
    const Uint8 buttons[3] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    for (int i = 0; i < 3; ++i) {
        if (!io.MouseDown[i] || (held & SDL_BUTTON_MASK(buttons[i])))
            continue;
        SDL_Event up{};
        up.type = SDL_EVENT_MOUSE_BUTTON_UP;
        up.button.timestamp = SDL_GetTicksNS();
        up.button.windowID = mainId;
        up.button.button = buttons[i];
        up.button.x = at.x;
        up.button.y = at.y;
        events.push_back(up);
    }
    return events;
}

const FloatingWindows::Window* FloatingWindows::ownerOf(const ImGuiWindow* window) const {
    if (!window || windows_.empty())
        return nullptr;
    // Up through child windows to their root, and through popups to the
    // window that opened them, which may itself be a child window.
    const ImGuiWindow* root = window;
    bool tooltip = (window->Flags & ImGuiWindowFlags_Tooltip) != 0;
    for (int guard = 0; guard < 64; ++guard) {
        const ImGuiWindow* next = root->RootWindow ? root->RootWindow : root;
        if (next->RootWindowPopupTree && next->RootWindowPopupTree != next)
            next = next->RootWindowPopupTree;
        tooltip = tooltip || (next->Flags & ImGuiWindowFlags_Tooltip);
        if (next == root)
            break;
        root = next;
    }
    if (tooltip) {
        // A tooltip belongs to no window: it shows where it stands, in the
        // pointer's window first.
        const ImVec2 at = window->RootWindow ? window->RootWindow->Pos : window->Pos;
        for (const Window& w : windows_)
            if (w.windowId == mouseWindow_ && rectContains(w.rect, at))
                return &w;
        const FloatRect mainRect{ImVec2(0, 0), ImGui::GetIO().DisplaySize};
        if (rectContains(mainRect, at))
            return nullptr;
        for (const Window& w : windows_)
            if (rectContains(w.rect, at))
                return &w;
        return nullptr;
    }
    for (const Window& w : windows_)
        if (w.id == root->ID)
            return &w;
    return nullptr;
}

void FloatingWindows::hoverInMouseWindow() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (windows_.empty() || g.MovingWindow || ImGui::IsAnyMouseDown() || mouseWindow_ == 0)
        return;
    const Window* target = byWindowId(mouseWindow_);
    if (!target && (!main_ || mouseWindow_ != SDL_GetWindowID(main_)))
        return;
    if (!g.HoveredWindow || ownerOf(g.HoveredWindow) == target)
        return;
    // Dear ImGui chose a window of another platform window that lies under
    // the pointer's place: the front-most of the pointer's own window wins.
    const ImVec2 mouse = g.IO.MousePos;
    ImGuiWindow* found = nullptr;
    for (int i = g.Windows.Size - 1; i >= 0 && !found; --i) {
        ImGuiWindow* w = g.Windows[i];
        if (!w->WasActive || w->Hidden || (w->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_NoMouseInputs)))
            continue;
        if (ownerOf(w) == target && w->OuterRectClipped.Contains(mouse))
            found = w;
    }
    for (bool deeper = found != nullptr; deeper;) {
        deeper = false;
        for (ImGuiWindow* child : found->DC.ChildWindows)
            if (child->WasActive && !(child->Flags & ImGuiWindowFlags_NoMouseInputs) &&
                child->OuterRectClipped.Contains(mouse)) {
                found = child;
                deeper = true;
                break;
            }
    }
    g.HoveredWindow = found;
    g.HoveredWindowUnderMovingWindow = found;
}

void FloatingWindows::putBack(ImGuiWindow* panel, int k, float step) {
    const ImGuiViewport* main = ImGui::GetMainViewport();
    const FloatRect placed = placeOverMainWindow({main->WorkPos, main->WorkSize}, panel->SizeFull, k, step);
    ImGui::SetWindowPos(panel, placed.pos, ImGuiCond_Always);
    ImGui::SetWindowSize(panel, placed.size, ImGuiCond_Always);
}

void FloatingWindows::rescue(float step) {
    int k = 0;
    // Windows whose own window was closed come back first.
    for (ImGuiID id : std::exchange(putBackQueue_, {}))
        if (ImGuiWindow* panel = ImGui::FindWindowByID(id))
            putBack(panel, k++, step);
    if (!enabled_ || windows_.empty())
        return;
    int count = 0;
    SDL_DisplayID* ids = SDL_GetDisplays(&count);
    std::vector<FloatRect> displays;
    const ImVec2 corner = mainScreenPos();
    for (int i = 0; ids && i < count; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(ids[i], &bounds))
            displays.push_back(
                {ImVec2(static_cast<float>(bounds.x) - corner.x, static_cast<float>(bounds.y) - corner.y),
                 ImVec2(static_cast<float>(bounds.w), static_cast<float>(bounds.h))});
    }
    SDL_free(ids);
    if (displays.empty())
        return;
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiWindow* moving = g.MovingWindow ? g.MovingWindow->RootWindow : nullptr;
    for (const Window& w : windows_) {
        ImGuiWindow* panel = ImGui::FindWindowByID(w.id);
        if (!panel || (moving && moving->ID == w.id))
            continue;
        const ImVec2 centre = panel->Pos + panel->Size * 0.5f;
        if (!offEveryDisplay(centre, displays))
            continue;
        SDL_Log("map editor: floating window %s was off every monitor (at %.0f,%.0f): back over the main window",
                w.title.c_str(), static_cast<double>(panel->Pos.x), static_cast<double>(panel->Pos.y));
        putBack(panel, k++, step);
    }
}

void FloatingWindows::followTextInput() {
    // SDL sends typed text only to windows that asked for it; the platform
    // backend asks for the main window alone.
    SDL_Window* focus = SDL_GetKeyboardFocus();
    const bool wanted = ImGui::GetIO().WantTextInput;
    for (Window& w : windows_) {
        const bool on = wanted && w.window && focus == w.window;
        if (on == w.textInput)
            continue;
        w.textInput = on;
        if (on)
            SDL_StartTextInput(w.window);
        else
            SDL_StopTextInput(w.window);
    }
}

void FloatingWindows::frameStarted(float step) {
    followTextInput();
    hoverInMouseWindow();
    rescue(step);
}

bool FloatingWindows::enterPanel(ImGuiID id) {
    const Window* w = byPanel(id);
    const ImGuiWindow* panel = ImGui::FindWindowByID(id);
    FloatRect place;
    if (panel) {
        place = {panel->Pos, panel->Size};
    } else if (w) {
        place = w->rect;
    } else if (const ImGuiWindowSettings* stored = ImGui::FindWindowSettingsByID(id)) {
        // Its place from the layout, before it first begins.
        place = {ImVec2(stored->Pos.x, stored->Pos.y), ImVec2(stored->Size.x, stored->Size.y)};
    } else {
        return false;
    }
    // One that is about to float (a layout's floating panel, one being
    // dragged out) is not held inside the main window either.
    if (!w && (!enabled_ || (rectFits(place, {ImVec2(0, 0), ImGui::GetIO().DisplaySize}) && !takenOut(id))))
        return false;
    ImGuiViewport* main = ImGui::GetMainViewport();
    ImVec4& clip = ImGui::GetCurrentContext()->DrawListSharedData.ClipRectFullscreen;
    saved_.push_back({main->Pos, main->Size, main->WorkPos, main->WorkSize, clip});
    // The panel's screen is its own window: popups and tooltips it opens
    // are kept within it, and it is not held inside the main window.
    main->Pos = main->WorkPos = place.pos;
    main->Size = main->WorkSize = place.size;
    clip = ImVec4(place.pos.x, place.pos.y, place.pos.x + place.size.x, place.pos.y + place.size.y);
    return true;
}

void FloatingWindows::leavePanel() {
    if (saved_.empty())
        return;
    const Saved s = saved_.back();
    saved_.pop_back();
    ImGuiViewport* main = ImGui::GetMainViewport();
    main->Pos = s.pos;
    main->Size = s.size;
    main->WorkPos = s.workPos;
    main->WorkSize = s.workSize;
    ImGui::GetCurrentContext()->DrawListSharedData.ClipRectFullscreen = s.clip;
}

void FloatingWindows::takeDrawLists(ImDrawData* mainData) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const FloatRect mainRect{ImVec2(0, 0), g.IO.DisplaySize};
    // A panel dragged with the pointer over the main window is drawn there
    // for the drag, so that the dock's drop places under it show.
    const ImGuiWindow* moving = g.MovingWindow ? g.MovingWindow->RootWindow : nullptr;
    const bool overMain = rectContains(mainRect, g.IO.MousePos);
    std::vector<ImGuiWindow*> outside;
    if (enabled_)
        for (ImGuiWindow* w : g.Windows) {
            if (!w->Active || w->Hidden || w->RootWindow != w ||
                (w->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip)))
                continue;
            // A panel taken out stays out until the user moves it or docks it.
            for (TakenOut& t : takenOut_)
                if (t.panel == w->ID)
                    t.wasFree = t.wasFree || dock_.isFreePanel(w->ID);
            if (takenOut(w->ID) && (w == moving || (!dock_.isFreePanel(w->ID) && wasFreeOf(w->ID))))
                letIn(w->ID);
            const bool inside = rectFits({w->Pos, w->Size}, mainRect) && !takenOut(w->ID);
            if (!dock_.isFreePanel(w->ID) || inside || (w == moving && overMain))
                continue;
            outside.push_back(w);
        }
    // Back inside the main window, or gone: the window closes.
    for (auto it = windows_.begin(); it != windows_.end();) {
        const bool stays =
            std::any_of(outside.begin(), outside.end(), [&](const ImGuiWindow* w) { return w->ID == it->id; });
        if (stays) {
            ++it;
            continue;
        }
        close(*it);
        it = windows_.erase(it);
    }
    for (ImGuiWindow* panel : outside) {
        if (Window* w = byPanel(panel->ID))
            follow(*w, panel);
        else
            open(panel);
    }
    for (Window& w : windows_)
        w.lists.clear();
    mainPos_ = mainScreenPos();
    if (windows_.empty() || !mainData)
        return;

    std::unordered_map<const ImDrawList*, Window*> owners;
    for (ImGuiWindow* w : g.Windows)
        if (w->Active)
            if (const Window* owner = ownerOf(w))
                owners.emplace(w->DrawList, const_cast<Window*>(owner));
    ImVector<ImDrawList*> kept;
    mainData->TotalVtxCount = mainData->TotalIdxCount = 0;
    for (ImDrawList* list : mainData->CmdLists) {
        if (const auto owner = owners.find(list); owner != owners.end()) {
            owner->second->lists.push_back(list);
            continue;
        }
        kept.push_back(list);
        mainData->TotalVtxCount += list->VtxBuffer.Size;
        mainData->TotalIdxCount += list->IdxBuffer.Size;
    }
    mainData->CmdLists.swap(kept);
    mainData->CmdListsCount = mainData->CmdLists.Size;
}

void FloatingWindows::drawWindows(const std::string& shotBase, int& shotCounter) {
    const ImVec2 framebufferScale = ImGui::GetIO().DisplayFramebufferScale;
    for (Window& w : windows_) {
        if (!w.renderer || w.lists.empty())
            continue;
        SDL_SetRenderTarget(w.renderer, nullptr);
        SDL_SetRenderDrawColor(w.renderer, 16, 15, 14, 255);
        SDL_RenderClear(w.renderer);
        ImDrawData data;
        data.Valid = true;
        data.DisplayPos = w.rect.pos;
        data.DisplaySize = w.rect.size;
        data.FramebufferScale = framebufferScale;
        for (ImDrawList* list : w.lists) {
            data.CmdLists.push_back(list);
            data.TotalVtxCount += list->VtxBuffer.Size;
            data.TotalIdxCount += list->IdxBuffer.Size;
        }
        data.CmdListsCount = data.CmdLists.Size;
        translateDrawData(&data);
        drawFloatingDrawData(w.renderer, &data, imguiTextures_, colours_);
        if (!shotBase.empty()) {
            std::vector<std::uint8_t> rgba;
            int width = 0, height = 0;
            if (readRendererRgba(w.renderer, rgba, width, height)) {
                const int n = ++shotCounter;
                const std::string path = shotBase + "-" + std::to_string(n) + ".png";
                try {
                    const std::vector<std::uint8_t> png = qor::encodePng(width, height, rgba.data());
                    qor::writeFile(path, png.data(), png.size());
                    SDL_Log("map editor: saved floating window %d as %s (%dx%d)", n, path.c_str(), width, height);
                } catch (const std::exception& e) {
                    SDL_Log("map editor: floating window shot %s: %s", path.c_str(), e.what());
                }
            }
        }
        SDL_RenderPresent(w.renderer);
    }
}

} // namespace qorsdl::editor
