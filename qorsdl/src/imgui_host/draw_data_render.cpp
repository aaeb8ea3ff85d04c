#include "qorsdl/src/imgui_host/draw_data_render.h"

#include "qorsdl/src/imgui_host/soft_triangles.h"

#include "qorsdl/src/gpu/render_state.h"

#include <imgui_impl_sdlrenderer3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qorsdl::editor {
namespace {

// A 64-bit mix of 8-byte words: quick over a frame's vertices, and two
// frames that differ in any byte differ in their digests but for chance.
class Digest {
public:
    void add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + i, 8);
            mix(word);
        }
        std::uint64_t tail = size;
        for (; i < size; ++i)
            tail = (tail << 8) | bytes[i];
        mix(tail);
    }
    void add(std::uint64_t value) { mix(value); }
    std::uint64_t value() const { return state_; }

private:
    void mix(std::uint64_t word) {
        state_ ^= word + 0x9E3779B97F4A7C15ull + (state_ << 6) + (state_ >> 2);
        state_ *= 0xFF51AFD7ED558CCDull;
    }
    std::uint64_t state_ = 0xCBF29CE484222325ull;
};

} // namespace

std::uint64_t drawDataDigest(const ImDrawData* drawData) {
    Digest digest;
    if (!drawData || !drawData->Valid)
        return digest.value();
    digest.add(&drawData->DisplayPos, sizeof drawData->DisplayPos);
    digest.add(&drawData->DisplaySize, sizeof drawData->DisplaySize);
    digest.add(&drawData->FramebufferScale, sizeof drawData->FramebufferScale);
    bool changing = false;
    if (drawData->Textures)
        for (const ImTextureData* texture : *drawData->Textures)
            changing = changing || texture->Status != ImTextureStatus_OK;
    for (const ImDrawList* list : drawData->CmdLists) {
        digest.add(static_cast<std::uint64_t>(list->VtxBuffer.Size));
        digest.add(list->VtxBuffer.Data, static_cast<std::size_t>(list->VtxBuffer.size_in_bytes()));
        digest.add(list->IdxBuffer.Data, static_cast<std::size_t>(list->IdxBuffer.size_in_bytes()));
        for (const ImDrawCmd& command : list->CmdBuffer) {
            if (command.UserCallback && command.UserCallback != ImDrawCallback_ResetRenderState)
                changing = true;
            digest.add(&command.ClipRect, sizeof command.ClipRect);
            // The texture by its record where Dear ImGui keeps it (its id may not
            // be made yet), else by its id.
            digest.add(reinterpret_cast<std::uintptr_t>(command.TexRef._TexData));
            digest.add(static_cast<std::uint64_t>(command.TexRef._TexID));
            digest.add(command.VtxOffset | (std::uint64_t{command.IdxOffset} << 32));
            digest.add(command.ElemCount);
        }
    }
    if (changing)
        digest.add(static_cast<std::uint64_t>(ImGui::GetFrameCount()) ^ 0xA5A5A5A5A5A5A5A5ull);
    return digest.value();
}

} // namespace qorsdl::editor

namespace qorsdl::editor {
namespace {

DrawDataCounts lastCounts;

// The draw of one command's triangles on the software renderer.
class QuadDrawer {
public:
    // `surface`, where given, is the window's, drawn straight into for the
    // triangles over the font atlas, within `clip`.
    QuadDrawer(SDL_Renderer* renderer, const ImDrawList& list, const ImDrawCmd& command,
               const std::vector<SDL_FColor>& colours, DrawDataCounts& counts, SDL_Surface* surface,
               const SDL_Rect& clip)
        : renderer_(renderer), list_(list), command_(command), colours_(colours), counts_(counts), clip_(clip) {
        texture_ = reinterpret_cast<SDL_Texture*>(static_cast<std::uintptr_t>(command.GetTexID()));
        const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
        atlasCommand_ = atlas && command.TexRef._TexData && command.TexRef._TexData == atlas->TexData;
        if (atlasCommand_)
            white_ = atlas->TexUvWhitePixel;
        if (texture_) {
            float w = 0, h = 0;
            SDL_GetTextureSize(texture_, &w, &h);
            size_ = {w, h};
        }
        SDL_BlendMode blend = SDL_BLENDMODE_NONE;
        const ImTextureData* data = command.TexRef._TexData;
        if (surface && atlasCommand_ && texture_ && data->Pixels && data->Format == ImTextureFormat_RGBA32 &&
            static_cast<float>(data->Width) == size_.x && static_cast<float>(data->Height) == size_.y &&
            SDL_GetTextureBlendMode(texture_, &blend) && blend == SDL_BLENDMODE_BLEND) {
            surface_ = surface;
            atlasPixels_ = {static_cast<const std::uint8_t*>(data->Pixels), data->Width, data->Height};
        }
    }

