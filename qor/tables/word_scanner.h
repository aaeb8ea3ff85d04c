#pragma once

#include <cstddef>
#include <string_view>

namespace qor::things {

// The words of a text table: runs of bytes between separators, as each table
// defines them. The last word counts even with nothing after it. With line
// comments on, "//" inside a word drops the word and the rest of its line.
template <bool (*IsSeparator)(char) noexcept, bool LineComments>
class WordScanner {
public:
    explicit WordScanner(std::string_view text) : text_(text) {}

    // The next word, or false at the end of the text.
    bool next(std::string_view& word) {
        for (;;) {
            while (pos_ < text_.size() && IsSeparator(text_[pos_]))
                ++pos_;
            if (pos_ >= text_.size())
                return false;
            const std::size_t start = pos_;
            bool comment = false;
            while (pos_ < text_.size() && !IsSeparator(text_[pos_])) {
                if (LineComments && text_[pos_] == '/' && pos_ > start && text_[pos_ - 1] == '/') {
                    comment = true;
                    break;
                }
                ++pos_;
            }
            if (!comment) {
                word = text_.substr(start, pos_ - start);
                return true;
            }
            skipLine();
        }
    }

    // Moves to the next line feed, or to the end.
    void skipLine() {
        const std::size_t lf = text_.find('\n', pos_);
        pos_ = lf == std::string_view::npos ? text_.size() : lf;
    }

protected:
    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace qor::things
