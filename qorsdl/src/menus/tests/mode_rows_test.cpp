#include "qorsdl/src/menus/mode_rows.h"

#include "modes/server/server_mode.h"

#include <gtest/gtest.h>

#include <memory>

namespace qorsdl {
namespace {

using qor::modes::ModeEntry;
using qor::modes::ModeOption;

std::unique_ptr<ModeEntry> entry(std::string id, std::string name, int order, bool unlisted = false,
                                 bool fromMod = false) {
    auto e = std::make_unique<ModeEntry>();
    e->id = std::move(id);
    e->name = std::move(name);
    e->order = order;
    e->unlisted = unlisted;
    e->listFlag = fromMod;
    e->makeServer = [](const qor::modes::ServerContext&) { return std::unique_ptr<qor::modes::ServerMode>(); };
    return e;
}

ModeOption option(std::string key, std::uint8_t kind, bool listed = true) {
    ModeOption o;
    o.key = std::move(key);
    o.label = o.key;
    o.kind = kind;
    o.inHostMenu = listed;
    return o;
}

struct Fixture {
    std::vector<std::unique_ptr<ModeEntry>> owned;
    std::vector<const ModeEntry*> entries;
    qor::modes::LoadReport load;

    Fixture() {
        // A mod's order never puts it before the built-in rows.
        owned.push_back(entry("arena", "Arena", 1, false, true));
        owned.back()->minPlayers = 2;
        owned.back()->maxPlayers = 2;
        owned.back()->options = {option("rounds", ModeOption::Number), option("motto", ModeOption::Text),
                                 option("hidden", ModeOption::Toggle, false), option("fast", ModeOption::Toggle)};
        owned.push_back(entry("delve", "Vadov", 10));
        owned.back()->minPlayers = 1;
        owned.back()->maxPlayers = 8;
        owned.back()->generatedLevels = true;
        owned.push_back(entry("tide", "Zavede Zire", 20));
        owned.push_back(entry("coop", "Co-op Campaign", 30, true));
        owned.back()->stockClients = true;
        auto silent = entry("silent", "No server", 40);
        silent->makeServer = {};
        owned.push_back(std::move(silent));
        for (const auto& e : owned)
            entries.push_back(e.get());
        load.problems = {{"/mods/zeta", "zeta's error"}, {"/mods/alpha/", "a trailing slash"}};
    }
    std::vector<std::string> names(ModeListFor list) const {
        std::vector<std::string> out;
        for (const ModeRow& row : buildRows(list, entries, load))
            out.push_back(row.name);
        return out;
    }
};

TEST(ModeRows, BothListsInTheirOrder) {
    const Fixture f;
    EXPECT_EQ(f.names(ModeListFor::GameModes),
              (std::vector<std::string>{"Vadov", "Zavede Zire", "Quest", "Map Editor", "Arena", "zeta", ""}));
    EXPECT_EQ(f.names(ModeListFor::HostCustom), (std::vector<std::string>{"Vadov", "Zavede Zire", "Co-op Campaign",
                                                                          "Quest", "Map Editor", "Arena", "zeta", ""}));
    const auto rows = buildRows(ModeListFor::HostCustom, f.entries, f.load);
    EXPECT_EQ(rows[0].players, "1-8");
    EXPECT_EQ(rows[0].levels, "Generated");
    EXPECT_EQ(rows[0].stockClients, "No");
    EXPECT_EQ(rows[2].stockClients, "Yes");
    EXPECT_EQ(rows[4].players, "1-32");
    EXPECT_EQ(rows[4].description, "Build a map together with others.");
    const ModeRow& arena = rows[5];
    EXPECT_EQ(arena.players, "2");
    EXPECT_TRUE(arena.fromMod);
    ASSERT_EQ(arena.options.size(), 2u); // no text option, none unlisted
    EXPECT_EQ(arena.options[0].key, "rounds");
    EXPECT_EQ(arena.options[1].key, "fast");
    EXPECT_EQ(rows[6].kind, ModeRow::BrokenMod);
    EXPECT_EQ(rows[6].description, "zeta's error");
    const auto solo = buildRows(ModeListFor::GameModes, f.entries, f.load);
    EXPECT_EQ(solo[3].players, "1");
    EXPECT_EQ(solo[3].stockClients, "");
}

TEST(ModeRows, KeysFallBackToTheQuest) {
    const Fixture f;
    const auto rows = buildRows(ModeListFor::HostCustom, f.entries, f.load);
    EXPECT_EQ(rowKey(rows[0]), "delve");
    EXPECT_EQ(rowKey(rows[3]), "@quest");
    EXPECT_EQ(rowKey(rows[4]), "@editor");
    EXPECT_EQ(rowKey(rows[6]), "");
    EXPECT_EQ(indexOfKey(rows, "tide"), 1);
    EXPECT_EQ(indexOfKey(rows, "@editor"), 4);
    EXPECT_EQ(indexOfKey(rows, "gone"), 3);
    EXPECT_EQ(indexOfKey(rows, ""), 3); // a broken mod's empty key never matches
    EXPECT_EQ(indexOfKey({}, "x"), 0);
}

TEST(ModeRows, OptionValuesTextsAndSteps) {
    ModeOption number = option("n", ModeOption::Number);
    number.min = 1;
    number.max = 4;
    number.defaultValue = 3;
    ModeOption choice = option("c", ModeOption::Choice);
    choice.choices = {"red", "green", "blue"};
    const ModeOption toggle = option("t", ModeOption::Toggle);
    ModeOption top = number;
    top.min = std::numeric_limits<std::int32_t>::min();
    top.max = std::numeric_limits<std::int32_t>::max();
    struct Step {
        const ModeOption* option;
        std::int32_t value;
        int step;
        std::int32_t result;
    };
    const Step steps[] = {
        {&number, 4, 1, 1},
        {&number, 1, -1, 4},
        {&number, 2, 1, 3},
        {&choice, 0, -1, 2},
        {&choice, 2, 1, 0},
        {&toggle, 0, -1, 1},
        {&toggle, 1, 1, 0},
        {&top, std::numeric_limits<std::int32_t>::max(), 1, std::numeric_limits<std::int32_t>::min()},
    };
    for (const Step& s : steps)
        EXPECT_EQ(stepOption(*s.option, s.value, s.step), s.result) << s.option->key << " " << s.value;

    ModeSettings settings{{"n", "x"}, {"c", "2"}, {"t", "99999999999"}};
    EXPECT_EQ(optionValue(settings, number), 0); // not a number
    EXPECT_EQ(optionValue({}, number), 3);       // the default
    EXPECT_EQ(optionValue(settings, choice), 2);
    EXPECT_EQ(optionValue(settings, toggle), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(optionValue({{"n", " -12abc"}}, number), -12);
    EXPECT_EQ(optionText(choice, 1), "green");
    EXPECT_EQ(optionText(choice, 7), "7");
    EXPECT_EQ(optionText(toggle, 0), "Off");
    EXPECT_EQ(optionText(toggle, 5), "On");
    EXPECT_EQ(optionText(number, -3), "-3");
}

} // namespace
} // namespace qorsdl
