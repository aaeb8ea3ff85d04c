#pragma once

#include "qorsdl/src/draw/colour_set.h"
#include "qorsdl/src/draw/image_decoder.h"
#include "qorsdl/src/draw/scaled_copies.h"
#include "qorsdl/src/draw/sprite.h"

#include "qor/things/images.h"
#include "qor/video/decoded_image.h"
#include "qor/video/image_bag.h"
#include "qor/video/image_pack.h"
#include "qor/video/pack_format.h"
#include "qor/video/pack_image.h"
#include "qor/video/replacement_pack.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qorsdl {

class PackPages;

// One image a map or the session will need: its image id (and pack slot),
// whether the floor needs its raw pack image, whether it is drawn with
// colour sets.
struct PreloadImage {
    std::int32_t id = 0;
    std::uint8_t raw = 0;
    std::uint8_t recolour = 0;
};

// The images a map or the session will need, in decoding order.
struct PreloadList {
    std::vector<PreloadImage> images;
    std::uint64_t compositeBytes = 0; // of the map's HD floor composites
    std::string name;
};

// The HD image pack at packPath, refused (null, logged) when it was made from
// another video.idx than the game's at indexPath, or cannot be read. Never
// throws.
std::unique_ptr<qor::video::ImagePack> openImagePack(const std::filesystem::path& packPath,
                                                     const std::filesystem::path& indexPath);
// A content pack's images.qxp at packPath, refused (null, logged) when it
// claims more slots or names than the bag's images can have, is not stamped
// with the CRC-32 of the game's video.idx at indexPath, or cannot be read
// (a FIFO or device is refused without waiting). Never throws.
std::unique_ptr<qor::video::ImagePack> openContentImagePack(const std::filesystem::path& packPath,
                                                            const std::filesystem::path& indexPath,
                                                            std::size_t bagImages);
// Decoder threads for a machine: half its hardware threads, 1 to 4.
int hdWorkerCount();
int hdWorkerCount(unsigned hardwareThreads);

// Turns references to images of the image bag into sprites on the renderer:
// small images on shared 2048 x 2048 atlas pages (their pixels uploaded
// lazily, at the latest just before a sprite of the page is drawn), larger
// ones on textures of their own. Also makes the derived sprites: recoloured
// and grey-tinted images, pending-edit ghosts and composites under a key.
// Main thread only. Failures are logged once and leave an empty entry, so an
// image is never tried again.
class SpriteCache {
public:
    static constexpr int kAtlasSide = 2048;
    static constexpr int kAtlasMaxWidth = 512;
    static constexpr int kAtlasMaxHeight = 256;
    static constexpr int kStagingRows = 260;
    static constexpr std::uint64_t kAtlasPageBytes = std::uint64_t{16} << 20;
    static constexpr std::size_t kSegmentCacheSize = 32;
    static constexpr std::uint64_t kRequestIntervalMs = 250;

    struct Entry {
        std::optional<Sprite> sprite; // empty when the image could not be made
        int atlasPage = -1;
        std::uint64_t lastUsed = 0;
        std::uint64_t bytes = 0; // of a texture of its own
        bool hdPending = false;
        bool wantedByMap = false;
        bool wantedBySession = false;
        std::uint64_t lastHdRequest = 0;
        int bc7Page = -1;
        int materialPage = -1;
    };

    struct AtlasPage {
        SDL_Texture* texture = nullptr; // null once dropped (the slot is reused)
        int x = 0;                      // next free column on the shelf
        int shelfY = 0;
        int shelfHeight = 0;
        bool full = false;
        bool forMap = false;
        std::uint64_t lastUsed = 0;
        std::vector<std::uint8_t> staging; // RGBA of the current shelf, 2048 x 260
        SDL_Rect dirty{};                  // of the staging strip, not yet uploaded
    };

    // A composite's entry kept by a caller across frames; valid while the
    // cache's generation is unchanged.
    struct Handle {
        std::uint64_t generation = 0;
        Entry* entry = nullptr;
    };

    using Pixels = std::vector<std::uint8_t>;
    using PixelFunction = std::function<Pixels()>;

    // A raw pack image kept for the floor's HD tiles.
    struct PackImageEntry {
        std::shared_ptr<const qor::video::PackImage> image; // empty while it is read
        std::uint64_t lastUse = 0;
        bool keptForMap = false;
    };

    // Slots whose stored width is more than this many times the stock width
    // are drawn at the stock size: nothing asks for a composite that large.
    static constexpr int kMaxHdScale = static_cast<int>(qor::video::kHdPackMaxScale);

