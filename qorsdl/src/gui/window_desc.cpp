#include "qorsdl/src/gui/window_desc.h"

#include <cctype>

namespace qorsdl::gui {

namespace {

template <typename Desc>
Desc* findIn(Desc& desc, std::uint32_t wanted) {
    // An explicit stack: descriptions from files are nested at most 64 deep,
    // but screens may build deeper ones in code.
    std::vector<Desc*> pending{&desc};
    while (!pending.empty()) {
        Desc* at = pending.back();
        pending.pop_back();
        if (at->id == wanted)
            return at;
        for (auto child = at->children.rbegin(); child != at->children.rend(); ++child)
            pending.push_back(&*child);
    }
    return nullptr;
}

} // namespace

const WindowDesc* WindowDesc::find(std::uint32_t wanted) const {
    return findIn(*this, wanted);
}

WindowDesc* WindowDesc::find(std::uint32_t wanted) {
    return findIn(*this, wanted);
}

std::uint8_t windowTypeByName(std::string_view name) {
    static constexpr std::string_view kNames[] = {"USER",       "PUSHBUTTON", "RADIOBUTTON",   "CHECKBOX",
                                                  "VERTSLIDER", "HORZSLIDER", "SCROLLLISTBOX", "ENTRYFIELD",
                                                  "STATICTEXT", "PROGRESSBAR"};
    for (std::size_t i = 0; i < std::size(kNames); ++i)
        if (name == kNames[i])
            return static_cast<std::uint8_t>(i);
    return kOtherType;
}

bool isLargeFont(std::string_view font, bool fallback) {
    if (font.empty())
        return fallback;
    if (font.size() != 5)
        return false;
    static constexpr std::string_view kLarge = "large";
    for (std::size_t i = 0; i < 5; ++i)
        if (std::tolower(static_cast<unsigned char>(font[i])) != kLarge[i])
            return false;
    return true;
}

} // namespace qorsdl::gui
