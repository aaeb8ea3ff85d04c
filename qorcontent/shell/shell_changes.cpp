// The "Changes" list: every change of the content pack and every pending
// image edit, each with its reach and two actions, built afresh each frame.
// An action keeps a copy of what identifies its change and looks it up again
// when it runs, so a row kept past a change of the lists does nothing wrong.
#include "qorcontent/shell/shell.h"

#include "qorcontent/packs/pack_edits.h"

#include "qor/content/strings_patch.h"
#include "qor/content/table_patch.h"
#include "qor/content/thing_patch_apply.h"
#include "qor/core/ascii_case.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

namespace videotools::gui {
namespace {

using content::RecordKind;
using content::Scope;

constexpr std::size_t kShownTextBytes = 60;

std::string reachName(Scope scope) {
    return std::string(content::scopeName(scope));
}

template <class List, class Same>
std::optional<std::size_t> firstOf(const List& list, Same same) {
    const auto it = std::find_if(list.begin(), list.end(), same);
    if (it == list.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - list.begin());
}

} // namespace

void Shell::openRecord(RecordKind kind, const std::string& name) {
    openRecord(workspace->index.find(kind, name));
}

void Shell::openRecord(const std::optional<content::RecordRef>& key) {
    if (key)
        workspace->select(*key);
}

std::optional<content::RecordRef> Shell::recordOfTableChange(const content::TableEdit& edit) const {
    const content::RecordIndex& index = workspace->index;
    switch (edit.table) {
        case 0:
            return index.find(RecordKind::Tuning, edit.key);
        case 1:
            return index.find(RecordKind::Monster, edit.record);
        case 2:
            return index.find(RecordKind::SoundSet, edit.record);
        case 3: {
            const RecordKind kind = edit.qualifier == "WEAPON_DEFINITIONS"  ? RecordKind::Weapon
                                    : edit.qualifier == "ARMOR_DEFINITIONS" ? RecordKind::Armour
                                                                            : RecordKind::Modifier;
            return index.find(kind, edit.record);
        }
        default:
            return std::nullopt;
    }
}

std::optional<content::RecordRef> Shell::recordOfSoundChange(const content::SoundFile& sound) const {
    if (sound.kind != 1)
        return workspace->index.find(RecordKind::Audio, sound.name);
    const auto& dialog = workspace->files.dialogFiles;
    for (std::size_t i = 0; i < dialog.size(); ++i)
        if (qor::equalsIgnoringCase(dialog[i].stem().string(), sound.name))
            return content::RecordRef{content::TableType::Dialog, RecordKind::File, static_cast<std::uint32_t>(i)};
    return std::nullopt;
}

void Shell::collectChanges(std::vector<ChangeRow>& rows) {
    content::PackEditor& pack = workspace->pack;
    rows.reserve(rows.size() + pack.changeCount() + session.imageEditCount());

    for (const content::StringEdit& edit : pack.stringEdits) {
        ChangeRow row;
        row.change = "qor.csf  " + edit.label;
        if (edit.texts.empty()) {
            row.what = "removed";
        } else {
            row.what = "\"" + cutUtf8(qor::content::escapePatchText(edit.texts.front()), kShownTextBytes) + "\"";
            if (edit.texts.size() > 1)
                row.what += fmt::format(" (+{} more)", edit.texts.size() - 1);
        }
        row.reach = reachName(Scope::serverShownByClients);
        row.revert = [this, label = edit.label] {
            auto& list = workspace->pack.stringEdits;
            if (auto i = firstOf(list, [&](const content::StringEdit& e) { return e.label == label; }))
                workspace->pack.removeStringEdit(*i);
        };
        row.open = [this, label = edit.label] { openRecord(RecordKind::String, label); };
        rows.push_back(std::move(row));
    }

    for (const content::SoundFile& sound : pack.soundFiles) {
        ChangeRow row;
        row.change = fmt::format("{}\\{}.wav", sound.kind == 1 ? "dialog" : "audio", sound.name);
        row.what = sound.file.empty() ? std::string("taken out of the pack")
                   : sound.inPack     ? std::string("in the pack")
                                      : "from " + sound.file.string();
        row.reach = reachName(Scope::clientVisible);
        row.revert = [this, kind = sound.kind, name = sound.name] {
            auto& list = workspace->pack.soundFiles;
            if (auto i = firstOf(list, [&](const content::SoundFile& s) { return s.kind == kind && s.name == name; }))
                workspace->pack.removeSoundFile(*i);
        };
        row.open = [this, sound] { openRecord(recordOfSoundChange(sound)); };
        rows.push_back(std::move(row));
    }

    for (const content::NewType& type : pack.newTypes) {
        ChangeRow row;
        row.change = "thing.bin  new type " + type.name;
        row.what = "made like " + type.like;
        row.reach = reachName(Scope::structural);
        row.revert = [this, name = type.name] {
            const std::string refused = workspace->pack.removeNewType(name);
            if (!refused.empty())
                session.fail(refused);
        };
        row.open = [this, name = type.name] { openRecord(RecordKind::Type, name); };
        rows.push_back(std::move(row));
    }

    for (const content::ThingEdit& edit : pack.thingEdits) {
        ChangeRow row;
        row.change = "thing.bin  " + edit.type + "." + edit.key;
        // The game's own value, as the pack's patch would write it.
        std::string old = "(none)";
        if (pack.isNewType(edit.type)) {
            old = "(new type)";
        } else if (pack.stockThings) {
            if (const qor::things::ThingType* type = pack.stockThings->find(edit.type))
                old = qor::content::imageKeyValue(*type, edit.key).value_or("(none)");
        }
        row.what = edit.value ? fmt::format("{} -> {}", old, *edit.value) : fmt::format("{} -> removed", old);
        row.reach = reachName(pack.thingEditScope(edit));
        row.revert = [this, type = edit.type, key = edit.key] {
            auto& list = workspace->pack.thingEdits;
            if (auto i = firstOf(list, [&](const content::ThingEdit& e) { return e.type == type && e.key == key; }))
                workspace->pack.removeThingEdit(*i);
        };
        row.open = [this, type = edit.type] { openRecord(RecordKind::Type, type); };
        rows.push_back(std::move(row));
    }

    for (const content::TableEdit& edit : pack.tableEdits) {
        ChangeRow row;
        const auto kind = static_cast<qor::content::TableKind>(edit.table);
        row.change = fmt::format("{}  {}", qor::content::tableFileName(kind), content::tableEditLabel(edit));
        std::string old = "(none)";
        if (edit.table < content::kPackTableCount && pack.stockTables[edit.table]) {
            const qor::content::TableText& stock = *pack.stockTables[edit.table];
            if (const auto at = qor::content::findTableRecord(stock, edit.record, edit.qualifier))
                old = qor::content::entryValue(stock.records[*at], edit.key,
                                               static_cast<qor::content::TableMode>(edit.mode))
                          .value_or("(none)");
        }
        row.what = edit.value ? fmt::format("{} -> {}", old, *edit.value) : fmt::format("{} -> removed", old);
        row.reach = reachName(edit.scope());
        // Both actions share one copy of the change.
        const auto kept = std::make_shared<const content::TableEdit>(edit);
        row.revert = [this, kept] {
            const content::TableEdit& was = *kept;
            auto& list = workspace->pack.tableEdits;
            if (auto i = firstOf(list, [&](const content::TableEdit& e) {
                    return e.table == was.table && e.qualifier == was.qualifier && e.record == was.record &&
                           e.key == was.key && e.mode == was.mode;
                }))
                workspace->pack.removeTableEdit(*i);
        };
        row.open = [this, kept] { openRecord(recordOfTableChange(*kept)); };
        rows.push_back(std::move(row));
    }

    const auto imageActions = [this](ChangeRow& row, std::uint32_t n) {
        const auto slot = static_cast<std::int32_t>(n);
        row.reach = reachName(Scope::clientVisible);
        row.revert = [this, slot] {
            session.revert({slot});
            refreshImageList();
        };
        row.open = [this, slot] {
            images.select(slot);
            showWindow("Images");
        };
    };
    if (session.bag) {
        const auto& entries = session.bag->bag.entries();
        for (const auto& [n, record] : session.bag->inserts) {
            ChangeRow row;
            row.change = fmt::format("video.bag #{}  {}", n, n < entries.size() ? entries[n].name : std::string());
            row.what = "image replaced";
            imageActions(row, n);
            rows.push_back(std::move(row));
        }
    }
    if (session.pack) {
        for (const auto& [n, edit] : session.pack->edits) {
            ChangeRow row;
            row.change = fmt::format("HD pack #{}  {}", n, session.pack->imageName(n));
            row.what = edit.encoded ? "HD image put in" : "HD image removed";
            imageActions(row, n);
            rows.push_back(std::move(row));
        }
    }
}

std::vector<content::RecordRef> Shell::changedRecords() {
    std::vector<content::RecordRef> out;
    const auto add = [&](const std::optional<content::RecordRef>& key) {
        if (key && std::find(out.begin(), out.end(), *key) == out.end())
            out.push_back(*key);
    };
    const content::PackEditor& pack = workspace->pack;
    const content::RecordIndex& index = workspace->index;
    for (const content::TableEdit& edit : pack.tableEdits)
        add(recordOfTableChange(edit));
    for (const content::NewType& type : pack.newTypes)
        add(index.find(RecordKind::Type, type.name));
    for (const content::ThingEdit& edit : pack.thingEdits)
        add(index.find(RecordKind::Type, edit.type));
    for (const content::StringEdit& edit : pack.stringEdits)
        add(index.find(RecordKind::String, edit.label));
    for (const content::SoundFile& sound : pack.soundFiles)
        add(recordOfSoundChange(sound));
    return out;
}

} // namespace videotools::gui
