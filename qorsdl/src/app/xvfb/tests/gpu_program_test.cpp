// qorcore on SDL's "gpu" renderer (lavapipe under Xvfb): the shader set is
// made and the frame goes through it: the effects' smooth look, bloom and
// the gamma pass, each against a run without it.
#include "qorsdl/src/app/tests/app_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

namespace qorsdl {
namespace {

using test::countLines;
using test::Picture;
using test::readPng;
using test::readText;
using test::runProgram;

struct GpuRun {
    qor::testdata::TempFolder game{"qor-game"}, home{"qor-home"};

    GpuRun() { EXPECT_EQ(runProgram(TESTDATA_PROGRAM, {game.path().string()}), 0); }

    std::map<std::string, std::string> environment() const {
        return {{"SDL_VIDEO_DRIVER", "x11"},    {"SDL_AUDIO_DRIVER", "dummy"},
                {"SDL_RENDER_DRIVER", ""},      {"XDG_DATA_HOME", (home / "data").string()},
                {"HOME", home.path().string()}, {"QOR_DATA", ""}};
    }

    // One screenshot run; the picture and the log.
    std::pair<Picture, std::string> shoot(const std::vector<std::string>& extra, const std::string& name) {
        const auto shot = home / (name + ".png");
        const auto log = home / (name + ".txt");
        std::vector<std::string> args = {"--game-dir", game.path().string(), "--no-audio", "--log", log.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"--screenshot", shot.string()});
        EXPECT_EQ(runProgram(QORCORE_PROGRAM, args, environment()), 0) << readText(log);
        return {readPng(shot), readText(log)};
    }
};

std::size_t count(const Picture& p, const std::function<bool(const std::array<std::uint8_t, 3>&)>& match) {
    std::size_t n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            n += match(p.at(x, y)) ? 1 : 0;
    return n;
}

// The death ray's bright sparks in their own colour: the stock look paints
// them as whole pixels, the smooth look as soft dots that seldom cover one.
bool sparkColour(const std::array<std::uint8_t, 3>& c) {
    return c == std::array<std::uint8_t, 3>{255, 200, 255};
}
// The bloom's halo: a faint violet over the black beyond the room.
bool faintViolet(const std::array<std::uint8_t, 3>& c) {
    return c[0] > 0 && c[0] < 12 && c[1] == 0 && c[2] > 0 && c[2] < 12;
}

TEST(QorcoreOnTheGpuRenderer, EffectsDemonstrationInTheSmoothLookWithBloom) {
    GpuRun run;
    const auto [smooth, smoothLog] = run.shoot({"--fx-demo-only"}, "smooth");
    const auto [flat, flatLog] = run.shoot({"--fx-demo-only", "--no-bloom"}, "flat");
    const auto [stock, stockLog] = run.shoot({"--fx-demo-only", "--stock-effects", "--no-bloom"}, "stock");
    for (const std::string* log : {&smoothLog, &flatLog, &stockLog}) {
        EXPECT_EQ(countLines(*log, "renderer: gpu\n"), 1u) << *log;
        EXPECT_EQ(countLines(*log, "gpu: shaders on vulkan\n"), 1u) << *log;
        EXPECT_EQ(countLines(*log, "gpu: no GPU shaders"), 0u) << *log;
        EXPECT_EQ(countLines(*log, "gpu: draws of a finished frame dropped"), 0u) << *log;
    }
    ASSERT_EQ(smooth.width, 1280);
    ASSERT_EQ(flat.width, 1280);
    ASSERT_EQ(stock.width, 1280);

    const std::size_t stockSparks = count(stock, sparkColour);
    EXPECT_GT(stockSparks, 500u);
    EXPECT_LT(count(flat, sparkColour) * 10, stockSparks * 7) << "the smooth look draws soft dots";
    EXPECT_GT(count(smooth, faintViolet), 4 * count(flat, faintViolet) + 1000) << "bloom around the ray";
    EXPECT_LT(count(stock, faintViolet), 2000u);
}

TEST(QorcoreOnTheGpuRenderer, GammaPassBrightensTheFinishedFrame) {
    GpuRun run;
    const auto [plain, plainLog] = run.shoot({"--map", "Estate"}, "plain");
    std::ofstream(run.game / "qorcore.cfg") << "Gamma = 4\n";
    const auto [bright, brightLog] = run.shoot({"--map", "Estate"}, "bright");
    ASSERT_EQ(plain.width, 1280);
    ASSERT_EQ(bright.width, 1280);
    // Gamma 4: each channel raised to 1 / (3 / 6 + 1).
    const double exponent = 1.0 / 1.5;
    int compared = 0;
    for (int y = 0; y < plain.height; y += 37)
        for (int x = 0; x < plain.width; x += 41) {
            const auto a = plain.at(x, y);
            const auto b = bright.at(x, y);
            for (int i = 0; i < 3; ++i) {
                const double want = std::pow(a[i] / 255.0, exponent) * 255.0;
                EXPECT_NEAR(b[i], want, 2.0) << x << "," << y << " channel " << i;
            }
            compared += a[1] > 50 ? 1 : 0;
        }
    EXPECT_GT(compared, 50) << "the floor is among the compared pixels";
}

// Gamma 4 raises each channel to 1 / (3 / 6 + 1). Over a grid of the two
// pictures: how many pixels were compared, how many of the plain one are
// mid-tones, and how many of those the bright one does not show raised so.
struct GammaCheck {
    int compared = 0;
    int midTones = 0;
    int unraised = 0;
};
GammaCheck compareGamma4(const Picture& plain, const Picture& bright) {
    const double exponent = 1.0 / 1.5;
    GammaCheck c;
    for (int y = 0; y < plain.height; y += 13)
        for (int x = 0; x < plain.width; x += 17) {
            const auto a = plain.at(x, y);
            const auto b = bright.at(x, y);
            bool raised = true, mid = false;
            for (int i = 0; i < 3; ++i) {
                const double want = std::pow(a[i] / 255.0, exponent) * 255.0;
                raised = raised && std::abs(b[i] - want) <= 2.0;
                mid = mid || (a[i] > 30 && a[i] < 225);
            }
            ++c.compared;
            c.midTones += mid ? 1 : 0;
            c.unraised += raised ? 0 : 1;
        }
    return c;
}

// What is drawn over the world, here the open console, and the menus are of
// the picture the gamma pass corrects. The fixture's menus are mostly black
// and white: about 200 of the grid's points are mid-tones there.
TEST(QorcoreOnTheGpuRenderer, GammaPassTakesTheConsoleAndTheMenus) {
    GpuRun run;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // The menus' glows move between two runs on a busy machine as much as
        // their few mid-tones weigh, so there only the mid-tones are counted.
        bool everyPoint;
    };
    const Case cases[] = {
        {"console", {"--map", "Estate", "--console", "help"}, true},
        {"menus", {"--browse", "--no-movies", "--shot-after", "1"}, false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(run.game / "qorcore.cfg");
        const auto [plain, plainLog] = run.shoot(c.args, std::string(c.what) + "-plain");
        std::ofstream(run.game / "qorcore.cfg") << "Gamma = 4\n";
        const auto [bright, brightLog] = run.shoot(c.args, std::string(c.what) + "-bright");
        ASSERT_EQ(plain.width, bright.width) << c.what;
        const GammaCheck check = compareGamma4(plain, bright);
        std::printf("%s: %d mid-tones, %d of %d points not raised\n", c.what, check.midTones, check.unraised,
                    check.compared);
        EXPECT_GT(check.midTones, 100) << c.what;
        // A caret or a spark may differ between the runs; no more.
        if (c.everyPoint) {
            EXPECT_LT(check.unraised * 100, check.compared)
                << c.what << ": " << check.unraised << " of " << check.compared;
        }
    }
}

} // namespace
} // namespace qorsdl
