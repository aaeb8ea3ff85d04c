#include "qor/config/config.h"

#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "testdata/byte_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>
#include <system_error>

namespace qor::config {
namespace {

std::string parseError(std::string_view text) {
    return testdata::errorOf([&] { Config c(text); });
}

std::int32_t code(std::string_view key) {
    return keyByName(key)->code;
}

TEST(Config, ReadsTheSampleAndWritesItCanonically) {
    const Config c(
        "# my settings\n"
        "\n"
        "VideoMode = 1024 768 16\n"
        "---\n"
        "MousePickup = Right\n"
        "LEFT_CTRL + Q = QuickHealth + QuickMana\n"
        "---\n");
    ASSERT_EQ(c.settings.size(), 1u);
    EXPECT_EQ(c.settings[0].first, "VideoMode");
    EXPECT_EQ(c.settings[0].second, "1024 768 16");
    EXPECT_EQ(c.mousePickup, "Right");
    ASSERT_EQ(c.bindings.size(), 1u);
    EXPECT_EQ(c.bindings[0].keys, (std::vector<std::int32_t>{0x1D, 0x10}));
    EXPECT_EQ(c.bindings[0].controls, (std::vector<std::string>{"QuickHealth", "QuickMana"}));
    EXPECT_EQ(c.write(),
              "VideoMode = 1024 768 16\n"
              "---\n"
              "MousePickup = Right\n"
              "LEFT_CTRL + Q = QuickHealth + QuickMana \n"
              "---\n");
}

TEST(Config, ReadingLinesAndParts) {
    // Settings keep their order, repeats and empty names or values; spacing,
    // carriage returns and whatever follows the second "---" are dropped; a
    // file without a mouse button line gains the default one.
    const std::string text =
        "Name=Value\r\n"
        "  Spaced   =   out  value \t\r\n"
        "Name = again\r\n"
        " = \r\n"
        "Empty =\r\n"
        "Path = a=b\r\n"
        "MousePickup = left\r\n"
        " \t \r\n"
        "------ with text\r\n"
        "#LEFT_SHIFT = Nothing\r\n"
        "W\r\n"
        "LEFT_SHIFT  +  W = MoveForward\r\n"
        "MOUSE_BUTTON_LEFT = Action = Jump\r\n"
        "---\r\n"
        "not a setting, not a binding\r\n";
    const Config c(text);
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"Name", "Value"}, {"Spaced", "out  value"}, {"Name", "again"},      {"", ""},
        {"Empty", ""},     {"Path", "a=b"},          {"MousePickup", "left"}};
    EXPECT_EQ(c.settings, settings);
    EXPECT_EQ(c.mousePickup, "Left");
    ASSERT_EQ(c.bindings.size(), 3u);
    EXPECT_EQ(c.bindings[0].keys, (std::vector<std::int32_t>{code("W")}));
    EXPECT_TRUE(c.bindings[0].controls.empty());
    EXPECT_EQ(c.bindings[1].keys, (std::vector<std::int32_t>{code("LEFT_SHIFT"), code("W")}));
    EXPECT_EQ(c.bindings[2].controls, (std::vector<std::string>{"Action", "Jump"}));

    const std::string canonical =
        "Name = Value\n"
        "Spaced = out  value\n"
        "Name = again\n"
        " = \n"
        "Empty = \n"
        "Path = a=b\n"
        "MousePickup = left\n"
        "---\n"
        "MousePickup = Left\n"
        "W = \n"
        "LEFT_SHIFT + W = MoveForward \n"
        "MOUSE_BUTTON_LEFT = Action + Jump \n"
        "---\n";
    EXPECT_EQ(c.write(), canonical);
    EXPECT_EQ(Config(canonical).write(), canonical);

    // The same text with plain line ends reads the same.
    std::string plain;
    for (char ch : text)
        if (ch != '\r')
            plain += ch;
    EXPECT_EQ(Config(plain).write(), canonical);
}

