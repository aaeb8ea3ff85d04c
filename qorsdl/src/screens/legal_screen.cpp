#include "qorsdl/src/screens/legal_screen.h"

namespace qorsdl {

LegalScreen::LegalScreen(gui::Resources resources, const std::filesystem::path& windowFolder,
                         std::function<void()> done, const std::string& version)
    : set_(std::move(resources)), done_(std::move(done)) {
    root_ = set_.load(windowFolder / "legal.wnd", [this](gui::Window&, int message, gui::Window& sender) {
        if (message == gui::kClick && sender.id == kContinueId && accepting())
            finish();
    });
    if (!root_)
        return;
    set_.focus = root_;
    if (gui::Window* w = root_->find(kVersionId))
        w->text = "V:" + version;
    if (gui::Window* w = root_->find(kEmptiedId))
        w->text.clear();
    if (gui::Window* w = root_->find(kPaintId)) {
        w->onDraw = [this](gui::Window&, gui::Painter& painter) {
            if (!laidOut_) {
                laidOut_ = true;
                if (gui::Window* text = root_->find(kTextId))
                    text->y = 477 - painter.textHeight(text->text, text->largeFont, 640);
            }
            painter.text("TM", 500, 150, false, 0x969696, 0);
        };
    }
}

void LegalScreen::finish() {
    if (finished_)
        return;
    finished_ = true;
    set_.focus = nullptr;
    if (done_)
        done_();
}

void LegalScreen::update(std::uint64_t now) {
    set_.update(now);
    if (lastStep_ == 0) {
        lastStep_ = now;
        return;
    }
    while (now > lastStep_ && now - lastStep_ > 32 && !finished_) {
        if (--countdown_ < 0) {
            finish();
            return;
        }
        if (countdown_ <= 269 && root_)
            if (gui::Window* prompt = root_->find(kPromptId))
                prompt->show(true);
        lastStep_ += 33;
    }
}

void LegalScreen::handleEvent(const SDL_Event& e, int w, int h) {
    if (finished_)
        return;
    if (e.type == SDL_EVENT_KEY_DOWN) {
        if (!e.key.repeat && accepting())
            finish();
        return;
    }
    set_.handleEvent(e, w, h);
}

void LegalScreen::draw(SDL_Renderer* renderer, int w, int h) {
    set_.draw(renderer, w, h);
}

} // namespace qorsdl