    void draw() {
        const ImDrawIdx* idx = list_.IdxBuffer.Data + command_.IdxOffset;
        const ImDrawVert* vtx = list_.VtxBuffer.Data + command_.VtxOffset;
        const unsigned count = command_.ElemCount;
        unsigned pending = 0; // the first index of the triangles not yet drawn
        unsigned i = 0;
        while (i + 6 <= count) {
            if (tryQuad(idx + i, vtx, pending, i)) {
                i += 6;
                pending = i;
            } else {
                i += 3;
            }
        }
        flushTriangles(pending, count);
        if (modded_) {
            SDL_SetTextureColorMod(texture_, 255, 255, 255);
            SDL_SetTextureAlphaMod(texture_, 255);
        }
    }

private:
    // The two triangles at idx as Dear ImGui writes a rectangle: a b c, a c d,
    // with a at the top left, b top right, c bottom right, d bottom left.
    bool tryQuad(const ImDrawIdx* idx, const ImDrawVert* vtx, unsigned pending, unsigned at) {
        if (idx[3] != idx[0] || idx[4] != idx[2])
            return false;
        const ImDrawVert& a = vtx[idx[0]];
        const ImDrawVert& b = vtx[idx[1]];
        const ImDrawVert& c = vtx[idx[2]];
        const ImDrawVert& d = vtx[idx[5]];
        if (a.col != b.col || a.col != c.col || a.col != d.col)
            return false;
        if (a.pos.y != b.pos.y || b.pos.x != c.pos.x || c.pos.y != d.pos.y || d.pos.x != a.pos.x)
            return false;
        // The software renderer takes a triangle's corners, and its texture
        // coordinates in texels, as whole numbers cut toward zero: the quad
        // is the rectangle between them. Kept to the first quadrant, where
        // cutting is flooring.
        if (!(a.pos.x >= 0 && a.pos.y >= 0 && c.pos.x < 65536 && c.pos.y < 65536))
            return false;
        const int x0 = static_cast<int>(a.pos.x), y0 = static_cast<int>(a.pos.y);
        const int x1 = static_cast<int>(c.pos.x), y1 = static_cast<int>(c.pos.y);
        if (x1 <= x0 || y1 <= y0)
            return false;
        if ((a.col >> IM_COL32_A_SHIFT & 0xFF) == 0) {
            // Nothing to draw; the triangles before it still go first.
            flushTriangles(pending, at);
            return true;
        }
        const bool solid = atlasCommand_ && a.uv.x == white_.x && a.uv.y == white_.y && b.uv.x == white_.x &&
                           b.uv.y == white_.y && c.uv.x == white_.x && c.uv.y == white_.y && d.uv.x == white_.x &&
                           d.uv.y == white_.y;
        const SDL_FRect dst{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                            static_cast<float>(y1 - y0)};
        if (solid) {
            flushTriangles(pending, at);
            if (surface_) {
                // What SDL holds queued goes first; the surface is then ours.
                SDL_FlushRenderer(renderer_);
                if (fillSoftRect(surface_, clip_, SDL_Rect{x0, y0, x1 - x0, y1 - y0}, a.col)) {
                    ++counts_.fills;
                    return true;
                }
            }
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer_, a.col >> IM_COL32_R_SHIFT & 0xFF, a.col >> IM_COL32_G_SHIFT & 0xFF,
                                   a.col >> IM_COL32_B_SHIFT & 0xFF, a.col >> IM_COL32_A_SHIFT & 0xFF);
            SDL_RenderFillRect(renderer_, &dst);
            ++counts_.fills;
            return true;
        }
        if (!texture_ || size_.x <= 0 || size_.y <= 0)
            return false;
        if (a.uv.y != b.uv.y || b.uv.x != c.uv.x || c.uv.y != d.uv.y || d.uv.x != a.uv.x)
            return false;
        if (!(a.uv.x >= 0 && a.uv.y >= 0 && c.uv.x <= 1 && c.uv.y <= 1))
            return false;
        const int u0 = static_cast<int>(a.uv.x * size_.x), v0 = static_cast<int>(a.uv.y * size_.y);
        const int u1 = static_cast<int>(c.uv.x * size_.x), v1 = static_cast<int>(c.uv.y * size_.y);
        if (u1 - u0 != x1 - x0 || v1 - v0 != y1 - y0)
            return false;
        flushTriangles(pending, at);
        SDL_SetTextureColorMod(texture_, a.col >> IM_COL32_R_SHIFT & 0xFF, a.col >> IM_COL32_G_SHIFT & 0xFF,
                               a.col >> IM_COL32_B_SHIFT & 0xFF);
        SDL_SetTextureAlphaMod(texture_, a.col >> IM_COL32_A_SHIFT & 0xFF);
        modded_ = true;
        const SDL_FRect src{static_cast<float>(u0), static_cast<float>(v0), dst.w, dst.h};
        SDL_RenderTexture(renderer_, texture_, &src, &dst);
        ++counts_.copies;
        return true;
    }

