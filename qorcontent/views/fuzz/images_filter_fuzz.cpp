// Random filter texts, choices, clicks and keys over 60,000 slots (20,000
// of video.bag, the rest extra pack slots): no crash, every listed slot
// below the slot count and ascending, and the current slot and the anchor a
// slot or -1.
//
// Input: records of one opcode byte and its bytes: 0 a filter text (a
// length byte, then the text), 1 the type and HD choices, 2 "Edited only",
// 3 a click (two position bytes and the Shift/Ctrl bits), 4 Down/Up, 5
// select a slot (three bytes).
#include "qorcontent/views/images_view.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace videotools::gui;

constexpr std::size_t kSlots = 60'000;
constexpr std::size_t kBagSlots = 20'000;

SlotFacts facts() {
    SlotFacts f;
    f.count = kSlots;
    f.bagCount = kBagSlots;
    f.packOpen = true;
    f.name = [](std::int32_t s) {
        return static_cast<std::size_t>(s) < kBagSlots ? "img" + std::to_string(s) + ".pcx" : std::string();
    };
    f.type = [](std::int32_t s) { return static_cast<std::uint8_t>(s % 11); };
    f.hasHd = [](std::int32_t s) { return s % 3 == 0; };
    f.edited = [](std::int32_t s) { return s % 97 == 0; };
    return f;
}

void check(const ImagesView& view) {
    std::int64_t last = -1;
    for (const std::int32_t s : view.filtered) {
        if (s < 0 || static_cast<std::size_t>(s) >= kSlots || s <= last)
            std::abort();
        last = s;
    }
    for (const std::int32_t s : {view.current, view.anchor})
        if (s < -1 || s >= static_cast<std::int64_t>(kSlots))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Settings settings;
    static Session session{nullptr, nullptr, settings, 1.0f};
    static const SlotFacts slots = facts();
    ImagesView view{session};
    SlotFilter filter;
    std::size_t i = 0;
    auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
    int steps = 0;
    while (i < size && steps++ < 64) {
        switch (next() % 6) {
            case 0: {
                const std::size_t n = std::min<std::size_t>(next() % 128, size - i);
                filter.text.assign(reinterpret_cast<const char*>(data + i), n);
                if (const auto nul = filter.text.find('\0'); nul != std::string::npos)
                    filter.text.resize(nul); // the text box holds no NUL
                i += n;
                break;
            }
            case 1:
                filter.type = static_cast<std::int32_t>(next() % 10) - 1;
                filter.hd = next() % 3;
                break;
            case 2:
                filter.editedOnly = !filter.editedOnly;
                break;
            case 3: {
                const std::size_t pos = (static_cast<std::size_t>(next()) << 8) | next();
                const std::uint8_t keys = next();
                view.click(pos, keys & 1, keys & 2);
                break;
            }
            case 4: {
                const std::uint8_t keys = next();
                view.step(keys & 1, keys & 2);
                break;
            }
            case 5: {
                const std::int32_t slot =
                    static_cast<std::int32_t>(((next() << 16) | (next() << 8) | next()) % (kSlots + 10)) - 5;
                if (slot >= -1 && static_cast<std::size_t>(slot) < kSlots)
                    view.select(slot);
                break;
            }
        }
        view.filtered = filterSlots(filter, slots);
        check(view);
    }
    return 0;
}
