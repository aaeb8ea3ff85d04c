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

} // namespace

const std::vector<std::string> kExportedGameFiles = {"gamedata.bin", "monster.bin", "soundset.bin", "modifier.bin",
                                                     "qor.csf",      "Audio.bag",   "Audio.idx",    "thing.bin"};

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

std::vector<fs::path> PackEditor::exportWholeFiles(const fs::path& target, std::vector<std::string>* notes) {
    checkSoundNames(soundFiles, false);
    std::vector<std::string> dialogNames;
    for (const SoundFile& sound : soundFiles)
        if (sound.kind == 1 && !sound.file.empty())
            dialogNames.push_back(sound.name + ".wav");
    if (const std::string problem = exportTargetProblem(target, gameFolder, dialogNames); !problem.empty())
        throw std::runtime_error("Can't export into a game folder: " + problem);

    std::vector<fs::path> written;
    fs::create_directories(target);

    for (std::uint8_t kind = 0; kind < kPackTableCount; ++kind) {
        const bool changed =
            !tableExtraText[kind].empty() ||
            std::any_of(tableEdits.begin(), tableEdits.end(), [&](const TableEdit& e) { return e.table == kind; });
        if (!changed)
            continue;
        const auto tableKind = static_cast<qor::content::TableKind>(kind);
        const char* fileName = qor::content::tableFileName(tableKind);
        const qor::content::TableText* table = tableFor(kind);
        if (!table) {
            note(notes, fmt::format("{} not written: {}", fileName, readProblem(gameMessages, fileName)));
            continue;
        }
        put(target / fileName, qor::content::encipherTable(*table), written);
    }

    if (!stringEdits.empty()) {
        if (const qor::content::CsfFile* strings = workingStringTable()) {
            put(target / "qor.csf", qor::content::writeCsf(*strings), written);
            if (!stringPatchMessages.empty())
                note(notes, fmt::format("qor.csf: {} of the pack's string lines are refused by the game (not in "
                                        "the export)",
                                        stringPatchMessages.size()));
        } else {
            note(notes, fmt::format("qor.csf not written: {}", readProblem(gameMessages, "qor.csf")));
        }
    }

    std::vector<qor::audio::SampleReplacement> replacements;
    for (const SoundFile& sound : soundFiles) {
        if (sound.file.empty())
            continue;
        if (sound.kind == 1) {
            const fs::path dialog = target / "Dialog";
            fs::create_directories(dialog);
            const fs::path copy = dialog / (sound.name + ".wav");
            copyWholeFile(sound.file, copy);
            written.push_back(copy);
            continue;
        }
        try {
            replacements.push_back({sound.name, qor::audio::decodeAll(qor::readFile(sound.file))});
        } catch (const std::system_error&) {
            throw;
        } catch (const std::exception& e) {
            throw std::runtime_error(fmt::format("{}: {}", sound.file.string(), e.what()));
        }
    }

    if (!replacements.empty()) {
        const std::vector<std::uint8_t> indexBytes =
            qor::readFile(qor::resolveIgnoringCaseUnder(gameFolder, "Audio.idx"));
        const qor::audio::AudioIndex index = qor::audio::readAudioIndex(indexBytes);
        const fs::path bag = target / "Audio.bag";
        const fs::path idx = target / "Audio.idx";
        qor::audio::writeAudioBag(qor::resolveIgnoringCaseUnder(gameFolder, "Audio.bag"), index, replacements, bag,
                                  idx);
        written.push_back(bag);
        written.push_back(idx);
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
            put(target / "thing.bin", writeThingBinEnciphered(*db, thingLayout), written);
            if (!thingPatchMessages.empty())
                note(notes, fmt::format("thing.bin: {} of the pack's thing lines are refused by the game (not in "
                                        "the export)",
                                        thingPatchMessages.size()));
        }
    }
    return written;
}

} // namespace videotools::content
