#pragma once

// The live key bindings: the stock settings the program uses, the keys that
// are down now, and for every control the bindings that name it. Key codes
// are the settings file's (keyboard scan codes below 0x10000, mouse buttons
// and wheel from 0x10000); a control index is a position in the control
// table, not the control's id number. Main thread only.

#include "qor/config/config.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl {

inline constexpr std::uint32_t kMouseLeft = 0x10000;
inline constexpr std::uint32_t kMouseMiddle = 0x10001;
inline constexpr std::uint32_t kMouseRight = 0x10002;
inline constexpr std::uint32_t kWheelUp = 0x10003;
inline constexpr std::uint32_t kWheelDown = 0x10004;

// The key code of a physical key on a US layout; none for keys the settings
// file cannot name (Pause, the GUI keys, F13 and above ...).
std::optional<std::uint32_t> keyOfScancode(SDL_Scancode scancode);
// Buttons 1 (left), 2 (middle) and 3 (right); none for any other.
std::optional<std::uint32_t> keyOfMouseButton(int button);
// The position of a control in the control table (exact name), or -1.
int controlIndex(std::string_view name);

class Bindings {
public:
    qor::config::Config config;
    std::set<std::uint32_t> heldKeys;
    std::vector<std::vector<std::size_t>> controlBindings;
    bool translucentConsole = true;

    Bindings() = default;
    explicit Bindings(qor::config::Config stock);

    // Records the key as down; the controls of every binding that holds the
    // key and whose keys are all down, in file order. A chord fires on
    // whichever of its keys goes down last.
    std::vector<std::string> press(std::uint32_t key);
    void release(std::uint32_t key);
    bool held(int control) const;
    bool held(std::string_view control) const;
    std::uint32_t pickupKey() const;
    // Recomputes the per-control lists and the console's translucency from
    // config; whoever replaces config empties heldKeys first.
    void rebuild();

private:
    bool allDown(const qor::config::Binding& binding) const;
};

} // namespace qorsdl
