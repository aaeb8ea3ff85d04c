#include "qorcontent/checks/check_text.h"

#include "qorcontent/checks/map_cycle_check.h"
#include "qorcontent/checks/mode_manifest_check.h"
#include "qorcontent/checks/motd_check.h"
#include "qorcontent/checks/rule_set_check.h"
#include "qorcontent/checks/window_file_check.h"

namespace videotools::content {

TextCheck checkText(TextKind kind, std::string_view text, const GameFiles& files, const std::filesystem::path& file) {
    switch (kind) {
        case TextKind::ruleSet:
            return checkRuleSet(text, files);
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

} // namespace videotools::content
