// The window icon: the program's own, and ICO files that are partly or
// wholly unreadable.
#include "qorsdl/src/window_icon.h"
#include "qorsdl/src/draw/png_image.h"

#include "qor/archive/png_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorsdl {
namespace {

using Bytes = std::vector<std::uint8_t>;

void little(Bytes& out, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes png(int n) {
    const Bytes pixels(static_cast<std::size_t>(n) * n * 4, 0x80);
    return qor::encodePng(n, n, pixels.data());
}

// An ICO of the images with a directory that says `count` and the entries'
// sizes and offsets as given (0 offset: where the image really is).
struct Entry {
    Bytes image;
    std::uint64_t offset = 0;
    std::uint64_t size = 0; // 0: the image's own
};
Bytes ico(const std::vector<Entry>& entries, std::size_t count) {
    Bytes out;
    little(out, 0, 2);
    little(out, 1, 2);
    little(out, count, 2);
    std::uint64_t at = 6 + 16 * entries.size();
    for (const Entry& e : entries) {
        little(out, 0, 4);
        little(out, 1, 2);
        little(out, 32, 2);
        little(out, e.size ? e.size : e.image.size(), 4);
        little(out, e.offset ? e.offset : at, 4);
        at += e.image.size();
    }
    for (const Entry& e : entries)
        out.insert(out.end(), e.image.begin(), e.image.end());
    return out;
}

class WindowIcon : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window = SDL_CreateWindow("test", 64, 48, SDL_WINDOW_HIDDEN);
        ASSERT_TRUE(window) << SDL_GetError();
    }
    void TearDown() override {
        SDL_DestroyWindow(window);
        SDL_Quit();
    }
    std::string setFrom(const Bytes& bytes) {
        std::string line;
        setWindowIcon(window, bytes, [&](const std::string& l) { line = l; });
        return line;
    }
    SDL_Window* window = nullptr;
};

TEST_F(WindowIcon, TheProgramsOwnHasTenSizes) {
    std::string line;
    setWindowIcon(window, [&](const std::string& l) { line = l; });
    EXPECT_EQ(line.rfind("window icon: 10 sizes, 256x256 the largest", 0), 0U) << line;
}

TEST_F(WindowIcon, WhatIsReadOfBrokenFiles) {
    const Bytes bitmap(40 + 16 * 16 * 4, 0x28); // the older bitmap form: no PNG signature
    Bytes corruptPng = png(8);
    corruptPng.resize(corruptPng.size() / 2);
    struct Case {
        const char* what;
        Bytes file;
        const char* line; // the start of the log line
    };
    const Case cases[] = {
        {"sizes sorted widest first", ico({{png(16)}, {png(48)}, {png(32)}}, 3),
         "window icon: 3 sizes, 48x48 the largest"},
        {"bitmaps only", ico({{bitmap}, {bitmap}}, 2), "window icon: couldn't read the embedded icon ("},
        {"a bitmap beside a PNG", ico({{bitmap}, {png(24)}}, 2), "window icon: 1 sizes, 24x24 the largest"},
        {"a count past the end: only whole entries", ico({{png(20)}}, 4000), "window icon: 1 sizes, 20x20 the largest"},
        {"an offset that would wrap in 32 bits", ico({{png(16), 0xFFFFFFF0, 0x20}, {png(20)}}, 2),
         "window icon: 1 sizes, 20x20 the largest"},
        {"a size past the end", ico({{png(16), 0, 1u << 20}}, 1), "window icon: couldn't read the embedded icon ("},
        {"a truncated PNG", ico({{corruptPng}}, 1), "window icon: couldn't read the embedded icon ("},
        {"not an icon", Bytes(64, 0), "window icon: couldn't read the embedded icon ("},
        {"too short", Bytes{0, 0, 1, 0, 1, 0}, "window icon: couldn't read the embedded icon ("},
        {"no images", ico({}, 0), "window icon: couldn't read the embedded icon ("},
    };
    for (const Case& c : cases) {
        const std::string line = setFrom(c.file);
        EXPECT_EQ(line.rfind(c.line, 0), 0U) << c.what << ": " << line;
    }
}

TEST_F(WindowIcon, PngDecodingSaysWhatFailed) {
    const Bytes good = png(5);
    SDL_Surface* s = loadPng(SDL_IOFromConstMem(good.data(), good.size()), true);
    ASSERT_TRUE(s) << SDL_GetError();
    EXPECT_EQ(s->w, 5);
    EXPECT_EQ(s->format, SDL_PIXELFORMAT_RGBA32);
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    SDL_ReadSurfacePixel(s, 4, 4, &r, &g, &b, &a);
    EXPECT_EQ(r, 0x80);
    EXPECT_EQ(a, 0x80);
    SDL_DestroySurface(s);
    const Bytes junk(32, 7);
    EXPECT_FALSE(loadPng(SDL_IOFromConstMem(junk.data(), junk.size()), true));
    EXPECT_STREQ(SDL_GetError(), "not a PNG image");
    EXPECT_FALSE(loadPng(nullptr, true));
}

} // namespace
} // namespace qorsdl
