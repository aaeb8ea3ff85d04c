// A catalog built from random thing.bin bytes (refusals skipped) over a small
// synthetic bag, drawn in headless Dear ImGui frames under random search
// texts, clicks, keys and select calls. No crash, every match within the
// catalog, every selection an index or -1, the frame below its track's count.

#include "qorcontent/catalog_view/catalog_view.h"

#include "qor/things/thing_db.h"
#include "qorcontent/session/tests/headless_gui.h"
#include "testdata/fuzz_input.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace videotools;
using namespace videotools::gui;

struct Setup {
    qor::testdata::TempFolder folder{"qor-fuzz-sprites"};
    std::vector<std::uint8_t> sample;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    Settings settings;
    std::unique_ptr<Session> session;
    std::unique_ptr<HeadlessGui> gui;

    Setup() {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        if (!SDL_Init(SDL_INIT_VIDEO))
            std::abort();
        window = SDL_CreateWindow("fuzz", 64, 64, SDL_WINDOW_HIDDEN);
        renderer = SDL_CreateRenderer(window, "software");
        qor::testdata::ThingDbBuilder builder;
        builder.addSampleContent();
        builder.addTypePerDrawLayout(0);
        builder.addTypePerClass();
        sample = builder.plainBytes();
        const auto bag = qor::testdata::syntheticImageBag(3, 4, 7);
        const auto bytes = qor::testdata::buildImageBag(bag.segments, true);
        folder.write("video.bag", bytes.bag);
        folder.write("video.idx", bytes.index);
        session = std::make_unique<Session>(window, renderer, settings, 1.0f);
        session->openGame(folder.path());
        gui = std::make_unique<HeadlessGui>();
        ImGui::GetIO().DisplaySize = ImVec2(1400, 900);
    }
};

void check(bool ok) {
    if (!ok)
        std::abort();
}

std::string takeText(qor::testdata::FuzzInput& in, std::size_t most) {
    const std::size_t length = std::min<std::size_t>(in.take<std::uint8_t>() % (most + 1), in.size);
    std::string out(reinterpret_cast<const char*>(in.data), length);
    in.data += length;
    in.size -= length;
    return out;
}

void checkState(const CatalogView& view) {
    const auto& cats = view.catalog.categories;
    for (const auto& [c, e] : view.matches) {
        check(c >= 0 && static_cast<std::size_t>(c) < cats.size());
        check(e >= 0 && static_cast<std::size_t>(e) < cats[static_cast<std::size_t>(c)].entries.size());
    }
    check(view.selCategory == -1 ||
          (view.selCategory >= 0 && static_cast<std::size_t>(view.selCategory) < cats.size()));
    if (view.selCategory >= 0)
        check(view.selEntry >= 0 && static_cast<std::size_t>(view.selEntry) <
                                        cats[static_cast<std::size_t>(view.selCategory)].entries.size());
    const CatalogEntry* entry = view.chosenEntry();
    check(view.selSequence == -1 ||
          (entry && view.selSequence >= 0 && static_cast<std::size_t>(view.selSequence) < entry->sequences.size()));
    if (const Sequence* sequence = view.chosenSequence(); sequence && !sequence->tracks.empty()) {
        const auto t = static_cast<std::size_t>(
            std::clamp<std::int32_t>(view.selTrack, 0, static_cast<std::int32_t>(sequence->tracks.size()) - 1));
        const std::size_t n = sequence->tracks[t].frames.size();
        check(n == 0 || (view.frame >= 0 && static_cast<std::size_t>(view.frame) < n));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    qor::testdata::FuzzInput in{data, size};
    const auto mode = in.take<std::uint8_t>();
    const std::size_t used = std::min<std::size_t>(in.take<std::uint16_t>(), in.size);
    std::vector<std::uint8_t> thingBin;
    if (mode & 1) {
        thingBin = setup.sample;
        const std::size_t patches = in.take<std::uint8_t>() % 8;
        for (std::size_t i = 0; i < patches; ++i) {
            const auto at = in.take<std::uint16_t>();
            const auto value = in.take<std::uint8_t>();
            thingBin[at % thingBin.size()] = value;
        }
    } else {
        thingBin.assign(in.data, in.data + used);
        in.data += used;
        in.size -= used;
    }
    qor::things::ThingDb db;
    try {
        db = qor::things::ThingDb(thingBin.data(), thingBin.size());
    } catch (const std::exception&) {
        return 0;
    }
    // Exports the clicks start go to a folder of the run's own.
    setup.session->settings().outDir = (setup.folder / "out").string();
    auto owned = std::make_unique<CatalogView>(*setup.session);
    CatalogView& view = *owned;
    view.rebuild(&db, "");
    checkState(view);
    const auto body = [&](double dt) {
        return [&view, dt] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1400, 900));
            ImGui::Begin("Sprites");
            view.focused = true;
            view.draw(ImGui::GetContentRegionAvail().y, dt);
            ImGui::End();
        };
    };
    const std::size_t steps = in.take<std::uint8_t>() % 12;
    for (std::size_t i = 0; i < steps; ++i) {
        setup.session->bagTextures.newFrame();
        const auto action = in.take<std::uint8_t>() % 6;
        if (action == 0) {
            const std::string text = takeText(in, 127);
            std::snprintf(view.search.data(), view.search.size(), "%s", text.c_str());
        } else if (action == 1) {
            const float x = in.take<std::uint16_t>() % 1400;
            const float y = in.take<std::uint16_t>() % 900;
            setup.gui->click(ImVec2(x, y), body(0));
        } else if (action == 2) {
            // Not Tab: Dear ImGui's own tabbing through a window with a list
            // clipper converts FLT_MAX to int inside the library. The view's
            // Tab is the compare's switch, called here instead.
            constexpr ImGuiKey keys[] = {ImGuiKey_Space, ImGuiKey_LeftArrow, ImGuiKey_RightArrow};
            const auto pick = in.take<std::uint8_t>() % 4;
            if (pick == 3)
                setup.session->settings().compare = tabbedCompare(setup.session->settings().compare);
            else
                setup.gui->frameWithKey(keys[pick], body(0));
        } else if (action == 3) {
            const std::string entry = takeText(in, 24);
            const std::string sequence = takeText(in, 12);
            const std::string track = takeText(in, 4);
            view.select(entry, sequence, track);
        } else if (action == 4) {
            view.showType(in.take<std::int32_t>() % 200);
            view.selectSequence(in.take<std::int8_t>());
            view.selTrack = in.take<std::int8_t>();
            view.frame = in.take<std::int8_t>();
            view.onionSkin = in.take<std::uint8_t>() & 1;
            view.showRegistration = in.take<std::uint8_t>() & 1;
        } else {
            setup.gui->frame(body(in.take<std::int8_t>() / 16.0));
        }
        setup.gui->frame(body(1.0 / 60));
        checkState(view);
    }
    // The view waits for an export it started; the session then lets it go.
    owned.reset();
    setup.session->pollJob();
    return 0;
}
