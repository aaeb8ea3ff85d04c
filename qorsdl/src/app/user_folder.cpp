#include "qorsdl/src/app/user_folder.h"

#include <SDL3/SDL.h>

namespace qorsdl {

std::filesystem::path userFolder() {
    std::filesystem::path folder;
    if (char* pref = SDL_GetPrefPath("zirivo", "qorsdl")) {
        folder = pref;
        SDL_free(pref);
    }
    return folder;
}

} // namespace qorsdl
