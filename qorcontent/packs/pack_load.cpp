#include "qorcontent/packs/pack_load.h"

#include "qorcontent/packs/pack_save.h"

#include "qor/content/pack.h"
#include "qor/content/pack_files.h"
#include "qor/content/problem_list.h"
#include "qor/content/strings_patch.h"
#include "qor/content/table_patch.h"
#include "qor/content/thing_patch_format.h"
#include "qor/core/ascii_case.h"
#include "qor/core/files.h"
#include "qor/strings/text_conversion.h"

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>
#include <new>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace videotools::content {
namespace fs = std::filesystem;
namespace {

// Whether the pack has the file: something stands at its name (a link that
// leads nowhere included; the reader then says why it isn't read).
bool present(const fs::path& folder, std::string_view fileName) {
    std::error_code ec;
    const fs::file_status status =
        fs::symlink_status(qor::resolveIgnoringCaseUnder(folder, fs::path(std::string(fileName))), ec);
    return !ec && fs::exists(status);
}

// The file's bytes as the game reads a pack's file; a refusal (a link out
// of the pack, a file over its size limit) is thrown as the file's message.
std::vector<std::uint8_t> readOfPack(const qor::content::Pack& pack, std::string_view fileName) {
    qor::content::PackFile file = qor::content::readPackFile(pack, fileName);
    if (!file.refusal.empty())
        throw std::runtime_error(file.refusal);
    return std::move(file.bytes);
}

// Edits read in file order where a later edit of the same key replaces the
// earlier one and goes to the end, as a user's second change would: the
// earlier ones are marked gone by key and dropped in one pass at the end, so
// a pack of many edits loads in time proportional to them.
template <typename Edit>
class LaterEditsWin {
public:
    explicit LaterEditsWin(std::vector<Edit>& edits) : edits_(edits) {}
    LaterEditsWin(const LaterEditsWin&) = delete;
    LaterEditsWin& operator=(const LaterEditsWin&) = delete;
    ~LaterEditsWin() { finish(); }

    void add(std::string key, Edit edit) {
        const auto [at, fresh] = index_.try_emplace(std::move(key), edits_.size());
        if (!fresh) {
            gone_[at->second] = true;
            at->second = edits_.size();
        }
        edits_.push_back(std::move(edit));
        gone_.push_back(false);
    }

    void finish() {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < edits_.size(); ++i)
            if (!gone_[i]) {
                if (kept != i)
                    edits_[kept] = std::move(edits_[i]);
                ++kept;
            }
        edits_.resize(kept);
        gone_.assign(kept, false);
        index_.clear();
    }

private:
    std::vector<Edit>& edits_;
    std::vector<bool> gone_ = std::vector<bool>(edits_.size(), false);
    std::unordered_map<std::string, std::size_t> index_;
};

// One key of several names: the names joined by a byte no name holds.
std::string joinedKey(std::initializer_list<std::string_view> parts) {
    std::string key;
    for (const std::string_view part : parts) {
        key += part;
        key += '\0';
    }
    return key;
}

} // namespace

std::vector<SoundFile> listPackSounds(const fs::path& folder, const fs::path& root, std::uint8_t kind,
                                      std::vector<std::string>& messages) {
    std::vector<SoundFile> out;
    const fs::path dir = qor::resolveIgnoringCaseUnder(folder, soundFolderName(kind));
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return out;
    std::vector<fs::path> files;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const fs::path path = it->path();
        const std::string file = path.filename().string();
        if (file.size() < 4 || !qor::equalsIgnoringCase(std::string_view(file).substr(file.size() - 4), ".wav"))
            continue;
        // The file itself, or the folder, may be a link: either way what it
        // names must lie inside the pack.
        if (qor::content::leadsOutOf(path, root)) {
            messages.push_back(fmt::format("{}/{}: a link out of the pack (left out)", dir.filename().string(), file));
            continue;
        }
        std::error_code statusError;
        if (fs::is_regular_file(fs::status(path, statusError)))
            files.push_back(path);
    }
    // By name, so that a pack lists its sounds the same on every machine.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
    for (const fs::path& path : files) {
        const std::string file = path.filename().string();
        out.push_back({kind, file.substr(0, file.size() - 4), path, true});
    }
    return out;
}

