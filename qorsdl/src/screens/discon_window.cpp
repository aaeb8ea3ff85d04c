#include "qorsdl/src/screens/discon_window.h"

#include <fmt/format.h>

#include <algorithm>

namespace qorsdl {

gui::LayoutFit rightEdgeLayout(int w, int h) {
    const float scale = std::max(std::min(static_cast<float>(w) / 800.0f, static_cast<float>(h) / 600.0f), 1.0f);
    return {scale, static_cast<float>(w) - 640.0f * scale, (static_cast<float>(h) - 480.0f * scale) / 2};
}

DisconWindow::DisconWindow(const gui::Resources& resources, const std::filesystem::path& windowFolder,
                           std::function<void()> leaveAction, std::function<void()> waitAction,
                           const std::function<void(const std::string&)>& log)
    : dialogSet_(resources),
      iconSet_(resources),
      noticeSet_(resources),
      leaveAction_(std::move(leaveAction)),
      waitAction_(std::move(waitAction)) {
    const std::filesystem::path file = windowFolder / "discon.wnd";
    try {
        notice_ = noticeSet_.load(file, [](gui::Window&, int, gui::Window&) {});
        if (notice_) {
            for (std::uint32_t id : {kLeaveId, kWaitId})
                if (gui::Window* button = notice_->find(id))
                    button->show(false);
            notice_->x = (640 - notice_->width) / 2;
            notice_->y = 190;
            notice_->height = 100;
            noticeText_ = notice_->find(kNoticeTextId);
            if (noticeText_) {
                noticeText_->x = 8;
                noticeText_->y = 8;
                noticeText_->width = notice_->width - 16;
                noticeText_->height = 84;
                noticeText_->text.clear();
            }
            notice_->show(false);
        }
        dialog_ = dialogSet_.load(file, [this](gui::Window&, int message, gui::Window& sender) {
            if (message != gui::kClick)
                return;
            if (sender.id == kLeaveId)
                pending_.push_back([this] {
                    if (leaveAction_)
                        leaveAction_();
                });
            else if (sender.id == kWaitId)
                pending_.push_back([this] {
                    if (waitAction_)
                        waitAction_();
                });
        });
        if (dialog_) {
            dialog_->x = (640 - dialog_->width) / 2;
            dialog_->y = (480 - dialog_->height) / 2;
            dialog_->show(false);
        }
    } catch (const std::exception& e) {
        if (log)
            log(fmt::format("discon.wnd: {}", e.what()));
        notice_ = noticeText_ = dialog_ = nullptr;
        noticeSet_.clear();
        dialogSet_.clear();
    }

    gui::WindowDesc d;
    d.typeName = "USER";
    d.type = gui::kUser;
    d.id = 0;
    d.x = 590;
    d.y = 243;
    d.width = 50;
    d.height = 50;
    d.status = gui::status::kEnabled;
    icon_ = iconSet_.create(d, {});
    if (icon_) {
        icon_->onDraw = [](gui::Window& w, gui::Painter& p) {
            int sx = 0, sy = 0;
            w.screenPosition(sx, sy);
            p.image("DisconnectIcon", sx, sy);
        };
        icon_->show(false);
    }
    iconSet_.layout = rightEdgeLayout;
}

void DisconWindow::update(bool showIcon, bool showDialog, std::uint64_t now) {
    if (icon_ && showIcon != iconShown_)
        icon_->show(showIcon);
    iconShown_ = showIcon;
    if (dialog_) {
        const bool hidden = dialog_->has(gui::status::kHidden);
        if (hidden && showDialog) {
            dialog_->show(true);
            dialogSet_.focus = dialog_;
        } else if (!hidden && !showDialog) {
            dialog_->show(false);
            dialogSet_.focus = nullptr;
        }
    }
    dialogSet_.update(now);
    auto actions = std::move(pending_);
    pending_.clear();
    for (auto& action : actions)
        action();
}

void DisconWindow::setNotice(const std::optional<std::string>& text) {
    if (!notice_)
        return;
    if (text && noticeText_)
        noticeText_->text = *text;
    if (notice_->has(gui::status::kHidden) == text.has_value())
        notice_->show(text.has_value());
}

void DisconWindow::draw(SDL_Renderer* renderer, int w, int h) {
    if (iconShown_)
        iconSet_.draw(renderer, w, h);
    if (dialogShown())
        dialogSet_.draw(renderer, w, h);
    if (noticeShown())
        noticeSet_.draw(renderer, w, h);
}

bool DisconWindow::handleEvent(const SDL_Event& e, int w, int h) {
    if (!dialogShown())
        return false;
    dialogSet_.handleEvent(e, w, h);
    return e.type != SDL_EVENT_QUIT && e.type != SDL_EVENT_KEY_UP && e.type != SDL_EVENT_MOUSE_BUTTON_UP;
}

} // namespace qorsdl
