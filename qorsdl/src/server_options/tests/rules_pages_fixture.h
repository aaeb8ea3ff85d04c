#pragma once

// The settings window over the recording fake, opened on its advanced rules
// page, with a small thing database of spells of every listing kind.

#include "qorsdl/src/server_options/tests/server_options_fixture.h"

#include "testdata/thing_db_builder.h"

#include "qor/strings/text_conversion.h"
#include "qor/things/spells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace qorsdl::test {

// Spell record flags the rules pages list by.
inline constexpr std::uint32_t kCommon = 0x1000000, kWizard = 0x2000000, kConjurer = 0x4000000;
inline constexpr std::uint32_t kWall = 132;

// The row text of a spell of the builder's records: its name key, which the
// fixture's string table does not hold.
inline std::string spellRow(std::uint32_t id) {
    return "SPELL:" + std::string(qor::things::spellName(id));
}

// The window's texts and the titles of the spell page's lists.
inline std::vector<std::pair<std::string, std::u16string>> rulesPagesTexts() {
    auto texts = defaultServerOptionsTexts();
    texts.push_back({"spelllst.wnd:Spells", u"Spells"});
    texts.push_back({"spelllst.wnd:Class", u"Class"});
    return texts;
}

class RulesPagesTest : public ::testing::Test, public ServerOptionsFixture {
protected:
    RulesPagesTest() : ServerOptionsFixture(rulesPagesTexts()) {
        host.settings.modeFlags = ServerOptions::kArena;
        host.ruleFiles = {"alpha", "beta"};
    }

    // A spell record of each id, listed with the flags given.
    void addSpells(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& spells) {
        for (const auto& [id, flags] : spells)
            builder.addSpell(id).flags = flags;
        builder.db.buildIndex();
    }
    // Ids 1 to count as common spells, then the Wall spell: count + 1 rows.
    void addCommonSpells(std::uint32_t count) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> spells;
        for (std::uint32_t id = 1; id <= count; ++id)
            spells.push_back({id, kCommon});
        spells.push_back({kWall, kCommon});
        addSpells(spells);
    }

    // The window open, its advanced button clicked, the page shown.
    ServerOptions& openRules() {
        make().callbacks.things = withThings ? &builder.db : nullptr;
        open();
        click(10152);
        frame();
        if (!options->advancedPage)
            throw std::runtime_error("the advanced page did not open");
        return *options;
    }
    // A tab of the advanced page clicked; the page shows in the next frame.
    void tab(std::uint32_t id) {
        click(id);
        frame();
    }
    std::string noticeText() const { return options->notice ? at(4004).text : std::string(); }

    // The spell's row scrolled into view and its box clicked.
    void clickSpell(std::uint32_t spell) {
        const std::vector<std::string> names = rows(1110);
        const auto it = std::find(names.begin(), names.end(), spellRow(spell));
        if (it == names.end())
            throw std::runtime_error("no row of spell " + std::to_string(spell));
        const int row = static_cast<int>(it - names.begin());
        for (int i = 0; i < 200 && row > at(1110).topRow + 13; ++i)
            click(1114);
        if (row > at(1110).topRow + 13)
            throw std::runtime_error("spell " + std::to_string(spell) + " cannot be scrolled to");
        click(1120 + static_cast<std::uint32_t>(row - at(1110).topRow));
    }
    // The box of a spell's row as shown now; null when the row is scrolled away.
    bool spellChecked(std::uint32_t spell) const {
        const std::vector<std::string> names = rows(1110);
        const auto it = std::find(names.begin(), names.end(), spellRow(spell));
        const int box = static_cast<int>(it - names.begin()) - at(1110).topRow;
        if (it == names.end() || box < 0 || box > 13)
            throw std::runtime_error("spell " + std::to_string(spell) + " has no box shown");
        return checked(1120 + static_cast<std::uint32_t>(box));
    }
    static bool allowed(const ServerOptions::RuleSet& rules, std::uint32_t spell) { return rules.spellAllowed(spell); }

    qor::testdata::ThingDbBuilder builder;
    bool withThings = true;
};

} // namespace qorsdl::test
