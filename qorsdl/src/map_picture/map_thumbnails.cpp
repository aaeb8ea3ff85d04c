#include "qorsdl/src/map_picture/map_thumbnails.h"

#include "qor/core/files.h"

#include <SDL3/SDL_log.h>

#include <exception>
#include <optional>
#include <utility>

namespace qorsdl {

std::filesystem::path findMapFile(const std::filesystem::path& gameFolder, const std::filesystem::path& mapCache,
                                  const std::string& name) {
    // Vote names come from any host: none may name a path of its own.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/:\\") != std::string::npos)
        return {};
    std::vector<std::filesystem::path> folders{gameFolder / "maps"};
    if (!mapCache.empty())
        folders.push_back(mapCache);
    for (const auto& folder : folders) {
        std::filesystem::path candidate = folder / name / (name + ".map");
        std::error_code error;
        const auto type = std::filesystem::status(qor::resolveIgnoringCase(candidate), error).type();
        // The reader resolves letter case again when it opens the file.
        if (type != std::filesystem::file_type::none && type != std::filesystem::file_type::not_found)
            return candidate;
    }
    return {};
}

MapThumbnails::MapThumbnails(std::filesystem::path gameFolder, std::filesystem::path mapCache,
                             const qor::things::ThingDb& things, int size)
    : gameFolder_(std::move(gameFolder)), mapCache_(std::move(mapCache)), things_(&things), size_(size) {
    thread_ = std::thread([this] { run(); });
}

MapThumbnails::~MapThumbnails() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    thread_.join();
    clear();
}

std::filesystem::path MapThumbnails::findMap(const std::string& name) const {
    return findMapFile(gameFolder_, mapCache_, name);
}

const MapThumbnails::Picture* MapThumbnails::picture(SDL_Renderer* renderer, const std::string& name) {
    auto it = pictures_.find(name);
    if (it == pictures_.end()) {
        it = pictures_.emplace(name, Picture{}).first;
        std::lock_guard lock(mutex_);
        if (requested_.insert(name).second) {
            queue_.push_back(name);
            wake_.notify_one();
        }
        return &it->second;
    }
    Picture& record = it->second;
    if (record.done)
        return &record;
    std::optional<MapPicture> result;
    {
        std::lock_guard lock(mutex_);
        if (auto found = results_.find(name); found != results_.end()) {
            result = std::move(found->second);
            results_.erase(found);
        }
    }
    if (!result)
        return &record;
    record.done = true;
    if (result->width > 0 && renderer) {
        record.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, result->width,
                                           result->height);
        if (record.texture) {
            SDL_UpdateTexture(record.texture, nullptr, result->rgba.data(), 4 * result->width);
            SDL_SetTextureScaleMode(record.texture, SDL_SCALEMODE_LINEAR);
        }
    }
    return &record;
}

void MapThumbnails::clear() {
    for (auto& [name, record] : pictures_)
        if (record.texture)
            SDL_DestroyTexture(record.texture);
    pictures_.clear();
    std::lock_guard lock(mutex_);
    queue_.clear();
    results_.clear();
    requested_.clear();
}

void MapThumbnails::run() {
    for (;;) {
        std::string name;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_)
                return;
            name = std::move(queue_.front());
            queue_.pop_front();
        }
        MapPicture result;
        if (const std::filesystem::path file = findMap(name); !file.empty()) {
            const Uint64 start = SDL_GetTicks();
            try {
                result = drawMapPicture(file, *things_, gameFolder_, size_);
            } catch (const std::exception& e) {
                SDL_Log("map picture %s: %s", name.c_str(), e.what());
                result = {};
            }
            SDL_Log("map picture %s: %dx%d in %llu ms", name.c_str(), result.width, result.height,
                    static_cast<unsigned long long>(SDL_GetTicks() - start));
        }
        std::lock_guard lock(mutex_);
        // A request forgotten meanwhile (the pictures were cleared) drops it.
        if (requested_.erase(name))
            results_[name] = std::move(result);
    }
}

} // namespace qorsdl