TEST(Config, RefusesMalformedText) {
    const std::string nine = "A + B + C + D + E + F + G + H + I = Jump";
    const std::string nineControls =
        "A = Jump + Action + Chat + Taunt + Point + Laugh + ToggleGUI + AutoSave + AutoLoad";
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "qor.cfg: a part doesn't end in ---"},
        {"A = 1\n---\nW = Jump\n", "qor.cfg: a part doesn't end in ---"},
        {"  # word\n---\n---\n", "qor.cfg: not a setting:   # word"},
        {"Name\r\n---\n---\n", "qor.cfg: not a setting: Name"},
        {"---\nMousePickup = left\n---\n", "qor.cfg: MousePickup left"},
        {"---\n MousePickup=\n---\n", "qor.cfg: MousePickup "},
        {"---\nw = Jump\n---\n", "qor.cfg: unknown key w"},
        {"---\nW=Jump\n---\n", "qor.cfg: unknown key W=Jump"},
        {"---\nW = jump\n---\n", "qor.cfg: unknown control jump"},
        {"---\nW = Jump = W\n---\n", "qor.cfg: unknown control W"},
        {"---\n= Jump\n---\n", "qor.cfg: bad binding: = Jump"},
        {"---\n+ + =\n---\n", "qor.cfg: bad binding: + + ="},
        {"---\n" + nine + "\n---\n", "qor.cfg: bad binding: " + nine},
        {"---\n" + nineControls + "\n---\n", "qor.cfg: bad binding: " + nineControls},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseError(c.text), c.error) << c.text;

    // Eight of each is the most a binding takes.
    const Config c(
        "---\nA + B + C + D + E + F + G + H = Jump + Action + Chat + Taunt + Point + Laugh + "
        "ToggleGUI + AutoSave\n---\n");
    EXPECT_EQ(c.bindings.at(0).keys.size(), 8u);
    EXPECT_EQ(c.bindings.at(0).controls.size(), 8u);
}

TEST(Config, ErrorsCarryTheLineTheyAreOn) {
    const struct {
        std::string text;
        std::uint64_t line;
        std::string error;
    } cases[] = {
        {"A = 1\n# note\n\nName\n---\n---\n", 4, "qor.cfg: not a setting: Name"},
        {"A = 1\r\n---\r\n\r\nW = Jump\r\nMousePickup = Up\r\n---\r\n", 5, "qor.cfg: MousePickup Up"},
        {"---\nW = Jump\nQ = Jump\nW = jump\n---\n", 4, "qor.cfg: unknown control jump"},
        {"---\n\n\n= Jump\n---\n", 4, "qor.cfg: bad binding: = Jump"},
        {"---\nQ = Jump\nzz = Jump\n---\n", 3, "qor.cfg: unknown key zz"},
        // Past the last line when a part is left open.
        {"A = 1\n---\nW = Jump\n", 4, "qor.cfg: a part doesn't end in ---"},
        {"", 1, "qor.cfg: a part doesn't end in ---"},
    };
    for (const auto& c : cases) {
        try {
            Config config(c.text);
            ADD_FAILURE() << "no error: " << c.text;
        } catch (const FormatError& e) {
            EXPECT_EQ(std::string(e.what()), c.error) << c.text;
            EXPECT_EQ(e.line(), c.line) << c.text;
            EXPECT_EQ(e.label(), "qor.cfg");
            EXPECT_EQ(describe(e), c.error + " (line " + std::to_string(c.line) + ")");
        }
    }
}

TEST(Config, GetSetAndBindingsFor) {
    Config c(
        "Name = first\nOther = x\nName = second\n---\n"
        "W = MoveForward\nSPACE = Jump\nUP_ARROW = MoveForward + Action\n---\n");
    EXPECT_EQ(c.get("Name"), "first");
    EXPECT_EQ(c.get("name"), std::nullopt);
    c.set("Name", "changed");
    EXPECT_EQ(c.settings[0].second, "changed");
    EXPECT_EQ(c.settings[2].second, "second");
    c.set("MaxPlayers", "16");
    EXPECT_EQ(c.settings.back(), (std::pair<std::string, std::string>{"MaxPlayers", "16"}));
    EXPECT_EQ(c.settings.size(), 4u);
}

