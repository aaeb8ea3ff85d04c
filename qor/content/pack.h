#pragma once
// One installed content pack: a folder of the mods folder whose "content"
// folder carries patches of the game's tables, strings and thing database,
// folders of replacement sounds, dialog and music, and an image pack of
// replacement images ("images.qxp", drawn in place of video.bag's).

#include "qor/content/table_text.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qor::content {

struct Pack {
    std::string name;                    // the pack folder's own name
    std::filesystem::path folder;        // its content folder, spelled as on disk
    std::string title;                   // pack.txt's title; the name without one
    std::vector<TableKind> tablePatches; // kinds whose patch file is there, in kind order
    bool hasThingPatch = false;
    bool hasStringsPatch = false;
    bool hasAudio = false;
    bool hasDialog = false;
    bool hasMusic = false;
    bool hasImages = false; // images.qxp
    // The pack folder's real path (a link in the mods folder followed): no
    // file of the pack is read from outside it. Empty: the content folder.
    std::filesystem::path root;

    bool operator==(const Pack&) const = default;
};

// "gamedata.patch", "monster.patch", "soundset.patch", "modifier.patch".
std::string patchFileName(TableKind kind);

// The image pack a content folder carries, slot n replacing video.bag's image n.
inline constexpr std::string_view kPackImagesFile = "images.qxp";

} // namespace qor::content
