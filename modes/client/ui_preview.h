#pragma once

// A mod's UI running without a game, for the mod editor: a UI script client
// without a network client, fed the mod's UI script, its assets and a
// made-up player; test messages and views from the mod's ui/preview.luau
// that the editor sends on demand; and a log of what the UI would send to a
// server.

#include "modes/client/script_ui_client.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::modes::script {

struct UiPreviewTest {
    std::string name;
    bool isView = false;
    std::vector<std::uint8_t> bytes; // empty when the entry has an error
    std::string error;
};

inline constexpr std::size_t kMaxPreviewTests = 64;
inline constexpr std::size_t kMaxPreviewLog = 64;

class UiPreview {
public:
    UiPreview();
    ~UiPreview();
    UiPreview(const UiPreview&) = delete;
    UiPreview& operator=(const UiPreview&) = delete;

    void setTextMeasurer(std::function<std::int32_t(std::string_view)> measurer);
    void setThings(const qor::things::ThingDb* db) { things = db; }
    void load(const std::string& modeId, const std::string& modeName, std::string_view uiSource,
              std::optional<std::string_view> previewSource, int uiApi, std::shared_ptr<const ModAssets> assets);
    bool sendTest(std::size_t index);
    std::vector<std::string> takeLog();

    void frame(std::uint64_t nowMs);
    bool click(std::string_view window, float x, float y, int button);
    bool key(std::string_view window, std::string_view keyName);
    bool drag(std::string_view window, std::uint8_t phase, float x, float y, int button);
    bool mouseUp(std::string_view window, float x, float y, int button);
    bool wheel(std::string_view window, float x, float y, int steps);
    void setMouse(bool has, float x, float y);
    const std::vector<UiWindow>& windows() const;
    const UiWindow* windowAt(float x, float y) const;
    const std::vector<UiTooltipLine>& tooltipLines() const;
    const std::vector<UiLabel>& labels() const;
    int uiApi() const;
    std::shared_ptr<const ModAssets> assets() const;
    bool running() const;
    const std::string& errorText() const;
    const std::string& modeName() const;

    // The editor lists these.
    std::vector<UiPreviewTest> tests;
    std::string testsError;

private:
    void loadTests(std::string_view source);
    void onUiSent(std::span<const std::uint8_t> message);
    void addLine(std::string line);

    std::unique_ptr<ScriptUiClient> client_;
    std::function<std::int32_t(std::string_view)> textMeasurer_;
    const qor::things::ThingDb* things = nullptr;
    std::vector<std::string> log_;
};

} // namespace qor::modes::script
