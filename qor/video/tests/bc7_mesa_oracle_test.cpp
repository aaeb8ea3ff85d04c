// decodeBc7Level against Mesa's BC7 decompression: an OpenGL context on EGL's
// surfaceless platform (software rendering), a compressed texture uploaded and
// read back as RGBA. Skipped where no such display can be had. libEGL is
// loaded at run time so that the tests build and run without it.

#include "qor/video/bc7_decoder.h"
#include "qor/video/bc7_encoder.h"

#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <dlfcn.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// GL's few names we need, from the core profile's numbers.
using GLenum = unsigned int;
using GLuint = unsigned int;
using GLint = int;
using GLsizei = int;
constexpr GLenum kGlTexture2D = 0x0DE1;
constexpr GLenum kGlRgba = 0x1908;
constexpr GLenum kGlUnsignedByte = 0x1401;
constexpr GLenum kGlPackAlignment = 0x0D05;
constexpr GLenum kGlUnpackAlignment = 0x0CF5;
constexpr GLenum kGlCompressedRgbaBptcUnorm = 0x8E8C;
constexpr GLenum kGlRenderer = 0x1F01;
constexpr GLenum kGlExtensions = 0x1F03;
constexpr GLenum kGlNumExtensions = 0x821D;

class MesaBc7 {
public:
    MesaBc7() {
        // The software renderer: the same decoder whatever the machine's GPU.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        lib_ = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!lib_) {
            why_ = "libEGL.so.1 not found";
            return;
        }
        auto getProc = reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(lib_, "eglGetProcAddress"));
        if (!getProc) {
            why_ = "no eglGetProcAddress";
            return;
        }
        auto proc = [&](const char* name) { return reinterpret_cast<void*>(getProc(name)); };
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(proc("eglGetPlatformDisplayEXT"));
        auto initialize = reinterpret_cast<PFNEGLINITIALIZEPROC>(proc("eglInitialize"));
        auto bindApi = reinterpret_cast<PFNEGLBINDAPIPROC>(proc("eglBindAPI"));
        auto chooseConfig = reinterpret_cast<PFNEGLCHOOSECONFIGPROC>(proc("eglChooseConfig"));
        auto createContext = reinterpret_cast<PFNEGLCREATECONTEXTPROC>(proc("eglCreateContext"));
        auto makeCurrent = reinterpret_cast<PFNEGLMAKECURRENTPROC>(proc("eglMakeCurrent"));
        terminate_ = reinterpret_cast<PFNEGLTERMINATEPROC>(proc("eglTerminate"));
        if (!getPlatformDisplay || !initialize || !bindApi || !chooseConfig || !createContext || !makeCurrent ||
            !terminate_) {
            why_ = "EGL lacks the surfaceless platform's entry points";
            return;
        }
        display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (display_ == EGL_NO_DISPLAY || !initialize(display_, &major, &minor)) {
            why_ = "no surfaceless EGL display";
            display_ = EGL_NO_DISPLAY;
            return;
        }
        if (!bindApi(EGL_OPENGL_API)) {
            why_ = "EGL has no desktop OpenGL";
            return;
        }
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                           EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configs = 0;
        if (!chooseConfig(display_, configAttributes, &config, 1, &configs) || configs < 1) {
            const EGLint any[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
            if (!chooseConfig(display_, any, &config, 1, &configs) || configs < 1) {
                why_ = "no EGL config for OpenGL";
                return;
            }
        }
        EGLContext context = createContext(display_, config, EGL_NO_CONTEXT, nullptr);
        if (context == EGL_NO_CONTEXT || !makeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
            why_ = "no current OpenGL context without a surface";
            return;
        }
        genTextures = reinterpret_cast<void (*)(GLsizei, GLuint*)>(proc("glGenTextures"));
        bindTexture = reinterpret_cast<void (*)(GLenum, GLuint)>(proc("glBindTexture"));
        compressedTexImage2D =
            reinterpret_cast<void (*)(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*)>(
                proc("glCompressedTexImage2D"));
        getTexImage = reinterpret_cast<void (*)(GLenum, GLint, GLenum, GLenum, void*)>(proc("glGetTexImage"));
        pixelStorei = reinterpret_cast<void (*)(GLenum, GLint)>(proc("glPixelStorei"));
        getError = reinterpret_cast<GLenum (*)()>(proc("glGetError"));
        deleteTextures = reinterpret_cast<void (*)(GLsizei, const GLuint*)>(proc("glDeleteTextures"));
        auto getString = reinterpret_cast<const unsigned char* (*)(GLenum)>(proc("glGetString"));
        auto getStringi = reinterpret_cast<const unsigned char* (*)(GLenum, GLuint)>(proc("glGetStringi"));
        auto getIntegerv = reinterpret_cast<void (*)(GLenum, GLint*)>(proc("glGetIntegerv"));
        if (!genTextures || !bindTexture || !compressedTexImage2D || !getTexImage || !pixelStorei || !getError ||
            !deleteTextures || !getString) {
            why_ = "OpenGL entry points missing";
            return;
        }
        if (const unsigned char* r = getString(kGlRenderer))
            renderer_ = reinterpret_cast<const char*>(r);
        bool bptc = false;
        if (getStringi && getIntegerv) {
            GLint n = 0;
            getIntegerv(kGlNumExtensions, &n);
            for (GLint i = 0; i < n; ++i)
                if (const unsigned char* e = getStringi(kGlExtensions, static_cast<GLuint>(i)))
                    bptc = bptc || std::string(reinterpret_cast<const char*>(e)) == "GL_ARB_texture_compression_bptc";
        }
        if (const unsigned char* all = getString(kGlExtensions))
            bptc = bptc || std::string(reinterpret_cast<const char*>(all)).find("GL_ARB_texture_compression_bptc") !=
                               std::string::npos;
        if (!bptc) {
            why_ = "the OpenGL context (" + renderer_ + ") has no BPTC textures";
            return;
        }
        ready_ = true;
    }
    ~MesaBc7() {
        if (display_ != EGL_NO_DISPLAY && terminate_)
            terminate_(display_);
        // libEGL stays loaded: Mesa's drivers do not all unload cleanly.
    }

    bool ready() const { return ready_; }
    const std::string& why() const { return why_; }
    const std::string& renderer() const { return renderer_; }

    // Mesa's RGBA for a width x height level of these blocks; empty on a GL error.
    Bytes decode(const Bytes& blocks, int width, int height) {
        GLuint texture = 0;
        genTextures(1, &texture);
        bindTexture(kGlTexture2D, texture);
        pixelStorei(kGlUnpackAlignment, 1);
        pixelStorei(kGlPackAlignment, 1);
        compressedTexImage2D(kGlTexture2D, 0, kGlCompressedRgbaBptcUnorm, width, height, 0,
                             static_cast<GLsizei>(blocks.size()), blocks.data());
        Bytes out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0xCD);
        getTexImage(kGlTexture2D, 0, kGlRgba, kGlUnsignedByte, out.data());
        GLenum error = getError();
        deleteTextures(1, &texture);
        if (error != 0)
            return {};
        return out;
    }