    SpriteCache(SDL_Renderer* renderer, qor::video::ImageBag& imageBag);
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // The image id of a reference; -1 for a name the bag lacks (asked once).
    int indexOf(const qor::things::ImageRef& image);
    int idOfName(const qor::things::ImageRef& image);
    // The sprite of an image, made on first use; null when it cannot be made.
    Sprite* get(const qor::things::ImageRef& image);
    Sprite* get(int id);
    // The decoded image, decoded on first use; a failure is logged once.
    const qor::video::DecodedImage* decodeImage(int id);
    // A sprite from row-major RGBA pixels: on an atlas page when allowed and
    // small enough, else on a texture of its own. No sprite for an empty size
    // or fewer pixels than the size needs.
    Entry makeSprite(std::span<const std::uint8_t> pixels, int width, int height, bool atlasAllowed, float offsetX,
                     float offsetY, bool forMap);
    // Draws a sprite: through the material shader for a sprite with colours
    // while materialState is set (value: the pending-edit tint kind, 0 for
    // none), else the plain draw.
    void draw(Sprite* sprite, const SDL_FRect* source, const SDL_FRect* destination, std::uint8_t value = 0);
    // A pending edit's sprite with the tint shader (tint kind 1 greyed, 2
    // hatched) when tintState is set; else as draw.
    void drawTinted(Sprite* sprite, const SDL_FRect* source, const SDL_FRect* destination, std::uint8_t tintKind);
    // Whether the material shader draws the sprite: it has colours, the
    // shader is set, and its colour classes are where the shader reads them.
    bool drawsMaterial(const Sprite& sprite) const;
    // A sprite drawn smaller with linear scaling on the software renderer,
    // from a copy kept at the drawn size (scaled_copies.h), with that colour
    // and alpha: the pixels of the plain draw with those set on its
    // texture, which stays as it is. False, nothing drawn, where no copy
    // stands in (an HD level, the material shader, not drawn smaller,
    // another renderer); whether one may is asked of scaledCopies.usable().
    bool drawCopy(Sprite* sprite, const SDL_FRect* source, const SDL_FRect* destination, std::uint8_t r, std::uint8_t g,
                  std::uint8_t b, std::uint8_t alpha);
    // Uploads an atlas page's pending pixels.
    void flushPage(int page);
    void touch(Entry& entry);
    Sprite* serve(Entry& entry);
    // The key a recoloured sprite is kept under: "t", the image id and the
    // seven colours in hexadecimal.
    static std::string recolouredKey(int id, const ColourSet& colours);
    // As serve, asking for the HD version while it is pending.
    Sprite* serve(Entry& entry, const ImageDecoder::Request& request);
    void requestHd(Entry& entry, const ImageDecoder::Request& request);

    // The HD image pack's share; without a pack nothing is HD.
    bool hdAsync(int id) const;
    // The slot an image's HD version would come from, by the slot's own
    // fields; hdEntry also asks that it was made for video.bag's image.
    const qor::video::PackEntry* hdClaim(int id) const;
    const qor::video::PackEntry* hdEntry(int id);
    int hdScale(int slot);
    // Whether the HD slot of image id claims video.bag's image's own size as
    // its stock size: one claiming another could be decoded at eight times a
    // size the picture never had. A picture only the pack holds has no stock
    // image to be checked against: it fits when it is at most
    // kPackOnlyMaxScale times its own stock size each way. Worked out once a
    // slot, before anything of it is decoded.
    bool hdSlotFitsBag(int id);
    static constexpr std::int64_t kPackOnlyMaxScale = 4;
    std::optional<qor::video::PackImage> readPackSlot(int slot, bool keepBc7);
    std::vector<int> hdImageIds() const;
    ImageDecoder::Request makeRequest(ImageDecoder::Kind kind, int slot) const;

