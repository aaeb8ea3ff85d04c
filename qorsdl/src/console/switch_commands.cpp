// The program's own switches under "qorsdl" and the 3D view's command.
#include "mapedit/pending_overlay.h"
#include "qorsdl/src/console/command_table.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace qorsdl {
namespace {

using Command = Console::Command;

Command own(std::string name, std::string help, Action action) {
    Command c;
    c.name = std::move(name);
    c.flags = Console::Own;
    c.help = std::move(help);
    c.action = std::move(action);
    return c;
}

// A number as strtof reads it, but a word such as "nan" or "inf" that reads
// as no finite number counts as 0, so that the clamps after it hold.
float finiteNumber(const std::string& word) {
    const float value = std::strtof(word.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0f;
}

long integer(const std::string& word) {
    return std::strtol(word.c_str(), nullptr, 10);
}

Action plainSwitch(Console& console, std::string name, std::function<bool*()> member) {
    return [&console, name = std::move(name), member = std::move(member)](const std::vector<std::string>& words) {
        bool* flag = member();
        if (!flag) {
            console.print(name + ": not in QoR Core yet", 2);
            return;
        }
        *flag = switchValue(words, *flag);
        console.reportSwitch(name, *flag);
    };
}

} // namespace

std::vector<Command> ownSwitches(Console& console, ConsoleLink& link) {
    Console& c = console;
    auto app = [&link](AppSwitch which) { return [&link, which] { return link.appSwitch(which); }; };
    std::vector<Command> list;
    list.push_back(own("softedges", "[on|off]: the sight's soft edge this session (Options' Soft Shadow Edge)",
                       plainSwitch(c, "softedges", app(AppSwitch::SoftEdges))));
    list.push_back(own("fade", "[on|off]: what leaves sight fades out this session (Options' Fade Objects)",
                       plainSwitch(c, "fade", app(AppSwitch::Fade))));
    list.push_back(own("walls",
                       "classic [on|off]: the game's own wall culling (cuts at the view's edges, corners cut through)",
                       [&c, &link](const std::vector<std::string>& words) {
                           if (words.empty() || words[0] != "classic") {
                               c.print("qorsdl walls classic [on|off]", 15);
                               return;
                           }
                           bool& walls = link.state().classicWalls;
                           walls = switchValue({words.begin() + 1, words.end()}, walls);
                           c.reportSwitch("walls classic", walls);
                       }));
    list.push_back(
        own("nameplates", "[on|off]: names over players", plainSwitch(c, "nameplates", app(AppSwitch::NamePlates))));
    list.push_back(own("pending",
                       "[shaded|final|hidden]: a map editor session's edits not yet published, in the game: greyed "
                       "(shaded), as they will look (final), or not shown (hidden); remembered",
                       [&c, &link](const std::vector<std::string>& words) {
                           auto& view = link.state().pendingView;
                           if (!words.empty()) {
                               std::string all;
                               for (const auto& w : words)
                                   all += w;
                               const auto value = qor::mapedit::parsePendingView(all);
                               if (!value) {
                                   c.print("qorsdl pending [shaded|final|hidden]", 15);
                                   return;
                               }
                               view = *value;
                               link.savePendingView(view);
                           }
                           // The view applies to a session's edits: outside one the line says so.
                           c.print(std::string("pending changes: ") + qor::mapedit::pendingViewName(view) +
                                       (link.inEditSession() ? "" : " (in a map editor session)"),
                                   15);
                       }));
    list.push_back(
        own("fps", "[on|off]: the frame-rate counter (--no-fps)", plainSwitch(c, "fps", app(AppSwitch::FrameRate))));
    list.push_back(own("killfeed", "[on|off|test]: the kill feed (Options' Kill Feed); test shows three kills",
                       [&link, toggle = plainSwitch(c, "killfeed", [&link] {
                                   bool* feed = link.appSwitch(AppSwitch::KillFeed);
                                   return feed ? feed : &link.state().killFeed;
                               })](const std::vector<std::string>& words) {
                           if (words.empty() || words[0] != "test" || !link.inGame()) {
                               toggle(words);
                               return;
                           }
                           // Three made-up kills, all the local player's: by a hammer,
                           // by fire with its own help, and by an unseen crossbow.
                           const std::uint16_t me = link.localPlayer();
                           const std::int32_t now = link.gameFrame();
                           auto& kills = link.state().kills;
                           addKill(kills, {me, 0, me, link.typeIdByName("WarHammer"), 1, now});
                           addKill(kills, {me, me, me, 1, 2, now});
                           addKill(kills, {0, 0, me, link.typeIdByName("CrossBow"), 1, now});
                       }));
    list.push_back(own("banner", "test [defeat]: the game-over banner with made-up words",
                       [&c, &link](const std::vector<std::string>& words) {
                           if (words.empty() || words[0] != "test" || !c.strings)
                               return;
                           const bool defeat = words.size() > 1 && words[1] == "defeat";
                           std::string text = c.text("cdecode.c:TimeLimitReached") +
                                              c.text(defeat ? "cdecode.c:DM_Loss" : "cdecode.c:DM_MaleVictory");
                           for (auto p = text.find('%'); p != std::string::npos && p + 1 < text.size();
                                p = text.find('%', p + 1))
                               if (text[p + 1] == 's') {
                                   text.replace(p, 2, "Bramble");
                                   break;
                               }
                           link.state().banner = Banner{std::move(text), defeat, SDL_GetTicks()};
                       }));
    list.push_back(own("charges", "test [N MAX] | off: the weapon panel's charges bar and count with made-up numbers",
                       [&link](const std::vector<std::string>& words) {
                           if (words.empty() || words[0] != "test") {
                               link.setChargesTest(std::nullopt);
                               return;
                           }
                           const auto number = [&words](std::size_t i, long otherwise) {
                               const long n = words.size() > i ? integer(words[i]) : otherwise;
                               return static_cast<std::int32_t>(
                                   std::clamp<long>(n, std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max()));
                           };
                           link.setChargesTest({{number(1, 3), number(2, 8)}});
                       }));
    list.push_back(own("gamma", "[1-10]: the brightness (Insert / Delete; qorcore.cfg's Gamma)",
                       [&c, &link](const std::vector<std::string>& words) {
                           std::int32_t* gamma = link.gamma();
                           std::int32_t level = gamma ? *gamma : 1;
                           if (!words.empty()) {
                               level = static_cast<std::int32_t>(std::clamp<long>(integer(words[0]), 1, 10));
                               if (gamma)
                                   *gamma = level;
                           }
                           c.print("gamma " + std::to_string(level) +
                                       (link.gammaShader() ? "" : " (needs the GPU renderer's shaders)"),
                                   15);
                       }));
    list.push_back(own("hdimages", "[on|off]: images from the HD image pack (Options' Use HD Images, --hd-images)",
                       [&c, &link](const std::vector<std::string>& words) {
                           if (!link.hdPackKnown()) {
                               c.print(
                                   "no image pack (video_hd.qxp beside qorcore.exe or in the game folder, or "
                                   "--image-pack)",
                                   2);
                               return;
                           }
                           const auto current = link.hdImagesOn();
                           if (!current) {
                               c.print("hdimages: not in QoR Core yet", 2);
                               return;
                           }
                           link.setHdImages(switchValue(words, *current));
                           c.reportSwitch("hdimages", link.hdImagesOn().value_or(false));
                       }));
    list.push_back(own("bloom", "[on|off|0-1]: bloom, or how much (--no-bloom, --bloom N)",
                       [&c, &link](const std::vector<std::string>& words) {
                           const auto current = link.bloomOn();
                           if (!current) {
                               c.print("bloom: not in QoR Core yet", 2);
                               return;
                           }
                           if (!words.empty() && !words[0].empty() &&
                               (std::isdigit(static_cast<unsigned char>(words[0][0])) || words[0][0] == '.')) {
                               const float amount = std::clamp(finiteNumber(words[0]), 0.0f, 1.0f);
                               link.setBloom(true, amount);
                               char text[64];
                               std::snprintf(text, sizeof text, "bloom %f", static_cast<double>(amount));
                               c.print(text, 15);
                               return;
                           }
                           link.setBloom(switchValue(words, *current), std::nullopt);
                           c.reportSwitch("bloom", link.bloomOn().value_or(false));
                       }));
    list.push_back(own("gridlight", "[on|off]: the game's light grid instead of per-pixel (--grid-light)",
                       [&c, &link](const std::vector<std::string>& words) {
                           const auto current = link.gridLightOn();
                           if (!current) {
                               c.print("gridlight: not in QoR Core yet", 2);
                               return;
                           }
                           link.setGridLight(switchValue(words, *current));
                           c.reportSwitch("gridlight", link.gridLightOn().value_or(false));
                       }));
    list.push_back(
        own("stockeffects",
            "[on|off]: the effects' pixel shapes and sprites: Smooth FX and HD Spell FX off (--stock-effects)",
            [&c, &link](const std::vector<std::string>& words) {
                const auto current = link.stockEffectsOn();
                if (!current) {
                    c.print("stockeffects: not in QoR Core yet", 2);
                    return;
                }
                link.setStockEffects(switchValue(words, *current));
                c.reportSwitch("stockeffects", link.stockEffectsOn().value_or(false));
            }));
    list.push_back(own("videomode", "WxH: how much of the world a game shows (--video-mode)",
                       [&c, &link](const std::vector<std::string>& words) {
                           if (!words.empty() && link.setVideoMode(words[0]))
                               return;
                           const auto [w, h] = link.videoMode();
                           c.print("videomode " + std::to_string(w) + "x" + std::to_string(h), 15);
                       }));
    list.push_back(
        own("videosize", "N: the game window, 40-100% (--video-size)", [&link](const std::vector<std::string>& words) {
            if (!words.empty())
                link.setVideoSize(static_cast<std::int32_t>(std::clamp<long>(integer(words[0]), 40, 100)));
        }));
    list.push_back(own("zoom", "Z: the viewer's zoom (--zoom; a game's view is fixed)",
                       [&c, &link](const std::vector<std::string>& words) {
                           float* zoom = link.zoom();
                           if (link.inGame() || !zoom) {
                               c.print("a game's view is fixed: videomode / videosize", 2);
                               return;
                           }
                           if (!words.empty())
                               *zoom = std::clamp(finiteNumber(words[0]), 0.125f, 16.0f);
                       }));
    list.push_back(own(
        "renderer", "which one is drawing (--gpu / --no-gpu, at start)", [&c, &link](const std::vector<std::string>&) {
            c.print("renderer " + link.rendererName() + (link.hasShaders() ? ", with QoR Core's shaders" : ""), 15);
        }));
    return list;
}

Command view3dCommand(Console& console, ConsoleLink& link) {
    return own("view3d", "[on|off] | tilt [DEGREES] | walls [PERCENT]: the world in first person",
               [&console, &link](const std::vector<std::string>& words) {
                   auto& s = link.state();
                   if (!words.empty() && words[0] == "tilt") {
                       float angle = 0;
                       if (words.size() > 1) {
                           const float degrees = finiteNumber(words[1]);
                           if (degrees < 0) {
                               s.view3dTilt = 0;
                               angle = 0;
                           } else if (degrees > 60) {
                               s.view3dTilt = 1.7320509f;
                               angle = 60;
                           } else {
                               s.view3dTilt = std::tan(degrees * 0.017453292f);
                               angle = std::atan(s.view3dTilt) * 57.29578f;
                           }
                       } else {
                           angle = std::atan(s.view3dTilt) * 57.29578f;
                       }
                       console.print("view3d tilt " + std::to_string(std::lround(angle)), 15);
                       return;
                   }
                   if (!words.empty() && words[0] == "walls") {
                       if (words.size() > 1)
                           s.view3dWalls = std::clamp(finiteNumber(words[1]) / 100.0f, 0.0f, 1.0f);
                       console.print("view3d walls " + std::to_string(std::lround(100 * s.view3dWalls)), 15);
                       return;
                   }
                   s.view3d = switchValue(words, s.view3d);
                   console.reportSwitch("view3d", s.view3d);
               });
}

} // namespace qorsdl
