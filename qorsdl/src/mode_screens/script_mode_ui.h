#pragma once

// The one screen of every scripted mode: it fits the mod's 640 x 480 UI
// into the window, keeps the mode's UI script client in step each frame,
// draws its windows, pictures, labels and tooltip, plays its sounds, and
// turns input into the UI script's calls. Everything it draws comes from the
// host's script: sizes, indices and texts are checked where they are used.

#include "qorsdl/src/mode_screens/mode_ui.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::modes::script {
class ScriptUiClient;
struct ModAssets;
struct DecalEntry;
struct UiWindow;
} // namespace qor::modes::script

namespace qorsdl {

// The virtual screen in the output: pixels per unit and the corner.
struct UiFit {
    float scale = 1;
    float offsetX = 0, offsetY = 0;
};
UiFit fitVirtualScreen(int width, int height);

// A label's box on the screen, the thing it names and the label's index.
struct LabelBox {
    float x = 0, y = 0, w = 0, h = 0;
    std::uint16_t thing = 0;
    std::uint16_t label = 0;
};
// Lowest on the screen first, then each box moved up above an earlier one
// it overlaps (at most 8 passes a box).
void spreadLabelBoxes(std::vector<LabelBox>& boxes);

// A world picture's drawn size and alpha (0 to 1) at a time (SDL ms).
struct PictureLook {
    float size = 0;
    float alpha = 1;
};
PictureLook pictureLook(const qor::modes::script::DecalEntry& picture, std::uint64_t nowMs);

// Whether a line of that pixel width and length is drawn as a plain line
// (else as a quad).
bool plainLine(float widthPixels, float lengthPixels);

// The UI script's name of a key, or empty for a key it is not given.
std::string_view uiKeyName(SDL_Keycode key);

class ScriptModeUi : public ModeUi {
public:
    struct Drag {
        std::string id;
        int button = 1; // 1 left, 2 right
        std::array<float, 2> start{}, current{}, last{}, grab{};
        bool moved = false;
        int serial = 0;
        bool operator==(const Drag&) const = default;
    };
    // What the panel search found.
    struct Hit {
        std::string id;
        float x = 0, y = 0;
        bool inside = false; // in the panel's own rectangle, not only its title bar
    };

    explicit ScriptModeUi(ModeScreenLink& link);
    ~ScriptModeUi() override;
    ScriptModeUi(const ScriptModeUi&) = delete;
    ScriptModeUi& operator=(const ScriptModeUi&) = delete;

    void bind(qor::modes::ClientMode* mode) override;
    bool handleEvent(ModeScreenLink& link, const SDL_Event& event, int width, int height, float hudScale) override;
    bool mouseReleased(ModeScreenLink& link, const SDL_Event& event) override;
    void focusLost(ModeScreenLink& link) override;
    void update(ModeScreenLink& link) override;
    void drawOverWorld(ModeScreenLink& link, SDL_Renderer* renderer) override;
    void drawOverlay(ModeScreenLink& link, SDL_Renderer* renderer) override;
    void drawHud(ModeScreenLink& link, SDL_Renderer* renderer, const HudFrame& frame) override;
    void drawScreen(ModeScreenLink& link, SDL_Renderer* renderer, const HudFrame& frame) override;
    void drawTooltip(ModeScreenLink& link, SDL_Renderer* renderer, const HudFrame& frame) override;
    bool hover(ModeScreenLink& link, float x, float y) override;

    // The panel search at a point (UI units; the pixel for the windows'
    // test): a mouse search counts titled panels' title bars too.
    std::optional<Hit> panelAt(float x, float y, float pixelX, float pixelY, bool mouse) const;
    // The thing of the clickable label at the pixel, if any.
    std::optional<std::uint16_t> labelAt(float x, float y) const;

    qor::modes::script::ScriptUiClient* client() const { return client_; }
    const UiFit& fit() const { return fit_; }
    const std::optional<Drag>& drag() const { return drag_; }
    const std::vector<LabelBox>& labelBoxes() const { return labelBoxes_; }
    // The texture of an image asset, made on first use (null: none).
    SDL_Texture* texture(SDL_Renderer* renderer, int index);
    std::size_t cachedTextures() const { return textures_.size(); }

private:
    void layout(const HudFrame& frame);
    void playSounds();
    void drawPanels(SDL_Renderer* renderer, bool hudLayer);
    void drawPanel(SDL_Renderer* renderer, const qor::modes::script::UiWindow& window);
    void dropTextures();
    bool dragValid() const;
    std::array<float, 2> toUi(float x, float y) const;
    void callDrag(const Drag& drag, std::uint8_t phase, std::array<float, 2> at);

    ModeScreenLink& link_;
    qor::modes::script::ScriptUiClient* client_ = nullptr;
    UiFit fit_;
    int textSize_ = 10;
    float uiMouseX_ = -1, uiMouseY_ = -1;
    float mouseX_ = -100000, mouseY_ = -100000;
    bool laidOut_ = false;
    std::int64_t layoutFrame_ = -1;
    std::optional<Drag> drag_;
    float wheelRest_ = 0;
    std::vector<LabelBox> labelBoxes_;
    std::int64_t labelFrame_ = -1;
    std::map<int, SDL_Texture*> textures_;
    std::shared_ptr<const qor::modes::script::ModAssets> imageSet_;
};

} // namespace qorsdl
