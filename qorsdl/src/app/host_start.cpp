#include "qorsdl/src/app/host_start.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/data_loading.h"
#include "qorsdl/src/app/hosting_services.h"
#include "qorsdl/src/app/live_game.h"

#include <fmt/format.h>

namespace qorsdl {

HostSettings commandLineHost(const HostingOptions& given, bool loopback, HostSettings s) {
    s.map = given.map;
    s.port = given.port;
    s.serverName = given.serverName;
    s.gameFlags = given.modeFlags;
    s.solo = given.solo;
    s.quest = given.quest;
    s.mode = given.mod;
    if (given.timeLimit)
        s.timeLimit = given.timeLimit;
    if (given.lessons)
        s.lessonLimit = given.lessons;
    s.teamPlay = s.teamPlay || given.teams;
    if (!given.sysopPassword.empty())
        s.sysopPassword = given.sysopPassword;
    s.keepMap = given.mapOverMode;
    s.loopbackOnly = given.loopbackOnly;
    if (s.solo) {
        if (s.map.empty())
            s.map = "War01a";
        // Nobody else may join a solo game before its player does.
        s.loopbackOnly = true;
        s.port = 0;
    }
    if (loopback)
        s.loopbackOnly = true;
    return s;
}

SDL_AppResult startHosting(App& app, const LaunchOptions& o) {
    HostSettings base;
    readServerSettings(app, base);
    const HostSettings settings = commandLineHost(*o.hostSettings, app.options.loopback, base);
    setHostLog(logLine);
    try {
        app.localHost = makeLocalHost(app, settings);
    } catch (const std::exception& e) {
        logLine(fmt::format("hosting failed: {}", e.what()));
        app.localHost.reset();
        return SDL_APP_FAILURE;
    }
    const std::string address = ownHostAddress(app.localHost->boundPort());
    logLine(fmt::format("hosting {} at {}", settings.map, address));
    if (app.dedicated) {
        logLine("dedicated: no window and no player here");
        return SDL_APP_CONTINUE;
    }
    app.localHost->setFrontEnd(&app.frontEnd);
    app.localHost->setClientHooks([] { return ClientView{}; }, {});
    startLiveSession(app, address);
    if (!app.session) {
        // Nothing joined: the host must not go on running for nobody.
        LocalHost::finish(app.localHost);
        app.localHost.reset();
        return SDL_APP_FAILURE;
    }
    return SDL_APP_CONTINUE;
}

SDL_AppResult startDedicated(App& app, const LaunchOptions& o) {
    if (!o.hostSettings || o.hostSettings->solo || o.hostSettings->quest || app.options.questGame) {
        logLine("--dedicated: a solo game needs its player");
        return SDL_APP_FAILURE;
    }
    app.dedicated = true;
    // Events only: SIGINT and SIGTERM arrive as SDL_EVENT_QUIT.
    if (!SDL_Init(SDL_INIT_EVENTS)) {
        logLine(fmt::format("SDL_Init failed: {}", SDL_GetError()));
        return SDL_APP_FAILURE;
    }
    loadHostTables(app);
    return startHosting(app, o);
}

SDL_AppResult dedicatedFrame(App& app) {
    LocalHost::poll();
    pollHosting(app);
    SDL_Delay(10);
    if (!app.localHost && LocalHost::lingeringCount() == 0)
        return SDL_APP_SUCCESS;
    return SDL_APP_CONTINUE;
}

} // namespace qorsdl