private:
    void* lib_ = nullptr;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    PFNEGLTERMINATEPROC terminate_ = nullptr;
    bool ready_ = false;
    std::string why_;
    std::string renderer_;
    void (*genTextures)(GLsizei, GLuint*) = nullptr;
    void (*bindTexture)(GLenum, GLuint) = nullptr;
    void (*compressedTexImage2D)(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*) = nullptr;
    void (*getTexImage)(GLenum, GLint, GLenum, GLenum, void*) = nullptr;
    void (*pixelStorei)(GLenum, GLint) = nullptr;
    GLenum (*getError)() = nullptr;
    void (*deleteTextures)(GLsizei, const GLuint*) = nullptr;
};

MesaBc7& mesa() {
    static MesaBc7 instance;
    return instance;
}

// Random blocks spread evenly over the eight modes and the reserved one.
Bytes randomBlocks(std::size_t count, std::mt19937& rng) {
    Bytes blocks(count * 16);
    for (std::size_t b = 0; b < count; ++b) {
        std::uint8_t* block = blocks.data() + b * 16;
        for (int i = 0; i < 16; ++i)
            block[i] = static_cast<std::uint8_t>(rng());
        unsigned mode = rng() % 9;
        if (mode == 8)
            block[0] = 0;
        else
            block[0] = static_cast<std::uint8_t>(((block[0] >> (mode + 1)) << (mode + 1)) | (1u << mode));
    }
    return blocks;
}

struct Mismatch {
    int x = -1, y = -1;
};
Mismatch firstMismatch(const Bytes& a, const Bytes& b, int width) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return {static_cast<int>(i / 4 % static_cast<std::size_t>(width)),
                    static_cast<int>(i / 4 / static_cast<std::size_t>(width))};
    return {};
}

