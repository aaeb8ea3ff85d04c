#include "testdata/mods/sample_mods.h"

#include "testdata/sound_files.h"

#include "qor/archive/png_writer.h"
#include "qor/core/files.h"
#include "qor/json/json_text.h"

#include <string>
#include <utility>

namespace qor::testdata {

namespace {

namespace fs = std::filesystem;

// A mode.json of the given members, values already JSON text.
std::string jsonObject(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string out = "{\n";
    for (std::size_t i = 0; i < members.size(); ++i)
        out += "  " + qor::json::quote(members[i].first) + ": " + members[i].second +
               (i + 1 < members.size() ? ",\n" : "\n");
    return out + "}\n";
}

std::string text(std::string_view value) {
    return qor::json::quote(value);
}

void put(std::vector<fs::path>& written, const fs::path& path, std::string_view content) {
    fs::create_directories(path.parent_path());
    qor::writeFile(path, content.data(), content.size());
    written.push_back(path);
}

void put(std::vector<fs::path>& written, const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    qor::writeFile(path, bytes.data(), bytes.size());
    written.push_back(path);
}

std::vector<std::uint8_t> picture(int size) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / (size - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (size - 1));
            p[2] = 0x80;
            p[3] = 0xFF;
        }
    return qor::encodePng(size, size, pixels.data());
}

constexpr std::string_view kServer = "-- A mode's server script that does nothing.\nlocal mode = {}\nreturn mode\n";

// The sample mode: it keeps the names its onJoin sees and answers the console
// line "joined" with them; every player in play is greeted with a say view
// to all and asked "Pick a side" (red or blue); "fault" makes every tick fail from then on; a
// reload that keeps state carries the names over. Its start makes the teams
// "Red" and "Blue" and each joining player goes on one in turn; "units"
// answers the players' names from their units, "teams" each team's name
// and player count, "mt" the first number of a seeded stream; "ring" makes
// eight barrels round the first player's unit, "haste" hastes it for 900
// frames and "gold" gives it 77 gold.
constexpr std::string_view kSampleServer = R"(-- The sample mode's server script.
local mode = {}
local names = {}
local ticked = false
local faulty = false

function mode.configure(ctx)
    qor.log(`configure (rounds {ctx.options.rounds}, up to {ctx.maxPlayers} players)`)
    return { maxPlayers = 8 }
end

function mode.start()
    qor.log(`start with {#names} names kept`)
    if #qor.teams() == 0 then
        qor.createTeam("Red", 1)
        qor.createTeam("Blue", 2)
    end
end

function mode.tick(frame)
    if not ticked then
        ticked = true
        qor.log(`first tick at frame {frame}`)
    end
    if faulty then
        error("the sample's tick fails on purpose")
    end
end