    void flushTriangles(unsigned from, unsigned to) {
        if (to <= from)
            return;
        if (modded_) {
            SDL_SetTextureColorMod(texture_, 255, 255, 255);
            SDL_SetTextureAlphaMod(texture_, 255);
            modded_ = false;
        }
        const ImDrawVert* vtx = list_.VtxBuffer.Data + command_.VtxOffset;
        const auto geometry = [&](const ImDrawIdx* idx, int count) {
            SDL_RenderGeometryRaw(renderer_, texture_, &vtx->pos.x, static_cast<int>(sizeof(ImDrawVert)),
                                  colours_.data() + command_.VtxOffset, static_cast<int>(sizeof(SDL_FColor)),
                                  &vtx->uv.x, static_cast<int>(sizeof(ImDrawVert)),
                                  list_.VtxBuffer.Size - static_cast<int>(command_.VtxOffset), idx, count,
                                  static_cast<int>(sizeof(ImDrawIdx)));
        };
        if (surface_) {
            // What SDL holds queued goes first; the surface is then ours.
            SDL_FlushRenderer(renderer_);
            std::size_t handed = 0;
            if (drawSoftTriangles(surface_, clip_, atlasPixels_, vtx, list_.IdxBuffer.Data + command_.IdxOffset + from,
                                  to - from, [&](const ImDrawIdx* idx, unsigned count) {
                                      geometry(idx, static_cast<int>(count));
                                      SDL_FlushRenderer(renderer_);
                                      handed += count / 3;
                                  })) {
                counts_.triangles += (to - from) / 3;
                counts_.softTriangles += (to - from) / 3 - handed;
                return;
            }
        }
        geometry(list_.IdxBuffer.Data + command_.IdxOffset + from, static_cast<int>(to - from));
        counts_.triangles += (to - from) / 3;
    }

    SDL_Renderer* renderer_;
    const ImDrawList& list_;
    const ImDrawCmd& command_;
    const std::vector<SDL_FColor>& colours_;
    DrawDataCounts& counts_;
    SDL_Rect clip_;
    SDL_Surface* surface_ = nullptr;
    SoftTexture atlasPixels_;
    SDL_Texture* texture_ = nullptr;
    ImVec2 size_{0, 0};
    ImVec2 white_{-1, -1};
    bool atlasCommand_ = false;
    bool modded_ = false;
};

} // namespace