    // Attaches a pack (null: detaches): everything made before is forgotten;
    // a non-empty decoderPath starts the decoder threads on it.
    void setImagePack(std::unique_ptr<qor::video::ImagePack> pack, const std::filesystem::path& decoderPath);
    bool hasPack() const { return pack_ != nullptr; }
    // The content packs' images (each an images.qxp, in pack order):
    // everything made before is forgotten. A slot is used only at the size
    // of video.bag's image it replaces (the others logged).
    void setContentImages(std::vector<std::unique_ptr<qor::video::ImagePack>> packs);
    // The content pack whose image stands for video.bag's image id; null
    // when none replaces it.
    qor::video::ImagePack* contentImagePack(int id) const;
    std::size_t contentImagePackCount() const { return contentImages_.size(); }
    const qor::video::ImagePack* imagePack() const { return pack_.get(); }
    ImageDecoder* decoder() const { return decoder_.get(); }
    PackPages* bc7Pages() const { return bc7Pages_.get(); }
    // Forgets every texture.
    void clear();
    // The HD version of a request made here and now; an entry without sprite
    // when it cannot be made.
    Entry decodeHd(const ImageDecoder::Request& request);
    Entry uploadHd(ImageDecoder::Result& result, std::uint8_t pageClass);
    Entry uploadBc7(ImageDecoder::Result& result, std::uint8_t pageClass);
    // The raw pack image of a floor slot: read here, or asked of the decoder.
    PackImageEntry* packImage(int slot);
    std::shared_ptr<const qor::video::PackImage> sharedPackImage(int slot) const;
    void releaseSprite(Entry& entry);
    void markLivePages();
    void dropBc7Page(int page);
    void dropAtlasPage(int page);
    std::string memoryReport() const;
    // Before a sprite on a shared page is drawn: its page's pixels go up.
    void prepareShared(const Sprite& sprite);
    // Takes in the decoder's results, a time slice a frame.
    void collectResults(std::uint64_t now);
    void putResult(ImageDecoder::Result result);

    // The preloads: the session's and the current map's images decoded ahead
    // within caps; what they want is kept by the upkeep.
    static constexpr std::uint64_t kSessionCap = std::uint64_t{160} << 20;
    static constexpr std::uint64_t kMapCap = std::uint64_t{256} << 20;
    static constexpr std::uint64_t kMapCompositeCap = std::uint64_t{96} << 20; // also the raw floor images' cap
    static constexpr std::size_t kRememberedNames = 4096;
    void preloadSession(const PreloadList& list);
    void preloadMap(const PreloadList& list);
    void dropWaiting();
    void submitPreloads();
    // A pack image by name (also images the pack adds beyond the bag).
    Sprite* packSprite(const std::string& name);
    // The floor waits up to timeout ms (at most 500) for the pieces it asked
    // for; true when there was anything to wait for.
    bool waitForFloor(std::uint64_t timeout);

    // Bytes of every texture the cache holds.
    std::uint64_t textureBytes() const;
    // An image-bag segment's bytes through the cache of the last 32.
    const std::vector<std::uint8_t>& segmentBytes(std::uint32_t segment);
    // After the present: uploads what the frame placed on atlas pages.
    void endFrame(std::uint64_t now);

    // An image in a colour set (recoloured on the CPU); the plain sprite when
    // the image has no colour classes.
    Sprite* recoloured(const qor::things::ImageRef& image, const ColourSet& colours);
    Sprite* recolouredById(int id, const ColourSet& colours);
    // An image turned grey and multiplied by a colour (red in the low byte).
    Sprite* tinted(const qor::things::ImageRef& image, std::uint32_t colour);
    // The pending-edit variant of an image: 1 greyed, 2 hatched.
    Sprite* ghost(int id, std::uint8_t tintKind);

    // A sprite under a key, made on first use from the pixel function (which
    // must give width x height x 4 bytes). A function that throws is logged
    // once and leaves the key without sprite.
    Sprite* composite(const std::string& key, int width, int height, const PixelFunction& pixels, bool forMap,
                      Handle* handle);
    // The same, with the pixel function run on the image decoder when there
    // is one (without one, at once).
    Sprite* compositeAsync(const std::string& key, int width, int height, const std::function<PixelFunction()>& maker,
                           bool forMap, bool* pending, Handle* handle);
    bool requestRaw(int slot);
    bool canUseMapPage() const;

