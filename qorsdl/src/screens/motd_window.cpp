#include "qorsdl/src/screens/motd_window.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace qorsdl {

namespace {

constexpr std::uint32_t kSoundButtonPress = 766;

bool isSlider(const gui::Window* w) {
    return w && (w->type == gui::kVertSlider || w->type == gui::kHorzSlider);
}

gui::SliderData sliderRange(const gui::Window& w) {
    if (const auto* d = std::get_if<gui::SliderData>(&w.data))
        return *d;
    return {};
}

} // namespace

std::vector<std::string> motdLines(std::string_view text, std::size_t limit) {
    std::vector<std::string> lines;
    std::string line;
    auto add = [&] {
        if (lines.size() < limit)
            lines.push_back(line.empty() ? std::string(" ") : line);
        line.clear();
    };
    for (const char c : text) {
        if (lines.size() >= limit)
            break;
        if (c == '\n')
            add();
        else if (c != '\r' && c != '\0')
            line.push_back(c);
    }
    if (!line.empty())
        add();
    return lines;
}

MotdWindow::MotdWindow(const gui::Resources& resources, std::filesystem::path windowFolder)
    : set_(resources), folder_(std::move(windowFolder)) {}

void MotdWindow::show(std::string_view text) {
    close();
    gui::Window* root = set_.load(
        folder_ / "motd.wnd", [this](gui::Window&, int message, gui::Window& sender) { onMessage(message, sender); });
    open_ = root;
    if (gui::Window* slider = root->find(kSliderId)) {
        slider->enabledImage = "UISlider";
        slider->hiliteImage = "UISliderLit";
        slider->status |= gui::status::kImage;
    }
    if (gui::Window* list = root->find(kListId)) {
        list->rows.clear();
        for (std::string& line : motdLines(text, kMaxLines))
            list->rows.push_back({std::move(line), list->textColor, false, 0});
    }
    scrollTo(0);
    root->show(true);
    set_.focus = root;
}

std::int64_t MotdWindow::lastTop() const {
    const gui::Window* list = open_ ? open_->find(kListId) : nullptr;
    const auto count = list ? static_cast<std::int64_t>(list->rows.size()) : 0;
    return std::max<std::int64_t>(count - kShownLines, 0);
}

void MotdWindow::scrollTo(std::int64_t line) {
    if (!open_)
        return;
    gui::Window* list = open_->find(kListId);
    const std::int64_t last = lastTop();
    const std::int64_t top = std::clamp<std::int64_t>(line, 0, last);
    if (list)
        list->topRow = static_cast<std::int32_t>(top);
    gui::Window* slider = open_->find(kSliderId);
    if (!isSlider(slider))
        return;
    const gui::SliderData range = sliderRange(*slider);
    const std::int64_t span = static_cast<std::int64_t>(range.maximum) - range.minimum;
    const std::int64_t knob = last > 0 ? range.maximum - top * span / last : range.maximum;
    slider->value = static_cast<std::int32_t>(knob);
}

void MotdWindow::onMessage(int message, gui::Window& sender) {
    if (message == gui::kSliderMoved && sender.id == kSliderId) {
        gui::Window* list = open_ ? open_->find(kListId) : nullptr;
        if (!isSlider(&sender) || !list)
            return;
        const gui::SliderData range = sliderRange(sender);
        const std::int64_t span = std::max<std::int64_t>(static_cast<std::int64_t>(range.maximum) - range.minimum, 1);
        const std::int64_t last = lastTop();
        const std::int64_t top = (static_cast<std::int64_t>(range.maximum) - sender.value) * last / span;
        list->topRow = static_cast<std::int32_t>(std::clamp<std::int64_t>(top, 0, last));
        return;
    }
    if (message != gui::kClick)
        return;
    if (sender.id == kUpId || sender.id == kDownId) {
        const gui::Window* list = open_ ? open_->find(kListId) : nullptr;
        const std::int64_t top = list ? list->topRow : 0;
        scrollTo(top + (sender.id == kUpId ? -1 : 1));
        return;
    }
    if (sender.type != gui::kPushButton)
        return;
    if (set_.resources.playSound)
        set_.resources.playSound(kSoundButtonPress);
    pending_.push_back([this] { close(); });
}

void MotdWindow::update(std::uint64_t now) {
    set_.update(now);
    auto actions = std::move(pending_);
    pending_.clear();
    for (auto& action : actions)
        action();
}

void MotdWindow::draw(SDL_Renderer* renderer, int w, int h) {
    if (open_)
        set_.draw(renderer, w, h);
}

bool MotdWindow::handleEvent(const SDL_Event& e, int w, int h) {
    if (!open_)
        return false;
    if (e.type == SDL_EVENT_KEY_DOWN && e.key.key == SDLK_ESCAPE && !e.key.repeat) {
        close();
        return true;
    }
    set_.handleEvent(e, w, h);
    return e.type != SDL_EVENT_QUIT && e.type != SDL_EVENT_KEY_UP && e.type != SDL_EVENT_MOUSE_BUTTON_UP;
}

void MotdWindow::close() {
    if (!open_)
        return;
    set_.focus = nullptr;
    set_.close(open_);
    open_ = nullptr;
}

} // namespace qorsdl
