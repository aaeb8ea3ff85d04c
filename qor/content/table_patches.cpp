#include "qor/content/table_patches.h"

#include "qor/content/csf_file.h"
#include "qor/content/pack_files.h"
#include "qor/content/pack_registry.h"
#include "qor/content/strings_patch.h"
#include "qor/content/table_patch.h"

#include <exception>

namespace qor::content {
namespace {

std::string count(std::size_t n) {
    return std::to_string(n);
}

} // namespace

bool patchStrings(std::vector<std::uint8_t>& bytes, const std::vector<Pack>& packs, std::vector<std::string>& lines) {
    bool any = false;
    for (const Pack& pack : packs)
        any = any || pack.hasStringsPatch;
    if (!any)
        return false;
    CsfFile model;
    try {
        model = readCsf(bytes.data(), bytes.size());
    } catch (const std::exception& e) {
        lines.push_back(std::string("qor.csf: the content packs' strings not applied: ") + e.what());
        return true;
    }
    for (const Pack& pack : packs) {
        if (!pack.hasStringsPatch)
            continue;
        const std::string prefix = pack.name + "/strings.patch: ";
        try {
            const PackFile file = readPackFile(pack, "strings.patch");
            if (!file.refusal.empty()) {
                lines.push_back(prefix + file.refusal);
                continue;
            }
            ProblemList parseProblems;
            const std::vector<StringPatchLine> patch =
                parseStringsPatch(file.bytes.data(), file.bytes.size(), &parseProblems);
            CsfFile copy = model;
            const StringPatchResult result = applyStringsPatch(copy, patch);
            if (parseProblems.empty() && result.problems.empty()) {
                model = std::move(copy);
                lines.push_back(prefix + count(result.changed.size()) + " changed, " + count(result.added.size()) +
                                " added");
            } else {
                lines.push_back(prefix + "not applied (" + count(parseProblems.size() + result.problems.size()) +
                                " problems)");
            }
            // Each list's first few, then its count of the rest.
            parseProblems.appendTo(lines, pack.name + "/", prefix);
            result.problems.appendTo(lines, prefix);
        } catch (const std::exception& e) {
            lines.push_back(prefix + "not applied: " + e.what());
        }
    }
    try {
        bytes = writeCsf(model);
    } catch (const std::exception& e) {
        lines.push_back(std::string("qor.csf: the content packs' strings not applied: ") + e.what());
    }
    return true;
}

bool patchTable(TableKind kind, std::vector<std::uint8_t>& bytes, const std::vector<Pack>& packs,
                std::vector<std::string>& lines) {
    auto carries = [kind](const Pack& pack) {
        for (TableKind k : pack.tablePatches)
            if (k == kind)
                return true;
        return false;
    };
    bool any = false;
    for (const Pack& pack : packs)
        any = any || carries(pack);
    if (!any)
        return false;
    TableText table = readTableText(kind, std::string(bytes.begin(), bytes.end()));
    const std::string fileName = patchFileName(kind);
    for (const Pack& pack : packs) {
        if (!carries(pack))
            continue;
        const std::string prefix = pack.name + "/" + fileName + ": ";
        try {
            const PackFile file = readPackFile(pack, fileName);
            if (!file.refusal.empty()) {
                lines.push_back(prefix + file.refusal);
                continue;
            }
            const TableText patch = readTablePatch(kind, std::string(file.bytes.begin(), file.bytes.end()));
            TableText copy = table;
            const TablePatchOutcome outcome = applyTablePatch(copy, patch);
            if (outcome.problems.empty()) {
                table = std::move(copy);
                lines.push_back(prefix + count(outcome.changed.size()) + " changed, " + count(outcome.added.size()) +
                                " added, " + count(outcome.removed.size()) + " removed");
            } else {
                lines.push_back(prefix + "not applied (" + count(outcome.problems.size()) + " problems)");
            }
            outcome.problems.appendTo(lines, prefix);
        } catch (const std::exception& e) {
            lines.push_back(prefix + "not applied: " + e.what());
        }
    }
    bytes.assign(table.text.begin(), table.text.end());
    return true;
}

bool applyStringPatches(std::vector<std::uint8_t>& bytes) {
    const std::vector<Pack> packs = installedPacks();
    if (packs.empty())
        return false;
    std::vector<std::string> lines;
    const bool result = patchStrings(bytes, packs, lines);
    reportOnce(lines);
    return result;
}

bool applyTablePatches(int table, std::vector<std::uint8_t>& text) {
    const std::vector<Pack> packs = installedPacks();
    if (packs.empty())
        return false;
    std::vector<std::string> lines;
    const bool result = patchTable(static_cast<TableKind>(table), text, packs, lines);
    reportOnce(lines);
    return result;
}

BytePatch stringPatch() {
    return [](std::vector<std::uint8_t>& bytes) { applyStringPatches(bytes); };
}

BytePatch tablePatch(int table) {
    return [table](std::vector<std::uint8_t>& text) { applyTablePatches(table, text); };
}

} // namespace qor::content
