#include "qorcontent/checks/check_text.h"

#include "qorcontent/checks/map_cycle_check.h"
#include "qorcontent/checks/mode_manifest_check.h"
#include "qorcontent/checks/motd_check.h"
#include "qorcontent/checks/rule_set_check.h"
#include "qorcontent/checks/window_file_check.h"

#include <string>

namespace videotools::content {

namespace {

TextCheck dispatch(TextKind kind, std::string_view text, const GameFiles& files, const std::filesystem::path& file) {
    switch (kind) {
        case TextKind::ruleSet:
            return checkRuleSet(text, files, file);
        case TextKind::mapCycle:
            return checkMapCycle(text, files);
        case TextKind::messageOfTheDay:
            return checkMessageOfTheDay(text);
        case TextKind::windowFile:
            return checkWindowFile(text, files);
        case TextKind::modeManifest:
            return checkModeManifest(text, file.parent_path());
        default:
            return {};
    }
}

// A problem is one line of the list: a line break that a reader's message
// quotes from the text (a bad escape, a path) is shown as its escape.
std::string oneLine(const std::string& problem) {
    std::string out;
    out.reserve(problem.size());
    for (char c : problem) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

} // namespace

TextCheck checkText(TextKind kind, std::string_view text, const GameFiles& files, const std::filesystem::path& file) {
    TextCheck check = dispatch(kind, text, files, file);
    for (std::string& problem : check.problems)
        problem = oneLine(problem);
    return check;
}

} // namespace videotools::content
