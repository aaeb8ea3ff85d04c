// Reads arbitrary bytes as a patch of each data table and applies it to a
// small table of that kind. Only the modifier table's reader may throw (its
// syntax errors); everything else reports problems. An applied patch leaves
// a text that reads again to the same records and spans.

#include "qor/content/table_patch.h"
#include "qor/content/table_text.h"
#include "qor/core/format_error.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using qor::content::TableKind;

using namespace std::string_literals;

std::string smallTable(TableKind kind) {
    switch (kind) {
        case TableKind::GameData:
            return "SPEED = 1;\nSOLO SPEED = 2;\nARENA GOLD = 3 4;\n\0\0\0"s;
        case TableKind::Monster:
            return "Goblin\n  HEALTH 10\n  SOLO SPEED 3 STATUS A+B\nEND\nBat\n  HEALTH 1\nEND\n";
        case TableKind::SoundSet:
            return "Wolf\n  DIE_SOUND a\n  MOVE_SOUND b\nEND\n";
        case TableKind::Modifier:
            return "WEAPON_DEFINITIONS\nSword\n  DAMAGE = 1\n   2;\nEND\nEND\nMATERIAL\nIron\n  ARMOR = 3;\nEND\nEND\n";
    }
    return "";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::content;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int k = 0; k < kTableKindCount; ++k) {
        const auto kind = static_cast<TableKind>(k);
        TableText patch;
        try {
            patch = readTablePatch(kind, text);
        } catch (const qor::FormatError&) {
            if (kind != TableKind::Modifier)
                __builtin_trap();
            continue;
        }
        TableText table = readTableText(kind, smallTable(kind));
        const TablePatchOutcome outcome = applyTablePatch(table, patch);
        // The records kept up by the edits are those a fresh reading finds
        // (the line-end style stays the one the table was read with).
        const TableText again = readTableText(kind, table.text);
        if (again.records != table.records || again.textEnd != table.textEnd)
            __builtin_trap();
        if (patch.records.empty() && table.changed)
            __builtin_trap();
        (void)outcome;
    }
    return 0;
}
