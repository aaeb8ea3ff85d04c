// The automation script: one step a frame, the editor's own keywords first,
// then the session, the tools and panels, and last the command registry.

#include "qorsdl/src/editor/core/map_editor.h"

#include "qorsdl/src/imgui_host/layout_file.h"

#include "mapedit/selection/move_selection.h"
#include "mapedit/selection/region.h"
#include "mapedit/selection/selection_queries.h"
#include "qor/core/files.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/editor/core/step_parsers.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>

#include <algorithm>
#include <exception>
#include <string_view>

namespace qorsdl {
namespace {

using editor::scanNumbers;

bool prefixed(const std::string& step, std::string_view keyword, std::string& rest) {
    if (!step.starts_with(keyword))
        return false;
    rest = step.substr(keyword.size());
    return true;
}

// The numbers after a keyword, when there are at least `count` of them.
std::optional<std::vector<double>> numbersOf(const std::string& step, std::string_view keyword, std::size_t count) {
    if (!step.starts_with(keyword))
        return std::nullopt;
    std::vector<double> n = scanNumbers(std::string_view(step).substr(keyword.size()), count);
    if (n.size() < count)
        return std::nullopt;
    return n;
}

float toFloat(double v) {
    return static_cast<float>(std::clamp(v, -1e9, 1e9));
}

std::optional<qor::mapedit::Cell> cellOf(float x, float y) {
    if (!(x >= 0) || !(y >= 0) || x / 23 >= 256 || y / 23 >= 256)
        return std::nullopt;
    return qor::mapedit::Cell{static_cast<std::uint8_t>(static_cast<int>(x) / 23),
                              static_cast<std::uint8_t>(static_cast<int>(y) / 23)};
}

} // namespace

void MapEditor::runStep(std::string step) {
    if (step.starts_with("@") && step.find(':') != std::string::npos)
        step = editor::rewriteViewRelative(step, viewCentre[0], viewCentre[1]);
    if (runOwnStep(step))
        return;
    if (sessionStep(step))
        return;
    if (session && session->step(*this, step))
        return;
    for (auto* slot : {&markerTools, &propertyPanel, &objectTools, &modPanel, &scriptPanel, &playView})
        if (*slot && (*slot)->runStep(*this, step))
            return;
    if (ui->runToolStep(*this, step))
        return;
    if (registry.find(step) && registry.run(step))
        return;
    setStatus("No command " + step + " (or it's disabled now)");
}

void MapEditor::pushMouseButton(const std::string& step) {
    SDL_Event e{};
    e.type = step.ends_with("down") ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    e.button.timestamp = SDL_GetTicksNS();
    e.button.windowID = context.window ? SDL_GetWindowID(context.window) : 0;
    e.button.button = step[0] == 'l' ? SDL_BUTTON_LEFT : step[0] == 'r' ? SDL_BUTTON_RIGHT : SDL_BUTTON_MIDDLE;
    e.button.down = e.type == SDL_EVENT_MOUSE_BUTTON_DOWN;
    e.button.clicks = 1;
    e.button.x = automationMouse[0];
    e.button.y = automationMouse[1];
    SDL_PushEvent(&e);
    // The next step waits for the frame whose map input sees the button, so
    // that a step after a release finds the gesture's edit applied.
    waitFrames = std::max(waitFrames, 1);
}

void MapEditor::requestFloat(const std::string& argument) {
    const auto parsed = editor::parseFloatArguments(argument);
    if (!parsed) {
        setStatus("float: needs WINDOW,dx,dy,w,h");
        return;
    }
    // The frame undocks the panel when it is docked, then places it.
    floatRequest = FloatRequest{parsed->window, {parsed->dx, parsed->dy}, {parsed->w, parsed->h}, 30};
}

bool MapEditor::runOwnStep(const std::string& step) {
    const Uint32 windowId = context.window ? SDL_GetWindowID(context.window) : 0;
    std::string rest;
    if (prefixed(step, "wait:", rest)) {
        waitFrames = editor::readWaitCount(rest);
        return true;
    }
    if (prefixed(step, "answer:", rest)) {
        if (!answerQuestion(rest))
            setStatus("No question with the answer " + rest + " is up");
        return true;
    }
    if (step == "session-end:confirm" || step == "session-end:cancel") {
        if (!endSessionShowing)
            setStatus("No End the Session? prompt up: " + step);
        else
            endSessionAnswer = step == "session-end:confirm" ? 1 : 2;
        return true;
    }
    if (const auto n = numbersOf(step, "camera:", 3)) {
        viewCentre = {toFloat((*n)[0]), toFloat((*n)[1])};
        zoom = std::clamp(toFloat((*n)[2]), 0.125f, 16.0f);
        viewPlaced = true;
        return true;
    }
    if (const auto n = numbersOf(step, "box:", 4)) {
        qor::mapedit::Region region;
        region.kind = settings.regionShape;
        region.points = {{toFloat((*n)[0]), toFloat((*n)[1])}, {toFloat((*n)[2]), toFloat((*n)[3])}};
        select(qor::mapedit::selectInRegion(document, region, pickFilter()));
        return true;
    }
    if (const auto n = numbersOf(step, "move:", 2)) {
        qor::mapedit::Selection moved;
        if (apply(qor::mapedit::moveSelection(document, selection, &moved, toFloat((*n)[0]), toFloat((*n)[1]))))
            select(std::move(moved), true);
        return true;
    }
    if (const auto n = numbersOf(step, "paste-at:", 2)) {
        paste(cellOf(toFloat((*n)[0]), toFloat((*n)[1])));
        return true;
    }
    if (prefixed(step, "open:", rest)) {
        openMap(rest);
        return true;
    }
    if (prefixed(step, "save-as:", rest)) {
        saveAs(rest);
        return true;
    }
    if (step == "new") {
        newMap(newMapOptions);
        return true;
    }
    if (const auto n = numbersOf(step, "mouse:", 2)) {
        automationMouse = {toFloat((*n)[0]), toFloat((*n)[1])};
        SDL_Event e{};
        e.type = SDL_EVENT_MOUSE_MOTION;
        e.motion.timestamp = SDL_GetTicksNS();
        e.motion.windowID = windowId;
        e.motion.x = automationMouse[0];
        e.motion.y = automationMouse[1];
        SDL_PushEvent(&e);
        return true;
    }
    if (step == "ldown" || step == "lup" || step == "rdown" || step == "rup" || step == "mdown" || step == "mup") {
        pushMouseButton(step);
        return true;
    }
    if (prefixed(step, "text:", rest)) {
        injectedTexts.push_back(rest);
        SDL_Event e{};
        e.type = SDL_EVENT_TEXT_INPUT;
        e.text.timestamp = SDL_GetTicksNS();
        e.text.windowID = windowId;
        e.text.text = injectedTexts.back().c_str();
        SDL_PushEvent(&e);
        return true;
    }
    if (prefixed(step, "key:", rest)) {
        const SDL_Keycode key = SDL_GetKeyFromName(rest.c_str());
        const SDL_Scancode code = SDL_GetScancodeFromKey(key, nullptr);
        for (const bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
            e.key.timestamp = SDL_GetTicksNS();
            e.key.windowID = windowId;
            e.key.key = key;
            e.key.scancode = code;
            e.key.down = down;
            SDL_PushEvent(&e);
        }
        return true;
    }
    if (step == "window-close") {
        SDL_Event e{};
        e.type = SDL_EVENT_QUIT;
        e.quit.timestamp = SDL_GetTicksNS();
        SDL_PushEvent(&e);
        return true;
    }
    if (prefixed(step, "palette:", rest)) {
        registry.run("view.palette");
        const std::size_t n = std::min(rest.size(), paletteQuery.size() - 1);
        paletteQuery.fill('\0');
        std::copy_n(rest.begin(), n, paletteQuery.begin());
        return true;
    }
    if (const auto n = numbersOf(step, "pick:", 2)) {
        if (!pickRequest)
            return true;
        const qor::mapedit::WorldPoint p{toFloat((*n)[0]), toFloat((*n)[1])};
        PickResult result;
        result.point = {p.x, p.y};
        const auto objects = qor::mapedit::pickAt(document, {true, false, false, false}, p, 12);
        if (!objects.objects.empty()) {
            result.objectId = *objects.objects.begin();
            result.hasObject = true;
        }
        const auto waypoints = qor::mapedit::pickAt(document, {false, false, false, true}, p, 12);
        if (!waypoints.waypoints.empty()) {
            result.waypointId = *waypoints.waypoints.begin();
            result.hasWaypoint = true;
        }
        if (const auto cell = cellOf(p.x, p.y); cell && document.walls.contains(*cell)) {
            result.wall = *cell;
            result.hasWall = true;
        }
        result.found = result.hasObject || result.hasWaypoint || result.hasWall;
        PickRequest request = *pickRequest;
        if (!request.stays)
            pickRequest.reset();
        if (request.callback)
            request.callback(result);
        return true;
    }
    if (prefixed(step, "live:", rest)) {
        if (const auto f = editor::parseLiveFields(rest)) {
            std::vector<editor::LiveUnit> units = liveUnits;
            editor::LiveUnit u;
            u.name = f->name;
            u.x = f->x;
            u.y = f->y;
            u.team = static_cast<std::uint8_t>(f->a);
            u.stockClient = f->b != 0;
            u.player = f->c != 0;
            u.id = static_cast<std::uint16_t>(0x7000 + units.size());
            if (context.things && !f->type.empty())
                if (const auto* type = context.things->find(f->type))
                    u.type = static_cast<std::uint16_t>(type - context.things->types.data() + 1);
            u.action = static_cast<std::uint8_t>(f->d);
            u.animationKey = static_cast<std::uint8_t>(f->e);
            for (int i = 0; i < 4; ++i) {
                u.colours[i] = static_cast<std::uint8_t>(f->p >> (8 * i));
                u.colours[4 + i] = static_cast<std::uint8_t>(f->q >> (8 * i));
            }
            units.push_back(std::move(u));
            updateLiveUnits(std::move(units));
        }
        return true;
    }
    for (const auto& [keyword, kind] :
         {std::pair<std::string_view, std::uint8_t>{"chat:", ChatLine::Everybody}, {"chat-team:", ChatLine::Team}}) {
        if (!prefixed(step, keyword, rest))
            continue;
        const editor::ChatArguments a = editor::parseChatArguments(rest);
        ChatLine line;
        line.kind = a.name ? kind : static_cast<std::uint8_t>(ChatLine::System);
        line.name = a.name.value_or("");
        line.text = a.text;
        chat.add(*this, std::move(line));
        return true;
    }
    if (prefixed(step, "chat-say:", rest)) {
        if (chat.send)
            chat.send(rest, false);
        return true;
    }
    if (step == "chat-focus") {
        chat.setOpen(true);
        chat.focusRequest = true;
        return true;
    }
    if (step == "chat-hide") {
        // Another panel of the Chat panel's node comes to the front.
        if (imgui && imgui->initialised())
            for (const std::string& name : imgui->dock().windowsInNodeOf("###Chat"))
                if (name != editor::dockIdentity("###Chat")) {
                    imgui->dock().focusWindow(name);
                    break;
                }
        return true;
    }
    if (prefixed(step, "theme:", rest)) {
        int theme = 0;
        if (!editor::parseTheme(rest, theme)) {
            setStatus("theme: dark, medium or light");
            return true;
        }
        if (theme != settings.theme || (imgui && theme != imgui->theme())) {
            settings.theme = theme;
            themeChanged = true;
        }
        return true;
    }
    if (step == "theme-menu") {
        themeMenuRequested = true;
        return true;
    }
    if (step == "floating:on" || step == "floating:off") {
        if (imgui)
            imgui->setFloatingPanels(step == "floating:on");
        return true;
    }
    if (step == "floating:away") {
        if (imgui)
            imgui->putAwayFloatingPanels();
        return true;
    }
    if (prefixed(step, "float:", rest)) {
        requestFloat(rest);
        return true;
    }
    if (prefixed(step, "float-shot:", rest)) {
        SDL_Log("map editor: %d floating window(s) open", imgui ? imgui->floatingWindowCount() : 0);
        if (imgui)
            imgui->shotBase = rest;
        return true;
    }
    if (prefixed(step, "layout-file:", rest)) {
        try {
            const std::vector<std::uint8_t> bytes = editor::readLayoutFile(rest);
            if (imgui && imgui->initialised())
                editor::loadLayoutText(bytes);
            setStatus("Layout read from " + rest);
        } catch (const std::exception&) {
            setStatus("Layout " + rest + " can't be read");
        }
        return true;
    }
    if (prefixed(step, "layout-save:", rest)) {
        try {
            std::size_t size = 0;
            const char* text = imgui && imgui->initialised() ? ImGui::SaveIniSettingsToMemory(&size) : "";
            qor::writeFile(rest, reinterpret_cast<const std::uint8_t*>(text), size);
            setStatus("Layout written to " + rest);
        } catch (const std::exception& e) {
            setStatus(std::string("Layout not written: ") + e.what());
        }
        return true;
    }
    return false;
}

} // namespace qorsdl
