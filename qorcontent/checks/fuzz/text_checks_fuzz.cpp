// Any bytes as an edited game text of any kind, checked on the fixture game
// folder (its thing.bin, string table and maps): no crash and no throw; every
// problem is one line; a check of a known kind gives the facts it always
// gives, and a text its reader refuses gives that single problem instead.

#include "qorcontent/checks/check_text.h"

#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace videotools::content;

struct Fixture {
    qor::testdata::TempFolder folder{"qor-fuzz-checks"};
    GameFiles files;
    Fixture() {
        qor::testdata::writeFixtureGame(folder.path());
        files = GameFiles::load({folder.path(), {}, folder / "mods"});
        if (!files.things || !files.strings || files.maps.empty())
            std::abort();
    }
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Fixture& f = fixture();
    if (size == 0)
        return 0;
    const auto kind = static_cast<TextKind>(data[0] % 7);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const TextCheck check = checkText(kind, text, f.files, f.folder / "mods" / "fuzz" / "mode.json");
    for (const std::string& problem : check.problems)
        if (problem.empty() || problem.find('\n') != std::string::npos)
            std::abort();
    const std::size_t facts = check.facts.size();
    const bool refused = facts == 0 && check.problems.size() == 1;
    switch (kind) {
        case TextKind::ruleSet:
            // A rules file keeps its six modes' rows; one that holds console
            // lines adds what a command file is read as and its commands (and
            // without the things has only those two).
            if (facts != 6 && !(facts == 8 && check.facts[6].first == "read as") &&
                !(facts == 2 && check.facts[0].first == "read as"))
                std::abort();
            break;
        case TextKind::mapCycle:
            if (facts != 6)
                std::abort();
            break;
        case TextKind::messageOfTheDay:
            if (facts != 2 || check.problems.size() > 1)
                std::abort();
            break;
        case TextKind::windowFile:
            if (facts != 1 && !refused)
                std::abort();
            break;
        case TextKind::modeManifest:
            if ((facts < 5 || facts > 6) && !refused)
                std::abort();
            break;
        default:
            if (facts != 0 || !check.problems.empty())
                std::abort();
    }
    return 0;
}
