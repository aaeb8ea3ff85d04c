// The thumbnails' life: the queue of types to draw, the worker that draws
// them, and the atlas pages the main thread copies them into.

#include "qorsdl/src/editor/thumbnails/thing_thumbnails.h"

#include "mapedit/placing/type_palette.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/imgui_host/texture_mirror.h"

#include <exception>

namespace qorsdl::editor {

ThingThumbnails::ThingThumbnails(const qor::things::ThingDb& things, std::filesystem::path gameFolder,
                                 std::filesystem::path hdPack, std::filesystem::path cacheFolder,
                                 const qor::things::ModifierDb* modifiers, Looks looks, Start start)
    : things_(things),
      gameFolder_(std::move(gameFolder)),
      hdPack_(std::move(hdPack)),
      cacheFolder_(std::move(cacheFolder)),
      modifiers_(modifiers) {
    // Without a modifier table no look can be drawn: every type counts as
    // having none, also for the cache's check.
    if (modifiers_)
        looks_ = std::move(looks);
    for (std::size_t i = 0; i < things_.types.size(); ++i)
        if (qor::mapedit::typeHasImage(things_.types[i])) {
            queue_.push_back(i);
            queuedSet_.insert(i);
        }
    if (start == Start::Now)
        this->start();
}

ThingThumbnails::~ThingThumbnails() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
    for (SDL_Texture* page : pages_) {
        dropTexturePixels(page);
        SDL_DestroyTexture(page);
    }
}

void ThingThumbnails::start() {
    if (!worker_.joinable())
        worker_ = std::thread([this] { run(); });
}

ThingThumbnails::Thumb ThingThumbnails::thumb(std::uint64_t type) {
    Thumb answer;
    if (const auto slot = slots_.find(type); slot != slots_.end()) {
        if (slot->second.none) {
            answer.none = true;
            return answer;
        }
        const int c = slot->second.cell;
        const float x = static_cast<float>((c % 16) * kThumbSide);
        const float y = static_cast<float>((c / 16) * kThumbSide);
        answer.texture = pages_[static_cast<std::size_t>(slot->second.page)];
        answer.u0 = x / kPageSide;
        answer.v0 = y / kPageSide;
        answer.u1 = (x + kThumbSide) / kPageSide;
        answer.v1 = (y + kThumbSide) / kPageSide;
        return answer;
    }
    std::lock_guard lock(mutex_);
    if (finished_.count(type))
        return answer;
    if (const auto drawn = results_.find(type); drawn != results_.end()) {
        finished_[type] = drawn->second;
        return answer;
    }
    // The worker has ended without its image bag: what it doesn't know now
    // it never will.
    if (sourcesFailed_) {
        answer.none = true;
        return answer;
    }
    if (!queue_.empty() && queue_.front() == type)
        return answer;
    if (queuedSet_.count(type))
        std::erase(queue_, type);
    queue_.push_front(type);
    queuedSet_.insert(type);
    wake_.notify_one();
    return answer;
}

SDL_Texture* ThingThumbnails::makePage(SDL_Renderer* renderer) {
    if (!renderer)
        return nullptr;
    SDL_Texture* page =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kPageSide, kPageSide);
    if (!page)
        return nullptr;
    const std::vector<std::uint8_t> zeros(std::size_t{kPageSide} * kPageSide * 4, 0);
    if (!SDL_UpdateTexture(page, nullptr, zeros.data(), kPageSide * 4)) {
        SDL_DestroyTexture(page);
        return nullptr;
    }
    SDL_SetTextureBlendMode(page, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(page, SDL_SCALEMODE_LINEAR);
    keepTexturePixels(page, zeros.data(), kPageSide, kPageSide, kPageSide * 4, SDL_PIXELFORMAT_ABGR8888);
    return page;
}

void ThingThumbnails::upload(SDL_Renderer* renderer, int maxCount) {
    std::vector<std::pair<std::uint64_t, Thumbnail>> taken;
    {
        std::lock_guard lock(mutex_);
        while (!finished_.empty() && static_cast<int>(taken.size()) < maxCount) {
            auto first = finished_.begin();
            taken.emplace_back(first->first, std::move(first->second));
            finished_.erase(first);
        }
    }
    // Entries not placed when a page can't be made are dropped here: the
    // results keep their copies, so the next request brings them back.
    for (auto& [type, pixels] : taken) {
        if (slots_.count(type))
            continue;
        if (pixels.size() != kThumbBytes) {
            slots_[type] = Slot{-1, 0, true};
            continue;
        }
        const std::int32_t n = placed_;
        const auto page = static_cast<std::size_t>(n / kCellsPerPage);
        if (page >= pages_.size()) {
            SDL_Texture* made = makePage(renderer);
            if (!made)
                return;
            pages_.push_back(made);
        }
        const int c = n % kCellsPerPage;
        const SDL_Rect cell{(c % 16) * kThumbSide, (c / 16) * kThumbSide, kThumbSide, kThumbSide};
        SDL_UpdateTexture(pages_[page], &cell, pixels.data(), kThumbSide * 4);
        updateTexturePixels(pages_[page], cell, pixels.data(), kThumbSide * 4);
        slots_[type] = Slot{static_cast<std::int32_t>(page), c, false};
        ++placed_;
    }
}

std::size_t ThingThumbnails::pending() const {
    std::lock_guard lock(mutex_);
    if (sourcesFailed_)
        return 0;
    return queue_.size() + (cacheLoaded_ ? 0 : 1);
}

std::deque<std::uint64_t> ThingThumbnails::queued() const {
    std::lock_guard lock(mutex_);
    return queue_;
}

std::optional<Thumbnail> ThingThumbnails::result(std::uint64_t type) const {
    std::lock_guard lock(mutex_);
    const auto at = results_.find(type);
    if (at == results_.end())
        return std::nullopt;
    return at->second;
}

void ThingThumbnails::run() {
    loadCache();
    {
        std::lock_guard lock(mutex_);
        cacheLoaded_ = true;
    }
    std::unique_ptr<ThumbnailSources> sources;
    try {
        sources = std::make_unique<ThumbnailSources>(gameFolder_, hdPack_);
        sources->giveArt(things_);
    } catch (const std::exception& e) {
        SDL_Log("map editor: no thumbnails (%s)", e.what());
        std::lock_guard lock(mutex_);
        sourcesFailed_ = true;
        queue_.clear();
        queuedSet_.clear();
        return;
    }
    for (;;) {
        std::unique_lock lock(mutex_);
        if (queue_.empty() && dirty_) {
            lock.unlock();
            saveCache();
            lock.lock();
        }
        while (!stop_ && queue_.empty())
            wake_.wait(lock);
        if (stop_)
            break;
        const std::uint64_t type = queue_.front();
        queue_.pop_front();
        queuedSet_.erase(type);
        lock.unlock();

        const auto look = looks_.find(type);
        Thumbnail drawn;
        try {
            drawn =
                renderThumbnail(things_, type, *sources, look == looks_.end() ? nullptr : &look->second, modifiers_);
        } catch (const std::exception&) {
            drawn.clear();
        }
        lock.lock();
        results_[type] = std::move(drawn);
        dirty_ = true;
    }
    saveCache();
}

} // namespace qorsdl::editor
