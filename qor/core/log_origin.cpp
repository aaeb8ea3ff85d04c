#include "qor/core/log_origin.h"

namespace qor {
namespace {

thread_local bool scriptLines = false;

} // namespace

ScriptLogLines::ScriptLogLines() : before_(scriptLines) {
    scriptLines = true;
}

ScriptLogLines::~ScriptLogLines() {
    scriptLines = before_;
}

bool loggingScriptLines() {
    return scriptLines;
}

} // namespace qor
