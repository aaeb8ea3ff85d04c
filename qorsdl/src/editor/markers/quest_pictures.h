#pragma once

// The Quest Pictures worker: once, on a thread of its own, it opens the
// game's image bag, finds the stock maps' quest pictures, lists the thing
// database's named images and shrinks each into a thumbnail. The main
// thread reads what it made only once `ready` says it is done, and from then
// on owns the pictures (their textures are made on the main thread).

#include "qor/things/things_fwd.h"

#include <SDL3/SDL.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace qor::video {
struct DecodedImage;
}

namespace qorsdl {

class QuestPictures {
public:
    struct Picture {
        std::string name;
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool fullScreen = false;
        std::vector<std::string> stockMaps;
        std::vector<std::uint8_t> thumbnail; // RGBA, emptied once uploaded
        std::int32_t thumbnailWidth = 0;
        std::int32_t thumbnailHeight = 0;
        SDL_Texture* texture = nullptr;
    };

    // Starts the scan; the database outlives the worker.
    QuestPictures(const qor::things::ThingDb& things, std::filesystem::path gameFolder);
    // Waits for a scan still running, then destroys the textures.
    ~QuestPictures();
    QuestPictures(const QuestPictures&) = delete;
    QuestPictures& operator=(const QuestPictures&) = delete;

    bool isReady() const { return ready.load(std::memory_order_acquire); }

    // Main thread, after isReady.
    std::vector<Picture> pictures;
    std::string error;

private:
    void run(const qor::things::ThingDb& things, const std::filesystem::path& gameFolder);
    std::atomic<bool> ready{false};
    std::thread thread;
};

// Shrinks an image of at least 1 x 1 to at most 160 x 122, never enlarging:
// each thumbnail pixel the alpha-weighted mean of the pixels that fall in it.
void makeThumbnail(QuestPictures::Picture& picture, const qor::video::DecodedImage& image);

} // namespace qorsdl
