// Which renderer requests hand the window's picture to the screen through
// its own framebuffer, and that a setting of the user's own always stands.
#include "qorsdl/src/app/framebuffer_hand_over.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace qorsdl {
namespace {

TEST(FramebufferHandOver, OnlyTheSoftwareRendererFirstAndNoSettingOfTheUsersOwn) {
    constexpr std::array<std::string_view, 5> drivers = {"opengl", "opengles2", "vulkan", "gpu", "software"};
    constexpr std::array<std::string_view, 1> softwareOnly = {"software"};
    struct Case {
        std::string_view renderDriver;
        const char* userChoice;
        bool plain;
    };
    const Case cases[] = {
        {"software", nullptr, true},
        {"SOFTWARE", nullptr, true},
        {"software", "", true},
        {"software,opengl", nullptr, true},
        {"nosuch,software", nullptr, true},
        // The user's own setting, whichever way, is left as it is.
        {"software", "0", false},
        {"software", "1", false},
        {"software", "opengl", false},
        // Any other renderer, or SDL's own order, draws without a window surface.
        {"", nullptr, false},
        {"opengl", nullptr, false},
        {"gpu", nullptr, false},
        {"opengl,software", nullptr, false},
        {" software", nullptr, false},
        {"softwarex", nullptr, false},
        {"nosuch", nullptr, false},
        {",", nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plainWindowFramebuffer(c.renderDriver, c.userChoice, drivers), c.plain)
            << "'" << c.renderDriver << "' with " << (c.userChoice ? c.userChoice : "(unset)");
    // Where software is SDL's only renderer, its own order leads to it.
    EXPECT_TRUE(plainWindowFramebuffer("", nullptr, softwareOnly));
    EXPECT_FALSE(plainWindowFramebuffer("", "1", softwareOnly));
}

} // namespace
} // namespace qorsdl