DrawDataCounts lastDrawDataCounts() {
    return lastCounts;
}

namespace {

bool plainTarget(const ImDrawData* drawData, SDL_Renderer* renderer) {
    float scaleX = 1, scaleY = 1;
    SDL_GetRenderScale(renderer, &scaleX, &scaleY);
    return drawData && isSoftwareRenderer(renderer) && scaleX == 1 && scaleY == 1 &&
           drawData->FramebufferScale.x == 1 && drawData->FramebufferScale.y == 1 && drawData->DisplayPos.x == 0 &&
           drawData->DisplayPos.y == 0;
}

// The backend makes and updates Dear ImGui's textures; it draws no lists.
void updateTextures(ImDrawData* drawData, SDL_Renderer* renderer) {
    ImDrawData updates = *drawData;
    updates.CmdLists.clear();
    updates.CmdListsCount = 0;
    ImGui_ImplSDLRenderer3_RenderDrawData(&updates, renderer);
}

bool meets(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The lists drawn with the quad path, each command clipped to its own
// rectangle and, given one, to `within`; a list whose bounds miss it is
// passed over.
void drawLists(ImDrawData* drawData, SDL_Renderer* renderer, const SDL_Rect* within,
               const std::vector<SDL_Rect>* bounds) {
    const int width = static_cast<int>(drawData->DisplaySize.x), height = static_cast<int>(drawData->DisplaySize.y);
    SDL_Rect oldViewport{}, oldClip{};
    const bool viewportSet = SDL_RenderViewportSet(renderer);
    const bool clipSet = SDL_RenderClipEnabled(renderer);
    SDL_GetRenderViewport(renderer, &oldViewport);
    SDL_GetRenderClipRect(renderer, &oldClip);
    SDL_BlendMode oldBlend = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(renderer, &oldBlend);
    Uint8 oldR = 0, oldG = 0, oldB = 0, oldA = 0;
    SDL_GetRenderDrawColor(renderer, &oldR, &oldG, &oldB, &oldA);
    SDL_SetRenderViewport(renderer, nullptr);
    SDL_SetRenderClipRect(renderer, nullptr);
    // The window's own pixels, where the renderer draws into them.
    SDL_Surface* surface = nullptr;
    if (!SDL_GetRenderTarget(renderer))
        if (SDL_Window* window = SDL_GetRenderWindow(renderer))
            surface = SDL_GetWindowSurface(window);
    if (surface && (surface->w != width || surface->h != height))
        surface = nullptr;
    std::vector<SDL_FColor> colours;
    for (int index = 0; index < drawData->CmdLists.Size; ++index) {
        const ImDrawList* list = drawData->CmdLists[index];
        if (within && bounds && !meets((*bounds)[static_cast<std::size_t>(index)], *within))
            continue;
        colours.resize(static_cast<std::size_t>(list->VtxBuffer.Size));
        for (int v = 0; v < list->VtxBuffer.Size; ++v) {
            const ImU32 c = list->VtxBuffer.Data[v].col;
            colours[static_cast<std::size_t>(v)] = {static_cast<float>(c >> IM_COL32_R_SHIFT & 0xFF) / 255.0f,
                                                    static_cast<float>(c >> IM_COL32_G_SHIFT & 0xFF) / 255.0f,
                                                    static_cast<float>(c >> IM_COL32_B_SHIFT & 0xFF) / 255.0f,
                                                    static_cast<float>(c >> IM_COL32_A_SHIFT & 0xFF) / 255.0f};
        }
        for (const ImDrawCmd& command : list->CmdBuffer) {
            if (command.UserCallback) {
                if (command.UserCallback == ImDrawCallback_ResetRenderState) {
                    SDL_SetRenderViewport(renderer, nullptr);
                    SDL_SetRenderClipRect(renderer, nullptr);
                } else {
                    command.UserCallback(list, &command);
                }
                continue;
            }
            ImVec2 clipMin(command.ClipRect.x, command.ClipRect.y), clipMax(command.ClipRect.z, command.ClipRect.w);
            clipMin.x = clipMin.x < 0 ? 0 : clipMin.x;
            clipMin.y = clipMin.y < 0 ? 0 : clipMin.y;
            clipMax.x = clipMax.x > static_cast<float>(width) ? static_cast<float>(width) : clipMax.x;
            clipMax.y = clipMax.y > static_cast<float>(height) ? static_cast<float>(height) : clipMax.y;
            if (clipMax.x <= clipMin.x || clipMax.y <= clipMin.y)
                continue;
            SDL_Rect clip{static_cast<int>(clipMin.x), static_cast<int>(clipMin.y),
                          static_cast<int>(clipMax.x - clipMin.x), static_cast<int>(clipMax.y - clipMin.y)};
            if (within) {
                SDL_Rect both{};
                if (!SDL_GetRectIntersection(&clip, within, &both))
                    continue;
                clip = both;
            }
            SDL_SetRenderClipRect(renderer, &clip);
            QuadDrawer(renderer, *list, command, colours, lastCounts, surface, clip).draw();
        }
    }
    SDL_SetRenderViewport(renderer, viewportSet ? &oldViewport : nullptr);
    SDL_SetRenderClipRect(renderer, clipSet ? &oldClip : nullptr);
    SDL_SetRenderDrawBlendMode(renderer, oldBlend);
    SDL_SetRenderDrawColor(renderer, oldR, oldG, oldB, oldA);
}

// A box of vertex positions as screen pixels, a pixel wider each way (a
// triangle's edge pixels round outwards), clamped to the screen; empty when
// the box is.
SDL_Rect screenBox(float minX, float minY, float maxX, float maxY, int width, int height) {
    if (!(maxX >= minX && maxY >= minY))
        return SDL_Rect{0, 0, 0, 0};
    const auto clampTo = [](float v, int most) {
        return v < 0 ? 0 : v > static_cast<float>(most) ? most : static_cast<int>(v);
    };
    const int x0 = clampTo(minX - 1, width), y0 = clampTo(minY - 1, height);
    const int x1 = clampTo(maxX + 2, width), y1 = clampTo(maxY + 2, height);
    return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

// Where a list draws: its vertices' box within its commands' clip
// rectangles, a pixel wider each way, on the screen.
SDL_Rect listBounds(const ImDrawList& list, int width, int height) {
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (const ImDrawVert& v : list.VtxBuffer) {
        minX = v.pos.x < minX ? v.pos.x : minX;
        minY = v.pos.y < minY ? v.pos.y : minY;
        maxX = v.pos.x > maxX ? v.pos.x : maxX;
        maxY = v.pos.y > maxY ? v.pos.y : maxY;
    }
    float clipMinX = 1e30f, clipMinY = 1e30f, clipMaxX = -1e30f, clipMaxY = -1e30f;
    for (const ImDrawCmd& c : list.CmdBuffer) {
        clipMinX = c.ClipRect.x < clipMinX ? c.ClipRect.x : clipMinX;
        clipMinY = c.ClipRect.y < clipMinY ? c.ClipRect.y : clipMinY;
        clipMaxX = c.ClipRect.z > clipMaxX ? c.ClipRect.z : clipMaxX;
        clipMaxY = c.ClipRect.w > clipMaxY ? c.ClipRect.w : clipMaxY;
    }
    minX = minX > clipMinX ? minX : clipMinX;
    minY = minY > clipMinY ? minY : clipMinY;
    maxX = maxX < clipMaxX ? maxX : clipMaxX;
    maxY = maxY < clipMaxY ? maxY : clipMaxY;
    return screenBox(minX, minY, maxX, maxY, width, height);
}

// Where two lists draw otherwise: the triangles between the run both begin
// with and the run both end with, in the old list and the new. Outside them
// every pixel is covered by the same triangles in the same order.
SDL_Rect changedRegion(const KeptFrame::ListState& before, const KeptFrame::ListState& after, int width, int height) {
    struct Triangle {
        const KeptFrame::ListState* list;
        const KeptFrame::ListState::Command* command;
        unsigned at; // the first of its indices
    };
    const auto flatten = [](const KeptFrame::ListState& list) {
        std::vector<Triangle> out;
        out.reserve(list.indices.size() / 3);
        for (const KeptFrame::ListState::Command& c : list.commands)
            for (unsigned i = 0; i + 3 <= c.count; i += 3)
                out.push_back({&list, &c, c.idxOffset + i});
        return out;
    };
    const auto corner = [](const Triangle& t, int k) -> const ImDrawVert& {
        return t.list->vertices[t.command->vtxOffset + t.list->indices[t.at + static_cast<unsigned>(k)]];
    };
    const auto same = [&](const Triangle& a, const Triangle& b) {
        if (std::memcmp(&a.command->clip, &b.command->clip, sizeof a.command->clip) != 0 ||
            a.command->texture != b.command->texture || a.command->version != b.command->version)
            return false;
        for (int k = 0; k < 3; ++k)
            if (std::memcmp(&corner(a, k), &corner(b, k), sizeof(ImDrawVert)) != 0)
                return false;
        return true;
    };
    const std::vector<Triangle> old = flatten(before), now = flatten(after);
    std::size_t head = 0;
    while (head < old.size() && head < now.size() && same(old[head], now[head]))
        ++head;
    std::size_t tail = 0;
    while (tail < old.size() - head && tail < now.size() - head &&
           same(old[old.size() - 1 - tail], now[now.size() - 1 - tail]))
        ++tail;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    const auto cover = [&](const std::vector<Triangle>& list, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const Triangle& t = list[i];
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            for (int k = 0; k < 3; ++k) {
                const ImVec2 p = corner(t, k).pos;
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x);
                y1 = std::max(y1, p.y);
            }
            const ImVec4& clip = t.command->clip;
            x0 = std::max(x0, clip.x);
            y0 = std::max(y0, clip.y);
            x1 = std::min(x1, clip.z);
            y1 = std::min(y1, clip.w);
            if (!(x1 >= x0 && y1 >= y0))
                continue;
            minX = std::min(minX, x0);
            minY = std::min(minY, y0);
            maxX = std::max(maxX, x1);
            maxY = std::max(maxY, y1);
        }
    };
    cover(old, head, old.size() - tail);
    cover(now, head, now.size() - tail);
    return screenBox(minX, minY, maxX, maxY, width, height);
}

void addDirty(std::vector<SDL_Rect>& dirty, SDL_Rect r) {
    if (r.w <= 0 || r.h <= 0)
        return;
    // Rectangles that meet become their union, until none meet.
    bool merged = true;
    while (merged) {
        merged = false;
        for (std::size_t i = 0; i < dirty.size(); ++i)
            if (meets(dirty[i], r)) {
                SDL_GetRectUnion(&dirty[i], &r, &r);
                dirty.erase(dirty.begin() + static_cast<std::ptrdiff_t>(i));
                merged = true;
                break;
            }
    }
    dirty.push_back(r);
    if (dirty.size() > 4) {
        SDL_Rect all = dirty.front();
        for (const SDL_Rect& d : dirty)
            SDL_GetRectUnion(&all, &d, &all);
        dirty = {all};
    }
}

} // namespace