    SDL_Renderer* renderer;
    qor::video::ImageBag& imageBag; // reading a segment moves its file position
    // Alive while the cache's own textures are destroyed, which tells it.
    ScaledCopies scaledCopies{renderer};
    std::map<int, Entry> plainSprites;
    std::map<std::pair<int, std::uint32_t>, Entry> tintedSprites;
    std::map<int, std::optional<qor::video::DecodedImage>> decodedImages;
    std::map<std::string, Entry, std::less<>> namedSprites;
    std::uint64_t generation = 0;
    std::map<std::pair<int, ColourSet>, Entry*> recolouredIndex;
    // The GPU path of recolouring: one double-width material image per image
    // id, and per colour set a sprite record over it.
    std::map<int, Entry> materialSprites;
    std::map<std::pair<int, ColourSet>, Entry> colourSetSprites;
    std::map<std::string, int, std::less<>> idByName;
    GpuRenderState* materialState = nullptr;
    void* materialShader = nullptr;
    GpuRenderState* tintState = nullptr;
    std::vector<AtlasPage> atlasPages;
    int currentPage[2] = {-1, -1}; // ordinary, for the current map
    std::uint64_t imagesMade = 0;
    std::map<std::string, std::uint64_t, std::less<>> lastBuiltRequest;
    std::uint64_t mapPageBudget = 0;
    std::uint64_t mapPageBytes = 0;
    std::uint64_t ownTextureBytes = 0;
    std::list<std::pair<std::uint32_t, std::vector<std::uint8_t>>> segmentCache; // most recent first
    std::uint64_t segmentReads = 0;                                              // segments read from the bag

    // The HD image pack's group.
    bool hdPlaceholders = false;
    std::map<std::string, std::optional<int>, std::less<>> slotByName;
    std::map<int, PackImageEntry> packImages;
    std::set<int> pendingRawSlots;
    std::map<int, std::uint64_t> lastRawRequest;
    int hdLogged = 0;
    std::uint64_t syncHdCount = 0;
    double syncHdMs = 0;
    // The preloads' sets (filled by the map and session preloads) and the
    // floor's wait sets.
    std::set<ImageDecoder::Key> mapWanted, mapPending, sessionWanted, sessionPending;
    std::set<int> floorWaitTiles;
    std::set<std::string, std::less<>> floorWaitComposites;
    bool mapLoading = false;
    std::vector<ImageDecoder::Request> sessionRequests, mapRequests;
    std::uint64_t sessionStart = 0, sessionEstimate = 0;
    double sessionWorkerMs = 0;
    bool sessionDone = true;
    std::string mapName;
    std::uint64_t mapStart = 0, mapQueued = 0, mapPastCaps = 0, mapEstimate = 0;
    double mapWorkerMs = 0;
    bool mapDone = true;
    // The upkeep and the floor wait.
    static constexpr std::uint64_t kRawBudget = std::uint64_t{192} << 20;
    static constexpr std::uint64_t kPackTextureBudget = std::uint64_t{512} << 20;
    static constexpr std::uint64_t kTextureBudget = std::uint64_t{128} << 20;
    static constexpr std::uint64_t kFloorWaitMaxMs = 500;
    std::uint64_t floorWaitCount = 0;
    double floorWaitMs = 0;
    std::uint64_t lastUpkeep = 0;

    // Takes the next value of the generation counter shared by all caches.
    void newGeneration();

private:
    Sprite* recolouredOnGpu(int id, const ColourSet& colours);
    void drawMaterial(Sprite* sprite, const SDL_FRect* source, const SDL_FRect* destination, std::uint8_t value);
    bool placeOnAtlas(std::span<const std::uint8_t> pixels, int width, int height, float offsetX, float offsetY,
                      bool forMap, Entry& out);
    int openPage(bool forMap);
    void putHdVersion(ImageDecoder::Result& result, Entry& entry, bool isNew, const ImageDecoder::Key& key,
                      bool inSession, bool wanted);
    void forgetColourSets(const std::set<int>& ids);
    void dropFailedPages();
    void resetPreloads();
    void upkeep(std::uint64_t now);
    void logCompletions(std::uint64_t now);
    // The image's preload request and estimated texture bytes; false without
    // an HD entry.
    bool preloadRequest(const PreloadImage& image, ImageDecoder::Request& request, std::uint64_t& estimate);
    bool loadedAlready(const ImageDecoder::Request& request);
    // The content packs' image of a bag slot; nothing when none replaces it
    // or it can't be read (logged).
    std::optional<qor::video::DecodedImage> decodeContentImage(int id);

    std::unique_ptr<ImageDecoder> decoder_; // before the pack: destroyed first
    std::unique_ptr<PackPages> bc7Pages_;
    std::unique_ptr<qor::video::ImagePack> pack_;
    // A content pack with, per slot, whether it fits video.bag's image.
    struct ContentImages {
        std::unique_ptr<qor::video::ImagePack> pack;
        std::vector<qor::video::SlotFit> slots;
    };
    std::vector<ContentImages> contentImages_;
    mutable std::set<int> oversizeLogged_;
    std::vector<std::uint8_t> hdSlotFits_; // per slot: 0 not yet known, 1 fits, 2 not
    std::size_t hdMisfits_ = 0;
};

} // namespace qorsdl
