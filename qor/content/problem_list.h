#pragma once
// The problems of one file: every one counted, the first few kept as texts.
// A patch file of millions of bad lines costs its count, not a text a line,
// and a kept text quotes at most a bounded start of what it names.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qor::content {

class ProblemList {
public:
    // Texts kept of one file; the rest are only counted.
    static constexpr std::size_t kKept = 20;
    // The most of one kept text; a longer one ends in "...".
    static constexpr std::size_t kMaxTextBytes = 400;

    using value_type = std::string;
    using const_iterator = std::vector<std::string>::const_iterator;
    using iterator = const_iterator;

    ProblemList() = default;
    ProblemList(std::initializer_list<std::string> texts) {
        for (const std::string& text : texts)
            push_back(text);
    }

    void push_back(std::string text);
    // Counts a problem and makes its text only while texts are kept.
    template <typename MakeText>
    void add(MakeText&& makeText) {
        if (kept_.size() < kKept)
            push_back(makeText());
        else
            ++count_;
    }

    // Another list's problems after these: its texts while these keep texts,
    // all of them counted.
    void append(const ProblemList& other);

    // All the problems counted, kept or not.
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // How many were counted without a text.
    std::size_t notKept() const { return count_ - kept_.size(); }

    const std::vector<std::string>& kept() const { return kept_; }
    const_iterator begin() const { return kept_.begin(); }
    const_iterator end() const { return kept_.end(); }
    const std::string& operator[](std::size_t i) const { return kept_[i]; }
    const std::string& front() const { return kept_.front(); }
    const std::string& back() const { return kept_.back(); }

    // The kept texts, each with prefix in front, then, when some were only
    // counted, one line "<countPrefix>and N more problems" (countPrefix is
    // prefix unless given).
    void appendTo(std::vector<std::string>& lines, std::string_view prefix = {}) const;
    void appendTo(std::vector<std::string>& lines, std::string_view prefix, std::string_view countPrefix) const;

    // Equal when every problem was kept and the texts are these.
    friend bool operator==(const ProblemList& a, const std::vector<std::string>& b) {
        return a.count_ == b.size() && a.kept_ == b;
    }

private:
    std::vector<std::string> kept_;
    std::size_t count_ = 0;
};

// The first bytes of text for quoting in a problem (at most 60, then "...").
std::string quotedStart(std::string_view text);

} // namespace qor::content
