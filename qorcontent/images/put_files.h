#pragma once

#include "qorcontent/images/image_sidecar.h"
#include "qorcontent/images/put_back_names.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace videotools {

// One PNG offered for putting back, with what lies beside it: its sidecar
// when one was found and read, and the paths of its masks (empty for none).
struct PutFile {
    std::filesystem::path png;
    std::optional<ImageSidecar> sidecar;
    std::filesystem::path materialMask;
    std::filesystem::path edgeMask;
};

// The PNG with its sidecar (the sibling ".json"; its read errors propagate)
// and its masks (the sidecar's names, else the siblings ".mask.png" and
// ".edge.png").
PutFile readPutFile(const std::filesystem::path& png);

// A folder's PNGs, in path order, and those skipped, each as "<png>:
// <reason>; skipped" for the caller to log.
struct PutFolder {
    std::vector<PutFile> files;
    std::vector<std::string> skipped;
};

// Every PNG under folder and its subfolders (not through links to folders;
// a link to a file counts), less the mask PNGs (".mask.png", ".edge.png",
// any letter case). A PNG whose companions can't be read (a foreign or
// broken sidecar) is skipped; the rest go on. Errors of walking the folder
// propagate.
PutFolder scanPutFolder(const std::filesystem::path& folder);

// The slot a PNG goes to: its sidecar's target and index when the index is 0
// or more; else from a file name that starts with the index and "_"
// ("000042_x.png" bag 42, "000042_x.hd.png" pack 42); else none.
std::optional<PutBackSlot> putBackSlot(const PutFile& file);

} // namespace videotools
