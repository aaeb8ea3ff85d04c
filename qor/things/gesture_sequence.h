#pragma once

#include <cstdint>
#include <vector>

namespace qor::things {

// Spoken gestures that may be absent (no chant, or one that broke), read as
// an optional list. Unlike an optional it keeps its list's storage when it
// is dropped, so the chants of a long game reuse one buffer each: a chant
// started, spoken and finished allocates nothing once warm.
class GestureSequence {
public:
    bool has_value() const { return present_; }
    explicit operator bool() const { return present_; }
    const std::vector<std::uint8_t>& operator*() const { return gestures_; }
    std::vector<std::uint8_t>& operator*() { return gestures_; }
    const std::vector<std::uint8_t>* operator->() const { return &gestures_; }
    std::vector<std::uint8_t>* operator->() { return &gestures_; }
    // Starts an empty sequence.
    std::vector<std::uint8_t>& emplace() {
        gestures_.clear();
        present_ = true;
        return gestures_;
    }
    void reset() {
        gestures_.clear();
        present_ = false;
    }

private:
    // Empty whenever present_ is false.
    std::vector<std::uint8_t> gestures_;
    bool present_ = false;
};

} // namespace qor::things
