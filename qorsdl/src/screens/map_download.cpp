#include "qorsdl/src/screens/map_download.h"

namespace qorsdl {

int downloadPercent(std::uint64_t received, std::uint32_t size) {
    return size == 0 ? 0 : static_cast<int>(received * 100 / size);
}

MapDownload::MapDownload(gui::Resources resources, const std::filesystem::path& windowFolder,
                         std::function<void()> cancel)
    : set_(std::move(resources)), cancel_(std::move(cancel)) {
    root_ = set_.load(windowFolder / "mapdnld.wnd", [this](gui::Window&, int message, gui::Window& sender) {
        if (message != gui::kClick)
            return;
        if (set_.resources.playSound)
            set_.resources.playSound(kSoundButtonPress);
        if (sender.id == kCancelId && cancel_)
            cancel_();
    });
    if (!root_)
        return;
    root_->x = (640 - root_->width) / 2;
    root_->y = (480 - root_->height) / 2;
    progress_ = root_->find(kProgressId);
    set_.focus = root_;
}

void MapDownload::draw(SDL_Renderer* renderer, int w, int h, int percent) {
    if (!root_)
        return;
    if (progress_)
        progress_->progress = percent;
    set_.draw(renderer, w, h);
}

bool MapDownload::handleEvent(const SDL_Event& e, int w, int h) {
    if (!root_)
        return false;
    if (e.type == SDL_EVENT_KEY_DOWN && e.key.key == SDLK_ESCAPE) {
        if (set_.resources.playSound)
            set_.resources.playSound(kSoundPermanentFizzle);
        if (cancel_)
            cancel_();
        return true;
    }
    set_.handleEvent(e, w, h);
    return e.type == SDL_EVENT_MOUSE_MOTION || e.type == SDL_EVENT_MOUSE_BUTTON_DOWN ||
           e.type == SDL_EVENT_MOUSE_BUTTON_UP || e.type == SDL_EVENT_KEY_DOWN;
}

} // namespace qorsdl
