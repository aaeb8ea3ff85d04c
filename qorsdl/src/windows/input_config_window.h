#pragma once

// The key-binding window: the controls with two key slots each, filled by
// pressing a key, a mouse button or turning the wheel; reloads from the
// user's or the factory settings; the pickup button; on leaving through its
// back button hands the new settings to its owner. 640 x 480 layout.

#include "qorsdl/src/gui/window_set.h"

#include "qor/config/config.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qorsdl {

class InputConfigWindow : public gui::WindowSet {
public:
    struct Callbacks {
        std::function<void(const qor::config::Config&)> apply;
        std::function<void()> closed;
    };
    struct Row {
        std::string control;
        std::optional<std::uint32_t> first, second;
        // The slots as loaded, and the bindings of the file that named the
        // control: a row left alone keeps them as they were.
        std::optional<std::uint32_t> loadedFirst, loadedSecond;
    };

    InputConfigWindow(gui::Resources resources, std::filesystem::path folder, Callbacks callbacks);

    std::filesystem::path folder;
    Callbacks callbacks;
    bool isOpen = false;
    qor::config::Config config;
    std::vector<Row> rows;
    gui::Window* root = nullptr;
    gui::Window* prompt = nullptr;
    int captureColumn = 0;
    int captureRow = 0;
    bool capturing = false;
    std::vector<std::function<void()>> deferred;

    // Loads the window file and the rows; a window file that cannot be read
    // is logged ("input config: ...") and the window stays closed.
    void open(const qor::config::Config& settings);
    void close(bool apply);
    void handleEvent(const SDL_Event& event, int outputWidth, int outputHeight);
    void update(std::uint64_t now);
    void draw(SDL_Renderer* renderer, int outputWidth, int outputHeight);
    bool onMessage(int message, gui::Window& sender);

    void load(const qor::config::Config& settings);
    void refreshLists();
    void scroll(int rowsBy);
    void stopCapture();
    void assign(std::uint32_t key);
    std::optional<qor::config::Config> loadFile(const std::string& name);
    std::string keyText(std::optional<std::uint32_t> key) const;
    // The settings the window would hand over now.
    qor::config::Config result() const;

    // Where log lines go (SDL's log when empty).
    std::function<void(const std::string&)> log;

private:
    qor::config::Config loaded_; // the bindings as last loaded
    void logLine(const std::string& line) const;
};

} // namespace qorsdl
