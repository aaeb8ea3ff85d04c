#pragma once

// A console link over plain members, standing in for the application.

#include "qorsdl/src/console/console_link.h"

#include "qor/strings/string_table.h"
#include "testdata/string_table_writer.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace qorsdl::test {

// A string table of a few labels, one string each.
inline qor::strings::StringTable stringTable(const std::vector<std::pair<std::string, std::u16string>>& entries) {
    const auto count = static_cast<std::uint32_t>(entries.size());
    qor::testdata::CsfWriter writer(3, count, count);
    for (const auto& [label, text] : entries)
        writer.label(label, 1).text(text);
    return qor::strings::StringTable(writer.out.b.data(), writer.out.b.size());
}

class FakeLink : public ConsoleLink {
public:
    ConsoleState consoleState;
    std::filesystem::path folder;
    bool quit = false;
    bool hosting = false;
    bool playing = false;
    std::vector<std::pair<std::string, Lines>> hostLines;
    std::vector<ConsolePlayer> table;
    std::vector<std::string> sent;
    bool left = false;
    int optionsOpened = 0;
    bool fps = false, gui = true, soft = true;
    std::int32_t gammaLevel = 1;
    float viewZoom = 1;
    std::pair<std::int32_t, std::int32_t> mode{1024, 768};
    bool bloom = true, perPixel = true, smooth = true, hdSpell = false;
    std::optional<float> bloomAmount;
    std::optional<std::uint8_t> savedPending;
    bool editSession = false;

    ConsoleState& state() override { return consoleState; }
    std::filesystem::path gameFolder() const override { return folder; }
    std::string version() const override { return "0.1.0"; }
    void requestQuit() override { quit = true; }
    bool hostCommand(const std::string& line, Lines done) override {
        if (!hosting)
            return false;
        hostLines.emplace_back(line, std::move(done));
        return true;
    }
    bool inGame() const override { return playing; }
    std::vector<ConsolePlayer> players() const override { return table; }
    void sendText(const std::string& text) override { sent.push_back(text); }
    std::set<std::uint16_t> muted;
    std::optional<ConsoleGame> joined;
    std::optional<ConsoleGame> game() const override { return joined; }
    // The charges test as the inventory holds it: engaged, count, maximum.
    std::optional<std::tuple<bool, std::int32_t, std::int32_t>> charges;
    void setChargesTest(std::optional<std::pair<std::int32_t, std::int32_t>> values) override {
        charges =
            values ? std::make_tuple(true, values->first, values->second)
                   : std::make_tuple(false, charges ? std::get<1>(*charges) : 3, charges ? std::get<2>(*charges) : 8);
    }
    std::set<std::uint16_t>* mutedPlayers() override { return &muted; }
    void leaveGame() override { left = true; }
    void openOptions() override { ++optionsOpened; }
    std::uint16_t me = 0;
    std::int32_t frame = 0;
    std::map<std::string, std::uint16_t> typeIds;
    std::uint16_t localPlayer() const override { return me; }
    std::int32_t gameFrame() const override { return frame; }
    std::uint16_t typeIdByName(const std::string& name) const override {
        const auto it = typeIds.find(name);
        return it == typeIds.end() ? 0 : it->second;
    }
    bool* appSwitch(AppSwitch which) override {
        switch (which) {
            case AppSwitch::FrameRate:
                return &fps;
            case AppSwitch::RenderGui:
                return &gui;
            case AppSwitch::SoftEdges:
                return &soft;
            default:
                return nullptr;
        }
    }
    std::int32_t* gamma() override { return &gammaLevel; }
    float* zoom() override { return &viewZoom; }
    std::pair<std::int32_t, std::int32_t> videoMode() const override { return mode; }
    std::optional<bool> bloomOn() const override { return bloom; }
    void setBloom(bool on, std::optional<float> amount) override {
        bloom = on;
        if (amount)
            bloomAmount = amount;
    }
    std::optional<bool> gridLightOn() const override { return !perPixel; }
    void setGridLight(bool on) override { perPixel = !on; }
    std::optional<bool> stockEffectsOn() const override { return !smooth && !hdSpell; }
    void setStockEffects(bool on) override { smooth = hdSpell = !on; }
    void savePendingView(std::uint8_t view) override { savedPending = view; }
    bool inEditSession() const override { return editSession; }
    bool setVideoMode(const std::string& size) override {
        int w = 0, h = 0;
        if (std::sscanf(size.c_str(), "%d%*[x ]%d", &w, &h) != 2 || w <= 0 || h <= 0)
            return false;
        mode = {w, h};
        return true;
    }
};

} // namespace qorsdl::test
