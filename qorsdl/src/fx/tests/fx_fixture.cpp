#include "qorsdl/src/fx/tests/fx_fixture.h"

#include "testdata/effect_types.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include "qor/video/image_bag.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/fx/spell_looks.h"

namespace qorsdl::fxtest {

qor::things::ThingDb effectTypes() {
    return qor::testdata::effectThingDb();
}

Canvas::Canvas(int width, int height) {
    surface = SDL_CreateSurface(width, height, SDL_PIXELFORMAT_ABGR8888);
    renderer = SDL_CreateSoftwareRenderer(surface);
    clear();
}

Canvas::~Canvas() {
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (surface)
        SDL_DestroySurface(surface);
}

void Canvas::clear() {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_FlushRenderer(renderer);
}

std::uint32_t Canvas::at(int x, int y) {
    SDL_FlushRenderer(renderer);
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
    const std::uint8_t* p = row + x * 4;
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

int Canvas::litCount() {
    int n = 0;
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w; ++x)
            n += lit(x, y);
    return n;
}

std::vector<std::string> Canvas::picture(int x0, int y0, int width, int height) {
    std::vector<std::string> rows;
    for (int y = y0; y < y0 + height; ++y) {
        std::string row;
        for (int x = x0; x < x0 + width; ++x)
            row += lit(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

struct SpritesData {
    qor::testdata::TempFolder folder{"qor-fx"};
    std::unique_ptr<qor::video::ImageBag> bag;
    std::unique_ptr<SpriteCache> cache;
};

Sprites::Sprites(SDL_Renderer* renderer) : data(std::make_unique<SpritesData>()) {
    std::vector<qor::testdata::DrawnImage> images;
    for (int i = 0; i < 6; ++i)
        images.push_back(qor::testdata::drawSolidImage(4, 4, 0x7FFF, -2, -2));
    const auto files = qor::testdata::imageBagOf(images);
    data->bag = std::make_unique<qor::video::ImageBag>(data->folder.write("video.bag", files.bag),
                                                       data->folder.write("video.idx", files.index));
    data->cache = std::make_unique<SpriteCache>(renderer, *data->bag);
}

Sprites::~Sprites() = default;

SpriteCache& Sprites::cache() {
    return *data->cache;
}

GpuRenderState* GpuRecorder::state(int n) {
    static char slots[8];
    return reinterpret_cast<GpuRenderState*>(&slots[n]);
}

GpuRecorder::GpuRecorder(SDL_Renderer* renderer, bool withGlowLine, bool withGlow) {
    binds.clear();
    uniforms.clear();
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 4, 4);
    EffectGpu g;
    g.texture = texture;
    g.disc = state(0);
    g.rect = state(1);
    g.glow = withGlow ? state(2) : nullptr;
    g.glowLine = withGlowLine ? state(3) : nullptr;
    g.puff = state(4);
    g.setState = [](SDL_Renderer*, GpuRenderState* s) { binds.push_back(s); };
    g.setUniforms = [](GpuRenderState*, const void* data, std::uint32_t size) {
        const auto* f = static_cast<const float*>(data);
        uniforms.assign(f, f + size / sizeof(float));
    };
    setEffectGpu(g);
}

GpuRecorder::~GpuRecorder() {
    setEffectGpu({});
    SDL_DestroyTexture(texture);
}

SpellGpuRecorder::SpellGpuRecorder(SDL_Renderer* renderer) {
    GpuRecorder::binds.clear();
    GpuRecorder::uniforms.clear();
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 4, 4);
    SpellFxGpu g;
    g.texture = texture;
    g.puff = GpuRecorder::state(5);
    g.barrier = GpuRecorder::state(6);
    g.ripple = GpuRecorder::state(7);
    g.setState = [](SDL_Renderer*, GpuRenderState* s) { GpuRecorder::binds.push_back(s); };
    g.setUniforms = [](GpuRenderState*, const void* data, std::uint32_t size) {
        const auto* f = static_cast<const float*>(data);
        GpuRecorder::uniforms.assign(f, f + size / sizeof(float));
    };
    setSpellFxGpu(g);
}

SpellGpuRecorder::~SpellGpuRecorder() {
    setSpellFxGpu({});
    SDL_DestroyTexture(texture);
}

Camera cornerCamera(int width, int height, float zoom) {
    return {static_cast<float>(width) / (2 * zoom), static_cast<float>(height) / (2 * zoom), zoom, width, height};
}

} // namespace qorsdl::fxtest
