// Reads arbitrary bytes as a "thing.patch" and applies it to a small thing
// database. Reading and applying report problems and never throw; the
// database they leave answers every type's name, and its new types stay
// within the line and count limits of "thing.bin".

#include "qor/content/thing_patch_apply.h"
#include "qor/content/thing_patch_format.h"
#include "qor/things/thing_db.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

qor::things::ThingDb smallDatabase() {
    qor::things::ThingDb db;
    auto add = [&db](std::string name, std::vector<std::string> lines) -> qor::things::ThingType& {
        qor::things::ThingType& type = db.types.emplace_back();
        type.name = std::move(name);
        type.lines = std::move(lines);
        return type;
    };
    add("Apple", {"CLASS = FOOD", "Speed = 1", "MASS = 1"});
    add("Sword", {"CLASS = WEAPON", "SUBCLASS = SWORD", "FLAGS = NULL"}).menuIcon = qor::things::ImageRef{4, 0, {}};
    add("Goblin", {"CLASS = MONSTER", "SUBCLASS = SMALL_MONSTER+UNDEAD", "HEALTH = 10"});
    db.buildIndex();
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::content;
    static const qor::things::ThingDb stock = smallDatabase();
    ProblemList problems;
    const std::vector<ThingPatchBlock> blocks = parseThingPatch(data, size, &problems);
    qor::things::ThingDb db(stock);
    ThingPatchResult result;
    applyThingPatch(result, db, blocks);
    if (db.types.size() > kMaxThingTypes)
        __builtin_trap();
    for (const qor::things::ThingType& type : db.types) {
        const qor::things::ThingType* found = db.find(type.name);
        if (!found || found->name != type.name)
            __builtin_trap();
        for (const std::string& line : type.lines)
            if (line.size() > kMaxThingLine)
                __builtin_trap();
    }
    return 0;
}
