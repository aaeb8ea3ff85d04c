#include "qorcontent/views/record_forms.h"

#include "qorcontent/packs/field_checks.h"
#include "qorcontent/packs/gamedata_docs.h"

#include "qor/audio/decoders.h"
#include "qor/content/table_patch.h"
#include "qor/content/thing_patch_apply.h"
#include "qor/content/thing_patch_rules.h"
#include "qor/core/ascii_case.h"
#include "qor/core/files.h"

#include <fmt/format.h>

#include <stdexcept>

namespace videotools::gui {

using qor::content::TableKind;

std::vector<TableRow> tableFormRows(const TableRef& ref, std::string_view entryKey,
                                    const qor::content::TableRecord& working) {
    std::vector<TableRow> rows;
    if (ref.kind == TableKind::GameData) {
        rows.push_back({std::string(entryKey), content::findGamedataFieldDoc(entryKey)});
        return rows;
    }
    const auto docs = content::fieldDocsOf(static_cast<std::uint8_t>(ref.kind), ref.section);
    for (const content::FieldDoc& doc : docs)
        rows.push_back({std::string(doc.key), &doc});
    std::vector<std::string> seen;
    for (const qor::content::TableEntry& entry : working.entries) {
        if (entry.key.empty() || content::findFieldDocIn(docs, entry.key) || holdsKeyNoCase(seen, entry.key))
            continue;
        seen.push_back(entry.key);
        rows.push_back({entry.key, nullptr});
    }
    return rows;
}

std::string tableFieldTooltip(const content::FieldDoc& doc) {
    std::string text(doc.help);
    if (!doc.readIn.empty())
        text += fmt::format("\nRead in {}.", doc.readIn);
    const content::Scope scope = content::scopeOfReadBy(doc.readBy);
    text += fmt::format("\n\nReach: {}. {}", content::scopeName(scope), content::scopeHelp(scope));
    return text;
}

std::vector<std::string> thingFormKeys(const qor::things::ThingType& type, std::span<const content::ThingEdit> edits) {
    std::vector<std::string> keys;
    const auto add = [&](std::string_view key) {
        if (!key.empty() && !holdsKeyNoCase(keys, key))
            keys.emplace_back(key);
    };
    for (const std::string& line : type.lines)
        add(qor::things::lineKey(line));
    add("MENUICON");
    add("PRETTYIMAGE");
    for (const content::ThingEdit& edit : edits)
        if (edit.type == type.name && !edit.value)
            add(edit.key);
    return keys;
}

std::vector<std::string_view> addableKeys(std::span<const std::string> rowKeys, bool isNewType) {
    std::vector<std::string_view> keys;
    for (const content::FieldDoc& doc : content::thingFieldDocs())
        if (!holdsKeyNoCase(rowKeys, doc.key) && !qor::equalsIgnoringCase(doc.key, "DRAW") &&
            (isNewType || !qor::content::isFixedTypeKey(doc.key)))
            keys.push_back(doc.key);
    return keys;
}

std::int32_t shownImage(const qor::things::ThingDb& db, const std::optional<qor::things::ImageRef>& ref) {
    if (!ref)
        return -1;
    if (ref->index >= 0)
        return ref->index;
    if (ref->name.empty())
        return -1;
    for (const qor::things::ImageRecord& record : db.images) {
        if (!qor::equalsIgnoringCase(record.name, ref->name))
            continue;
        if (record.image && record.image->index >= 0)
            return record.image->index;
        if (record.animation && !record.animation->frames.empty())
            return record.animation->frames.front().index;
        return -1;
    }
    return -1;
}

std::string thingTypeText(const qor::things::ThingType& type) {
    std::string text = type.name + "\n";
    for (const std::string& line : type.lines)
        text += "    " + line + "\n";
    if (type.draw)
        text += fmt::format("    DRAW {} ({} bytes)\n", type.draw->kindName, type.draw->bytes.size());
    if (type.menuIcon)
        text += "    MENUICON " + qor::content::imageKeyValue(type, "MENUICON").value_or("") + "\n";
    if (type.prettyImage)
        text += "    PRETTYIMAGE " + qor::content::imageKeyValue(type, "PRETTYIMAGE").value_or("") + "\n";
    return text;
}

std::string tableRecordText(const qor::content::TableText& table, const TableRef& ref, std::string_view entryKey) {
    if (ref.kind == TableKind::GameData) {
        std::string text;
        for (const qor::content::TableRecord& record : table.records)
            for (const qor::content::TableEntry& entry : record.entries)
                if (qor::equalsIgnoringCase(entry.key, entryKey) && entry.begin <= entry.end &&
                    entry.end <= table.text.size())
                    text.append(table.text, entry.begin, entry.end - entry.begin).push_back('\n');
        return text;
    }
    const std::optional<std::size_t> at = qor::content::findTableRecord(table, ref.record, ref.section);
    if (!at)
        return {};
    const qor::content::TableRecord& record = table.records[*at];
    if (record.begin > record.end || record.end > table.text.size())
        return {};
    return table.text.substr(record.begin, record.end - record.begin);
}

bool lengthNoted(std::size_t own, std::size_t length) {
    if (own == 0)
        return false;
    const std::size_t allowance = own <= 35 ? 8 : own / 4;
    return own + allowance < length;
}

std::string dialogSoundName(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::string(fileName);
    return std::string(fileName.substr(0, dot));
}

qor::audio::Pcm readWave(const std::filesystem::path& path) {
    // The size first, so that a huge file is refused before it is read.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > kMaxWaveBytes)
        throw std::runtime_error(fmt::format("too large for a sound ({} bytes, at most {})", size, kMaxWaveBytes));
    std::vector<std::uint8_t> bytes = qor::readFile(path, kMaxWaveBytes);
    const auto at = [&](std::size_t i, const char* tag) {
        return bytes.size() >= i + 4 && std::equal(tag, tag + 4, bytes.begin() + static_cast<std::ptrdiff_t>(i));
    };
    if (!at(0, "RIFF") || !at(8, "WAVE"))
        throw std::runtime_error("not a WAVE file");
    return qor::audio::decodeAll(std::move(bytes));
}

std::string soundTakenText(std::string_view fileName, const qor::audio::Pcm& sound) {
    const double rate = sound.sampleRate == 0 ? 1.0 : static_cast<double>(sound.sampleRate);
    const double seconds =
        sound.channels == 0 ? 0.0 : static_cast<double>(sound.samples.size()) / sound.channels / rate;
    return fmt::format("{}: {:.1f} s, {} Hz{}", fileName, seconds, sound.sampleRate,
                       sound.channels == 2 ? " stereo" : "");
}

} // namespace videotools::gui
