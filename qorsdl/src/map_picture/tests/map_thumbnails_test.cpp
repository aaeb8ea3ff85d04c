#include "qorsdl/src/map_picture/map_thumbnails.h"
#include "qorsdl/src/map_picture/tests/picture_kit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qorsdl;
using namespace qorsdl::testing;
using qor::testdata::MapBuilder;

// The log lines of the worker, gathered while the object lives.
class LogLines {
public:
    LogLines() {
        SDL_GetLogOutputFunction(&previous_, &previousData_);
        SDL_SetLogOutputFunction(
            [](void* self, int, SDL_LogPriority, const char* message) {
                auto* lines = static_cast<LogLines*>(self);
                std::lock_guard lock(lines->mutex_);
                lines->lines_.emplace_back(message);
            },
            this);
    }
    ~LogLines() { SDL_SetLogOutputFunction(previous_, previousData_); }
    int count(const std::string& start) {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& line : lines_)
            n += line.rfind(start, 0) == 0 ? 1 : 0;
        return n;
    }

private:
    SDL_LogOutputFunction previous_ = nullptr;
    void* previousData_ = nullptr;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

struct Renderer {
    SDL_Surface* surface = SDL_CreateSurface(64, 64, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ~Renderer() {
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
};

MapBuilder smallMap(int cells) {
    MapBuilder m;
    for (int x = 0; x < cells; ++x)
        for (int y = 0; y < cells; ++y)
            m.addFloor(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0);
    m.addWall(1, 1, 0);
    return m;
}

// Calls picture each millisecond until the record is done (at most 10 s).
const MapThumbnails::Picture* waitDone(MapThumbnails& t, SDL_Renderer* r, const std::string& name) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const MapThumbnails::Picture* p = t.picture(r, name);
    while (!p->done && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        p = t.picture(r, name);
    }
    return p;
}

TEST(MapThumbnails, DrawsOnceFindsBothFoldersAndRefusesPathNames) {
    PictureKit kit;
    LogLines log;
    Renderer r;
    kit.writeMap("Small", smallMap(2));
    kit.writeMap("Cached", smallMap(1), kit.folder / "cache");
    // Files where the refused names would lead.
    kit.writeMap("b", smallMap(1), kit.folder / "maps" / "a");
    kit.folder.write("...map", "x");

    MapThumbnails t(kit.folder.path(), kit.folder / "cache", kit.things, 512);
    const MapThumbnails::Picture* first = t.picture(r.renderer, "Small");
    EXPECT_EQ(t.picture(r.renderer, "Small"), first) << "one record, one request";
    const MapThumbnails::Picture* small = waitDone(t, r.renderer, "Small");
    ASSERT_TRUE(small->done);
    EXPECT_NE(small->texture, nullptr);
    float w = 0, h = 0;
    SDL_GetTextureSize(small->texture, &w, &h);
    EXPECT_EQ(w, h);
    EXPECT_LE(w, 512);
    EXPECT_EQ(log.count("map picture Small: "), 1);

    const MapThumbnails::Picture* cached = waitDone(t, r.renderer, "CACHED");
    EXPECT_TRUE(cached->done);
    EXPECT_NE(cached->texture, nullptr) << "letter case ignored, found in the cache folder";

    for (const char* name : {"a/b", "c:d", "a\\b", "..", ".", "", "Nowhere"}) {
        const MapThumbnails::Picture* p = waitDone(t, r.renderer, name);
        EXPECT_TRUE(p->done) << name;
        EXPECT_EQ(p->texture, nullptr) << name;
        EXPECT_TRUE(t.findMap(name).empty()) << name;
    }
    EXPECT_EQ(log.count("map picture a/b"), 0) << "never drawn";
    EXPECT_EQ(log.count("map picture .."), 0);
    // Without a cache folder only the game's maps are searched.
    EXPECT_TRUE(findMapFile(kit.folder.path(), {}, "Cached").empty());
    EXPECT_FALSE(findMapFile(kit.folder.path(), {}, "small").empty());
    EXPECT_EQ(findMapFile(kit.folder.path(), {}, "Small"), kit.folder / "maps" / "Small" / "Small.map");
}

TEST(MapThumbnails, ClearDropsWhatIsDrawingAndDestructionEndsTheWorker) {
    PictureKit kit;
    LogLines log;
    Renderer r;
    kit.writeMap("Big", smallMap(100));
    {
        MapThumbnails t(kit.folder.path(), {}, kit.things, 512);
        t.picture(r.renderer, "Big");
        t.clear();
        // Whether the worker had taken it or not, its answer never arrives:
        // wait for a drawing that was under way to end.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (log.count("map picture Big: ") == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const int drawnBefore = log.count("map picture Big: ");
        const MapThumbnails::Picture* p = t.picture(r.renderer, "Big");
        EXPECT_FALSE(t.picture(r.renderer, "Big")->done) << "no answer kept from before the clear";
        p = waitDone(t, r.renderer, "Big");
        EXPECT_TRUE(p->done);
        EXPECT_NE(p->texture, nullptr);
        EXPECT_EQ(log.count("map picture Big: "), drawnBefore + 1) << "drawn again";

        // Queued names are dropped when the object goes; the drawing under
        // way ends and the thread with it.
        for (int i = 0; i < 20; ++i)
            t.picture(r.renderer, "Big" + std::to_string(i));
        t.picture(r.renderer, "Small");
    }
    SUCCEED();
}

} // namespace
