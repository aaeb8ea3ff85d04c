#include "qorsdl/src/draw/image_decoder.h"

#include "qor/video/image_pack.h"

#include <SDL3/SDL.h>

#include <chrono>
#include <exception>
#include <memory>
#include <utility>

namespace qorsdl {

std::uint64_t ImageDecoder::resultBytes(const Result& result) {
    std::uint64_t total = 0;
    for (const ImagePlane& plane : result.planes)
        total += plane.bytes.size();
    for (const auto& plane : result.materialPlanes)
        total += plane.size();
    if (result.rawImage)
        total += result.rawImage->pixels.size() + result.rawImage->materials.size() + result.rawImage->edgeMask.size();
    return total;
}

ImageDecoder::ImageDecoder(std::filesystem::path packPath, int threads) : packPath_(std::move(packPath)) {
    const int count = threads < 1 ? 1 : threads;
    threads_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        threads_.emplace_back([this] { run(); });
}

ImageDecoder::~ImageDecoder() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void ImageDecoder::request(const Request& request, std::uint64_t now) {
    const Key key = keyOf(request);
    {
        std::lock_guard lock(mutex_);
        if (taken_.count(key))
            return;
        auto found = urgent_.find(key);
        if (found == urgent_.end()) {
            Urgent u;
            u.request = request;
            u.fromBackground = queued_.erase(key) > 0;
            found = urgent_.emplace(key, std::move(u)).first;
        } else {
            urgentOrder_.erase(found->second.sequence);
        }
        found->second.sequence = ++sequence_;
        found->second.time = now;
        urgentOrder_.emplace(found->second.sequence, key);
    }
    work_.notify_one();
}

void ImageDecoder::setBackground(const std::vector<Request>& list) {
    {
        std::lock_guard lock(mutex_);
        background_.clear();
        queued_.clear();
        for (const Request& r : list)
            if (queued_.insert(keyOf(r)).second)
                background_.push_back(r);
    }
    work_.notify_all();
}

void ImageDecoder::expire(std::uint64_t now, std::uint64_t maximumAge) {
    bool requeued = false;
    {
        std::lock_guard lock(mutex_);
        for (auto it = urgent_.begin(); it != urgent_.end();) {
            if (now - it->second.time <= maximumAge) {
                ++it;
                continue;
            }
            if (it->second.fromBackground && queued_.insert(it->first).second) {
                background_.push_back(std::move(it->second.request));
                requeued = true;
            }
            urgentOrder_.erase(it->second.sequence);
            it = urgent_.erase(it);
        }
    }
    if (requeued)
        work_.notify_all();
}

void ImageDecoder::cancel(const Key& key) {
    std::lock_guard lock(mutex_);
    queued_.erase(key);
}

void ImageDecoder::clearUrgent() {
    std::lock_guard lock(mutex_);
    urgent_.clear();
    urgentOrder_.clear();
}

std::uint64_t ImageDecoder::pendingBytes() const {
    std::lock_guard lock(mutex_);
    return pendingBytes_;
}

bool ImageDecoder::takeLocked(Result& out, bool& wakeWorkers) {
    std::deque<Result>& queue = !urgentResults_.empty() ? urgentResults_ : backgroundResults_;
    if (queue.empty())
        return false;
    out = std::move(queue.front());
    queue.pop_front();
    const std::uint64_t bytes = resultBytes(out);
    const bool wasOver = pendingBytes_ >= kPendingCap;
    pendingBytes_ -= std::min(pendingBytes_, bytes);
    wakeWorkers = wasOver && pendingBytes_ < kPendingCap;
    taken_.erase(keyOf(out));
    return true;
}

bool ImageDecoder::take(Result& out) {
    bool wake = false;
    bool got = false;
    {
        std::lock_guard lock(mutex_);
        got = takeLocked(out, wake);
    }
    if (wake)
        work_.notify_all();
    return got;
}

bool ImageDecoder::waitTake(Result& out, std::int64_t milliseconds) {
    ++waiters_;
    bool wake = false;
    bool got = false;
    {
        std::unique_lock lock(mutex_);
        if (urgentResults_.empty() && backgroundResults_.empty()) {
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
            results_.wait_until(lock, deadline,
                                [this] { return !urgentResults_.empty() || !backgroundResults_.empty(); });
        }
        got = takeLocked(out, wake);
    }
    --waiters_;
    if (wake)
        work_.notify_all();
    return got;
}

void ImageDecoder::run() {
    SDL_SetCurrentThreadPriority(SDL_THREAD_PRIORITY_LOW);
    bool raised = false;
    std::unique_ptr<qor::video::ImagePack> pack;
    bool packFailureLogged = false;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop_)
            return;
        Request work;
        bool fromBackground = false;
        if (!urgentOrder_.empty()) {
            auto newest = std::prev(urgentOrder_.end());
            auto found = urgent_.find(newest->second);
            work = std::move(found->second.request);
            fromBackground = found->second.fromBackground;
            urgent_.erase(found);
            urgentOrder_.erase(newest);
        } else if (background_.empty() || pendingBytes_ >= kPendingCap) {
            work_.wait(lock);
            continue;
        } else {
            work = std::move(background_.front());
            background_.pop_front();
            const Key key = keyOf(work);
            if (!queued_.count(key))
                continue;
            queued_.erase(key);
            if (taken_.count(key))
                continue;
            fromBackground = true;
        }
        taken_.insert(keyOf(work));
        lock.unlock();

