#include "testdata/gui/window_file_writer.h"

#include "qor/core/files.h"

#include <fmt/format.h>

#include <limits>
#include <stdexcept>
#include <string_view>

namespace qor::testdata {

namespace {

using qorsdl::gui::WindowDesc;

std::string number(std::int64_t value) {
    if (value <= std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw std::invalid_argument(fmt::format("window file writer: {} cannot be written", value));
    return std::to_string(value);
}

// A value the reader gives back as written.
const std::string& checkedValue(const std::string& value, std::string_view what) {
    bool space = true; // no leading space, no runs
    for (const char c : value) {
        if (c == ';' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || (c == ' ' && space))
            throw std::invalid_argument(fmt::format("window file writer: {} \"{}\" cannot be written", what, value));
        space = c == ' ';
    }
    if (value.size() > qorsdl::gui::kMaxValueLength)
        throw std::invalid_argument(fmt::format("window file writer: {} is longer than 255 characters", what));
    return value;
}

std::string colour(std::uint32_t value) {
    if (value == qorsdl::gui::kTransparent)
        return "TRANSPARENT";
    if (value >> 24)
        throw std::invalid_argument(fmt::format("window file writer: colour {:#x} cannot be written", value));
    return fmt::format("{} {} {}", value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

template <std::size_t N>
std::string flags(std::uint32_t value, const std::array<std::string_view, N>& names, std::string_view what) {
    if (value == 0)
        return "NULL";
    if (N < 32 && (value >> N) != 0)
        throw std::invalid_argument(fmt::format("window file writer: {} bits {:#x} have no name", what, value));
    std::string out;
    for (std::size_t bit = 0; bit < N; ++bit)
        if (value & (std::uint32_t{1} << bit)) {
            if (!out.empty())
                out += '+';
            out += names[bit];
        }
    return out;
}

std::string data(const WindowDesc& desc) {
    using namespace qorsdl::gui;
    const auto wrongType = [&] {
        return std::invalid_argument(
            fmt::format("window file writer: window {} holds data its type {} does not take", desc.id, desc.type));
    };
    if (const auto* d = std::get_if<SliderData>(&desc.data)) {
        if (desc.type != kVertSlider && desc.type != kHorzSlider)
            throw wrongType();
        return number(d->minimum) + " " + number(d->maximum);
    }
    if (const auto* d = std::get_if<ListBoxData>(&desc.data)) {
        if (desc.type != kScrollListBox)
            throw wrongType();
        std::string out = number(d->first) + " " + number(d->rowHeight);
        for (const auto n : d->numbers)
            out += " " + number(n);
        return out;
    }
    if (const auto* d = std::get_if<EntryFieldData>(&desc.data)) {
        if (desc.type != kEntryField)
            throw wrongType();
        return fmt::format("{} {} {} {}", number(d->first), number(d->second), d->flag ? 1 : 0, number(d->last));
    }
    if (const auto* d = std::get_if<StaticTextData>(&desc.data)) {
        if (desc.type != kStaticText)
            throw wrongType();
        if (d->word.find(' ') != std::string::npos)
            throw std::invalid_argument("window file writer: a static text's word cannot hold a space");
        return fmt::format("{} {}{}{}", d->first ? 1 : 0, d->second ? 1 : 0, d->word.empty() ? "" : " ",
                           checkedValue(d->word, "word"));
    }
    if (const auto* d = std::get_if<RadioButtonData>(&desc.data)) {
        if (desc.type != kRadioButton)
            throw wrongType();
        return number(d->number);
    }
    return {};
}

struct Defaults {
    std::uint32_t enabled, disabled, hilite, selected, text, background;
    std::string font;
};

void writeWindow(std::string& out, const WindowDesc& desc, const Defaults& defaults, int depth) {
    using namespace qorsdl::gui;
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    const auto key = [&](std::string_view name, const std::string& value) {
        out += fmt::format("{}  {} = {};\n", indent, name, value);
    };
    if (windowTypeByName(desc.typeName) != desc.type)
        throw std::invalid_argument(
            fmt::format("window file writer: type word \"{}\" does not give type {}", desc.typeName, desc.type));
    if (desc.typeName.size() > kMaxTypeNameLength || desc.typeName.find(' ') != std::string::npos)
        throw std::invalid_argument("window file writer: type word cannot be written");
    out += fmt::format("{}WINDOW {} {} {} {} {}{}{};\n", indent, number(static_cast<std::int32_t>(desc.id)),
                       number(desc.x), number(desc.y), number(desc.width), number(desc.height),
                       desc.typeName.empty() ? "" : " ", checkedValue(desc.typeName, "type word"));
    if (desc.status)
        key("STATUS", flags(desc.status, kStatusNames, "status"));
    if (desc.style)
        key("STYLE", flags(desc.style, kStyleNames, "style"));
    if (desc.group)
        key("GROUP", number(desc.group));
    const auto colourKey = [&](std::string_view name, std::uint32_t value, std::uint32_t fallback) {
        if (value != fallback)
            key(name, colour(value));
    };
    colourKey("ENABLEDCOLOR", desc.enabledColor, defaults.enabled);
    colourKey("DISABLEDCOLOR", desc.disabledColor, defaults.disabled);
    colourKey("HILITECOLOR", desc.hiliteColor, defaults.hilite);
    colourKey("SELECTEDCOLOR", desc.selectedColor, defaults.selected);
    colourKey("TEXTCOLOR", desc.textColor, defaults.text);
    colourKey("BACKGROUNDCOLOR", desc.backgroundColor, defaults.background);
    const auto imageKey = [&](std::string_view name, const std::string& value) {
        if (value == "NULL")
            throw std::invalid_argument("window file writer: an image named NULL cannot be written");
        if (!value.empty())
            key(name, checkedValue(value, "image"));
    };
    imageKey("BACKGROUNDIMAGE", desc.backgroundImage);
    imageKey("ENABLEDIMAGE", desc.enabledImage);
    imageKey("DISABLEDIMAGE", desc.disabledImage);
    imageKey("HILITEIMAGE", desc.hiliteImage);
    imageKey("SELECTEDIMAGE", desc.selectedImage);
    if (desc.imageOffsetX || desc.imageOffsetY)
        key("IMAGEOFFSET", number(desc.imageOffsetX) + " " + number(desc.imageOffsetY));
    if (desc.font != defaults.font)
        key("FONT", checkedValue(desc.font, "font"));
    if (!desc.text.empty())
        key("TEXT", checkedValue(desc.text, "text"));
    if (!desc.tooltip.empty())
        key("TOOLTIP", checkedValue(desc.tooltip, "tooltip"));
    if (desc.data.index() != 0)
        key("DATA", data(desc));
    if (!desc.children.empty()) {
        out += indent + "  CHILD\n";
        for (const WindowDesc& child : desc.children)
            writeWindow(out, child, defaults, depth + 2);
        out += indent + "  END\n";
    }
    out += indent + "END\n";
}

} // namespace

std::string writeWindowFile(const WindowDesc& desc) {
    const Defaults defaults{desc.enabledColor, desc.disabledColor,   desc.hiliteColor, desc.selectedColor,
                            desc.textColor,    desc.backgroundColor, desc.font};
    std::string out = "// written by the fixture writer\n";
    out += "ENABLEDCOLOR = " + colour(defaults.enabled) + ";\n";
    out += "DISABLEDCOLOR = " + colour(defaults.disabled) + ";\n";
    out += "HILITECOLOR = " + colour(defaults.hilite) + ";\n";
    out += "SELECTEDCOLOR = " + colour(defaults.selected) + ";\n";
    out += "TEXTCOLOR = " + colour(defaults.text) + ";\n";
    out += "BACKGROUNDCOLOR = " + colour(defaults.background) + ";\n";
    if (!defaults.font.empty())
        out += "FONT = " + checkedValue(defaults.font, "font") + ";\n";
    writeWindow(out, desc, defaults, 0);
    return out;
}

std::filesystem::path writeWindowFileTo(const std::filesystem::path& folder, const std::string& name,
                                        const WindowDesc& desc) {
    const std::string text = writeWindowFile(desc);
    const auto path = folder / name;
    qor::writeFile(path, text.data(), text.size());
    return path;
}

WindowDesc chatEntryWindow() {
    using namespace qorsdl::gui;
    WindowDesc root;
    root.id = 9200;
    root.x = 220;
    root.y = 320;
    root.width = 200;
    root.height = 20;
    root.typeName = "USER";
    root.type = kUser;
    root.status = status::kEnabled | status::kNoInput;
    root.backgroundColor = kTransparent;
    root.enabledColor = 0x808080;
    root.textColor = 0xFFFFFF;
    root.hiliteColor = 0xC0C0C0;
    root.disabledColor = 0x404040;
    root.selectedColor = 0x202020;
    WindowDesc field = root;
    field.id = 9201;
    field.x = 0;
    field.y = 0;
    field.typeName = "ENTRYFIELD";
    field.type = kEntryField;
    field.status = status::kEnabled | status::kOneLine;
    field.backgroundColor = 0x000000;
    field.data = EntryFieldData{127, -1, false, 0};
    root.children.push_back(field);
    return root;
}

} // namespace qor::testdata
