#include "qorcontent/packs/pack_export.h"

#include "qorcontent/images/save_target.h"
#include "qorcontent/packs/pack_editor.h"
#include "qorcontent/packs/pack_save.h"
#include "qorcontent/thing_bin_writer.h"

#include "qor/audio/audio_bag_writer.h"
#include "qor/audio/decoders.h"
#include "qor/content/table_text.h"
#include "qor/core/files.h"

#include <fmt/format.h>

#include <stdexcept>

namespace videotools::content {
namespace fs = std::filesystem;
namespace {

// Why the game folder's file did not load, from what openGame noted.
std::string readProblem(const std::vector<std::string>& gameMessages, std::string_view fileName) {
    const std::string prefix = std::string(fileName) + ": ";
    for (const std::string& message : gameMessages)
        if (message.starts_with(prefix))
            return message.substr(prefix.size());
    return fmt::format("the game folder's {} was not read", fileName);
}

void note(std::vector<std::string>* notes, std::string text) {
    if (notes)
        notes->push_back(std::move(text));
}

void put(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::vector<fs::path>& written) {
    qor::writeFile(path, bytes.data(), bytes.size());
    written.push_back(path);
}

// The names of the game files an export may write at the top of its folder.
const std::vector<std::string> kExportedGameFiles = {"gamedata.bin", "monster.bin", "soundset.bin", "modifier.bin",
                                                     "qor.csf",      "Audio.bag",   "Audio.idx",    "thing.bin"};

} // namespace

std::string exportTargetProblem(const fs::path& target, const fs::path& gameFolder,
                                const std::vector<std::string>& dialogNames) {
    const std::vector<fs::path> gameFolders = {gameFolder, qor::resolveIgnoringCaseUnder(gameFolder, "Dialog")};
    for (const std::string& file : kExportedGameFiles) {
        const std::string problem =
            checkSaveTarget(target / file, {qor::resolveIgnoringCaseUnder(gameFolder, fs::path(file))}, gameFolders);
        if (!problem.empty())
            return problem;
    }
    for (const std::string& file : dialogNames) {
        const std::string problem = checkSaveTarget(target / "Dialog" / file,
                                                    {qor::resolveIgnoringCaseUnder(gameFolders[1], file)}, gameFolders);
        if (!problem.empty())
            return problem;
    }
    return {};
}

std::vector<WholeFile> PackEditor::wholeFiles(std::vector<std::string>* notes) {
    std::vector<WholeFile> files;
    for (std::uint8_t kind = 0; kind < kPackTableCount; ++kind) {
        const bool changed =
            !tableExtraText[kind].empty() ||
            std::any_of(tableEdits.begin(), tableEdits.end(), [&](const TableEdit& e) { return e.table == kind; });
        if (!changed)
            continue;
        const char* fileName = qor::content::tableFileName(static_cast<qor::content::TableKind>(kind));
        if (!tableFor(kind)) {
            note(notes, fmt::format("{} not written: {}", fileName, readProblem(gameMessages, fileName)));
            continue;
        }
        files.push_back({WholeFile::Kind::table, fileName, kind, {}});
    }

    if (!stringEdits.empty()) {
        if (workingStringTable()) {
            files.push_back({WholeFile::Kind::strings, "qor.csf", 0, {}});
            if (!stringPatchMessages.empty())
                note(notes, fmt::format("qor.csf: {} of the pack's string lines are refused by the game (not in "
                                        "the export)",
                                        stringPatchMessages.size()));
        } else {
            note(notes, fmt::format("qor.csf not written: {}", readProblem(gameMessages, "qor.csf")));
        }
    }

    bool soundBag = false;
    for (const SoundFile& sound : soundFiles) {
        if (sound.file.empty())
            continue;
        if (sound.kind == 1)
            files.push_back({WholeFile::Kind::dialog, fs::path("Dialog") / (sound.name + ".wav"), 0, sound.file});
        else
            soundBag = true;
    }
    if (soundBag) {
        files.push_back({WholeFile::Kind::soundBag, "Audio.bag", 0, {}});
        files.push_back({WholeFile::Kind::soundIndex, "Audio.idx", 0, {}});
    }

    if (!thingEdits.empty() || !newTypes.empty()) {
        const qor::things::ThingDb* db = workingContent();
        if (!db) {
            note(notes, fmt::format("thing.bin not written: {}", readProblem(gameMessages, "thing.bin")));
        } else if (thingsStale) {
            // The working types could not be made: the stock ones stand in.
            note(notes, fmt::format("thing.bin not written: {}", thingPatchMessages.empty()
                                                                     ? "the pack's thing changes could not be applied"
                                                                     : thingPatchMessages.front()));
        } else if (!thingLayout.complete) {
            note(notes, fmt::format("thing.bin not written: {}", readProblem(gameMessages, "thing.bin")));
        } else {
            files.push_back({WholeFile::Kind::things, "thing.bin", 0, {}});
            if (!thingPatchMessages.empty())
                note(notes, fmt::format("thing.bin: {} of the pack's thing lines are refused by the game (not in "
                                        "the export)",
                                        thingPatchMessages.size()));
        }
    }
    return files;
}

std::vector<fs::path> PackEditor::exportWholeFiles(const fs::path& target, std::vector<std::string>* notes) {
    checkSoundNames(soundFiles, false);
    const std::vector<WholeFile> files = wholeFiles(notes);
    std::vector<std::string> dialogNames;
    for (const WholeFile& file : files)
        if (file.kind == WholeFile::Kind::dialog)
            dialogNames.push_back(file.name.filename().string());
    if (const std::string problem = exportTargetProblem(target, gameFolder, dialogNames); !problem.empty())
        throw std::runtime_error("Can't export into a game folder: " + problem);

    std::vector<fs::path> written;
    fs::create_directories(target);
    for (const WholeFile& file : files) {
        const fs::path path = target / file.name;
        switch (file.kind) {
            case WholeFile::Kind::table:
                put(path, qor::content::encipherTable(*tableFor(file.table)), written);
                break;
            case WholeFile::Kind::strings:
                put(path, qor::content::writeCsf(*workingStringTable()), written);
                break;
            case WholeFile::Kind::dialog:
                fs::create_directories(path.parent_path());
                copyWholeFile(file.source, path);
                written.push_back(path);
                break;
            case WholeFile::Kind::soundBag: {
                std::vector<qor::audio::SampleReplacement> replacements;
                for (const SoundFile& sound : soundFiles) {
                    if (sound.file.empty() || sound.kind == 1)
                        continue;
                    try {
                        replacements.push_back({sound.name, qor::audio::decodeAll(qor::readFile(
                                                                sound.file, qor::audio::kMaxSoundFileBytes))});
                    } catch (const std::system_error&) {
                        throw;
                    } catch (const std::exception& e) {
                        throw std::runtime_error(fmt::format("{}: {}", sound.file.string(), e.what()));
                    }
                }
                const std::vector<std::uint8_t> indexBytes =
                    qor::readFile(qor::resolveIgnoringCaseUnder(gameFolder, "Audio.idx"), qor::kMaxGameFileBytes);
                const qor::audio::AudioIndex index = qor::audio::readAudioIndex(indexBytes);
                qor::audio::writeAudioBag(qor::resolveIgnoringCaseUnder(gameFolder, "Audio.bag"), index, replacements,
                                          path, target / "Audio.idx");
                written.push_back(path);
                break;
            }
            case WholeFile::Kind::soundIndex: // written with the bag, just before
                written.push_back(path);
                break;
            case WholeFile::Kind::things:
                put(path, writeThingBinEnciphered(*workingContent(), thingLayout), written);
                break;
        }
    }
    return written;
}

} // namespace videotools::content