        const bool wantRaised = waiters_.load() > 0;
        if (wantRaised != raised) {
            SDL_SetCurrentThreadPriority(wantRaised ? SDL_THREAD_PRIORITY_NORMAL : SDL_THREAD_PRIORITY_LOW);
            raised = wantRaised;
        }
        const auto start = std::chrono::steady_clock::now();
        Result result;
        try {
            if (work.kind != Built) {
                std::optional<qor::video::PackImage> image;
                if (work.slot >= 0 && !pack) {
                    try {
                        pack = std::make_unique<qor::video::ImagePack>(packPath_, qor::video::hdPackBounds());
                    } catch (const std::exception& e) {
                        if (!packFailureLogged)
                            SDL_Log("image decoder: %s: %s", packPath_.string().c_str(), e.what());
                        packFailureLogged = true;
                    }
                }
                if (pack && work.slot >= 0 && static_cast<std::size_t>(work.slot) < pack->entries().size()) {
                    try {
                        image = pack->read(static_cast<std::size_t>(work.slot), false, work.keepBc7 != 0);
                    } catch (const std::exception& e) {
                        SDL_Log("image pack slot %d: %s", work.slot, e.what());
                    }
                }
                result = prepareImage(work, std::move(image));
            } else {
                result.kind = work.kind;
                result.slot = work.slot;
                result.colour = work.colour;
                result.colourSet = work.colourSet;
                result.name = work.name;
                result.width = work.width;
                result.height = work.height;
                result.flag = work.flag;
                result.keepBc7 = work.keepBc7;
                Pixels pixels;
                bool built = false;
                try {
                    pixels = work.function();
                    built = true;
                } catch (const std::exception& e) {
                    SDL_Log("image decoder: building %s: %s", work.name.c_str(), e.what());
                }
                work.function = nullptr;
                if (built && work.width >= 1 && work.height >= 1 &&
                    pixels.size() == std::uint64_t(work.width) * std::uint64_t(work.height) * 4) {
                    ImagePlane plane;
                    plane.format = SDL_PIXELFORMAT_ABGR8888;
                    plane.width = work.width;
                    plane.height = work.height;
                    plane.pitch = work.width * 4;
                    plane.bytes = std::move(pixels);
                    result.planes.push_back(std::move(plane));
                    result.hasImage = true;
                    result.sizes[0] = static_cast<float>(work.width);
                    result.sizes[1] = static_cast<float>(work.height);
                }
            }
        } catch (...) {
            // Nothing leaves a worker: the main thread learns that the request
            // ended, without an image.
            SDL_Log("image decoder: slot %d (%s) failed", work.slot, work.name.c_str());
            result = Result{};
            result.kind = work.kind;
            result.slot = work.slot;
            result.colour = work.colour;
            result.colourSet = work.colourSet;
            result.name = work.name;
            result.flag = work.flag;
        }
        result.workerMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

        lock.lock();
        pendingBytes_ += resultBytes(result);
        (fromBackground ? backgroundResults_ : urgentResults_).push_back(std::move(result));
        lock.unlock();
        results_.notify_all();
        lock.lock();
    }
}

} // namespace qorsdl
