#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qor {

// One step of the way from a file down to the data an error is in.
struct FormatContext {
    enum class Kind : std::uint8_t {
        file,    // name: the file's path
        section, // name: the section's name
        record,  // name: what the record is ("object", "entry"); index: its number
    };
    Kind kind = Kind::file;
    std::string name;
    // A record's position among its siblings, the first being 0.
    std::optional<std::uint64_t> index;
    // A record's own name where it has one (a zip entry's path, a type name).
    std::string note;

    bool operator==(const FormatContext&) const = default;
};

// The exception for malformed data everywhere: its text is the whole message,
// normally "label: problem at offset N", N counted from the start of the bytes
// the failing reader had. The fields say the same for a program, and readers
// that handed on part of their bytes add where that part sits as the error
// passes out through them, so that the offset ends up counted from the start
// of the file and the context names the file, section and record.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const std::string& message);
    explicit FormatError(const char* message);
    // `offset` is where the problem is in the bytes the thrower read.
    FormatError(const std::string& message, std::string label, std::optional<std::uint64_t> offset);
    FormatError(const FormatError&);
    FormatError(FormatError&&) noexcept;
    FormatError& operator=(const FormatError&);
    FormatError& operator=(FormatError&&) noexcept;
    ~FormatError() override;

    // The name the reader gave the data it read ("ObjectData", "zip"); may be empty.
    const std::string& label() const noexcept { return label_; }
    // Where the problem is, counted from the start of the bytes of the
    // outermost reader it has passed through (the file, once a reader has
    // named it); none when the reader that threw knew no offset.
    std::optional<std::uint64_t> offset() const noexcept { return offset_; }
    // The line, the first being 1, for errors of text.
    std::optional<std::uint64_t> line() const noexcept { return line_; }
    // Outermost first.
    const std::vector<FormatContext>& context() const noexcept { return context_; }
    // The innermost step of that kind, or null.
    const FormatContext* find(FormatContext::Kind kind) const noexcept;

    FormatError& setLine(std::uint64_t line) noexcept;
    // Adds a step outside the ones already there, for a reader that handed
    // part of its bytes to another (or read a record of its own). `base` is
    // where the inner reader's bytes begin within this reader's, and moves
    // the offset by as much.
    FormatError& within(FormatContext step, std::uint64_t base = 0);
    // Moves the offset by `base` without naming a step.
    FormatError& rebase(std::uint64_t base) noexcept;

private:
    std::string label_;
    std::optional<std::uint64_t> offset_;
    std::optional<std::uint64_t> line_;
    std::vector<FormatContext> context_;
};

// The error for a person to read: the context, outermost first, then the
// message, then the line or the offset in the file when the message does not
// say them:
//   "maps/x.map: section ObjectData: object 12: object xfer: unexpected end of
//    data (need 4 bytes, have 2) at offset 40 (offset 1234 in maps/x.map)"
//   "qor.cfg: unknown key Foo (line 7)"
std::string describe(const FormatError& error);

} // namespace qor
