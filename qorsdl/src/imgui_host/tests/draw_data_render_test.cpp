// The software renderer's draw of Dear ImGui's frames: the rectangles it
// copies and fills give the very pixels the backend's triangles give.
#include "qorsdl/src/imgui_host/draw_data_render.h"
#include "qorsdl/src/imgui_host/imgui_host.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <gtest/gtest.h>
#include <imgui_impl_sdlrenderer3.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace qorsdl::editor {
namespace {

class SoftwareFrames : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window = SDL_CreateWindow("draw", 1280, 800, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, "software");
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        std::vector<std::uint8_t> pixels(32 * 24 * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<std::uint8_t>(i * 37 + (i >> 5));
        picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 32, 24);
        ASSERT_NE(picture, nullptr);
        SDL_UpdateTexture(picture, nullptr, pixels.data(), 32 * 4);
        SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_BLEND);
    }
    void TearDown() override {
        if (picture)
            SDL_DestroyTexture(picture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }

    // A frame with what the editor's panels hold: text in two sizes,
    // buttons, checks, sliders, trees, tables, rounded and square frames,
    // lines, a picture at its size and scaled, half-transparent fills.
    void buildFrame(int variant) {
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::SetNextWindowSize(ImVec2(520, 600));
        ImGui::Begin("Properties", nullptr, ImGuiWindowFlags_MenuBar);
        if (ImGui::BeginMenuBar()) {
            ImGui::MenuItem("File");
            ImGui::MenuItem("Edit");
            ImGui::EndMenuBar();
        }
        ImGui::TextUnformatted("The quick brown fox jumps over the lazy dog 0123456789");
        ImGui::PushFont(nullptr, 23.5f);
        ImGui::TextUnformatted("Larger text, with a fractional size");
        ImGui::PopFont();
        static bool check = true;
        ImGui::Checkbox("Enabled", &check);
        static float value = 0.37f;
        ImGui::SliderFloat("Intensity", &value, 0, 1);
        ImGui::Button("Apply");
        ImGui::SameLine();
        ImGui::SmallButton("x");
        if (ImGui::TreeNodeEx("Objects", ImGuiTreeNodeFlags_DefaultOpen)) {
            ImGui::BulletText("Torch %d", variant);
            ImGui::TreePop();
        }
        ImGui::Separator();
        ImGui::Image(ImTextureRef(static_cast<ImTextureID>(reinterpret_cast<std::uintptr_t>(picture))), ImVec2(32, 24));
        ImGui::SameLine();
        ImGui::Image(ImTextureRef(static_cast<ImTextureID>(reinterpret_cast<std::uintptr_t>(picture))), ImVec2(50, 37));
        if (ImGui::BeginTable("rows", 3, ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg)) {
            for (int row = 0; row < 4; ++row) {
                ImGui::TableNextRow();
                for (int column = 0; column < 3; ++column) {
                    ImGui::TableSetColumnIndex(column);
                    ImGui::Text("%d,%d", row, column);
                }
            }
            ImGui::EndTable();
        }
        static float samples[] = {0.1f, 0.5f, 0.3f, 0.9f, 0.2f};
        ImGui::PlotLines("Frame", samples, 5);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->AddRectFilled(ImVec2(300, 500), ImVec2(380, 560), IM_COL32(200, 40, 40, 128));
        draw->AddRectFilled(ImVec2(320.5f, 510.25f), ImVec2(390.5f, 540.75f), IM_COL32(40, 200, 40, 200));
        draw->AddRect(ImVec2(300, 500), ImVec2(400, 580), IM_COL32(255, 255, 0, 255), 4.0f);
        draw->AddCircleFilled(ImVec2(450, 530), 20, IM_COL32(80, 80, 250, 160));
        draw->AddLine(ImVec2(300, 590), ImVec2(500, 570), IM_COL32_WHITE, 2.0f);
        ImGui::End();
        // A grid of long diagonal lines and large rings over the whole
        // window, as the Map panel's overlays draw: drawn tile by tile.
        ImDrawList* over = ImGui::GetForegroundDrawList();
        for (int i = 0; i < 12; ++i) {
            const float o = static_cast<float>(i * 97);
            over->AddLine(ImVec2(o, 0), ImVec2(o + 700.5f, 790.25f), IM_COL32(120, 200, 255, 90), 1.0f);
            over->AddLine(ImVec2(1270 - o, 3), ImVec2(570 - o, 795), IM_COL32(255, 160, 60, 140), 1.5f);
        }
        over->AddCircle(ImVec2(640, 400), 330.5f, IM_COL32(255, 255, 255, 200), 0, 1.5f);
        over->AddCircle(ImVec2(700, 380), 120, IM_COL32(90, 255, 90, 255), 48, 2.0f);
        ImGui::SetNextWindowPos(ImVec2(600, 300));
        ImGui::SetNextWindowSize(ImVec2(400, 200));
        ImGui::SetNextWindowBgAlpha(0.6f);
        ImGui::Begin("Layers");
        ImGui::TextColored(ImVec4(1, 0.5f, 0.2f, 1), "Coloured text over a translucent panel");
        ImGui::End();
    }

    std::vector<std::uint8_t> readBack() {
        SDL_Surface* shot = SDL_RenderReadPixels(renderer, nullptr);
        std::vector<std::uint8_t> bytes;
        if (!shot)
            return bytes;
        SDL_Surface* rgba = SDL_ConvertSurface(shot, SDL_PIXELFORMAT_RGBA32);
        SDL_DestroySurface(shot);
        if (!rgba)
            return bytes;
        for (int y = 0; y < rgba->h; ++y) {
            const auto* row =
                static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
            bytes.insert(bytes.end(), row, row + rgba->w * 4);
        }
        SDL_DestroySurface(rgba);
        return bytes;
    }

    std::vector<std::uint8_t> drawnPixels(bool backend) {
        SDL_SetRenderDrawColor(renderer, 16, 15, 14, 255);
        SDL_RenderClear(renderer);
        if (backend)
            ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer);
        else
            renderDrawData(ImGui::GetDrawData(), renderer);
        SDL_Surface* shot = SDL_RenderReadPixels(renderer, nullptr);
        std::vector<std::uint8_t> bytes;
        if (!shot)
            return bytes;
        SDL_Surface* rgba = SDL_ConvertSurface(shot, SDL_PIXELFORMAT_RGBA32);
        SDL_DestroySurface(shot);
        if (!rgba)
            return bytes;
        for (int y = 0; y < rgba->h; ++y) {
            const auto* row =
                static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
            bytes.insert(bytes.end(), row, row + rgba->w * 4);
        }
        SDL_DestroySurface(rgba);
        return bytes;
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;
};

