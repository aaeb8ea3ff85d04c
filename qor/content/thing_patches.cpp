#include "qor/content/thing_patches.h"

#include "qor/content/pack_files.h"
#include "qor/content/pack_registry.h"
#include "qor/content/thing_patch_apply.h"
#include "qor/content/thing_patch_format.h"
#include "qor/things/thing_db.h"
#include "qor/things/type_bits.h"

#include <fmt/format.h>

#include <exception>
#include <unordered_map>

namespace qor::content {

bool patchThings(things::ThingDb& db, const std::vector<Pack>& packs, std::vector<std::string>& lines,
                 PacksInUse& record) {
    const std::size_t stockCount = db.types.size();
    bool any = false;
    // Each added type's position in record.addedTypes, so that a type made
    // like an added one leads back to a stock type.
    std::unordered_map<std::string, std::size_t> addedAt;
    for (const Pack& pack : packs) {
        if (!pack.hasThingPatch)
            continue;
        any = true;
        const std::string prefix = pack.name + "/thing.patch: ";
        try {
            const PackFile file = readPackFile(pack, "thing.patch");
            if (!file.refusal.empty()) {
                lines.push_back(prefix + file.refusal);
                continue;
            }
            ProblemList parseProblems;
            const std::vector<ThingPatchBlock> blocks =
                parseThingPatch(file.bytes.data(), file.bytes.size(), &parseProblems);
            things::ThingDb copy(db);
            ThingPatchResult result;
            applyThingPatch(result, copy, blocks);
            if (parseProblems.empty() && result.problems.empty()) {
                db = std::move(copy);
                if (!result.added.empty())
                    record.packNames.push_back(pack.name);
                for (const ThingPatchBlock& block : blocks) {
                    if (!block.isNew())
                        continue;
                    std::string base = block.like;
                    if (auto it = addedAt.find(block.like); it != addedAt.end())
                        base = record.addedTypes[it->second].second;
                    addedAt.try_emplace(block.name, record.addedTypes.size());
                    record.addedTypes.emplace_back(block.name, std::move(base));
                }
                std::string line = prefix + std::to_string(result.changed.size()) + " changed";
                if (!result.added.empty())
                    line += ", " + std::to_string(result.added.size()) + " types added";
                lines.push_back(std::move(line));
            } else {
                lines.push_back(prefix + "not applied (" +
                                std::to_string(parseProblems.size() + result.problems.size()) + " problems)");
            }
            // Each list's first few, then its count of the rest.
            parseProblems.appendTo(lines, pack.name + "/", prefix);
            result.problems.appendTo(lines, prefix);
            result.warnings.appendTo(lines, prefix + "warning: ");
        } catch (const std::exception& e) {
            lines.push_back(prefix + "not applied: " + e.what());
        }
    }
    if (db.types.size() > stockCount) {
        record.addedTypeCount = static_cast<std::int32_t>(db.types.size() - stockCount);
        record.digest = addedTypesDigest(db, stockCount);
        std::string names;
        for (std::size_t i = 0; i < record.packNames.size(); ++i)
            names += (i ? ", " : "") + record.packNames[i];
        lines.push_back(
            fmt::format("content packs add {} object types ({}): only QoR Core games with the same packs "
                        "can join a game this one hosts, and this one can join only hosts with the same "
                        "packs or with none that add types",
                        record.addedTypeCount, names));
    }
    return any;
}

std::int32_t applyThingPatches(things::ThingDb& db) {
    const std::vector<Pack> packs = installedPacks();
    if (packs.empty())
        return 0;
    std::vector<std::string> lines;
    PacksInUse record;
    const bool result = patchThings(db, packs, lines, record);
    reportOnce(lines);
    things::setDerivedTypes(things::DerivedTypePairs(record.addedTypes));
    storePacksInUse(std::move(record));
    return result ? 1 : 0;
}

} // namespace qor::content
