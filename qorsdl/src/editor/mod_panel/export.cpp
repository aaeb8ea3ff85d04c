// Exporting the open mod: its folder as one zip archive whose top folder is
// named like the mod's, for someone to unzip into their own mods folder.
// The save dialog may answer on another thread; the archive is written on
// the main thread in the frame that takes the answer.

#include "qorsdl/src/editor/mod_panel/mod_panel.h"

#include "mapedit/mod_access/mod_folder.h"
#include "mapedit/mod_access/mod_paths.h"
#include "qor/archive/zip_archive.h"
#include "qor/core/files.h"
#include "qorsdl/src/editor/core/map_editor.h"

#include <SDL3/SDL.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace qorsdl {

namespace {

constexpr std::uint64_t kMaxExportBytes = 67108864;
// 1 January 1980, 00:00.
constexpr std::uint16_t kDosTime = 0, kDosDate = 33;

} // namespace

void ModPanel::askExportTarget() {
    if (!mod)
        return;
    exportProposal = (modsFolder.parent_path() / (qor::mapedit::folderName(mod->folder) + ".zip")).string();
    static const SDL_DialogFileFilter filters[] = {{"Zip archive", "zip"}};
    SDL_ShowSaveFileDialog(editor::storeDialogResult, editor::dialogUserData(exportResult), editor.context.window,
                           filters, 1, exportProposal.c_str());
}

void ModPanel::takeExportTarget() {
    const std::optional<std::string> chosen = exportResult->take();
    if (!chosen || !mod)
        return;
    std::filesystem::path target(*chosen);
    if (target.extension().empty() || target.extension() == ".")
        target += target.extension() == "." ? "zip" : ".zip";
    exportZip(target);
}

bool ModPanel::exportZip(const std::filesystem::path& target) {
    if (!mod)
        return false;
    const std::string folder = qor::mapedit::folderName(mod->folder);
    const std::vector<qor::mapedit::ModFileEntry> listed = qor::mapedit::listModFiles(mod->folder);
    std::uint64_t total = 0;
    for (const qor::mapedit::ModFileEntry& entry : listed)
        if (!entry.folder && (total += entry.size) > kMaxExportBytes) {
            editor.problemText = "The mod is over 64 MB: not exported.";
            return false;
        }
    const std::filesystem::path saving = target.string() + ".saving";
    try {
        qor::ZipWriter zip;
        zip.add(folder + "/", {}, kDosTime, kDosDate);
        for (const qor::mapedit::ModFileEntry& entry : listed) {
            const std::string name = folder + "/" + entry.name;
            if (entry.folder) {
                zip.add(name + "/", {}, kDosTime, kDosDate);
                continue;
            }
            const std::optional<std::filesystem::path> path = qor::mapedit::modFilePath(mod->folder, entry.name);
            if (!path)
                throw std::runtime_error(entry.name + " isn't a path inside the mod");
            const std::vector<std::uint8_t> bytes = qor::readFile(*path, kMaxExportBytes);
            zip.add(name, bytes, kDosTime, kDosDate);
        }
        const std::vector<std::uint8_t> archive = zip.finish();
        {
            std::ofstream out(saving, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
            out.close();
            if (!out)
                throw std::runtime_error("can't write " + target.string());
        }
        std::error_code ec;
        std::filesystem::rename(saving, target, ec);
        if (ec)
            throw std::runtime_error("can't write " + target.string());
        std::filesystem::path madeIn = mod->folder;
        if (!madeIn.has_filename())
            madeIn = madeIn.parent_path();
        madeIn = madeIn.parent_path();
        editor.setStatus("Exported " + folder + " (" + std::to_string(zip.entries.size()) + " entries) to " +
                         target.string() + ": unzip it into the mods folder of the qorcore it is played with, as " +
                         folder + " was made in " + madeIn.string() + " here");
        return true;
    } catch (const std::exception& e) {
        std::error_code ec;
        std::filesystem::remove(saving, ec);
        editor.problemText = std::string("The mod can't be exported:\n") + e.what();
        return false;
    }
}

} // namespace qorsdl