TEST_F(SoftwareFrames, RectanglesDrawTheBackendsPixels) {
    for (const float scale : {1.0f, 1.25f}) {
        ImGuiHost host;
        host.init(window, renderer, "", themeMedium, false, scale, false);
        ASSERT_TRUE(host.initialised());
        for (int frame = 0; frame < 3; ++frame) {
            host.newFrame();
            buildFrame(frame);
            host.endFrame();
            const std::vector<std::uint8_t> ours = drawnPixels(false);
            const DrawDataCounts counts = lastDrawDataCounts();
            const std::vector<std::uint8_t> theirs = drawnPixels(true);
            ASSERT_EQ(ours.size(), theirs.size());
            ASSERT_FALSE(ours.empty());
            std::size_t differing = 0, first = ours.size();
            for (std::size_t i = 0; i < ours.size(); ++i)
                if (ours[i] != theirs[i]) {
                    ++differing;
                    first = std::min(first, i);
                }
            EXPECT_EQ(differing, 0u) << "scale " << scale << " frame " << frame << ", first at pixel " << first / 4
                                     << " (" << (first / 4) % 1280 << "," << (first / 4) / 1280 << ")";
            // The frames and fills went as rectangles (the glyphs, drawn from
            // an atlas sampled two to one, stay triangles).
            EXPECT_GT(counts.fills, 4u) << counts.fills << " fills, " << counts.copies << " copies, "
                                        << counts.triangles << " triangles";
            // The glyphs, rings and lines went straight into the window's pixels.
            EXPECT_GT(counts.softTriangles, 400u) << counts.softTriangles << " of " << counts.triangles;
        }
        host.shutdown();
    }
}

std::size_t differences(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size())
        return ~std::size_t{0};
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return n;
}

