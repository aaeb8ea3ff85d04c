// Any bytes as a rules file, read for each mode: no line is longer than the
// cut; the file written back and read again for the same mode gives the same
// spells, and from then on rewriting changes nothing. (An item rule "on" in
// the mode's own section after an "off" of a shared section is lost by the
// rewrite, which only ever writes "off": the kinds can differ once.)

#include "server/host/rules_files.h"

#include "qor/things/spells.h"
#include "qor/things/thing_db.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = [] {
        qor::things::ThingDb d;
        for (std::uint32_t id = 1; id < qor::things::spellCount; ++id) {
            qor::things::SpellRecord r;
            r.name = std::string(qor::things::spellName(id));
            r.flags = id % 3 == 0 ? 0 : 0x1000000;
            d.spells.push_back(r);
        }
        d.buildIndex();
        return d;
    }();
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::server;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (std::uint32_t mode : {0x400u, 0x100u, 0x20u, 0x10u, 0x40u, 0x1000u, 0x17F0u}) {
        RuleSet first;
        std::istringstream in(text);
        readRulesText(in, first, mode, things(), true);
        for (const std::string& line : first.otherLines)
            if (line.size() > kRulesLineBytes || line.find('\n') != std::string::npos)
                std::abort();
        const std::string written = rulesFileText("/nonexistent", "map", "user.rul", first, mode, things(), false);
        RuleSet second;
        std::istringstream again(written);
        readRulesText(again, second, mode, things(), true);
        if (second.spells != first.spells || second.otherLines != first.otherLines)
            std::abort();
        const std::string rewritten = rulesFileText("/nonexistent", "map", "user.rul", second, mode, things(), false);
        RuleSet third;
        std::istringstream last(rewritten);
        readRulesText(last, third, mode, things(), true);
        if (third != second ||
            rulesFileText("/nonexistent", "map", "user.rul", third, mode, things(), false) != rewritten)
            std::abort();
    }
    return 0;
}
