#include "qorcontent/packs/pack_editor.h"

#include "qorcontent/packs/field_docs.h"
#include "qorcontent/packs/pack_stock.h"

#include "qor/content/table_patch.h"
#include "qor/core/ascii_case.h"

#include <algorithm>

namespace videotools::content {
namespace {

// The wider of the scope so far and s; s when there is none yet.
void take(std::optional<Scope>& scope, Scope s) {
    scope = scope ? widerScope(*scope, s) : s;
}

} // namespace

Scope TableEdit::scope() const {
    const FieldDoc* row = findFieldDoc(table, key, qualifier);
    return row ? scopeOfReadBy(row->readBy) : Scope::serverOnly;
}

std::size_t PackEditor::changeCount() const {
    return thingEdits.size() + tableEdits.size() + newTypes.size() + stringEdits.size() + soundFiles.size();
}

std::optional<Scope> PackEditor::scope() const {
    std::optional<Scope> out;
    for (const TableEdit& edit : tableEdits)
        take(out, edit.scope());
    for (const ThingEdit& edit : thingEdits)
        take(out, thingEditScope(edit));
    if (!newTypes.empty())
        out = Scope::structural;
    if (std::any_of(soundFiles.begin(), soundFiles.end(), [](const SoundFile& s) { return !s.file.empty(); }))
        take(out, Scope::clientVisible);
    if (!stringEdits.empty())
        take(out, Scope::serverShownByClients);
    return out;
}

std::vector<Scope> PackEditor::scopes() const {
    std::vector<Scope> out;
    const auto add = [&out](Scope s) {
        if (std::find(out.begin(), out.end(), s) == out.end())
            out.push_back(s);
    };
    for (const TableEdit& edit : tableEdits)
        add(edit.scope());
    for (const ThingEdit& edit : thingEdits)
        add(thingEditScope(edit));
    if (!newTypes.empty())
        add(Scope::structural);
    if (std::any_of(soundFiles.begin(), soundFiles.end(), [](const SoundFile& s) { return !s.file.empty(); }))
        add(Scope::clientVisible);
    if (!stringEdits.empty())
        add(Scope::serverShownByClients);
    std::stable_sort(out.begin(), out.end(), [](Scope a, Scope b) { return a != b && widerScope(a, b) == a; });
    return out;
}

Scope PackEditor::thingEditScope(const ThingEdit& edit) const {
    if (isNewType(edit.type))
        return Scope::structural;
    const FieldDoc* row = findThingFieldDoc(edit.key);
    return row ? scopeOf(*row) : Scope::serverOnly;
}

const TableEdit* PackEditor::findTableEdit(std::uint8_t table, std::string_view qualifier, std::string_view record,
                                           std::string_view key, std::uint8_t mode) const {
    // A record form asks this for each of its rows every frame: the cheap
    // comparisons go first.
    for (const TableEdit& edit : tableEdits)
        if (edit.table == table && edit.mode == mode && edit.record == record && edit.qualifier == qualifier &&
            qor::equalsIgnoringCase(edit.key, key))
            return &edit;
    return nullptr;
}

const ThingEdit* PackEditor::findThingEdit(std::string_view type, std::string_view key) const {
    for (const ThingEdit& edit : thingEdits)
        if (edit.type == type && qor::equalsIgnoringCase(edit.key, key))
            return &edit;
    return nullptr;
}

const StringEdit* PackEditor::findStringEdit(std::string_view label) const {
    for (const StringEdit& edit : stringEdits)
        if (qor::equalsIgnoringCase(edit.label, label))
            return &edit;
    return nullptr;
}

const SoundFile* PackEditor::findSoundFile(std::uint8_t kind, std::string_view soundName) const {
    for (const SoundFile& sound : soundFiles)
        if (sound.kind == kind && !sound.file.empty() && qor::equalsIgnoringCase(sound.name, soundName))
            return &sound;
    return nullptr;
}

bool PackEditor::isNewType(std::string_view typeName) const {
    return std::any_of(newTypes.begin(), newTypes.end(), [&](const NewType& t) { return t.name == typeName; });
}

std::vector<qor::content::ThingPatchBlock> PackEditor::thingPatchRecords() const {
    std::vector<qor::content::ThingPatchBlock> out;
    out.reserve(newTypes.size());
    for (const NewType& type : newTypes) {
        qor::content::ThingPatchBlock block;
        block.name = type.name;
        block.like = type.like;
        out.push_back(std::move(block));
    }
    for (const ThingEdit& edit : thingEdits) {
        auto it = std::find_if(out.begin(), out.end(),
                               [&](const qor::content::ThingPatchBlock& b) { return b.name == edit.type; });
        if (it == out.end()) {
            qor::content::ThingPatchBlock block;
            block.name = edit.type;
            out.push_back(std::move(block));
            it = out.end() - 1;
        }
        qor::content::ThingPatchLine line;
        line.key = edit.key;
        line.value = edit.value.value_or(std::string());
        line.hasValue = edit.value.has_value();
        line.remove = !edit.value.has_value();
        it->lines.push_back(std::move(line));
    }
    return out;
}

bool PackEditor::setTableValue(std::uint8_t table, std::string_view qualifier, std::string_view record,
                               std::string_view key, std::uint8_t mode, std::string_view text) {
    if (table >= kPackTableCount || mode > 2 || !isTableKeyWord(key))
        return false;
    const std::optional<std::string> value = storedTableValue(table, text);
    if (!value)
        return false;
    std::erase_if(tableEdits, [&](const TableEdit& e) {
        return e.table == table && e.qualifier == qualifier && e.record == record && e.key == key && e.mode == mode;
    });
    bool backToStock = false;
    if (const std::optional<qor::content::TableText>& stock = stockTables[table]) {
        if (const std::optional<std::size_t> at = qor::content::findTableRecord(*stock, record, qualifier)) {
            const std::optional<std::string> current =
                qor::content::entryValue(stock->records[*at], key, static_cast<qor::content::TableMode>(mode));
            backToStock = current && *current == *value;
        }
    }
    if (!backToStock)
        tableEdits.push_back({table, std::string(qualifier), std::string(record), std::string(key), mode, *value});
    tableStale[table] = true;
    dirty = true;
    return true;
}

void PackEditor::removeTableKey(std::uint8_t table, std::string_view qualifier, std::string_view record,
                                std::string_view key, std::uint8_t mode) {
    if (table >= kPackTableCount || mode > 2 || !isTableKeyWord(key))
        return;
    std::erase_if(tableEdits, [&](const TableEdit& e) {
        return e.table == table && e.qualifier == qualifier && e.record == record && e.key == key && e.mode == mode;
    });
    tableEdits.push_back({table, std::string(qualifier), std::string(record), std::string(key), mode, std::nullopt});
    tableStale[table] = true;
    dirty = true;
}

void PackEditor::takeAwayLabel(std::string_view label) {
    std::erase_if(stringEdits, [&](const StringEdit& e) { return qor::equalsIgnoringCase(e.label, label); });
    stringEdits.push_back({std::string(label), {}, std::nullopt});
    stringsStale = true;
    dirty = true;
}

void PackEditor::removeTableEdit(std::size_t index) {
    if (index >= tableEdits.size())
        return;
    tableStale[tableEdits[index].table] = true;
    tableEdits.erase(tableEdits.begin() + static_cast<std::ptrdiff_t>(index));
    dirty = true;
}

void PackEditor::removeThingEdit(std::size_t index) {
    if (index >= thingEdits.size())
        return;
    thingEdits.erase(thingEdits.begin() + static_cast<std::ptrdiff_t>(index));
    thingsStale = true;
    dirty = true;
}

void PackEditor::removeStringEdit(std::size_t index) {
    if (index >= stringEdits.size())
        return;
    stringEdits.erase(stringEdits.begin() + static_cast<std::ptrdiff_t>(index));
    stringsStale = true;
    dirty = true;
}

void PackEditor::removeSoundFile(std::size_t index) {
    if (index >= soundFiles.size())
        return;
    SoundFile& sound = soundFiles[index];
    if (sound.inPack) {
        sound.file.clear();
        sound.inPack = false;
    } else {
        soundFiles.erase(soundFiles.begin() + static_cast<std::ptrdiff_t>(index));
    }
    dirty = true;
}

void PackEditor::revert() {
    tableEdits.clear();
    thingEdits.clear();
    newTypes.clear();
    for (std::string& text : tableExtraText)
        text.clear();
    stringEdits.clear();
    // A sound the pack already holds a copy of stays as a removal mark, so
    // that the next save deletes that copy; a chosen file not yet copied is
    // simply dropped, and marks stay marks.
    std::erase_if(soundFiles, [](const SoundFile& s) { return !s.inPack && !s.file.empty(); });
    for (SoundFile& sound : soundFiles) {
        sound.file.clear();
        sound.inPack = false;
    }
    thingsStale = true;
    stringsStale = true;
    tableStale.fill(true);
    dirty = true;
}

void PackEditor::reset() {
    folder.clear();
    name.clear();
    tableEdits.clear();
    thingEdits.clear();
    newTypes.clear();
    stringEdits.clear();
    soundFiles.clear();
    for (std::string& text : tableExtraText)
        text.clear();
    thingsStale = true;
    stringsStale = true;
    tableStale.fill(true);
    dirty = false;
}

} // namespace videotools::content
