#include "qorsdl/src/gui/window_file.h"

#include "qor/core/files.h"
#include "qor/core/format_error.h"

#include <fmt/format.h>

#include <cctype>
#include <utility>

namespace qorsdl::gui {

namespace {

bool isSpace(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::int32_t part(const std::vector<std::string_view>& parts, std::size_t i) {
    return i < parts.size() ? readNumber(parts[i]) : 0;
}

std::int16_t low16(std::int32_t n) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(n));
}

std::string imageName(std::string value) {
    return value == "NULL" ? std::string() : value;
}

void storeData(WindowDesc& desc, const std::string& value) {
    const auto parts = valueParts(value);
    switch (desc.type) {
        case kRadioButton:
            desc.data = RadioButtonData{part(parts, 0)};
            break;
        case kVertSlider:
        case kHorzSlider:
            desc.data = SliderData{part(parts, 0), part(parts, 1)};
            break;
        case kScrollListBox: {
            ListBoxData data;
            data.first = low16(part(parts, 0));
            data.rowHeight = low16(part(parts, 1));
            for (std::size_t i = 0; i < data.numbers.size(); ++i)
                data.numbers[i] = part(parts, i + 2);
            desc.data = data;
            break;
        }
        case kEntryField:
            desc.data =
                EntryFieldData{low16(part(parts, 0)), parts.size() >= 2 ? low16(part(parts, 1)) : std::int16_t{-1},
                               part(parts, 2) != 0, part(parts, 3)};
            break;
        case kStaticText:
            desc.data = StaticTextData{part(parts, 0) != 0, part(parts, 1) != 0,
                                       parts.size() >= 3 ? std::string(parts[2]) : std::string()};
            break;
        default:
            break;
    }
}

} // namespace

std::vector<std::string_view> valueParts(std::string_view value) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at < value.size()) {
        while (at < value.size() && value[at] == ' ')
            ++at;
        const std::size_t begin = at;
        while (at < value.size() && value[at] != ' ')
            ++at;
        if (at > begin)
            parts.push_back(value.substr(begin, at - begin));
    }
    return parts;
}

std::int32_t readNumber(std::string_view text) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    std::int64_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        magnitude = std::min<std::int64_t>(magnitude * 10 + (text[at] - '0'), 2147483647);
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::uint32_t readColour(std::string_view value) {
    if (value == "TRANSPARENT")
        return kTransparent;
    const auto parts = valueParts(value);
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(part(parts, i)) & 0xFF; };
    return byte(0) | byte(1) << 8 | byte(2) << 16;
}

template <std::size_t N>
std::uint32_t readFlags(std::string_view value, const std::array<std::string_view, N>& names) {
    if (value.size() >= 4 && value.substr(0, 4) == "NULL")
        return 0;
    std::uint32_t flags = 0;
    std::size_t at = 0;
    while (at <= value.size()) {
        std::size_t end = value.find('+', at);
        if (end == std::string_view::npos)
            end = value.size();
        const std::string_view name = value.substr(at, end - at);
        if (!name.empty())
            for (std::size_t bit = 0; bit < N; ++bit)
                if (equalsIgnoringCase(name, names[bit]))
                    flags |= std::uint32_t{1} << bit;
        at = end + 1;
    }
    return flags;
}

template std::uint32_t readFlags(std::string_view, const std::array<std::string_view, 16>&);
template std::uint32_t readFlags(std::string_view, const std::array<std::string_view, 13>&);

bool WindowFileParser::nextToken() {
    while (at_ < bytes_.size() && isSpace(bytes_[at_]))
        ++at_;
    if (at_ >= bytes_.size())
        return false;
    const std::size_t begin = at_;
    while (at_ < bytes_.size() && !isSpace(bytes_[at_]))
        ++at_;
    word_.assign(reinterpret_cast<const char*>(bytes_.data() + begin), at_ - begin);
    return true;
}

std::string WindowFileParser::readValue() {
    while (at_ < bytes_.size() && isSpace(bytes_[at_]))
        ++at_;
    std::string value;
    while (at_ < bytes_.size() && value.size() < kMaxValueLength) {
        const std::uint8_t c = bytes_[at_++];
        if (c == ';')
            break;
        value.push_back(isSpace(c) ? ' ' : static_cast<char>(c));
    }
    return value;
}

void WindowFileParser::fail(const std::string& message) const {
    throw qor::FormatError("window file: " + message, "window file", at_);
}

WindowDesc WindowFileParser::parse() {
    while (nextToken()) {
        const std::string& word = word_;
        int colour = -1;
        if (word == "FONT") {
            nextToken();
            defaultFont_ = readValue();
            continue;
        }
        if (word == "ENABLEDCOLOR")
            colour = kEnabled;
        else if (word == "DISABLEDCOLOR")
            colour = kDisabled;
        else if (word == "HILITECOLOR")
            colour = kHilite;
        else if (word == "SELECTEDCOLOR")
            colour = kSelected;
        else if (word == "TEXTCOLOR")
            colour = kText;
        else if (word == "BACKGROUNDCOLOR")
            colour = kBackground;
        else if (word == "WINDOW")
            return parseWindow(1);
        else if (word == "END")
            break;
        if (colour >= 0) {
            nextToken();
            defaults_[static_cast<std::size_t>(colour)] = readColour(readValue());
        }
    }
    fail("no WINDOW");
}

