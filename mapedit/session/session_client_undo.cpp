// Undo and redo in a session: only what others left alone goes out.
#include "mapedit/session/session_client.h"
#include "mapedit/session/undo_check.h"

#include <algorithm>
#include <exception>

namespace qor::mapedit {

namespace {

constexpr std::size_t namedConflicts = 3;

} // namespace

StepResult SessionClient::undoOrRedo(const Edit& edit, const Edit& prior) {
    StepResult result;
    std::vector<Conflict> conflicts;
    Edit surviving;
    try {
        surviving = checkUndoStep(*shown_, edit, prior, conflicts);
    } catch (const std::exception& e) {
        result.error = e.what();
        return result;
    }
    result.leftCount = conflicts.size();
    if (!conflicts.empty()) {
        std::string items;
        for (std::size_t i = 0; i < std::min(conflicts.size(), namedConflicts); ++i) {
            const Conflict& c = conflicts[i];
            const std::uint32_t holder = lastEditor(c.element);
            std::string by;
            if (holder != 0 && !(helloReceived() && holder == myId()))
                by = " by " + memberName(holder);
            if (!items.empty())
                items += ", ";
            items += elementName(c.element) + " (" + c.reason + by + ")";
        }
        if (conflicts.size() > namedConflicts)
            items += " and " + std::to_string(conflicts.size() - namedConflicts) + " more";
        result.leftMessage =
            std::to_string(conflicts.size()) + " left as " + (conflicts.size() == 1 ? "it is: " : "they are: ") + items;
    }
    if (surviving.empty()) {
        result.nothingLeft = true;
        return result;
    }
    if (const auto token = submit(surviving, nullptr, &result.error)) {
        result.token = *token;
        result.sent = true;
    }
    return result;
}

} // namespace qor::mapedit