TEST(Config, BindingsThatCannotBeReadBackAreLeftOutWhenWriting) {
    Config c("VideoMode = 1\nServerName = Mine\n---\nMousePickup = Middle\nW = MoveForward\n---\n");
    // Codes outside the key table, e.g. a key the table has no word for.
    c.bindings.push_back({{0x54, 0x10007}, {"Jump"}});
    c.bindings.push_back({{}, {"Chat"}});
    c.bindings.push_back({{code("T")}, {"NoSuchControl"}});
    c.bindings.push_back({std::vector<std::int32_t>(9, code("A")), {"Taunt"}});
    c.bindings.push_back({{code("A")}, std::vector<std::string>(9, "Taunt")});
    // Known keys mixed with unknown ones keep the known ones.
    c.bindings.push_back({{0x54, code("LEFT_ALT"), 0x55, code("Q")}, {"QuickMana"}});
    c.set("MaxPlayers", "8");

    const std::string text = c.write();
    const Config back(text);
    EXPECT_EQ(back.settings, c.settings);
    EXPECT_EQ(back.mousePickup, "Middle");
    ASSERT_EQ(back.bindings.size(), 2u);
    EXPECT_EQ(back.bindings[0].keys, (std::vector<std::int32_t>{code("W")}));
    EXPECT_EQ(back.bindings[1].keys, (std::vector<std::int32_t>{code("LEFT_ALT"), code("Q")}));
    EXPECT_EQ(back.bindings[1].controls, (std::vector<std::string>{"QuickMana"}));
}

TEST(Config, UnknownMouseButtonIsWrittenAsTheDefault) {
    Config c("A = 1\n---\nMousePickup = Right\nW = Jump\n---\n");
    for (const char* button : {"left", "", "Right ", "Middle\n---"}) {
        c.mousePickup = button;
        const Config back(c.write());
        EXPECT_EQ(back.mousePickup, "Left") << button;
        EXPECT_EQ(back.settings, c.settings);
        EXPECT_EQ(back.bindings.size(), 1u);
    }
}

TEST(Config, SettingsThatCannotBeReadBackAreKeptOrLeftOutWhenWriting) {
    // Read from a file, a name may begin with what would end the part or
    // start a comment once its leading blanks are gone.
    Config c(" ---x = 1\n #y = 2\nA = 3\n---\nW = Jump\n---\n");
    c.set("with\nbreak", "v");
    c.set("value", "two\nlines");
    c.set("a=b", "c");
    c.set("Last", "4");
    const Config back(c.write());
    const std::vector<std::pair<std::string, std::string>> kept = {
        {"---x", "1"}, {"#y", "2"}, {"A", "3"}, {"Last", "4"}};
    EXPECT_EQ(back.settings, kept);
    EXPECT_EQ(back.bindings.size(), 1u);
    EXPECT_EQ(back.write(), c.write());
}

class ConfigFiles : public ::testing::Test {
protected:
    void put(const char* name, std::string_view text) { folder_.write(name, text); }
    qor::testdata::TempFolder folder_;
    const std::filesystem::path& dir_ = folder_.path();
};

TEST_F(ConfigFiles, LoadPrefersTheUsersFileAndFallsBackToTheDefault) {
    bool usedDefault = true;
    EXPECT_EQ(loadConfig(dir_, &usedDefault), std::nullopt);

    put("default.cfg", "From = default\n---\n---\n");
    auto c = loadConfig(dir_, &usedDefault);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->get("From"), "default");
    EXPECT_TRUE(usedDefault);

    put("qor.cfg", "From = user\n---\n---\n");
    c = loadConfig(dir_, &usedDefault);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->get("From"), "user");
    EXPECT_FALSE(usedDefault);

    // A user file that does not parse gives way to the default.
    put("qor.cfg", "From = user\n---\n");
    c = loadConfig(dir_, &usedDefault);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->get("From"), "default");
    EXPECT_TRUE(usedDefault);

    put("default.cfg", "broken\n");
    EXPECT_EQ(loadConfig(dir_), std::nullopt);
}

TEST_F(ConfigFiles, SaveWritesWhatLoadReads) {
    Config c;
    c.set("ServerName", "Arena");
    c.bindings.push_back({{code("F12")}, {"ScreenShot"}});
    c.save(dir_);
    const auto bytes = readFile(dir_ / "qor.cfg");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.write());
    const auto back = loadConfig(dir_);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->write(), c.write());

    EXPECT_THROW(c.save(dir_ / "missing"), std::system_error);
}

} // namespace
} // namespace qor::config
