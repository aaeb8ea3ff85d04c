// The mode list's rows over random registries and load results, their
// texts fitted to random widths with the built-in font, the option values
// read, shown and stepped: nothing may crash, and every fitted text lies
// within its width (or is "..." alone).
#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/gui/painter.h"
#include "qorsdl/src/gui/resources.h"
#include "qorsdl/src/menus/mode_list.h"
#include "qorsdl/src/menus/mode_rows.h"

#include "modes/server/server_mode.h"
#include "testdata/fuzz_input.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string takeText(qor::testdata::FuzzInput& in) {
    const std::size_t n = std::min<std::size_t>(in.take<std::uint8_t>() % 48, in.size);
    std::string text(reinterpret_cast<const char*>(in.data), n);
    in.data += n;
    in.size -= n;
    return text;
}

struct Drawing {
    SDL_Surface* surface = SDL_CreateSurface(640, 480, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    qor::testdata::TempFolder folder{"qor-mode-rows-fuzz"};
    std::unique_ptr<qorsdl::Font> font = qorsdl::Font::load(renderer, folder.path());
    qorsdl::gui::Resources resources;
    Drawing() { resources.font = font.get(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Drawing drawing;
    qor::testdata::FuzzInput in{data, size};
    std::vector<std::unique_ptr<qor::modes::ModeEntry>> owned;
    std::vector<const qor::modes::ModeEntry*> entries;
    const int modes = in.take<std::uint8_t>() % 12;
    for (int m = 0; m < modes; ++m) {
        auto e = std::make_unique<qor::modes::ModeEntry>();
        e->id = takeText(in);
        e->name = takeText(in);
        e->description = takeText(in);
        const std::uint8_t flags = in.take<std::uint8_t>();
        e->unlisted = flags & 1;
        e->listFlag = flags & 2;
        e->stockClients = flags & 4;
        e->generatedLevels = flags & 8;
        if (!(flags & 16))
            e->makeServer = [](const qor::modes::ServerContext&) { return nullptr; };
        e->minPlayers = in.take<std::int32_t>();
        e->maxPlayers = in.take<std::int32_t>();
        const int options = in.take<std::uint8_t>() % 20;
        for (int o = 0; o < options; ++o) {
            qor::modes::ModeOption option;
            option.key = takeText(in);
            option.label = takeText(in);
            option.kind = in.take<std::uint8_t>() % 5;
            option.inHostMenu = in.take<std::uint8_t>() & 1;
            option.min = in.take<std::int32_t>();
            option.max = in.take<std::int32_t>();
            option.defaultValue = in.take<std::int32_t>();
            for (int c = in.take<std::uint8_t>() % 4; c > 0; --c)
                option.choices.push_back(takeText(in));
            e->options.push_back(std::move(option));
        }
        entries.push_back(e.get());
        owned.push_back(std::move(e));
    }
    qor::modes::LoadReport load;
    for (int b = in.take<std::uint8_t>() % 6; b > 0; --b)
        load.problems.push_back({takeText(in), takeText(in)});

    const auto list = (in.take<std::uint8_t>() & 1) ? qorsdl::ModeListFor::HostCustom : qorsdl::ModeListFor::GameModes;
    const std::vector<qorsdl::ModeRow> rows = qorsdl::buildRows(list, entries, load);
    const qorsdl::gui::Painter painter(drawing.renderer, &drawing.resources, 640, 480);
    qorsdl::ModeSettings settings{{takeText(in), takeText(in)}};
    for (const qorsdl::ModeRow& row : rows) {
        for (const std::string* text : {&row.name, &row.description, &row.players, &row.levels}) {
            const int width = in.take<std::uint8_t>() % 240;
            const std::string fitted = qorsdl::fitText(painter, *text, width);
            if (fitted != "..." && painter.textWidth(fitted, false) > width)
                std::abort();
            painter.text(fitted, 10, 10, false, 0xF0B42A, 0);
        }
        for (const auto& option : row.options) {
            if (option.kind == qor::modes::ModeOption::Text || !option.inHostMenu)
                std::abort();
            const std::int32_t value = qorsdl::optionValue(settings, option);
            const std::int32_t stepped = qorsdl::stepOption(option, value, (in.take<std::uint8_t>() & 1) ? 1 : -1);
            painter.text(qorsdl::fitText(painter, qorsdl::optionText(option, stepped), 120), 10, 30, false, 0, 0);
        }
    }
    (void)qorsdl::indexOfKey(rows, takeText(in));
    return 0;
}
