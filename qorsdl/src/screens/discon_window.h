#pragma once

// What the player sees while the link to the host falters: the stalled-link
// icon at the right edge, the question whether to leave or keep waiting
// ("discon.wnd"), and the notice (the same file without its buttons) with
// the count-down of a leave the host doesn't confirm. Each in a window set
// of its own; the App feeds it the client's flags once a frame.

#include "qorsdl/src/gui/window_set.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qorsdl {

class DisconWindow {
public:
    static constexpr std::uint32_t kLeaveId = 576;
    static constexpr std::uint32_t kWaitId = 577;
    static constexpr std::uint32_t kNoticeTextId = 578;

    // A missing or unreadable "discon.wnd" leaves the question and the
    // notice out (the reason goes to `log`); the icon needs no file.
    DisconWindow(const gui::Resources& resources, const std::filesystem::path& windowFolder,
                 std::function<void()> leaveAction, std::function<void()> waitAction,
                 const std::function<void(const std::string&)>& log = {});

    // Once a frame before drawing: the client's stalled and ask-to-leave flags.
    void update(bool showIcon, bool showDialog, std::uint64_t nowMs);
    // Shows the notice with the text, or hides it without one.
    void setNotice(const std::optional<std::string>& text);
    void draw(SDL_Renderer* renderer, int outputWidth, int outputHeight);
    // While the question shows it takes every event but the quit and the
    // releases, which go on to the App too.
    bool handleEvent(const SDL_Event& event, int outputWidth, int outputHeight);

    bool iconShown() const { return iconShown_; }
    bool dialogShown() const { return dialog_ && !dialog_->has(gui::status::kHidden); }
    bool noticeShown() const { return notice_ && !notice_->has(gui::status::kHidden); }
    gui::Window* dialog() const { return dialog_; }
    gui::Window* notice() const { return notice_; }
    gui::Window* icon() const { return icon_; }

private:
    gui::WindowSet dialogSet_;
    gui::WindowSet iconSet_;
    gui::WindowSet noticeSet_;
    gui::Window* dialog_ = nullptr;
    gui::Window* icon_ = nullptr;
    gui::Window* notice_ = nullptr;
    gui::Window* noticeText_ = nullptr;
    bool iconShown_ = false;
    std::function<void()> leaveAction_;
    std::function<void()> waitAction_;
    std::vector<std::function<void()>> pending_;
};

// The icon's layout: the HUD's scale of the 640 x 480 layout, pinned to the
// right edge and centred vertically.
gui::LayoutFit rightEdgeLayout(int outputWidth, int outputHeight);

} // namespace qorsdl
