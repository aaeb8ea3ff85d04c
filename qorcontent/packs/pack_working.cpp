#include "qorcontent/packs/pack_working.h"

#include "qor/content/thing_patch_apply.h"
#include "qor/strings/text_conversion.h"

#include <fmt/format.h>

#include <iterator>
#include <new>

namespace videotools::content {

std::vector<qor::content::StringPatchLine> stringPatchLines(const std::vector<StringEdit>& edits) {
    using qor::content::StringPatchOp;
    std::vector<qor::content::StringPatchLine> lines;
    lines.reserve(edits.size());
    for (const StringEdit& edit : edits) {
        if (edit.texts.empty()) {
            lines.push_back({edit.label, StringPatchOp::Remove, {}});
            continue;
        }
        lines.push_back({edit.label, StringPatchOp::Set, edit.texts.front()});
        for (std::size_t i = 1; i < edit.texts.size(); ++i)
            lines.push_back({edit.label, StringPatchOp::Append, edit.texts[i]});
        if (edit.extra)
            lines.push_back({edit.label, StringPatchOp::Speech, qor::strings::toUtf16(*edit.extra)});
    }
    return lines;
}

const qor::things::ThingDb* PackEditor::workingContent() {
    if (!stockThings)
        return nullptr;
    if (!thingsStale)
        return &*workingThings;
    try {
        // Assigned in place: the address callers hold stays valid.
        if (workingThings)
            *workingThings = *stockThings;
        else
            workingThings.emplace(*stockThings);
        qor::content::ThingPatchResult result;
        qor::content::applyThingPatch(result, *workingThings, thingPatchRecords());
        thingPatchMessages = std::move(result.problems);
        thingsStale = false;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // A working state the applier can't take: show the stock types, say
        // why, and try again at the next query.
        thingPatchMessages = {fmt::format("thing changes not applied: {}", e.what())};
        return &*stockThings;
    }
    return &*workingThings;
}

const qor::content::CsfFile* PackEditor::workingStringTable() {
    if (!stockStrings)
        return nullptr;
    if (stringsStale) {
        stringsStale = false;
        if (workingStrings)
            *workingStrings = *stockStrings;
        else
            workingStrings.emplace(*stockStrings);
        // Through the patch text a saved pack holds, so that what its reader
        // trims or refuses is missing here too.
        const std::string text = stringsPatchText();
        stringPatchMessages.clear();
        const std::vector<qor::content::StringPatchLine> lines = qor::content::parseStringsPatch(
            reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &stringPatchMessages);
        qor::content::StringPatchResult result = qor::content::applyStringsPatch(*workingStrings, lines);
        stringPatchMessages.insert(stringPatchMessages.end(), std::make_move_iterator(result.problems.begin()),
                                   std::make_move_iterator(result.problems.end()));
    }
    return &*workingStrings;
}

} // namespace videotools::content