void renderDrawData(ImDrawData* drawData, SDL_Renderer* renderer) {
    lastCounts = {};
    if (!plainTarget(drawData, renderer)) {
        ImGui_ImplSDLRenderer3_RenderDrawData(drawData, renderer);
        return;
    }
    if (drawData->DisplaySize.x < 1 || drawData->DisplaySize.y < 1)
        return;
    updateTextures(drawData, renderer);
    drawLists(drawData, renderer, nullptr, nullptr);
}

void KeptFrame::draw(ImDrawData* drawData, SDL_Renderer* renderer, SDL_Color background,
                     const TextureVersion& version) {
    lastCounts = {};
    const auto clearAll = [&] {
        SDL_SetRenderDrawColor(renderer, background.r, background.g, background.b, background.a);
        SDL_RenderClear(renderer);
    };
    if (!plainTarget(drawData, renderer)) {
        lists_.clear();
        clearAll();
        if (drawData)
            ImGui_ImplSDLRenderer3_RenderDrawData(drawData, renderer);
        lastRedrawn_ = 1;
        return;
    }
    const int width = static_cast<int>(drawData->DisplaySize.x), height = static_cast<int>(drawData->DisplaySize.y);
    bool whole =
        width != width_ || height != height_ || lists_.size() != static_cast<std::size_t>(drawData->CmdLists.Size);
    if (drawData->Textures)
        for (const ImTextureData* texture : *drawData->Textures)
            whole = whole || texture->Status != ImTextureStatus_OK;
    if (width < 1 || height < 1) {
        lists_.clear();
        return;
    }
    updateTextures(drawData, renderer);
    std::vector<ListState> states(static_cast<std::size_t>(drawData->CmdLists.Size));
    std::vector<SDL_Rect> bounds(states.size());
    std::vector<SDL_Rect> dirty;
    for (std::size_t i = 0; i < states.size(); ++i) {
        const ImDrawList& list = *drawData->CmdLists[static_cast<int>(i)];
        Digest digest;
        digest.add(list.VtxBuffer.Data, static_cast<std::size_t>(list.VtxBuffer.size_in_bytes()));
        digest.add(list.IdxBuffer.Data, static_cast<std::size_t>(list.IdxBuffer.size_in_bytes()));
        bool volatilePixels = false;
        ListState& state = states[i];
        for (const ImDrawCmd& command : list.CmdBuffer) {
            digest.add(&command.ClipRect, sizeof command.ClipRect);
            digest.add(command.VtxOffset | (std::uint64_t{command.IdxOffset} << 32));
            digest.add(command.ElemCount);
            digest.add(reinterpret_cast<std::uintptr_t>(command.TexRef._TexData));
            ListState::Command kept{command.ClipRect,
                                    reinterpret_cast<std::uintptr_t>(command.TexRef._TexData),
                                    0,
                                    command.VtxOffset,
                                    command.IdxOffset,
                                    command.ElemCount};
            if (command.UserCallback)
                volatilePixels = true;
            if (!command.TexRef._TexData) {
                digest.add(static_cast<std::uint64_t>(command.TexRef._TexID));
                kept.texture = static_cast<std::uintptr_t>(command.TexRef._TexID);
                if (const std::optional<std::uint64_t> v = version ? version(command.TexRef._TexID) : std::nullopt) {
                    digest.add(*v);
                    kept.version = *v;
                } else {
                    volatilePixels = true;
                }
            }
            if (!command.UserCallback)
                state.commands.push_back(kept);
        }
        state.digest = digest.value();
        state.bounds = listBounds(list, width, height);
        state.vertices.assign(list.VtxBuffer.Data, list.VtxBuffer.Data + list.VtxBuffer.Size);
        state.indices.assign(list.IdxBuffer.Data, list.IdxBuffer.Data + list.IdxBuffer.Size);
        bounds[i] = state.bounds;
        if (!whole && volatilePixels) {
            addDirty(dirty, lists_[i].bounds);
            addDirty(dirty, state.bounds);
        } else if (!whole && state.digest != lists_[i].digest) {
            addDirty(dirty, changedRegion(lists_[i], state, width, height));
        }
    }
    if (whole)
        dirty = {SDL_Rect{0, 0, width, height}};
    double area = 0;
    for (const SDL_Rect& r : dirty) {
        area += static_cast<double>(r.w) * r.h;
        SDL_SetRenderClipRect(renderer, nullptr);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, background.r, background.g, background.b, background.a);
        const SDL_FRect f{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
                          static_cast<float>(r.h)};
        SDL_RenderFillRect(renderer, &f);
        drawLists(drawData, renderer, whole ? nullptr : &r, &bounds);
    }
    lastRedrawn_ = area / (static_cast<double>(width) * height);
    lists_ = std::move(states);
    width_ = width;
    height_ = height;
}

} // namespace qorsdl::editor
