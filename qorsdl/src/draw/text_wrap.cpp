#include "qorsdl/src/draw/text_wrap.h"

#include "qorsdl/src/draw/utf8_text.h"

#include <optional>

namespace qorsdl {
namespace {

constexpr std::uint32_t kTab = 9, kLf = 10, kCr = 13, kSpace = 32;

bool isBreak(std::uint32_t c) {
    return c == kLf || c == kCr;
}

// The bytes of code points [s, e) of a decoded text; empty when s >= e.
std::string line(const Utf8Text& t, std::size_t s, std::size_t e) {
    if (s >= e)
        return {};
    return std::string(t.text.substr(t.offsets[s], t.offsets[e] - t.offsets[s]));
}

} // namespace

std::vector<std::string> wrapText(std::string_view text, const AdvanceFunction& advance, float width) {
    const Utf8Text t(text);
    const std::size_t n = t.codePoints.size();
    std::vector<std::string> lines;
    std::size_t lineStart = 0;
    float lineWidth = 0;
    std::optional<std::size_t> lastSpace;
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < n;) {
        const std::uint32_t c = t.codePoints[i];
        if (isBreak(c)) {
            if (previous == kCr) {
                lineStart += 1; // the break is already taken
            } else {
                lines.push_back(line(t, lineStart, i));
                lineWidth = 0;
                lineStart = std::max(lineStart, i) + 1;
            }
            lastSpace.reset();
            previous = c;
            ++i;
            continue;
        }
        if (c == kTab) {
            lineWidth += advance(kTab);
            previous = c;
            ++i;
            continue;
        }
        previous = c;
        if (c == kSpace)
            lastSpace = i;
        const float w = lineWidth + advance(static_cast<char32_t>(c));
        if (width <= 0 || w <= width) {
            lineWidth = w;
            ++i;
        } else if (lastSpace) {
            const std::size_t p = *lastSpace;
            lines.push_back(line(t, lineStart, p));
            lineStart = p + 1; // the space is dropped
            lineWidth = 0;
            lastSpace.reset();
            i = p + 1;
        } else if (lineWidth > 0) {
            lines.push_back(line(t, lineStart, i));
            lineStart = i;
            lineWidth = 0; // c starts the new line
        } else {
            lineWidth = w; // alone on its line
            ++i;
        }
    }
    lines.push_back(line(t, lineStart, n));
    if (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    return lines;
}

std::vector<std::string> wrapWords(std::string_view text, const AdvanceFunction& advance, float width) {
    const Utf8Text t(text);
    const std::size_t n = t.codePoints.size();
    std::vector<std::string> lines;
    std::size_t s = 0;
    while (true) {
        std::size_t c = s, j = s;
        // The width of s .. j - 1, summed in order as j moves on.
        float sum = 0;
        std::size_t summedTo = s;
        bool atEnd = false;
        while (true) {
            while (j < n && t.codePoints[j] != kSpace)
                ++j;
            atEnd = j >= n;
            bool newline = false;
            for (std::size_t k = c; k <= j && k < n; ++k)
                if (t.codePoints[k] == kLf) {
                    j = k;
                    newline = true;
                    atEnd = false;
                    break;
                }
            for (; summedTo < j; ++summedTo)
                if (!isBreak(t.codePoints[summedTo]))
                    sum += advance(static_cast<char32_t>(t.codePoints[summedTo]));
            if (sum > width) {
                atEnd = false;
                if (c != s)
                    j = c; // the last space that fitted
                break;
            }
            if (atEnd || newline)
                break;
            c = j;
            j += 1;
        }
        lines.push_back(line(t, s, j));
        s = j + 1;
        if (s > n || atEnd)
            break;
    }
    return lines;
}

std::vector<std::string> wrapParagraphs(std::string_view text, std::size_t maxLines, const AdvanceFunction& advance,
                                        float width) {
    std::vector<std::string> lines;
    std::vector<float> partial; // partial[k]: the width of s .. s + k - 1, summed in order
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t to = text.find_first_of("\r\n", from);
        if (to == std::string_view::npos)
            to = text.size();
        const std::string_view paragraph = text.substr(from, to - from);
        from = to + 1;
        if (paragraph.empty())
            continue;
        const Utf8Text t(paragraph);
        const std::size_t n = t.codePoints.size();
        std::size_t s = 0;
        while (s < n) {
            partial.assign(1, 0.0f);
            for (std::size_t k = s; k < n; ++k)
                partial.push_back(partial.back() +
                                  (isBreak(t.codePoints[k]) ? 0.0f : advance(static_cast<char32_t>(t.codePoints[k]))));
            std::size_t e = n, next = n;
            if (!(partial[n - s] <= width)) {
                bool found = false;
                for (std::size_t p = n - 1; p >= s + 1; --p)
                    if (t.codePoints[p] == kSpace && partial[p - s] <= width) {
                        e = p;
                        next = p + 1;
                        found = true;
                        break;
                    }
                if (!found) {
                    std::size_t q = s;
                    while (q < n && partial[q + 1 - s] <= width)
                        ++q;
                    if (q == s && t.codePoints[q] != kSpace) {
                        // Wider than the width by itself: a line of its own,
                        // so that the text still moves on.
                        e = s + 1;
                        next = s + 1;
                    } else {
                        e = q;
                        next = q < n && t.codePoints[q] == kSpace ? q + 1 : q;
                    }
                }
            }
            if (lines.size() >= maxLines)
                return lines;
            lines.push_back(line(t, s, e));
            s = next;
        }
    }
    return lines;
}

} // namespace qorsdl
