#pragma once
// "strings.patch": a content pack's changes to the string table, one line a
// change naming a label. The parser and the applier report every refused line
// as a problem text and never throw for bad input, so that a pack's author
// sees all problems at once; the caller keeps the changed document only when
// there were none.

#include "qor/content/csf_file.h"
#include "qor/content/problem_list.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::content {

enum class StringPatchOp : std::uint8_t {
    Set = 0,    // LABEL = text
    Append = 1, // LABEL += text
    Speech = 2, // LABEL.speech = file name
    Remove = 3, // -LABEL
};

struct StringPatchLine {
    std::string label; // as written
    StringPatchOp op = StringPatchOp::Set;
    std::u16string text; // the text, or the speech file's name; empty for Remove

    bool operator==(const StringPatchLine&) const = default;
};

struct StringPatchResult {
    std::vector<std::string> changed; // LABEL, LABEL (+), LABEL.speech, -LABEL
    std::vector<std::string> added;   // labels the patch created
    ProblemList problems;
};

// The lines in file order; unreadable lines are left out and, when `problems`
// is given, each adds one problem.
std::vector<StringPatchLine> parseStringsPatch(const std::uint8_t* data, std::size_t size, ProblemList* problems);
// Changes the document by every accepted line (also when others are refused).
StringPatchResult applyStringsPatch(CsfFile& document, const std::vector<StringPatchLine>& lines);
// Empty without lines; otherwise the header, then one line a change.
std::string writeStringsPatch(const std::vector<StringPatchLine>& lines, std::string_view header);

std::u16string unescapePatchText(std::string_view text);
std::string escapePatchText(std::u16string_view text);
// The view without C-locale white space at either end.
std::string_view trimBlanks(std::string_view text);

} // namespace qor::content