function mode.onJoin(player)
    table.insert(names, player.name or `peer {player.peer}`)
    qor.log(`{player.name} joined`)
    local teams = qor.teams()
    if player.unit and #teams > 0 then
        qor.joinTeam(player.unit, teams[(#names - 1) % #teams + 1].id)
    end
end

-- Every player in play is greeted and asked for a side.
function mode.playerReady(player)
    qor.sayAll(`Welcome, {player.name or "stranger"}!`)
    qor.choice(player.peer, "Pick a side", { "red", "blue" })
end

function mode.onChoice(player, index)
    local side = index == 1 and "red" or "blue"
    qor.log(`{player.name} picked {side}`)
    qor.say(player.peer, `You play for {side}.`)
end

function mode.console(line)
    if line == "joined" then
        return names
    elseif line == "units" then
        local out = {}
        for _, id in qor.units() do
            local unit = qor.object(id)
            local player = unit and unit.peer and qor.player(unit.peer)
            table.insert(out, player and player.name or `unit {id}`)
        end
        return out
    elseif line == "teams" then
        local out = {}
        for _, team in qor.teams() do
            table.insert(out, `{team.name} {team.players}`)
        end
        return out
    elseif line == "mt" then
        return tostring(qor.mt19937(5489):next())
    elseif line == "ring" or line == "haste" or line == "gold" then
        local unit = qor.players()[1] and qor.players()[1].unit
        if not unit then
            return "no player"
        end
        if line == "ring" then
            local x, y = qor.position(unit)
            local made = 0
            for i = 0, 7 do
                local dx, dy = qor.directionVector(i * 32)
                if qor.create("MovableBarrel", x + dx * 60, y + dy * 60) then
                    made += 1
                end
            end
            return tostring(made)
        elseif line == "haste" then
            qor.enchant(unit, "ENCHANT_HASTED", 900)
            return `{qor.enchanted(unit, "ENCHANT_HASTED")} {qor.enchantTime(unit, "ENCHANT_HASTED")}`
        else
            qor.setGold(unit, 77, true)
            return tostring(qor.gold(unit))
        end
    elseif line == "fault" then
        faulty = true
        return "sample: the tick fails from now on"
    end
    return nil
end

function mode.save()
    return { names = names }
end

function mode.restore(state)
    names = state.names
end

return mode
)";

// A syntax fault on the second line.
constexpr std::string_view kBadServer = "local mode = {}\nlocal broken = = 1\nreturn mode\n";
constexpr std::string_view kUi = "-- The sample mode's screen.\nlocal ui = {}\nreturn ui\n";

// The UI sample: a framed window that greets the server once and shows what
// the server answers.
constexpr std::string_view kUiSampleServer = R"(-- The UI sample's server script: it answers its players' UIs.
local mode = {}

function mode.onUiMessage(player, value)
    qor.log(`a = {value.a} from peer {player.peer}`)
    qor.send(player.peer, { text = "hello from the server", unit = player.unit })
end

-- "decal" lays the mod's picture on the floor.
function mode.console(line)
    if line == "decal" then
        return tostring(qor.decal("picture", 100, 100))
    end
    return nil
end

return mode
)";

constexpr std::string_view kUiSampleUi = R"(-- The UI sample's screen.
local ui = {}
local shown = "waiting for the server"
local greeted = false

function ui.start()
    qor.window("main", { title = "UI sample", x = 20, y = 40, w = 200, h = 100 })
end

function ui.draw(window)
    if not greeted then
        greeted = true
        qor.send({ a = 1 })
    end
    qor.box(0, 0, 200, 100, { 0, 0, 0, 160 })
    qor.outline(0, 0, 200, 100, "gold")
    qor.text(qor.mode(), 8, 8, "bright")
    qor.text(shown, 8, 28, "white")
    qor.image("picture", 160, 8, 32, 32)
end

-- The server's answer: shown in the window, with a chime and a label over
-- our player's unit.
function ui.onMessage(value)
    if type(value) == "table" and value.text then
        shown = tostring(value.text)
        qor.sound("sounds/chime")
        if value.unit then
            qor.label(value.unit, "you", "green")
        end
    end
end

return ui
)";

// The mode screen's sample (UI API 5): a framed "Scores" window filled
// magenta, a tooltip over it, and a label over our unit once the server
// names it.
constexpr std::string_view kUiScreenServer = R"(-- The UI screen sample's server script: it names each player's unit.
local mode = {}

function mode.onUiMessage(player, value)
    qor.send(player.peer, { unit = player.unit })
end

return mode
)";

constexpr std::string_view kUiScreenUi = R"(-- The UI screen sample's screen.
local ui = {}
local asked = false

function ui.start()
    qor.window("scores", { title = "Scores", x = 120, y = 140, w = 400, h = 200 })
end

function ui.draw(window)
    if not asked then
        asked = true
        qor.send({ hello = true })
    end
    qor.box(0, 0, 400, 200, { 255, 0, 255, 255 })
    qor.text("Scores", 8, 8, "white")
    qor.tooltip({ "The scores", { "magenta all over", "bright" } })
end

function ui.onMessage(value)
    if type(value) == "table" and value.unit then
        -- High over the unit: clear of the window in the middle.
        qor.label(value.unit, "you", "green", { offset = 200 })
    end
end

return ui
)";

