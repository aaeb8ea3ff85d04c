// The co-op campaign's screen over a co-op client without a host: random
// co-op messages (raw, and built by the encoders so that whole character
// files and scene commands arrive) through the client's handler, then the
// screen's frame with a recording host-client interface and a temporary
// players folder. Nothing may crash, no voice may name a path, and nothing
// may be written but the kept character in that folder's "Save".
#include "qorsdl/src/mode_screens/coop_screen.h"
#include "qorsdl/src/mode_screens/mode_screen_link.h"

#include "client/headless_client.h"
#include "modes/coop/client/coop_client.h"
#include "server/world/host_client.h"
#include "testdata/fuzz_input.h"
#include "testdata/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace coop = qor::coop;

struct Recorder : qor::server::HostClient {
    void playVoice(std::string_view file, int) override {
        if (!qorsdl::plainVoiceName(file))
            std::abort();
    }
};

struct Link : qorsdl::ModeScreenLink {
    Recorder cinematics;
    qor::client::HeadlessClient* client = nullptr;
    std::filesystem::path folder;
    bool open = false;
    std::int64_t frameNumber() const override { return 0; }
    qor::client::HeadlessClient* networkClient() override { return client; }
    qor::server::HostClient* cinematicsLink() override { return &cinematics; }
    bool chapterScreenOpen() const override { return open; }
    std::filesystem::path characterFile() const override { return folder / "Save" / "Hero.plr"; }
    std::filesystem::path playersFolder() const override { return folder; }
    std::optional<std::array<float, 2>> unitPosition(std::uint16_t code) const override {
        return std::array<float, 2>{static_cast<float>(code), static_cast<float>(code) / 2};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qor::testdata::FuzzInput in{data, size};
    qor::testdata::TempFolder folder("qor-coop-fuzz");
    qor::client::HeadlessClient client{qor::client::PlayerProfile{}, nullptr, {}, {}};
    coop::CoopClient coopClient{client};
    Link link;
    link.client = &client;
    link.folder = folder.path();
    qorsdl::CoopUi screen{link};
    screen.bind(&coopClient);
    const auto receive = [&client](const std::vector<std::uint8_t>& m) {
        if (const auto it = client.modeHandlers.find(coop::kCoopCode); it != client.modeHandlers.end())
            it->second(m);
    };
    for (int step = 0; step < 48 && in.size > 0; ++step) {
        switch (in.take<std::uint8_t>() % 5) {
            case 0: { // raw: kind, length and up to 255 bytes
                std::vector<std::uint8_t> m{coop::kCoopCode, in.take<std::uint8_t>()};
                const std::size_t n = std::min<std::size_t>(in.take<std::uint8_t>(), in.size);
                m.push_back(static_cast<std::uint8_t>(n));
                m.push_back(0);
                m.insert(m.end(), in.data, in.data + n);
                in.data += n;
                in.size -= n;
                receive(m);
                break;
            }
            case 1: {
                coop::CoopState s;
                s.partySize = in.take<std::uint8_t>();
                s.isHost = in.take<std::uint8_t>() & 1;
                s.characterHeld = true;
                receive(coop::encodeState(s));
                break;
            }
            case 2: {
                coop::CinematicEvent e;
                e.event = in.take<std::uint8_t>() % 12;
                e.arg = in.take<std::uint8_t>();
                e.value = in.take<std::uint16_t>();
                e.subject = in.take<std::uint16_t>();
                const std::size_t n = std::min<std::size_t>(in.take<std::uint8_t>() % 80, in.size);
                e.text.assign(reinterpret_cast<const char*>(in.data), n);
                in.data += n;
                in.size -= n;
                receive(coop::encodeSceneEvent(e));
                break;
            }
            case 3: { // a character file of the input's bytes
                const std::size_t n = std::min<std::size_t>(in.take<std::uint16_t>() % 3000, in.size);
                const std::vector<std::uint8_t> file(in.data, in.data + n);
                in.data += n;
                in.size -= n;
                for (const auto& chunk : coop::encodeCharacterChunks(file))
                    receive(chunk);
                break;
            }
            default:
                link.open = in.take<std::uint8_t>() & 1;
                receive(coop::encodeWaitCount(in.take<std::uint8_t>(), in.take<std::uint8_t>()));
                screen.update(link);
                screen.drawScreen(link, nullptr, qorsdl::HudFrame{});
                screen.tick(link);
                break;
        }
    }
    screen.bind(nullptr);
    // The only file the screen may write is the kept character beside the
    // player's, in the players folder's "Save".
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
        if (entry.is_regular_file() && entry.path().parent_path() != folder.path() / "Save")
            std::abort();
    return 0;
}