// Triangles of every kind over the font atlas, drawn straight into the
// window's pixels, give SDL's own: either winding, corners off the window and
// between pixels, slivers, texture coordinates anywhere in the atlas, one
// colour or three, opaque and see-through, on one texel as fills are, with
// SDL's rectangles among them.
TEST_F(SoftwareFrames, TrianglesDrawnIntoTheWindowGiveSdlsPixels) {
    ImGuiHost host;
    host.init(window, renderer, "", themeMedium, false, 1.0f, false);
    ASSERT_TRUE(host.initialised());
    std::uint32_t seed = 12345;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const auto unit = [&] { return static_cast<float>(next() % 10001) / 10000.0f; };
    for (int frame = 0; frame < 4; ++frame) {
        host.newFrame();
        ImDrawList* draw = ImGui::GetForegroundDrawList();
        for (int t = 0; t < 3000; ++t) {
            const ImVec2 at(unit() * 1400 - 60, unit() * 900 - 50);
            const float reach = t % 3 == 0 ? 400 : t % 3 == 1 ? 30 : 4;
            const bool oneColour = next() % 2 == 0;
            const ImU32 colour = IM_COL32(next() % 256, next() % 256, next() % 256, next() % 256);
            draw->PrimReserve(3, 3);
            for (int k = 0; k < 3; ++k) {
                const ImVec2 p(at.x + (unit() - 0.5f) * reach, at.y + (unit() - 0.5f) * reach);
                const ImU32 c = oneColour ? colour : IM_COL32(next() % 256, next() % 256, next() % 256, next() % 256);
                // A fifth on one texel, as Dear ImGui's fills are.
                const ImVec2 uv = t % 5 == 0 ? ImGui::GetIO().Fonts->TexUvWhitePixel : ImVec2(unit(), unit());
                draw->PrimWriteVtx(p, uv, c);
            }
            const auto base = static_cast<ImDrawIdx>(draw->_VtxCurrentIdx - 3);
            draw->PrimWriteIdx(base);
            draw->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + t % 2));
            draw->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 - t % 2));
        }
        // Rectangles as two triangles, pixel-aligned and not, which SDL copies.
        for (int r = 0; r < 40; ++r) {
            const ImVec2 a(unit() * 1200, unit() * 700);
            const ImVec2 b(a.x + 1 + unit() * 60, a.y + 1 + unit() * 40);
            draw->PrimRectUV(a, b, ImVec2(unit() * 0.5f, unit() * 0.5f),
                             ImVec2(0.5f + unit() * 0.5f, 0.5f + unit() * 0.5f),
                             IM_COL32(next() % 256, next() % 256, next() % 256, 255));
        }
        host.endFrame();
        const std::vector<std::uint8_t> ours = drawnPixels(false);
        const DrawDataCounts counts = lastDrawDataCounts();
        const std::vector<std::uint8_t> theirs = drawnPixels(true);
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(differences(ours, theirs), 0u) << "frame " << frame;
        EXPECT_GT(counts.softTriangles, 2500u) << counts.softTriangles << " of " << counts.triangles;
    }
    host.shutdown();
}

