#pragma once

// The small pictures of maps that the map lists show. The first request for
// a map queues it for a worker thread of its own, which finds the map's
// file, draws its picture and hands the pixels back; a later request on the
// main thread turns them into a texture. The main thread never reads a map
// or decodes an image for a picture. Pictures live only in memory.

#include "qorsdl/src/map_picture/map_picture.h"

#include <SDL3/SDL.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace qorsdl {

// The file of the map `name`: <folder>/<name>/<name>.map in the game's
// "maps" folder, then in the map cache folder (when not empty), letter case
// ignored; empty when neither holds it. Names that could leave those
// folders (empty, "." or "..", or holding '/', ':' or '\\') find nothing.
std::filesystem::path findMapFile(const std::filesystem::path& gameFolder, const std::filesystem::path& mapCache,
                                  const std::string& name);

class MapThumbnails {
public:
    // What callers read; its address stays valid until `clear`.
    struct Picture {
        SDL_Texture* texture = nullptr; // owned; null while drawing and when there is none
        bool done = false;              // the worker's answer has been taken
    };

    MapThumbnails(std::filesystem::path gameFolder, std::filesystem::path mapCache, const qor::things::ThingDb& things,
                  int size);
    ~MapThumbnails();
    MapThumbnails(const MapThumbnails&) = delete;
    MapThumbnails& operator=(const MapThumbnails&) = delete;

    // The map's record, never null; asks the worker on the first call and
    // makes the texture once the picture is there. Main thread only.
    const Picture* picture(SDL_Renderer* renderer, const std::string& name);
    // Destroys every texture and forgets every request, queued, drawing or done.
    void clear();
    std::filesystem::path findMap(const std::string& name) const;

private:
    void run();

    const std::filesystem::path gameFolder_;
    const std::filesystem::path mapCache_;
    const qor::things::ThingDb* things_;
    const int size_;
    std::map<std::string, Picture> pictures_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    std::set<std::string> requested_;
    std::map<std::string, MapPicture> results_;
    std::thread thread_;
    bool stop_ = false;
};

} // namespace qorsdl
