#include "qorsdl/src/window_icon.h"

#include "qorsdl/src/draw/png_image.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace qorsdl {

extern const unsigned char kWindowIconBytes[];
extern const std::size_t kWindowIconSize;

std::span<const std::uint8_t> programIcon() {
    return {kWindowIconBytes, kWindowIconSize};
}

namespace {

std::uint32_t little(std::span<const std::uint8_t> b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= static_cast<std::uint32_t>(b[at + static_cast<std::size_t>(i)]) << (8 * i);
    return v;
}

// The PNG images of the directory, decoded; whatever is not one is passed over.
std::vector<SDL_Surface*> readImages(std::span<const std::uint8_t> ico) {
    std::vector<SDL_Surface*> images;
    if (ico.size() < 22 || little(ico, 0, 2) != 0 || little(ico, 2, 2) != 1)
        return images;
    const std::uint32_t count = little(ico, 4, 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * static_cast<std::size_t>(i);
        if (entry + 16 > ico.size())
            break;
        const std::uint64_t size = little(ico, entry + 8, 4);
        const std::uint64_t offset = little(ico, entry + 12, 4);
        // In 64 bits, so that a corrupt offset can't wrap past the end.
        if (size < 8 || offset > ico.size() || offset + size > ico.size())
            continue;
        const std::uint8_t* image = ico.data() + offset;
        if (image[0] != 0x89 || image[1] != 'P' || image[2] != 'N' || image[3] != 'G')
            continue;
        if (SDL_Surface* s = loadPng(SDL_IOFromConstMem(image, static_cast<std::size_t>(size)), true))
            images.push_back(s);
    }
    return images;
}

} // namespace

bool setWindowIcon(SDL_Window* window, std::span<const std::uint8_t> ico,
                   const std::function<void(const std::string&)>& log) {
    SDL_ClearError();
    std::vector<SDL_Surface*> images = readImages(ico);
    if (images.empty()) {
        if (*SDL_GetError() == '\0')
            SDL_SetError("no PNG image in it");
        if (log)
            log(fmt::format("window icon: couldn't read the embedded icon ({})", SDL_GetError()));
        return false;
    }
    std::stable_sort(images.begin(), images.end(),
                     [](const SDL_Surface* a, const SDL_Surface* b) { return a->w > b->w; });
    SDL_Surface* icon = images.front();
    for (std::size_t i = 1; i < images.size(); ++i) {
        SDL_AddSurfaceAlternateImage(icon, images[i]);
        SDL_DestroySurface(images[i]);
    }
    const bool set = SDL_SetWindowIcon(window, icon);
    if (log)
        log(fmt::format("window icon: {} sizes, {}x{} the largest{}{}", images.size(), icon->w, icon->h,
                        set ? "" : "; not set: ", set ? "" : SDL_GetError()));
    SDL_DestroySurface(icon);
    return set;
}

} // namespace qorsdl
