#pragma once

// The Delving mode's screen: the run panel in the lower right (the deepest
// delves between runs, the run's map during one, the bonus line), and the
// campfire's and the altar's choices. Everything it shows comes from the
// bound Delving client, which the host fills; the only things it hands back
// are the two choices, which the client sends.

#include "qorsdl/src/mode_screens/delve_choices.h"
#include "qorsdl/src/mode_screens/delve_run_panel.h"
#include "qorsdl/src/mode_screens/mode_ui.h"

#include <optional>
#include <string_view>
#include <vector>

namespace qor::client {
class DelveClient;
}

namespace qorsdl {

struct ModeUiEntry;

class DelveUi : public ModeUi {
public:
    explicit DelveUi(ModeScreenLink& link);
    ~DelveUi() override;
    DelveUi(const DelveUi&) = delete;
    DelveUi& operator=(const DelveUi&) = delete;

    void bind(qor::modes::ClientMode* mode) override;
    bool handleEvent(ModeScreenLink& link, const SDL_Event& event, int width, int height, float hudScale) override;
    void update(ModeScreenLink& link) override;
    void drawScreen(ModeScreenLink& link, SDL_Renderer* renderer, const HudFrame& frame) override;
    bool fake(ModeScreenLink& link, std::string_view switchWord) override;
    // A delve has no quest to go on with: the game-over screen says what
    // its buttons do in a run.
    std::optional<GameOverText> gameOverText() override;

    qor::client::DelveClient* client() const { return client_; }
    DelveMapPanel& runPanel() { return run_; }

private:
    // The panels take the link's font and settings as they are now: the
    // application may load its font after it made its screens.
    void refresh(ModeScreenLink& link);
    void pointAtClient();

    DelveMapPanel run_;
    CampfirePanel campfire_;
    AltarPanel altar_;
    qor::client::DelveClient* client_ = nullptr;
    // A run was on when last looked at: its end gives the bars back.
    bool inRun_ = false;
};

// The sample scenes of the four test switches, written into the client as
// if the host had sent them; false for any other word.
bool playDelveSample(qor::client::DelveClient& client, std::string_view switchWord);

// The Delving screen's entry: "delve", its four test switches.
void registerModeUi_delve(std::vector<ModeUiEntry>& table);

} // namespace qorsdl
