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

std::string_view reachName(Scope scope) {
    return content::scopeName(scope);
}

// "old -> new", or "old -> removed" without a new value.
std::string oldToNew(std::string_view old, const std::optional<std::string>& value) {
    const std::string_view now = value ? std::string_view(*value) : std::string_view("removed");
    std::string out;
    out.reserve(old.size() + 4 + now.size());
    out.append(old).append(" -> ").append(now);
    return out;
}

std::string joined(std::initializer_list<std::string_view> parts) {
    std::size_t n = 0;
    for (const std::string_view part : parts)
        n += part.size();
    std::string out;
    out.reserve(n);
    for (const std::string_view part : parts)
        out.append(part);
    return out;
}

// What a row's actions keep of their change, held by the row; with the shell
// inside, a closure holds one plain pointer and needs no memory of its own.
template <class T>
struct Kept {
    Shell* shell;
    T change;
};
template <class T>
const Kept<T>* hold(ChangeRow& row, Shell* shell, T change) {
    auto kept = std::make_shared<const Kept<T>>(Kept<T>{shell, std::move(change)});
    const Kept<T>* at = kept.get();
    row.kept = std::move(kept);
    return at;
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
        row.change = joined({"qor.csf  ", edit.label});
        if (edit.texts.empty()) {
            row.what = "removed";
        } else {
            const std::string text = qor::content::escapePatchText(edit.texts.front());
            const std::size_t shown = cutUtf8Size(text, kShownTextBytes);
            const std::string more =
                edit.texts.size() > 1 ? fmt::format(" (+{} more)", edit.texts.size() - 1) : std::string();
            row.what = joined({"\"", std::string_view(text).substr(0, shown), "\"", more});
        }
        row.reach = reachName(Scope::serverShownByClients);
        const auto* kept = hold(row, this, edit.label);
        row.revert = [kept] {
            auto& edits = kept->shell->workspace->pack;
            if (auto i =
                    firstOf(edits.stringEdits, [&](const content::StringEdit& e) { return e.label == kept->change; }))
                edits.removeStringEdit(*i);
        };
        row.open = [kept] { kept->shell->openRecord(RecordKind::String, kept->change); };
        rows.push_back(std::move(row));
    }

    for (const content::SoundFile& sound : pack.soundFiles) {
        ChangeRow row;
        row.change = joined({sound.kind == 1 ? "dialog\\" : "audio\\", sound.name, ".wav"});
        row.what = sound.file.empty() ? std::string("taken out of the pack")
                   : sound.inPack     ? std::string("in the pack")
                                      : joined({"from ", sound.file.native()});
        row.reach = reachName(Scope::clientVisible);
        // Its kind and name say which it is; its file has no part in that.
        const auto* kept = hold(row, this, content::SoundFile{sound.kind, sound.name, {}, false});
        row.revert = [kept] {
            auto& edits = kept->shell->workspace->pack;
            const content::SoundFile& was = kept->change;
            if (auto i = firstOf(edits.soundFiles,
                                 [&](const content::SoundFile& s) { return s.kind == was.kind && s.name == was.name; }))
                edits.removeSoundFile(*i);
        };
        row.open = [kept] { kept->shell->openRecord(kept->shell->recordOfSoundChange(kept->change)); };
        rows.push_back(std::move(row));
    }

    for (const content::NewType& type : pack.newTypes) {
        ChangeRow row;
        row.change = joined({"thing.bin  new type ", type.name});
        row.what = joined({"made like ", type.like});
        row.reach = reachName(Scope::structural);
        const auto* kept = hold(row, this, type.name);
        row.revert = [kept] {
            const std::string refused = kept->shell->workspace->pack.removeNewType(kept->change);
            if (!refused.empty())
                kept->shell->session.fail(refused);
        };
        row.open = [kept] { kept->shell->openRecord(RecordKind::Type, kept->change); };
        rows.push_back(std::move(row));
    }

    for (const content::ThingEdit& edit : pack.thingEdits) {
        ChangeRow row;
        row.change = joined({"thing.bin  ", edit.type, ".", edit.key});
        // The game's own value, as the pack's patch would write it.
        std::string old = "(none)";
        if (pack.isNewType(edit.type)) {
            old = "(new type)";
        } else if (pack.stockThings) {
            if (const qor::things::ThingType* type = pack.stockThings->find(edit.type))
                old = qor::content::imageKeyValue(*type, edit.key).value_or("(none)");
        }
        row.what = oldToNew(old, edit.value);
        row.reach = reachName(pack.thingEditScope(edit));
        const auto* kept = hold(row, this, content::ThingEdit{edit.type, edit.key, std::nullopt});
        row.revert = [kept] {
            auto& edits = kept->shell->workspace->pack;
            const content::ThingEdit& was = kept->change;
            if (auto i = firstOf(edits.thingEdits,
                                 [&](const content::ThingEdit& e) { return e.type == was.type && e.key == was.key; }))
                edits.removeThingEdit(*i);
        };
        row.open = [kept] { kept->shell->openRecord(RecordKind::Type, kept->change.type); };
        rows.push_back(std::move(row));
    }

    for (const content::TableEdit& edit : pack.tableEdits) {
        ChangeRow row;
        const auto kind = static_cast<qor::content::TableKind>(edit.table);
        row.change = joined({qor::content::tableFileName(kind), "  ", content::tableEditLabel(edit)});
        std::string old = "(none)";
        if (edit.table < content::kPackTableCount && pack.stockTables[edit.table]) {
            const qor::content::TableText& stock = *pack.stockTables[edit.table];
            if (const auto at = qor::content::findTableRecord(stock, edit.record, edit.qualifier))
                old = qor::content::entryValue(stock.records[*at], edit.key,
                                               static_cast<qor::content::TableMode>(edit.mode))
                          .value_or("(none)");
        }
        row.what = oldToNew(old, edit.value);
        row.reach = reachName(edit.scope());
        const auto* kept = hold(row, this, edit);
        row.revert = [kept] {
            auto& edits = kept->shell->workspace->pack;
            const content::TableEdit& was = kept->change;
            if (auto i = firstOf(edits.tableEdits, [&](const content::TableEdit& e) {
                    return e.table == was.table && e.qualifier == was.qualifier && e.record == was.record &&
                           e.key == was.key && e.mode == was.mode;
                }))
                edits.removeTableEdit(*i);
        };
        row.open = [kept] { kept->shell->openRecord(kept->shell->recordOfTableChange(kept->change)); };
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
