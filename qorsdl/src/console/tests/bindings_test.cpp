// Keys and chords firing controls, held controls, and the settings the
// bindings read.
#include "qorsdl/src/console/bindings.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

constexpr std::uint32_t kA = 0x1E, kW = 0x11, kCtrl = 0x1D, kShift = 0x2A;

qor::config::Binding binding(std::vector<std::int32_t> keys, std::vector<std::string> controls) {
    return {std::move(keys), std::move(controls)};
}

Bindings make(std::vector<qor::config::Binding> list, std::vector<std::pair<std::string, std::string>> settings = {}) {
    qor::config::Config config;
    config.bindings = std::move(list);
    config.settings = std::move(settings);
    return Bindings(std::move(config));
}

using Names = std::vector<std::string>;

TEST(BindingsTest, PressFiresSingleKeysAndChordsInFileOrder) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> down; // held before
        std::uint32_t pressed;
        Names fired;
    };
    const std::vector<Case> cases{
        {"A with Ctrl held", {kCtrl}, kA, {"Jump", "Taunt"}},
        {"Ctrl with A held", {kA}, kCtrl, {"Taunt"}},
        {"A alone", {}, kA, {"Jump"}},
        {"A again without a release", {kA}, kA, {"Jump"}},
        {"a key of no binding", {}, kW, {}},
    };
    for (const auto& c : cases) {
        auto b = make({binding({static_cast<std::int32_t>(kA)}, {"Jump"}),
                       binding({static_cast<std::int32_t>(kCtrl), static_cast<std::int32_t>(kA)}, {"Taunt"})});
        for (auto k : c.down)
            b.press(k);
        EXPECT_EQ(b.press(c.pressed), c.fired) << c.what;
    }
    auto one = make({binding({0x1E}, {"Jump", "Taunt"})});
    EXPECT_EQ(one.press(kA), (Names{"Jump", "Taunt"}));
    auto two = make({binding({0x1E}, {"Jump"}), binding({0x1E}, {"Taunt"})});
    EXPECT_EQ(two.press(kA), (Names{"Jump", "Taunt"}));
}

TEST(BindingsTest, HeldNeedsEveryKeyAndEndsWithFocusLoss) {
    auto b = make({binding({static_cast<std::int32_t>(kShift), static_cast<std::int32_t>(kW)}, {"MoveForward"}),
                   binding({0x1E}, {"NotAControl"})});
    const int forward = controlIndex("MoveForward");
    ASSERT_EQ(forward, 0);
    b.press(kW);
    EXPECT_FALSE(b.held(forward));
    b.press(kShift);
    EXPECT_TRUE(b.held(forward));
    EXPECT_TRUE(b.held("MoveForward"));
    b.heldKeys.clear(); // focus lost
    EXPECT_FALSE(b.held(forward));
    b.press(kW);
    EXPECT_FALSE(b.held(forward));
    b.press(kShift);
    EXPECT_TRUE(b.held(forward));
    b.release(kW);
    EXPECT_FALSE(b.held(forward));
    // Out of range, and a name outside the control table.
    EXPECT_FALSE(b.held(-1));
    EXPECT_FALSE(b.held(40));
    EXPECT_EQ(controlIndex("movefoRward"), -1);
    EXPECT_FALSE(b.held("NotAControl"));
    b.press(kA);
    EXPECT_TRUE(b.held("NotAControl"));
}

TEST(BindingsTest, WheelStepFiresOnceAndIsNeverHeld) {
    auto b = make({binding({static_cast<std::int32_t>(kWheelUp)}, {"MapZoomIn"})});
    b.press(kCtrl);
    const auto before = b.heldKeys;
    EXPECT_EQ(b.press(kWheelUp), (Names{"MapZoomIn"}));
    b.release(kWheelUp);
    EXPECT_EQ(b.heldKeys, before);
    EXPECT_FALSE(b.held("MapZoomIn"));
}

TEST(BindingsTest, EventsToKeyCodes) {
    EXPECT_EQ(keyOfScancode(SDL_SCANCODE_A), 0x1Eu);
    EXPECT_EQ(keyOfScancode(SDL_SCANCODE_UP), 0xC8u);
    EXPECT_EQ(keyOfScancode(SDL_SCANCODE_RETURN), 0x1Cu);
    EXPECT_EQ(keyOfScancode(SDL_SCANCODE_KP_DIVIDE), 0xB5u);
    EXPECT_EQ(keyOfScancode(SDL_SCANCODE_PAUSE), std::nullopt);
    EXPECT_EQ(keyOfScancode(SDL_SCANCODE_RGUI), std::nullopt);
    EXPECT_EQ(keyOfMouseButton(SDL_BUTTON_LEFT), kMouseLeft);
    EXPECT_EQ(keyOfMouseButton(SDL_BUTTON_RIGHT), kMouseRight);
    EXPECT_EQ(keyOfMouseButton(SDL_BUTTON_X1), std::nullopt);
    // Every keyboard key of the key table comes from exactly one scancode.
    for (const auto& row : qor::config::keyNames) {
        if (row.code >= 0x10000)
            continue;
        int sources = 0;
        for (int s = 0; s < SDL_SCANCODE_COUNT; ++s)
            sources += keyOfScancode(static_cast<SDL_Scancode>(s)) == static_cast<std::uint32_t>(row.code);
        EXPECT_EQ(sources, 1) << row.name;
    }
}

TEST(BindingsTest, TranslucencyAndPickupSettings) {
    const std::vector<std::pair<std::optional<std::string>, bool>> translucency{
        {"0", false}, {"2", true}, {"  7x", true}, {"abc", false}, {std::nullopt, true}, {"-3", true}};
    for (const auto& [value, expected] : translucency) {
        std::vector<std::pair<std::string, std::string>> settings;
        if (value)
            settings.emplace_back("TranslucentConsole", *value);
        EXPECT_EQ(make({}, settings).translucentConsole, expected) << value.value_or("(none)");
    }
    const std::vector<std::pair<std::string, std::uint32_t>> pickup{
        {"Right", kMouseRight}, {"right", kMouseLeft}, {"Middle", kMouseMiddle}, {"Left", kMouseLeft}};
    for (const auto& [word, key] : pickup) {
        auto b = make({});
        b.config.mousePickup = word;
        EXPECT_EQ(b.pickupKey(), key) << word;
    }
}

} // namespace
} // namespace qorsdl
