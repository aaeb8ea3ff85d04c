#pragma once

// The map editor's object thumbnails: every thing type's 64 x 64 picture,
// drawn on a worker thread of its own, kept between runs in a disk cache
// keyed by the game files, and copied a few a frame into atlas pages of
// 16 x 16 cells from which the editor's panels draw. All operations but
// the worker's run on the main thread.

#include "qorsdl/src/editor/thumbnails/thumbnail_render.h"
#include "qorsdl/src/map_view/player_art.h"

#include <SDL3/SDL.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <istream>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

namespace qorsdl::editor {

// The cache file's header values.
inline constexpr std::uint32_t kThumbCacheVersion = 2;

// One entry read from a cache file.
struct CachedThumb {
    std::uint32_t lookHash = 0;
    Thumbnail pixels; // empty: the type has no thumbnail
};

// Reads a whole cache file: the header, then each entry; false when the
// header isn't this one's or any read fails (short, or spans past the 4,096
// pixels), and then nothing of it may be used. Only entries of types below
// typeCount whose look hash is lookHashOf's are kept; a type that occurs
// again replaces its earlier entry.
bool readThumbnailCache(std::istream& in, std::uint64_t typeCount,
                        const std::function<std::uint32_t(std::uint64_t)>& lookHashOf,
                        std::map<std::uint64_t, CachedThumb>& out);
// The spans of one thumbnail: runs of skipped transparent pixels, each
// followed by the pixels that aren't; an empty thumbnail writes none.
void writeThumbnailSpans(std::ostream& out, const Thumbnail& thumbnail);
// The 16-byte header for count entries.
void writeThumbnailCacheHeader(std::ostream& out, std::uint32_t count);

class ThingThumbnails {
public:
    using Looks = std::map<std::uint64_t, RecordLook>;

    struct Slot {
        std::int32_t page = -1;
        std::int32_t cell = 0;
        bool none = false;
    };
    // The answer to a request: no texture while pending and when there is
    // none; the cell's corners in texture coordinates.
    struct Thumb {
        SDL_Texture* texture = nullptr;
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        bool none = false;
    };

    // A page of the atlas: 1024 x 1024 pixels, 16 x 16 cells.
    static constexpr int kPageSide = 1024;
    static constexpr int kCellsPerPage = 256;

    // Whether the worker starts with the object; Later leaves it to start()
    // so that a test can shape the queue first.
    enum class Start { Now, Later };

    // Queues every type with an image in database order and starts the
    // worker. The looks are taken only with a modifier table. An empty
    // cache folder keeps no disk cache.
    ThingThumbnails(const qor::things::ThingDb& things, std::filesystem::path gameFolder, std::filesystem::path hdPack,
                    std::filesystem::path cacheFolder, const qor::things::ModifierDb* modifiers, Looks looks,
                    Start start = Start::Now);
    // Stops and joins the worker (which saves the cache), then destroys the
    // pages.
    ~ThingThumbnails();
    ThingThumbnails(const ThingThumbnails&) = delete;
    ThingThumbnails& operator=(const ThingThumbnails&) = delete;

    void start();

    // A type's thumbnail; asking for one neither drawn nor known moves it to
    // the front of the queue.
    Thumb thumb(std::uint64_t type);
    // Copies at most maxCount finished thumbnails into the atlas, lowest type
    // first.
    void upload(SDL_Renderer* renderer, int maxCount);
    // Types still to draw, plus 1 until the cache is loaded; 0 once the
    // worker has ended for want of an image bag.
    std::size_t pending() const;

    // The disk cache.
    std::uint64_t cacheKey() const;
    static std::uint64_t hashFileStamp(std::uint64_t hash, const std::filesystem::path& file);
    std::filesystem::path cachePath() const;
    std::uint32_t lookHash(std::uint64_t type) const;
    void loadCache();
    void saveCache();

    // What the main thread has placed, and the queue as it stands, to look at.
    const std::map<std::uint64_t, Slot>& slots() const { return slots_; }
    const std::vector<SDL_Texture*>& pages() const { return pages_; }
    std::deque<std::uint64_t> queued() const;
    // The thumbnail drawn or loaded for a type in this run, if any.
    std::optional<Thumbnail> result(std::uint64_t type) const;

private:
    void run();
    SDL_Texture* makePage(SDL_Renderer* renderer);

    const qor::things::ThingDb& things_;
    std::filesystem::path gameFolder_;
    std::filesystem::path hdPack_;
    std::filesystem::path cacheFolder_;
    const qor::things::ModifierDb* modifiers_ = nullptr;
    Looks looks_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::uint64_t> queue_;
    std::set<std::uint64_t> queuedSet_;
    std::map<std::uint64_t, Thumbnail> finished_;
    std::map<std::uint64_t, Thumbnail> results_;
    bool dirty_ = false;
    bool stop_ = false;
    bool cacheLoaded_ = false;
    // The worker ended without its image sources: nothing more is drawn.
    bool sourcesFailed_ = false;

    std::map<std::uint64_t, Slot> slots_;
    std::vector<SDL_Texture*> pages_;
    std::int32_t placed_ = 0;
    std::thread worker_;
};

} // namespace qorsdl::editor