// The UI sample's test messages for the mod editor's preview.
constexpr std::string_view kUiSamplePreview = R"(-- What the preview can send to the UI sample's screen.
return {
    { name = "hello", message = { text = "hello from the preview" } },
    { name = "welcome", view = { kind = "say", text = "Welcome!" } },
}
)";

} // namespace

std::vector<fs::path> writeSampleMods(const fs::path& mods) {
    std::vector<fs::path> written;
    put(written, mods / "sample" / "mode.json",
        jsonObject(
            {{"api", "1"},
             {"id", text("sample")},
             {"name", text("Sample")},
             {"description", text("A mode with a server script and nothing else.")},
             {"players", "[1, 8]"},
             {"options", "[{\"key\": \"rounds\", \"kind\": \"number\", \"min\": 1, \"max\": 9, \"default\": 3}]"}}));
    put(written, mods / "sample" / "server" / "main.luau", kSampleServer);

    put(written, mods / "bad_script" / "mode.json",
        jsonObject({{"api", "1"}, {"id", text("bad_script")}, {"name", text("Bad script")}}));
    put(written, mods / "bad_script" / "server" / "main.luau", kBadServer);

    put(written, mods / "uisample" / "mode.json",
        jsonObject({{"api", "1"},
                    {"id", text("uisample")},
                    {"name", text("UI sample")},
                    {"ui", text("ui/main.luau")},
                    {"uiApi", "3"},
                    {"stockClients", "false"}}));
    put(written, mods / "uisample" / "server" / "main.luau", kUiSampleServer);
    put(written, mods / "uisample" / "ui" / "main.luau", kUiSampleUi);
    put(written, mods / "uisample" / "ui" / "preview.luau", kUiSamplePreview);
    put(written, mods / "uisample" / "assets" / "picture.png", picture(16));
    put(written, mods / "uisample" / "assets" / "sounds" / "chime.wav", pcm16Wave(22050, 1, sine(440, 22050, 2205, 1)));

    put(written, mods / "uiscreen" / "mode.json",
        jsonObject({{"api", "1"},
                    {"id", text("uiscreen")},
                    {"name", text("UI screen")},
                    {"ui", text("ui/main.luau")},
                    {"uiApi", "5"},
                    {"stockClients", "false"}}));
    put(written, mods / "uiscreen" / "server" / "main.luau", kUiScreenServer);
    put(written, mods / "uiscreen" / "ui" / "main.luau", kUiScreenUi);

    // Broken on its third line: a value missing its quotes.
    std::string broken = jsonObject({{"api", "1"}, {"id", "bad_json"}});
    put(written, mods / "bad_json" / "mode.json", broken);
    put(written, mods / "bad_json" / "server" / "main.luau", kServer);

    put(written, mods / "no_server" / "mode.json", jsonObject({{"api", "1"}, {"id", text("no_server")}}));

    put(written, mods / "bad_asset" / "mode.json",
        jsonObject({{"api", "1"}, {"id", text("bad_asset")}, {"ui", text("ui/main.luau")}, {"uiApi", "2"}}));
    put(written, mods / "bad_asset" / "server" / "main.luau", kServer);
    put(written, mods / "bad_asset" / "ui" / "main.luau", kUi);
    put(written, mods / "bad_asset" / "assets" / "Icon.png", picture(8));

    // Generator modules whose names are refused: a capital letter, and the
    // name of a built-in module. The mods load; hosting one fails when its
    // scripts load, as only a mod with a map prefix reads its "gen" folder.
    put(written, mods / "gen_bad" / "mode.json",
        jsonObject({{"api", "1"}, {"id", text("gen_bad")}, {"mapPrefix", text("GB")}}));
    put(written, mods / "gen_bad" / "server" / "main.luau", kServer);
    put(written, mods / "gen_bad" / "gen" / "Rooms.luau", "return {}\n");
    put(written, mods / "gen_builtin" / "mode.json",
        jsonObject({{"api", "1"}, {"id", text("gen_builtin")}, {"mapPrefix", text("GI")}}));
    put(written, mods / "gen_builtin" / "server" / "main.luau", kServer);
    put(written, mods / "gen_builtin" / "gen" / "layout.luau", "return {}\n");
    return written;
}

} // namespace qor::testdata
