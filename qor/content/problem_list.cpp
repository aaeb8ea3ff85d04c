#include "qor/content/problem_list.h"

namespace qor::content {

void ProblemList::push_back(std::string text) {
    ++count_;
    if (kept_.size() >= kKept)
        return;
    if (text.size() > kMaxTextBytes) {
        std::size_t cut = kMaxTextBytes - 3;
        // Not within a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
        text += "...";
    }
    kept_.push_back(std::move(text));
}

void ProblemList::append(const ProblemList& other) {
    for (const std::string& text : other.kept_)
        push_back(text);
    count_ += other.notKept();
}

void ProblemList::appendTo(std::vector<std::string>& lines, std::string_view prefix) const {
    appendTo(lines, prefix, prefix);
}

void ProblemList::appendTo(std::vector<std::string>& lines, std::string_view prefix,
                           std::string_view countPrefix) const {
    for (const std::string& text : kept_)
        lines.push_back(std::string(prefix) + text);
    if (const std::size_t more = notKept())
        lines.push_back(std::string(countPrefix) + "and " + std::to_string(more) + " more problem" +
                        (more == 1 ? "" : "s"));
}

std::string quotedStart(std::string_view text) {
    constexpr std::size_t kQuoted = 60;
    if (text.size() <= kQuoted)
        return std::string(text);
    std::size_t cut = kQuoted;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut)) + "...";
}

} // namespace qor::content