std::vector<std::string> PackEditor::load(const fs::path& packFolder, std::string_view packName) {
    std::vector<std::string> messages;
    folder = packFolder;
    name = std::string(packName);
    tableEdits.clear();
    for (std::string& text : tableExtraText)
        text.clear();

    qor::content::Pack pack;
    pack.name = name;
    pack.folder = folder;
    std::error_code ec;
    pack.root = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec)
        pack.root.clear();

    // --- Table patches ---
    LaterEditsWin<TableEdit> tableEditsRead(tableEdits);
    for (std::uint8_t kind = 0; kind < kPackTableCount; ++kind) {
        tableStale[kind] = true;
        const auto tableKind = static_cast<qor::content::TableKind>(kind);
        const std::string fileName = qor::content::patchFileName(tableKind);
        if (!present(folder, fileName))
            continue;
        // A file's problems: the first few, then their count.
        qor::content::ProblemList problems;
        try {
            const std::vector<std::uint8_t> bytes = readOfPack(pack, fileName);
            const qor::content::TableText patch =
                qor::content::readTablePatch(tableKind, std::string(bytes.begin(), bytes.end()));
            const std::optional<qor::content::TableText>& stock = stockTables[kind];
            for (const qor::content::TableRecord& record : patch.records) {
                if (kind == 1 && stock && !qor::content::findTableRecord(*stock, record.name, {}) && stockThings &&
                    !stockThings->find(record.name)) {
                    problems.push_back(
                        fmt::format("monster.patch: {} isn't a thing.bin type: refused (the original "
                                    "game would lose every monster over it)",
                                    record.name));
                    continue;
                }
                if (stock && kind != 0 && !qor::content::findTableRecord(*stock, record.name, record.section)) {
                    const std::size_t end = std::min(record.end, patch.text.size());
                    const std::size_t begin = std::min(record.begin, end);
                    std::string_view text = std::string_view(patch.text).substr(begin, end - begin);
                    // A record without its END runs to the end of the file:
                    // its line ends there are not its own (kept, they would
                    // grow by one at every save).
                    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                                             text.back() == '\t' || text.back() == '\0'))
                        text.remove_suffix(1);
                    // A modifier.bin record reads only inside its section:
                    // kept with it, the kept text reads back as written.
                    // One without its END ran to the end of the file, so
                    // its section's END went into it: it gets none.
                    if (kind == 3)
                        tableExtraText[kind] += record.section + "\n" + std::string(text) +
                                                (record.insertAt >= patch.textEnd ? "\n" : "\nEND\n");
                    else
                        tableExtraText[kind] += std::string(text) + "\n";
                    continue;
                }
                for (const qor::content::TableEntry& entry : record.entries) {
                    TableEdit edit;
                    edit.table = kind;
                    edit.qualifier = record.section;
                    edit.record = record.name;
                    edit.mode = static_cast<std::uint8_t>(entry.mode);
                    if (!entry.key.empty() && entry.key.front() == '-') {
                        edit.key = entry.key.substr(1);
                    } else {
                        edit.key = entry.key;
                        edit.value = entry.value;
                        // A key the file ends after has no value; written
                        // back as it stands, the next line's first word
                        // would be read as its value, and that record lost.
                        if ((tableKind == qor::content::TableKind::Monster ||
                             tableKind == qor::content::TableKind::SoundSet) &&
                            entry.value.find_first_not_of(" \t\r\n") == std::string::npos) {
                            problems.push_back(
                                fmt::format("{}: {}: {} has no value: left out", fileName, record.name, entry.key));
                            continue;
                        }
                    }
                    std::string key = joinedKey({std::string_view(reinterpret_cast<const char*>(&edit.table), 1),
                                                 edit.qualifier, edit.record, edit.key,
                                                 std::string_view(reinterpret_cast<const char*>(&edit.mode), 1)});
                    tableEditsRead.add(std::move(key), std::move(edit));
                }
            }
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            problems.push_back(fmt::format("{}: {}", fileName, e.what()));
        }
        problems.appendTo(messages);
    }
    tableEditsRead.finish();

    // --- Strings ---
    stringEdits.clear();
    stringsStale = true;
    if (present(folder, "strings.patch")) {
        qor::content::ProblemList problems;
        try {
            const std::vector<std::uint8_t> bytes = readOfPack(pack, "strings.patch");
            const std::vector<qor::content::StringPatchLine> lines =
                qor::content::parseStringsPatch(bytes.data(), bytes.size(), &problems);
            std::unordered_set<std::string> setLabels;           // labels a set line of this file named, lowered
            std::unordered_map<std::string, std::size_t> editOf; // a label, lowered, and its edit
            for (const qor::content::StringPatchLine& line : lines) {
                const std::string lowered = qor::lowerAscii(line.label);
                const auto known = editOf.find(lowered);
                auto it = known == editOf.end() ? stringEdits.end() : stringEdits.begin() + known->second;
                const bool created = it == stringEdits.end();
                if (created) {
                    editOf.emplace(lowered, stringEdits.size());
                    StringEdit edit;
                    edit.label = line.label;
                    if (stockStrings && line.op != qor::content::StringPatchOp::Set)
                        if (const qor::content::CsfLabel* stock = qor::content::findCsfLabel(*stockStrings, line.label))
                            for (const qor::content::CsfEntry& entry : stock->entries)
                                edit.texts.push_back(qor::content::csfText(entry));
                    stringEdits.push_back(std::move(edit));
                    it = stringEdits.end() - 1;
                }
                switch (line.op) {
                    case qor::content::StringPatchOp::Set: {
                        if (!setLabels.insert(lowered).second)
                            it->texts.push_back(line.text);
                        else
                            it->texts = {line.text};
                        break;
                    }
                    case qor::content::StringPatchOp::Append:
                        it->texts.push_back(line.text);
                        break;
                    case qor::content::StringPatchOp::Speech:
                        // The game gives a speech file only to a label with
                        // a text; an edit without texts is a take-away.
                        if (it->texts.empty()) {
                            problems.push_back(fmt::format(
                                "strings.patch: {}.speech: no text to give a speech file (left out)", line.label));
                            if (created) { // the last one: no other edit's place moves
                                stringEdits.erase(it);
                                editOf.erase(lowered);
                            }
                            break;
                        }
                        it->extra = qor::strings::toUtf8(line.text);
                        break;
                    case qor::content::StringPatchOp::Remove:
                        it->texts.clear();
                        it->extra.reset();
                        break;
                }
            }
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            problems.push_back(fmt::format("strings.patch: {}", e.what()));
        }
        problems.appendTo(messages);
    }

    // --- Sounds ---
    soundFiles.clear();
    const fs::path root = pack.root.empty() ? folder : pack.root;
    for (std::uint8_t kind = 0; kind < 2; ++kind) {
        std::vector<SoundFile> listed = listPackSounds(folder, root, kind, messages);
        soundFiles.insert(soundFiles.end(), std::make_move_iterator(listed.begin()),
                          std::make_move_iterator(listed.end()));
    }

    // --- Things ---
    thingEdits.clear();
    newTypes.clear();
    thingsStale = true;
    if (present(folder, "thing.patch")) {
        qor::content::ProblemList problems;
        try {
            const std::vector<std::uint8_t> bytes = readOfPack(pack, "thing.patch");
            const std::vector<qor::content::ThingPatchBlock> blocks =
                qor::content::parseThingPatch(bytes.data(), bytes.size(), &problems);
            std::vector<bool> leftOut(blocks.size(), false);
            std::unordered_set<std::string> stockLowered; // the stock type names, lowered
            if (stockThings)
                for (const qor::things::ThingType& type : stockThings->types)
                    stockLowered.insert(qor::lowerAscii(type.name));
            std::unordered_set<std::string> newLowered; // the pack's new types, lowered
            std::unordered_set<std::string> newNames;   // and as written
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                const qor::content::ThingPatchBlock& block = blocks[i];
                if (!block.isNew())
                    continue;
                std::string problem = qor::content::checkNewTypeName(block.name);
                const std::string lowered = qor::lowerAscii(block.name);
                if (problem.empty() && (stockLowered.contains(lowered) || newLowered.contains(lowered)))
                    problem = "there's a type of that name already";
                if (problem.empty() && !(stockThings && stockThings->find(block.like)) &&
                    !newNames.contains(block.like))
                    problem = "there's no type " + block.like + " to make it like";
                if (!problem.empty()) {
                    problems.push_back(fmt::format("thing.patch: NEW {}: {} (left out)", block.name, problem));
                    leftOut[i] = true;
                    continue;
                }
                newTypes.push_back({block.name, block.like});
                newLowered.insert(lowered);
                newNames.insert(block.name);
            }
            LaterEditsWin<ThingEdit> thingEditsRead(thingEdits);
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                const qor::content::ThingPatchBlock& block = blocks[i];
                if (leftOut[i])
                    continue;
                if (!block.isNew() && stockThings && !stockThings->find(block.name) && !newNames.contains(block.name))
                    problems.push_back(fmt::format(
                        "thing.patch: thing.bin has no type {} (a new one is added with NEW {} LIKE <type>)",
                        block.name, block.name));
                for (const qor::content::ThingPatchLine& line : block.lines) {
                    ThingEdit edit;
                    edit.type = block.name;
                    edit.key = line.key;
                    if (!line.remove)
                        edit.value = line.hasValue ? line.value : std::string();
                    std::string key = joinedKey({edit.type, edit.key});
                    thingEditsRead.add(std::move(key), std::move(edit));
                }
            }
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            problems.push_back(fmt::format("thing.patch: {}", e.what()));
        }
        problems.appendTo(messages);
    }

    dirty = false;
    return messages;
}

} // namespace videotools::content