// Fills of one colour, pixel-aligned, drawn straight into the window's
// pixels, give SDL's own blended fills: every alpha over every shade under
// it, colours at their ends, fills off the window's edges and clipped.
TEST_F(SoftwareFrames, FillsDrawnIntoTheWindowGiveSdlsPixels) {
    ImGuiHost host;
    host.init(window, renderer, "", themeMedium, false, 1.0f, false);
    ASSERT_TRUE(host.initialised());
    for (int frame = 0; frame < 3; ++frame) {
        host.newFrame();
        ImDrawList* draw = ImGui::GetForegroundDrawList();
        // Under them, every shade of grey and colour: opaque bands.
        for (int i = 0; i < 256; ++i)
            draw->AddRectFilled(ImVec2(static_cast<float>(i * 5), 0), ImVec2(static_cast<float>(i * 5 + 5), 800),
                                IM_COL32(i, 255 - i, (i * 7) & 255, 255));
        struct Case {
            ImU32 colour;
            ImVec2 from, to;
        };
        std::vector<Case> cases;
        for (int alpha = 1; alpha < 256; ++alpha)
            cases.push_back({IM_COL32((alpha * 13) & 255, (alpha * 29) & 255, 255 - alpha, alpha),
                             ImVec2(static_cast<float>((alpha * 37) % 1200), static_cast<float>(alpha * 3)),
                             ImVec2(static_cast<float>((alpha * 37) % 1200 + 80), static_cast<float>(alpha * 3 + 9))});
        cases.push_back({IM_COL32(255, 255, 255, 1), ImVec2(0, 0), ImVec2(1280, 800)});
        cases.push_back({IM_COL32(0, 0, 0, 254), ImVec2(100, 600), ImVec2(400, 700)});
        cases.push_back({IM_COL32(255, 0, 255, 128), ImVec2(1200, 750), ImVec2(1400, 900)}); // off the corner
        for (const Case& c : cases)
            draw->AddRectFilled(c.from, c.to, c.colour);
        // One clipped to a smaller rectangle than its own.
        draw->PushClipRect(ImVec2(500, 400), ImVec2(530, 420), false);
        draw->AddRectFilled(ImVec2(490, 390), ImVec2(560, 460), IM_COL32(20, 200, 90, 77));
        draw->PopClipRect();
        host.endFrame();
        const std::vector<std::uint8_t> ours = drawnPixels(false);
        const DrawDataCounts counts = lastDrawDataCounts();
        const std::vector<std::uint8_t> theirs = drawnPixels(true);
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(differences(ours, theirs), 0u) << "frame " << frame;
        EXPECT_GE(counts.fills, cases.size() + 256) << counts.fills << " fills";
    }
    host.shutdown();
}

// A frame drawn over the last one only where its lists changed shows the
// pixels of the frame drawn whole; an unchanged frame redraws nothing, and
// a picture whose pixels are not followed is redrawn every frame.
TEST_F(SoftwareFrames, AKeptFrameRedrawsOnlyWhatChanged) {
    ImGuiHost host;
    host.init(window, renderer, "", themeMedium, false, 1.0f, false);
    ASSERT_TRUE(host.initialised());
    const SDL_Color background{16, 15, 14, 255};
    std::uint64_t pictureVersion = 1;
    const KeptFrame::TextureVersion followed = [&](ImTextureID) -> std::optional<std::uint64_t> {
        return pictureVersion;
    };
    KeptFrame kept, whole;
    for (int frame = 0; frame < 8; ++frame) {
        host.newFrame();
        buildFrame(frame / 2);
        host.endFrame();
        kept.draw(ImGui::GetDrawData(), renderer, background, followed);
        const double redrawn = kept.lastRedrawn();
        const std::vector<std::uint8_t> partial = readBack();
        whole.forget();
        whole.draw(ImGui::GetDrawData(), renderer, background, followed);
        const std::vector<std::uint8_t> full = readBack();
        EXPECT_EQ(differences(partial, full), 0u) << "frame " << frame;
        // The whole draw drew over the kept one's pixels with the same. A
        // changed line of text redraws about itself, not its whole window.
        if (frame >= 3) {
            EXPECT_LT(redrawn, frame % 2 ? 0.001 : 0.02) << "frame " << frame;
        }
    }
    host.newFrame();
    buildFrame(3);
    host.endFrame();
    kept.draw(ImGui::GetDrawData(), renderer, background, [](ImTextureID) { return std::nullopt; });
    EXPECT_GT(kept.lastRedrawn(), 0.0) << "the picture's list is drawn again";
    host.shutdown();
}

TEST_F(SoftwareFrames, DigestTellsAStillFrameFromAChangedOne) {
    ImGuiHost host;
    host.init(window, renderer, "", themeMedium, false, 1.0f, false);
    ASSERT_TRUE(host.initialised());
    // The first frames make the atlas; then the same frame is still.
    for (int frame = 0; frame < 3; ++frame) {
        host.newFrame();
        buildFrame(0);
        host.endFrame();
        host.drawFrame();
    }
    host.newFrame();
    buildFrame(0);
    EXPECT_FALSE(host.endFrame());
    host.newFrame();
    buildFrame(1);
    EXPECT_TRUE(host.endFrame());
    host.shutdown();
}

} // namespace
} // namespace qorsdl::editor
