#include "qorsdl/src/draw/scaled_copies.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace qorsdl {
namespace {

constexpr const char* kSourceProperty = "qorsdl.scaled_copies";
constexpr std::uint64_t kRefillMs = 1000;

// What the property of a source texture holds: whose copies it has. SDL
// frees it when the texture goes, or when the copies let the texture go.
struct Token {
    std::vector<SDL_Texture*>* destroyed = nullptr;
    SDL_Texture* texture = nullptr;
};

std::uint32_t bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

bool ScaledCopies::Key::operator==(const Key& other) const {
    return texture == other.texture && width == other.width && height == other.height &&
           std::memcmp(source, other.source, sizeof source) == 0;
}

std::size_t ScaledCopies::KeyHash::operator()(const Key& key) const {
    std::uint64_t h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key.texture));
    const auto mix = [&h](std::uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xFF51AFD7ED558CCDull;
    };
    for (const std::uint32_t s : key.source)
        mix(s);
    mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.width)) << 32 |
        static_cast<std::uint32_t>(key.height));
    return static_cast<std::size_t>(h ^ (h >> 29));
}

ScaledCopies::ScaledCopies(SDL_Renderer* renderer) : renderer_(renderer) {
    const char* name = renderer ? SDL_GetRendererName(renderer) : nullptr;
    software_ = name && std::string_view(name) == SDL_SOFTWARE_RENDERER;
}

ScaledCopies::~ScaledCopies() {
    clear();
    forgetDestroyed();
    // The sources still alive let go of their tokens (SDL frees them now).
    for (const auto& [texture, source] : sources_)
        SDL_ClearProperty(SDL_GetTextureProperties(texture), kSourceProperty);
    sources_.clear();
}

void SDLCALL ScaledCopies::destroyed(void*, void* value) {
    auto* token = static_cast<Token*>(value);
    if (token->destroyed)
        token->destroyed->push_back(token->texture);
    delete token;
}

bool ScaledCopies::usable() const {
    if (!software_)
        return false;
    if (SDL_RenderClipEnabled(renderer_))
        return false;
    float sx = 0, sy = 0;
    if (!SDL_GetRenderScale(renderer_, &sx, &sy) || sx != 1 || sy != 1)
        return false;
    SDL_Rect view{};
    int w = 0, h = 0;
    if (!SDL_GetRenderViewport(renderer_, &view) || !SDL_GetCurrentRenderOutputSize(renderer_, &w, &h))
        return false;
    return view.x == 0 && view.y == 0 && view.w == w && view.h == h;
}

void ScaledCopies::clear() {
    for (const auto& [key, copy] : copies_)
        SDL_DestroyTexture(copy.texture);
    copies_.clear();
    pixels_ = 0;
}

void ScaledCopies::forgetDestroyed() {
    if (destroyed_.empty())
        return;
    const std::vector<SDL_Texture*> gone = std::move(destroyed_);
    destroyed_.clear();
    for (SDL_Texture* texture : gone)
        sources_.erase(texture);
    for (auto it = copies_.begin(); it != copies_.end();) {
        if (std::find(gone.begin(), gone.end(), it->first.texture) != gone.end()) {
            pixels_ -= std::min<std::uint64_t>(
                pixels_, static_cast<std::uint64_t>(it->first.width) * static_cast<std::uint64_t>(it->first.height));
            SDL_DestroyTexture(it->second.texture);
            it = copies_.erase(it);
        } else {
            ++it;
        }
    }
}

const ScaledCopies::Source* ScaledCopies::source(SDL_Texture* texture) {
    if (const auto found = sources_.find(texture); found != sources_.end())
        return &found->second;
    Source s;
    if (!SDL_GetTextureBlendMode(texture, &s.blend))
        return nullptr;
    const SDL_PropertiesID props = SDL_GetTextureProperties(texture);
    auto* token = new Token{&destroyed_, texture};
    // On failure SDL runs the cleanup at once, which frees the token.
    if (!props ||
        !SDL_SetPointerPropertyWithCleanup(props, kSourceProperty, token, &ScaledCopies::destroyed, nullptr)) {
        if (!props)
            delete token;
        forgetDestroyed();
        return nullptr;
    }
    return &sources_.emplace(texture, s).first->second;
}

