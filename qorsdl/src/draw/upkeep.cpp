// The sprite cache's per-frame step, its once-a-second upkeep that drops raw
// floor images and textures unused for a while (first those over the
// budgets, never what the current preloads want), and the floor's bounded
// wait for the pieces it asked the decoder for.
#include "qorsdl/src/draw/sprite_cache.h"

#include "qorsdl/src/gpu/pack_pages.h"

#include <algorithm>

namespace qorsdl {
namespace {

constexpr std::uint64_t kUpkeepIntervalMs = 999;
constexpr std::uint64_t kUrgentAgeMs = 2000;
constexpr std::uint64_t kUnusedMs = 60000;
constexpr std::uint64_t kOverBudgetMs = 3000;
constexpr double kLoggedWaitMs = 50;

enum class What { AtlasPage, Bc7Page, Plain, Tinted, Material, Named };

struct Candidate {
    std::uint64_t lastUse = 0;
    What what = What::Plain;
    int id = -1; // page index or image id
    std::uint32_t colour = 0;
    const std::string* name = nullptr; // a namedSprites key, valid till that entry goes
};

void takeOff(std::uint64_t& total, std::uint64_t bytes) {
    total -= std::min(total, bytes);
}

} // namespace

void SpriteCache::endFrame(std::uint64_t now) {
    collectResults(now);
    for (std::size_t i = 0; i < atlasPages.size(); ++i)
        flushPage(static_cast<int>(i));
    if (bc7Pages_ && !bc7Pages_->flush())
        dropFailedPages(); // their images are asked for again
    // Unsigned: a clock that went back runs the upkeep at once.
    if (now - lastUpkeep <= kUpkeepIntervalMs)
        return;
    lastUpkeep = now;
    upkeep(now);
}

void SpriteCache::upkeep(std::uint64_t now) {
    markLivePages();
    if (decoder_)
        decoder_->expire(now, kUrgentAgeMs);

    // Raw floor images, oldest first; the map's own are kept.
    std::uint64_t total = 0;
    std::vector<std::pair<std::uint64_t, int>> raws;
    for (const auto& [slot, entry] : packImages) {
        if (!entry.image)
            continue;
        const std::uint64_t bytes =
            entry.image->pixels.size() + entry.image->materials.size() + entry.image->edgeMask.size();
        total += bytes;
        if (!entry.keptForMap)
            raws.emplace_back(entry.lastUse, slot);
    }
    std::sort(raws.begin(), raws.end());
    for (const auto& [lastUse, slot] : raws) {
        if (lastUse >= now)
            break;
        const std::uint64_t age = now - lastUse;
        if (!(age > kUnusedMs || (age > kOverBudgetMs && total > kRawBudget)))
            break;
        const PackImageEntry& entry = packImages[slot];
        takeOff(total, entry.image->pixels.size() + entry.image->materials.size() + entry.image->edgeMask.size());
        packImages.erase(slot);
    }

    // Textures, oldest first, against the budget.
    std::uint64_t used = textureBytes();
    const std::uint64_t budget = pack_ ? kPackTextureBudget : kTextureBudget;
    // Whatever is younger than this stops the trim when its turn comes, and
    // so does all that follows it: such entries need not be sorted at all.
    const std::uint64_t keepAge = used > budget ? kOverBudgetMs : kUnusedMs;
    auto old = [&](std::uint64_t lastUse) { return lastUse < now && now - lastUse > keepAge; };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < atlasPages.size(); ++i)
        if (atlasPages[i].texture && !atlasPages[i].forMap && old(atlasPages[i].lastUsed))
            candidates.push_back({atlasPages[i].lastUsed, What::AtlasPage, static_cast<int>(i)});
    if (bc7Pages_)
        for (std::size_t i = 0; i < bc7Pages_->pages.size(); ++i) {
            const PackPages::Page& page = bc7Pages_->pages[i];
            if ((page.texture || page.gpuTexture) && !page.inUse && old(page.lastUse))
                candidates.push_back({page.lastUse, What::Bc7Page, static_cast<int>(i)});
        }
    auto own = [&](const Entry& e) {
        return e.sprite && e.atlasPage < 0 && e.bc7Page < 0 && e.materialPage < 0 && old(e.lastUsed);
    };
    for (const auto& [id, entry] : plainSprites)
        if (own(entry) && !entry.wantedByMap && !entry.wantedBySession)
            candidates.push_back({entry.lastUsed, What::Plain, id});
    for (const auto& [key, entry] : tintedSprites)
        if (own(entry) && !entry.wantedByMap && !entry.wantedBySession)
            candidates.push_back({entry.lastUsed, What::Tinted, key.first, key.second});
    for (const auto& [id, entry] : materialSprites)
        if (own(entry) && !entry.wantedByMap && !entry.wantedBySession)
            candidates.push_back({entry.lastUsed, What::Material, id});
    for (const auto& [key, entry] : namedSprites)
        if (entry.sprite && entry.atlasPage < 0 && !entry.wantedByMap && old(entry.lastUsed))
            candidates.push_back({entry.lastUsed, What::Named, -1, 0, &key});
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.lastUse < b.lastUse; });

    auto dropEntry = [&](auto& map, auto found) {
        takeOff(used, found->second.bytes);
        releaseSprite(found->second);
        map.erase(found);
    };
    for (const Candidate& c : candidates) {
        if (c.lastUse >= now)
            break;
        const std::uint64_t age = now - c.lastUse;
        if (age <= kUnusedMs) {
            if (used <= budget || age <= kOverBudgetMs)
                break;
        }
        switch (c.what) {
            case What::AtlasPage:
                dropAtlasPage(c.id);
                takeOff(used, kAtlasPageBytes);
                break;
            case What::Bc7Page:
                takeOff(used, bc7Pages_->pages[static_cast<std::size_t>(c.id)].bytes);
                dropBc7Page(c.id);
                break;
            case What::Plain:
                if (auto found = plainSprites.find(c.id); found != plainSprites.end())
                    dropEntry(plainSprites, found);
                break;
            case What::Tinted:
                if (auto found = tintedSprites.find({c.id, c.colour}); found != tintedSprites.end())
                    dropEntry(tintedSprites, found);
                break;
            case What::Material:
                if (auto found = materialSprites.find(c.id); found != materialSprites.end()) {
                    dropEntry(materialSprites, found);
                    forgetColourSets({c.id});
                }
                break;
            case What::Named:
                if (auto found = namedSprites.find(*c.name); found != namedSprites.end()) {
                    dropEntry(namedSprites, found);
                    newGeneration();
                    recolouredIndex.clear();
                }
                break;
        }
    }
}

