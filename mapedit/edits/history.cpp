#include "mapedit/edits/history.h"

#include "mapedit/edits/apply_edit.h"

namespace qor::mapedit {

void History::record(Edit edit, Edit inverse) {
    if (edit.empty())
        return;
    if (position < steps.size()) {
        if (savedMark >= 0 && dropped + position < static_cast<std::uint64_t>(savedMark))
            savedMark = -1;
        for (std::size_t i = position; i < steps.size(); ++i)
            totalBytes -= steps[i].bytes;
        steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(position), steps.end());
    }
    const std::uint64_t bytes = editSize(edit) + editSize(inverse);
    steps.push_back({std::move(edit), std::move(inverse), bytes});
    totalBytes += bytes;
    ++position;
    ++revision;
    trim();
}

void History::apply(MapDocument& doc, const Edit& edit) {
    if (edit.empty())
        return;
    Edit inverse = mapedit::apply(doc, edit);
    record(edit, std::move(inverse));
}

std::string History::undo(MapDocument& doc) {
    if (position == 0)
        return {};
    const Step& step = steps[position - 1];
    mapedit::apply(doc, step.inverse);
    --position;
    ++revision;
    return step.edit.label;
}

std::string History::redo(MapDocument& doc) {
    if (position == steps.size())
        return {};
    const Step& step = steps[position];
    mapedit::apply(doc, step.edit);
    ++position;
    ++revision;
    return step.edit.label;
}

bool History::stepBack() {
    if (position == 0)
        return false;
    --position;
    ++revision;
    return true;
}

bool History::stepForward() {
    if (position == steps.size())
        return false;
    ++position;
    ++revision;
    return true;
}

void History::clear() {
    steps.clear();
    ++revision;
    position = 0;
    dropped = 0;
    savedMark = 0;
    totalBytes = 0;
}

void History::replaceStep(std::uint64_t k, Edit edit, Edit inverse) {
    if (k == 0 || k > position)
        return;
    Step& step = steps[position - k];
    const std::uint64_t bytes = editSize(edit) + editSize(inverse);
    totalBytes = totalBytes - step.bytes + bytes;
    step = {std::move(edit), std::move(inverse), bytes};
}

void History::trim() {
    if (totalBytes <= budget)
        return;
    std::uint64_t n = 0;
    while (totalBytes > budget && n + 1 < position)
        totalBytes -= steps[n++].bytes;
    if (n == 0)
        return;
    steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(n));
    position -= n;
    dropped += n;
    if (savedMark >= 0 && static_cast<std::uint64_t>(savedMark) < dropped)
        savedMark = -1;
}

} // namespace qor::mapedit