TEST(Bc7MesaOracle, RandomBlocksOfEveryModeMatchByteForByte) {
    if (!mesa().ready())
        GTEST_SKIP() << "no Mesa BC7 oracle: " << mesa().why();
    std::mt19937 rng(20251217);
    // 4 levels of 100 x 25 blocks: 10,000 blocks.
    for (int round = 0; round < 4; ++round) {
        const int width = 400, height = 100;
        auto layout = qor::video::bc7LevelLayout(width, height, 1);
        Bytes blocks = randomBlocks(layout[0].size / 16, rng);
        Bytes ours = qor::video::decodeBc7Level(blocks.data(), blocks.size(), layout[0]);
        Bytes theirs = mesa().decode(blocks, width, height);
        ASSERT_EQ(theirs.size(), ours.size()) << "GL error on " << mesa().renderer();
        if (ours != theirs) {
            Mismatch m = firstMismatch(ours, theirs, width);
            std::size_t block = static_cast<std::size_t>((m.y / 4) * (width / 4) + m.x / 4);
            std::string hex;
            for (int i = 0; i < 16; ++i)
                hex += " " + std::to_string(blocks[block * 16 + static_cast<std::size_t>(i)]);
            FAIL() << "round " << round << ": first difference at pixel (" << m.x << ", " << m.y << "), block bytes"
                   << hex;
        }
    }
}

TEST(Bc7MesaOracle, LevelsWhoseSidesAreNotMultiplesOfFour) {
    if (!mesa().ready())
        GTEST_SKIP() << "no Mesa BC7 oracle: " << mesa().why();
    std::mt19937 rng(7);
    const int sizes[][2] = {{1, 1}, {2, 3}, {3, 2}, {5, 5}, {5, 3}, {13, 7}, {37, 21}, {6, 1}, {1, 9}, {63, 65}};
    for (const auto& size : sizes) {
        auto layout = qor::video::bc7LevelLayout(size[0], size[1], 1);
        Bytes blocks = randomBlocks(layout[0].size / 16, rng);
        Bytes ours = qor::video::decodeBc7Level(blocks.data(), blocks.size(), layout[0]);
        Bytes theirs = mesa().decode(blocks, size[0], size[1]);
        ASSERT_EQ(theirs.size(), ours.size()) << size[0] << "x" << size[1];
        EXPECT_TRUE(ours == theirs) << size[0] << "x" << size[1];
    }
}

TEST(Bc7MesaOracle, OurEncodersBlocksDecodeAlike) {
    if (!mesa().ready())
        GTEST_SKIP() << "no Mesa BC7 oracle: " << mesa().why();
    std::mt19937 rng(31);
    // Noise, smooth ramps, hard-edged shapes with clear pixels: every mode
    // the encoder picks.
    const int sizes[][2] = {{64, 64}, {37, 21}, {5, 3}, {128, 8}};
    for (const auto& size : sizes)
        for (int kind = 0; kind < 3; ++kind) {
            const int w = size[0], h = size[1];
            Bytes rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
                    if (kind == 0)
                        for (int c = 0; c < 4; ++c)
                            p[c] = static_cast<std::uint8_t>(rng());
                    else if (kind == 1) {
                        p[0] = static_cast<std::uint8_t>(x * 4);
                        p[1] = static_cast<std::uint8_t>(y * 6);
                        p[2] = static_cast<std::uint8_t>(255 - x * 2);
                        p[3] = 255;
                    } else {
                        const bool inside = (x / 3 + y / 2) % 3 != 0;
                        p[0] = inside ? 255 : 0;
                        p[1] = static_cast<std::uint8_t>(inside ? (x % 7) * 30 : 0);
                        p[2] = static_cast<std::uint8_t>(inside ? 40 : 0);
                        p[3] = static_cast<std::uint8_t>(inside ? 255 : (y % 2) * 90);
                    }
                }
            Bytes blocks = qor::video::encodeBc7Level(rgba.data(), w, h, kind == 1 ? 2.0f : 0.0f);
            auto layout = qor::video::bc7LevelLayout(w, h, 1);
            Bytes ours = qor::video::decodeBc7Level(blocks.data(), blocks.size(), layout[0]);
            Bytes theirs = mesa().decode(blocks, w, h);
            ASSERT_EQ(theirs.size(), ours.size()) << w << "x" << h;
            EXPECT_TRUE(ours == theirs) << w << "x" << h << " kind " << kind;
        }
}

} // namespace
