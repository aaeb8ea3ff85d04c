#include "qorsdl/src/gui/window_set.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace qorsdl::gui {

namespace {

// One axis of a step: straight to the target for a step of 0, else by the
// step, set back onto the target when it goes past it.
std::int32_t stepAxis(std::int32_t at, std::int32_t target, std::int32_t step) {
    if (step == 0 || at == target)
        return target;
    const std::int64_t next = std::int64_t{at} + step;
    if ((step > 0 && next > target) || (step < 0 && next < target))
        return target;
    return static_cast<std::int32_t>(next);
}

void stepSlide(Slide& slide, std::vector<std::function<void()>>& done) {
    Window& window = *slide.window;
    const std::int32_t targetX = slide.slidingOut ? slide.awayX : slide.homeX;
    const std::int32_t targetY = slide.slidingOut ? slide.awayY : slide.homeY;
    window.x = stepAxis(window.x, targetX, slide.slidingOut ? slide.outStepX : slide.inStepX);
    window.y = stepAxis(window.y, targetY, slide.slidingOut ? slide.outStepY : slide.inStepY);
    if (window.x == targetX && window.y == targetY) {
        slide.finished = true;
        if (slide.slidingOut && slide.onSlidOut) {
            done.push_back(std::move(slide.onSlidOut));
            slide.onSlidOut = nullptr;
        }
    }
}

} // namespace

Slide* WindowSet::slideIn(Window* window, int awayX, int awayY, int inStepX, int inStepY, int outStepX, int outStepY) {
    auto slide = std::make_unique<Slide>();
    slide->window = window;
    slide->awayX = awayX;
    slide->awayY = awayY;
    slide->homeX = window->x;
    slide->homeY = window->y;
    slide->inStepX = inStepX;
    slide->inStepY = inStepY;
    slide->outStepX = outStepX;
    slide->outStepY = outStepY;
    window->x = awayX;
    window->y = awayY;
    slides.push_back(std::move(slide));
    if (resources.playSound)
        resources.playSound(kSoundSlideIn);
    return slides.back().get();
}

void WindowSet::slideOut(Slide* slide, std::function<void()> onSlidOut) {
    if (!slide) {
        if (onSlidOut)
            onSlidOut();
        return;
    }
    slide->slidingOut = true;
    slide->finished = false;
    slide->onSlidOut = std::move(onSlidOut);
    if (resources.playSound)
        resources.playSound(kSoundSlideOut);
}

bool WindowSet::sliding() const {
    return std::any_of(slides.begin(), slides.end(), [](const auto& slide) { return !slide->finished; });
}

void WindowSet::update(std::uint64_t now) {
    BusyScope busy(*this);
    // A clock that went backwards (or the first call) only sets the clock:
    // an unsigned difference would otherwise step without end.
    if (lastStep == 0 || now < lastStep) {
        lastStep = now;
        return;
    }
    std::vector<std::function<void()>> done;
    while (now - lastStep >= kSlideStepMs) {
        if (!sliding()) {
            // Nothing moves: the remaining whole steps pass at once.
            lastStep += (now - lastStep) / kSlideStepMs * kSlideStepMs;
            break;
        }
        lastStep += kSlideStepMs;
        for (std::size_t i = 0; i < slides.size(); ++i)
            if (!slides[i]->finished)
                stepSlide(*slides[i], done);
    }
    for (auto& function : done)
        function();
}

} // namespace qorsdl::gui
