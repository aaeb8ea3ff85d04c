#include "qorcontent/packs/pack_files.h"

#include "qorcontent/packs/pack_working.h"

#include "qor/content/pack.h"
#include "qor/content/strings_patch.h"
#include "qor/content/thing_patch_format.h"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace videotools::content {
namespace {

// modifier.bin's sections in the order its patch lists them.
constexpr std::array<std::string_view, 5> kModifierSections = {"WEAPON_DEFINITIONS", "ARMOR_DEFINITIONS",
                                                               "EFFECTIVENESS", "MATERIAL", "ENCHANTMENT"};

bool isSpacedTable(std::uint8_t kind) {
    return kind == 0 || kind == 3;
}

} // namespace

std::string withModeWord(std::uint8_t mode, std::string_view key) {
    switch (mode) {
        case 1:
            return "SOLO " + std::string(key);
        case 2:
            return "ARENA " + std::string(key);
        default:
            return std::string(key);
    }
}

std::string packNameText(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

std::string packSuffix(std::string_view name) {
    return name.empty() ? std::string() : ", " + packNameText(name);
}

std::string packTitleText(std::string_view name) {
    return "title = " + packNameText(name) + "\n";
}

std::string tableEditLine(const TableEdit& edit, std::string_view indent) {
    std::string line(indent);
    line += withModeWord(edit.mode, (edit.value ? "" : "-") + edit.key);
    if (isSpacedTable(edit.table)) {
        line += " = ";
        line += edit.value.value_or(std::string());
        line += ';';
    } else {
        // A value read where a zero byte divided it from its key may start
        // with '#', which after a blank reads back as a comment: the key
        // would then take the next line's word for its value and that edit
        // would be lost. A vertical tab divides the words as well and starts
        // no comment, so the value reads back as it was.
        line += edit.value && edit.value->starts_with('#') ? '\v' : ' ';
        line += edit.value ? *edit.value : std::string("-");
    }
    line += '\n';
    return line;
}

std::string tableRecordBlocks(const std::vector<const TableEdit*>& edits, std::string_view section,
                              std::string_view indent) {
    // The records of the section in the order of their first edit.
    std::vector<const std::string*> records;
    for (const TableEdit* edit : edits) {
        if (edit->qualifier != section)
            continue;
        bool seen = false;
        for (const std::string* r : records)
            seen = seen || *r == edit->record;
        if (!seen)
            records.push_back(&edit->record);
    }
    const std::string inner = std::string(indent) + "    ";
    std::string out;
    for (const std::string* record : records) {
        out += indent;
        out += *record;
        out += '\n';
        for (const TableEdit* edit : edits)
            if (edit->qualifier == section && edit->record == *record)
                out += tableEditLine(*edit, inner);
        out += indent;
        out += "END\n";
    }
    return out;
}

std::string PackEditor::tablePatchText(std::uint8_t kind) const {
    if (kind >= kPackTableCount)
        return {};
    std::vector<const TableEdit*> edits;
    for (const TableEdit& edit : tableEdits)
        if (edit.table == kind)
            edits.push_back(&edit);
    if (edits.empty() && tableExtraText[kind].empty())
        return {};
    const auto tableKind = static_cast<qor::content::TableKind>(kind);
    std::string out =
        fmt::format("# {}: changes to {} (a QoR Core content pack{})\n", qor::content::patchFileName(tableKind),
                    qor::content::tableFileName(tableKind), packSuffix(name));
    if (kind == 0) {
        for (const TableEdit* edit : edits)
            out += tableEditLine(*edit, "");
    } else if (kind == 3) {
        for (std::string_view section : kModifierSections) {
            const std::string blocks = tableRecordBlocks(edits, section, "    ");
            if (blocks.empty())
                continue;
            out += section;
            out += '\n';
            out += blocks;
            out += "END\n";
        }
    } else {
        out += tableRecordBlocks(edits, "", "");
    }
    out += tableExtraText[kind];
    return out;
}

std::string PackEditor::stringsPatchText() const {
    return qor::content::writeStringsPatch(
        stringPatchLines(stringEdits, stockStrings ? &*stockStrings : nullptr),
        fmt::format("# strings.patch: changes to qor.csf's texts (a QoR Core content pack{})\n", packSuffix(name)));
}

std::string PackEditor::thingPatchText() const {
    return qor::content::writeThingPatch(
        thingPatchRecords(), fmt::format("# thing.patch: changes to thing.bin's object types{} (a QoR Core content "
                                         "pack{})\n",
                                         newTypes.empty() ? "" : ", and new ones", packSuffix(name)));
}

} // namespace videotools::content
