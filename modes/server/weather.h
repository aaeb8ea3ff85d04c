#pragma once

// The scripts' weather: rain, snow or storm with strength and wind, for one
// player or for everyone, sent as mode UI messages to the clients of this
// system that show them. Each peer's wanted weather is compared with what
// it was last sent; the tick sends the differences while the peer's
// reliable channel has room.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

struct lua_State;

namespace qor::server {
class GameHost;
}

namespace qor::modes::script {

struct Weather {
    std::uint8_t kind = 0; // 0 none, 1 rain, 2 snow, 3 storm
    std::uint8_t strength = 0;
    std::uint16_t angle = 0; // a fraction of a turn clockwise on screen from up
    std::uint8_t speed = 0;
    bool operator==(const Weather&) const = default;
};

struct PeerWeather {
    Weather wanted;
    std::uint16_t fade = 0;
    Weather sent;
    bool fresh = false;
    bool sentOnce = false;
};

// The mode's weather on the host (a client keeps its own WeatherState).
struct ModeWeather {
    bool active = false;
    bool pending = false;
    Weather everyone;
    std::uint16_t fade = 0;
    std::map<std::uint8_t, PeerWeather> peers;

    // A weather for one peer (none: everyone) with its fade in frames.
    void set(const qor::server::GameHost* host, std::optional<std::uint8_t> peer, const Weather& weather,
             std::uint16_t fadeFrames);
    // Tick step 5.
    void send(qor::server::GameHost& host);
    // A player's game is in play: it is sent its weather again, without fade.
    void resend(const qor::server::GameHost& host, std::uint8_t peer);
    // At the mode's stop: every peer that was sent a weather is sent none.
    void clear(qor::server::GameHost* host);
    // A player left: its entry goes, so that the next player on that peer
    // number starts from the weather for everyone.
    void dropPeer(std::uint8_t peer);
};

// The weather message (code 0xF8, kind 9).
std::vector<std::uint8_t> makeWeatherMessage(const Weather& weather, std::uint16_t fade);

// Whether a peer takes mode messages of the given client level (weather 1,
// draw scales 5), and whether its reliable channel is too full to add to.
bool peerTakesModeMessages(const qor::server::GameHost& host, std::uint8_t peer, std::uint16_t level = 1);
bool channelBusy(const qor::server::GameHost& host, std::uint8_t peer);

int qorWeather(lua_State* L);

} // namespace qor::modes::script