bool SpriteCache::waitForFloor(std::uint64_t timeout) {
    // A huge timeout would wrap the deadline: the floor's own total bounds it.
    timeout = std::min(timeout, kFloorWaitMaxMs);
    auto prune = [&] {
        std::erase_if(floorWaitTiles, [&](int slot) { return !pendingRawSlots.count(slot); });
        std::erase_if(floorWaitComposites, [&](const std::string& key) { return namedSprites.count(key) > 0; });
        return !floorWaitTiles.empty() || !floorWaitComposites.empty();
    };
    if (!prune() || !decoder_) {
        floorWaitTiles.clear();
        floorWaitComposites.clear();
        return false;
    }
    const std::uint64_t t0 = SDL_GetTicksNS();
    const std::uint64_t deadline = t0 + timeout * 1000000;
    const std::size_t tiles = floorWaitTiles.size(), composites = floorWaitComposites.size();
    std::size_t n = 0;
    double workers = 0;
    auto gaveUp = [&] {
        SDL_Log("image pack: waited %llu ms for %zu floor tiles and %zu composites; drawn as they are",
                static_cast<unsigned long long>(timeout), tiles, composites);
    };
    while (prune()) {
        const std::uint64_t nowNs = SDL_GetTicksNS();
        if (nowNs >= deadline) {
            gaveUp();
            break;
        }
        const std::int64_t left = std::max<std::int64_t>(1, static_cast<std::int64_t>((deadline - nowNs) / 1000000));
        ImageDecoder::Result result;
        if (!decoder_->waitTake(result, left)) {
            gaveUp();
            break;
        }
        ++n;
        workers += result.workerMs;
        putResult(std::move(result));
    }
    floorWaitTiles.clear();
    floorWaitComposites.clear();
    const double ms = static_cast<double>(SDL_GetTicksNS() - t0) / 1e6;
    ++floorWaitCount;
    floorWaitMs += ms;
    if (ms >= kLoggedWaitMs)
        SDL_Log(
            "image pack: the floor waited %.0f ms for %zu tiles' pixels and %zu composites (%zu results put in, "
            "the workers' time %.0f ms)",
            ms, tiles, composites, n, workers);
    return true;
}

} // namespace qorsdl
