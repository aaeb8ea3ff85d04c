#include "qor/core/format_error.h"

#include <utility>

namespace qor {

namespace {

std::string stepText(const FormatContext& step) {
    switch (step.kind) {
        case FormatContext::Kind::file:
            return step.name;
        case FormatContext::Kind::section:
            return "section " + step.name;
        case FormatContext::Kind::record:
            break;
    }
    std::string text = step.name;
    if (step.index)
        text += (text.empty() ? "" : " ") + std::to_string(*step.index);
    if (!step.note.empty())
        text += " (" + step.note + ")";
    return text;
}

// Whether `words` stands in the text not followed by a further digit.
bool namesWhole(const std::string& text, const std::string& words) {
    for (auto at = text.find(words); at != std::string::npos; at = text.find(words, at + 1)) {
        const std::size_t end = at + words.size();
        if (end == text.size() || text[end] < '0' || text[end] > '9')
            return true;
    }
    return false;
}

} // namespace

FormatError::FormatError(const std::string& message) : std::runtime_error(message) {}

FormatError::FormatError(const char* message) : std::runtime_error(message) {}

FormatError::FormatError(const std::string& message, std::string label, std::optional<std::uint64_t> offset)
    : std::runtime_error(message), label_(std::move(label)), offset_(offset) {}

FormatError::FormatError(const FormatError&) = default;
FormatError::FormatError(FormatError&&) noexcept = default;
FormatError& FormatError::operator=(const FormatError&) = default;
FormatError& FormatError::operator=(FormatError&&) noexcept = default;
FormatError::~FormatError() = default;

const FormatContext* FormatError::find(FormatContext::Kind kind) const noexcept {
    for (auto step = context_.rbegin(); step != context_.rend(); ++step)
        if (step->kind == kind)
            return &*step;
    return nullptr;
}

FormatError& FormatError::setLine(std::uint64_t line) noexcept {
    line_ = line;
    return *this;
}

FormatError& FormatError::within(FormatContext step, std::uint64_t base) {
    context_.insert(context_.begin(), std::move(step));
    return rebase(base);
}

FormatError& FormatError::rebase(std::uint64_t base) noexcept {
    if (offset_)
        *offset_ += base;
    return *this;
}

std::string describe(const FormatError& error) {
    std::string text;
    for (const FormatContext& step : error.context()) {
        text += stepText(step);
        text += ": ";
    }
    text += error.what();
    if (error.line()) {
        // Text readers mostly name the line in their message already.
        const std::string line = "line " + std::to_string(*error.line());
        if (!namesWhole(error.what(), line))
            text += " (" + line + ")";
    }
    // The message counts from the start of what its reader had; once the
    // file is named the offset counts from the start of the file.
    if (error.offset() && !error.context().empty() && error.context().front().kind == FormatContext::Kind::file) {
        const std::string offset = "offset " + std::to_string(*error.offset());
        if (!namesWhole(error.what(), offset))
            text += " (" + offset + " in " + error.context().front().name + ")";
    }
    return text;
}

} // namespace qor