SDL_Texture* ScaledCopies::make(SDL_Texture* texture, const Source& from, const SDL_FRect& source, int width,
                                int height) {
    SDL_Texture* copy = SDL_CreateTexture(renderer_, texture->format, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!copy)
        return nullptr;
    SDL_SetTextureBlendMode(copy, from.blend);
    // The source scaled as SDL scales it on the way: unblended, unmodulated,
    // linearly, its own state put back after.
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_ScaleMode scale = SDL_SCALEMODE_LINEAR;
    Uint8 r = 255, g = 255, b = 255, a = 255;
    SDL_GetTextureBlendMode(texture, &blend);
    SDL_GetTextureScaleMode(texture, &scale);
    SDL_GetTextureColorMod(texture, &r, &g, &b);
    SDL_GetTextureAlphaMod(texture, &a);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_LINEAR);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    bool made = SDL_SetRenderTarget(renderer_, copy);
    if (made) {
        const SDL_FRect whole{0, 0, static_cast<float>(width), static_cast<float>(height)};
        made = SDL_RenderTexture(renderer_, texture, &source, &whole);
        SDL_SetRenderTarget(renderer_, previous);
    }
    SDL_SetTextureBlendMode(texture, blend);
    SDL_SetTextureScaleMode(texture, scale);
    SDL_SetTextureColorMod(texture, r, g, b);
    SDL_SetTextureAlphaMod(texture, a);
    if (!made) {
        SDL_DestroyTexture(copy);
        return nullptr;
    }
    return copy;
}

bool ScaledCopies::draw(SDL_Texture* texture, const SDL_FRect& source, const SDL_FRect& destination, std::uint8_t r,
                        std::uint8_t g, std::uint8_t b, std::uint8_t alpha) {
    if (!software_ || !texture)
        return false;
    forgetDestroyed();
    // The sizes the software renderer draws at: truncated, the drawn at
    // least a pixel.
    if (!(destination.w > 0 && destination.h > 0 && source.w > 0 && source.h > 0) || destination.w > 65536 ||
        destination.h > 65536 || source.w > 65536 || source.h > 65536)
        return false;
    const int width = std::max(static_cast<int>(destination.w), 1);
    const int height = std::max(static_cast<int>(destination.h), 1);
    const int sourceW = static_cast<int>(source.w), sourceH = static_cast<int>(source.h);
    if (width > sourceW || height > sourceH || (width == sourceW && height == sourceH))
        return false;
    const std::uint64_t area = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (area > kMostPixels)
        return false;
    const Key key{texture, {bitsOf(source.x), bitsOf(source.y), bitsOf(source.w), bitsOf(source.h)}, width, height};
    auto found = copies_.find(key);
    if (found == copies_.end()) {
        if (pixels_ + area > kPixelBudget) {
            const std::uint64_t now = SDL_GetTicks();
            if (lastFull_ != 0 && now - lastFull_ < kRefillMs)
                return false;
            lastFull_ = now;
            clear();
        }
        const Source* from = this->source(texture);
        if (!from)
            return false;
        SDL_Texture* made = make(texture, *from, source, width, height);
        if (!made)
            return false;
        pixels_ += area;
        found = copies_.emplace(key, Copy{made}).first;
    }
    Copy& copy = found->second;
    const std::uint32_t mods =
        std::uint32_t{r} | std::uint32_t{g} << 8 | std::uint32_t{b} << 16 | std::uint32_t{alpha} << 24;
    if (copy.mods != mods) {
        SDL_SetTextureColorMod(copy.texture, r, g, b);
        SDL_SetTextureAlphaMod(copy.texture, alpha);
        copy.mods = mods;
    }
    const SDL_FRect whole{0, 0, static_cast<float>(width), static_cast<float>(height)};
    return SDL_RenderTexture(renderer_, copy.texture, &whole, &destination);
}

} // namespace qorsdl