WindowDesc WindowFileParser::parseWindow(int depth) {
    if (depth > kMaxWindowDepth)
        fail(fmt::format("windows nested deeper than {}", kMaxWindowDepth));
    WindowDesc desc;
    desc.enabledColor = defaults_[kEnabled];
    desc.disabledColor = defaults_[kDisabled];
    desc.hiliteColor = defaults_[kHilite];
    desc.selectedColor = defaults_[kSelected];
    desc.textColor = defaults_[kText];
    desc.backgroundColor = defaults_[kBackground];
    desc.font = defaultFont_;

    const std::string header = readValue();
    const auto parts = valueParts(header);
    desc.id = static_cast<std::uint32_t>(part(parts, 0));
    desc.x = part(parts, 1);
    desc.y = part(parts, 2);
    desc.width = part(parts, 3);
    desc.height = part(parts, 4);
    if (parts.size() >= 6)
        desc.typeName = std::string(parts[5].substr(0, kMaxTypeNameLength));
    desc.type = windowTypeByName(desc.typeName);

    while (true) {
        if (!nextToken()) {
            if (word_ == "END")
                return desc;
            fail(fmt::format("ends inside window {}", static_cast<std::int32_t>(desc.id)));
        }
        const std::string word = word_;
        if (word == "END")
            return desc;
        if (word == "CHILD") {
            parseChildren(desc, depth);
            continue;
        }
        if (word == "DATA") {
            nextToken();
            storeData(desc, readValue());
            continue;
        }
        std::uint32_t* colour = nullptr;
        std::string* text = nullptr;
        bool image = false;
        if (word == "STATUS") {
            nextToken();
            desc.status = readFlags(readValue(), kStatusNames);
            continue;
        }
        if (word == "STYLE") {
            nextToken();
            desc.style = readFlags(readValue(), kStyleNames);
            continue;
        }
        if (word == "GROUP") {
            nextToken();
            desc.group = part(valueParts(readValue()), 0);
            continue;
        }
        if (word == "IMAGEOFFSET") {
            nextToken();
            const std::string value = readValue(); // the parts view it
            const auto offsets = valueParts(value);
            desc.imageOffsetX = part(offsets, 0);
            desc.imageOffsetY = part(offsets, 1);
            continue;
        }
        if (word == "BACKGROUNDCOLOR")
            colour = &desc.backgroundColor;
        else if (word == "ENABLEDCOLOR")
            colour = &desc.enabledColor;
        else if (word == "DISABLEDCOLOR")
            colour = &desc.disabledColor;
        else if (word == "HILITECOLOR")
            colour = &desc.hiliteColor;
        else if (word == "SELECTEDCOLOR")
            colour = &desc.selectedColor;
        else if (word == "TEXTCOLOR")
            colour = &desc.textColor;
        else if (word == "BACKGROUNDIMAGE")
            text = &desc.backgroundImage, image = true;
        else if (word == "ENABLEDIMAGE")
            text = &desc.enabledImage, image = true;
        else if (word == "DISABLEDIMAGE")
            text = &desc.disabledImage, image = true;
        else if (word == "HILITEIMAGE")
            text = &desc.hiliteImage, image = true;
        else if (word == "SELECTEDIMAGE")
            text = &desc.selectedImage, image = true;
        else if (word == "TEXT")
            text = &desc.text;
        else if (word == "FONT")
            text = &desc.font;
        else if (word == "TOOLTIP")
            text = &desc.tooltip;
        if (colour) {
            nextToken();
            *colour = readColour(readValue());
        } else if (text) {
            nextToken();
            *text = image ? imageName(readValue()) : readValue();
        } else {
            readValue(); // an unknown key: its value is skipped
        }
    }
}

void WindowFileParser::parseChildren(WindowDesc& parent, int depth) {
    while (nextToken()) {
        const std::string word = word_;
        int colour = -1;
        if (word == "END")
            return;
        if (word == "WINDOW") {
            parent.children.push_back(parseWindow(depth + 1));
            continue;
        }
        if (word == "ENABLEDCOLOR")
            colour = kEnabled;
        else if (word == "DISABLEDCOLOR")
            colour = kDisabled;
        else if (word == "HILITECOLOR")
            colour = kHilite;
        else if (word == "SELECTEDCOLOR")
            colour = kSelected;
        else if (word == "TEXTCOLOR")
            colour = kText;
        if (colour >= 0) {
            nextToken();
            defaults_[static_cast<std::size_t>(colour)] = readColour(readValue());
        }
    }
}

WindowDesc parseWindowFile(std::span<const std::uint8_t> bytes) {
    return WindowFileParser(bytes).parse();
}

WindowDesc parseWindowFile(std::string_view text) {
    return parseWindowFile(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

WindowDesc loadWindowFile(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = qor::readFile(path, qor::kMaxGameFileBytes);
    return parseWindowFile(std::span<const std::uint8_t>(bytes));
}

} // namespace qorsdl::gui
