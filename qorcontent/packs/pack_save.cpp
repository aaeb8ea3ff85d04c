#include "qorcontent/packs/pack_save.h"

#include "qorcontent/packs/pack_files.h"

#include "qor/audio/decoders.h"
#include "qor/content/pack.h"
#include "qor/content/pack_files.h"
#include "qor/core/files.h"

#include <fmt/format.h>

#include <stdexcept>
#include <system_error>

namespace videotools::content {
namespace fs = std::filesystem;
namespace {

// A file of the pack is written as a file of the pack: a link there that
// leads out of it (a downloaded pack may hold any) is taken away first, so
// the write can't replace what it names; a folder on the way that is such a
// link becomes a folder of the pack.
void keepInside(const fs::path& root, const fs::path& path) {
    std::error_code ec;
    const fs::path parent = path.parent_path();
    if (fs::is_symlink(fs::symlink_status(parent, ec)) && qor::content::leadsOutOf(parent, root)) {
        fs::remove(parent, ec);
        fs::create_directories(parent);
    }
    if (fs::is_symlink(fs::symlink_status(path, ec)) && qor::content::leadsOutOf(path, root))
        fs::remove(path, ec);
}

void writeInside(const fs::path& root, const fs::path& path, const void* data, std::size_t size) {
    keepInside(root, path);
    qor::writeFile(path, data, size);
}

// Creates or replaces `name` under the folder with the text, or deletes the
// file of that name in any letter case when there is no text. A failed
// delete is no failure: the file is no longer needed.
void writeOrDelete(const fs::path& root, const fs::path& folder, const std::string& name, const std::string& text) {
    if (!text.empty()) {
        writeInside(root, folder / name, text.data(), text.size());
        return;
    }
    std::error_code ec;
    fs::remove(qor::resolveIgnoringCaseUnder(folder, fs::path(name)), ec);
}

bool sameExistingFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

} // namespace

const char* soundFolderName(std::uint8_t kind) {
    return kind == 0 ? "audio" : "dialog";
}

fs::path soundFilePath(const fs::path& folder, const SoundFile& sound) {
    return folder / soundFolderName(sound.kind) / (sound.name + ".wav");
}

void checkSoundNames(const std::vector<SoundFile>& sounds, bool marksToo) {
    for (const SoundFile& sound : sounds) {
        if (sound.file.empty() && !marksToo)
            continue;
        const std::string fileName = sound.name + ".wav";
        if (!qor::isPlainFileName(fileName))
            throw std::runtime_error(fmt::format(
                "{}: not a plain file name (the pack's sounds are files of its audio and dialog folders)", fileName));
    }
}

void copyWholeFile(const fs::path& source, const fs::path& target) {
    // The pack's whole files are its sounds.
    const std::vector<std::uint8_t> bytes = qor::readFile(source, qor::audio::kMaxSoundFileBytes);
    qor::writeFile(target, bytes.data(), bytes.size());
}

void PackEditor::save() {
    if (folder.empty())
        throw std::runtime_error("no content pack is open");
    // Every sound's copy and removal stays inside its folder.
    checkSoundNames(soundFiles, true);
    fs::create_directories(folder);
    std::error_code ec;
    fs::path root = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec)
        root = folder;

    for (std::uint8_t kind = 0; kind < kPackTableCount; ++kind)
        writeOrDelete(root, folder, qor::content::patchFileName(static_cast<qor::content::TableKind>(kind)),
                      tablePatchText(kind));
    writeOrDelete(root, folder, "strings.patch", stringsPatchText());

    for (std::size_t i = 0; i < soundFiles.size();) {
        SoundFile& sound = soundFiles[i];
        const fs::path target = soundFilePath(folder, sound);
        if (sound.file.empty()) {
            // Through a folder that is a link out of the pack, the file is
            // no copy of this pack's.
            if (!qor::content::leadsOutOf(target.parent_path(), root))
                fs::remove(target, ec);
            soundFiles.erase(soundFiles.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // The pack's own copy stays as it is; a copy made for another folder
        // (the pack saved somewhere else first) is copied in again.
        const bool isTarget = sound.inPack && sound.file == target;
        if (!isTarget && !sameExistingFile(sound.file, target)) {
            keepInside(root, target);
            fs::create_directories(target.parent_path());
            copyWholeFile(sound.file, target);
        }
        sound.file = target;
        sound.inPack = true;
        ++i;
    }

    writeOrDelete(root, folder, "thing.patch", thingPatchText());

    const fs::file_status status = fs::symlink_status(folder / "pack.txt", ec);
    if (ec || !fs::exists(status)) {
        const std::string text = packTitleText(name);
        qor::writeFile(folder / "pack.txt", text.data(), text.size());
    }
    dirty = false;
}

} // namespace videotools::content
