#pragma once

// The image decoder: worker threads that read images of the HD image pack and
// prepare them for upload (levels, tints, colour classes, BC7 kept as it is),
// and that run image builders (composites made from pieces) away from the
// main thread. Urgent requests are served newest first, then the background
// list in order while the uncollected results stay under a memory cap.

#include "qorsdl/src/draw/colour_set.h"

#include "qor/video/pack_image.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace qorsdl {

// One level of a prepared image: RGBA bytes in memory order (the SDL format
// ABGR8888), or BC7 blocks when blockCompressed is set.
struct ImagePlane {
    std::uint32_t format = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pitch = 0; // bytes a row; for BC7 one row of 4 x 4 blocks
    std::vector<std::uint8_t> bytes;
    bool blockCompressed = false;
};

class ImageDecoder {
public:
    static constexpr std::uint64_t kPendingCap = 100663296; // 96 MiB of uncollected results

    enum Kind : std::uint8_t {
        Plain = 0,
        Tinted = 1,
        Recoloured = 2,
        Material = 3,
        Raw = 4,
        Built = 5,
    };

    using Pixels = std::vector<std::uint8_t>;
    using Function = std::function<Pixels()>;

    struct Request {
        std::uint8_t kind = Plain;
        std::int32_t slot = -1;
        std::uint32_t colour = 0; // Tinted: 0xRRGGBB
        ColourSet colourSet;
        std::string name; // Built and Recoloured: the cache's key
        Function function;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::uint8_t flag = 0;
        std::uint8_t keepBc7 = 0;
    };

    // The identity of a request: equal keys are the same work.
    struct Key {
        std::string name;
        std::uint32_t colour = 0;
        std::int32_t slot = -1;
        std::uint8_t kind = Plain;

        bool operator<(const Key& other) const {
            return std::tie(kind, slot, colour, name) < std::tie(other.kind, other.slot, other.colour, other.name);
        }
        bool operator==(const Key& other) const = default;
    };

    struct Result {
        std::uint8_t kind = Plain;
        std::int32_t slot = -1;
        std::uint32_t colour = 0;
        ColourSet colourSet;
        std::string name;
        Function function; // the request's; empty for Built
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::uint8_t flag = 0;
        std::uint8_t keepBc7 = 0;
        bool hasImage = false;
        float sizes[4] = {0, 0, 0, 0}; // stock width, height, offset x, y
        std::string imageName;
        std::vector<ImagePlane> planes; // level 0 first
        std::vector<std::vector<std::uint8_t>> materialPlanes;
        std::optional<qor::video::PackImage> rawImage;
        double workerMs = 0;
    };

    static Key keyOf(const Request& request) { return {request.name, request.colour, request.slot, request.kind}; }
    static Key keyOf(const Result& result) { return {result.name, result.colour, result.slot, result.kind}; }
    // What a result holds, for the cap on uncollected results.
    static std::uint64_t resultBytes(const Result& result);

    ImageDecoder(std::filesystem::path packPath, int threads);
    ~ImageDecoder();
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    // Urgent work; a request already taken (or whose result waits) is
    // ignored, a repeated one moves to the front.
    void request(const Request& request, std::uint64_t now);
    void setBackground(const std::vector<Request>& list);
    // Urgent requests older than maximumAge are dropped; those that came
    // from the background list go back to its end.
    void expire(std::uint64_t now, std::uint64_t maximumAge);
    void cancel(const Key& key);
    void clearUrgent();
    bool take(Result& out);
    bool waitTake(Result& out, std::int64_t milliseconds);

    std::uint64_t pendingBytes() const;

private:
    struct Urgent {
        Request request;
        bool fromBackground = false;
        std::uint64_t time = 0;
        std::uint64_t sequence = 0;
    };

    void run();
    bool takeLocked(Result& out, bool& wakeWorkers);

    std::filesystem::path packPath_;
    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable results_;
    std::map<Key, Urgent> urgent_;
    std::map<std::uint64_t, Key> urgentOrder_;
    std::deque<Request> background_;
    std::set<Key> queued_;
    std::set<Key> taken_;
    std::deque<Result> urgentResults_;
    std::deque<Result> backgroundResults_;
    std::uint64_t pendingBytes_ = 0;
    std::uint64_t sequence_ = 0;
    bool stop_ = false;
    std::atomic<int> waiters_{0};
    std::vector<std::thread> threads_;
};

// Turns one pack image into what the renderer uploads for the request's kind.
// Never fails for bad data: what cannot be prepared has hasImage clear.
ImageDecoder::Result prepareImage(const ImageDecoder::Request& request, std::optional<qor::video::PackImage> image);

// A class plane of ((width + 1) / 2) x ((height + 1) / 2): every other pixel
// of every other row, nothing averaged.
std::vector<std::uint8_t> halveClasses(const std::vector<std::uint8_t>& classes, int width, int height);

} // namespace qorsdl
