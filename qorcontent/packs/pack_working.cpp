#include "qorcontent/packs/pack_working.h"

#include "qor/content/thing_patch_apply.h"
#include "qor/core/ascii_case.h"
#include "qor/strings/text_conversion.h"

#include <fmt/format.h>

#include <iterator>
#include <new>

namespace videotools::content {
namespace {

// Whether "label = text" reads back as a set line of this label.
bool readsAsSetLine(std::string_view label) {
    constexpr std::string_view speech = ".speech";
    if (!label.empty() && label.back() == '+')
        return false;
    return label.size() <= speech.size() ||
           !qor::equalsIgnoringCase(label.substr(label.size() - speech.size()), speech);
}

} // namespace

std::vector<qor::content::StringPatchLine> stringPatchLines(const std::vector<StringEdit>& edits,
                                                            const qor::content::CsfFile* stock) {
    using qor::content::StringPatchOp;
    std::vector<qor::content::StringPatchLine> lines;
    lines.reserve(edits.size());
    for (const StringEdit& edit : edits) {
        if (edit.texts.empty()) {
            lines.push_back({edit.label, StringPatchOp::Remove, {}});
            continue;
        }
        std::size_t appended = 1;
        if (!readsAsSetLine(edit.label)) {
            // "X.speech = text" names X's speech file and "X+ = text" appends
            // to X: such a label gets its texts as appends, after taking
            // away the one there.
            if (!stock || qor::content::findCsfLabel(*stock, edit.label))
                lines.push_back({edit.label, StringPatchOp::Remove, {}});
            appended = 0;
        } else {
            lines.push_back({edit.label, StringPatchOp::Set, edit.texts.front()});
        }
        for (std::size_t i = appended; i < edit.texts.size(); ++i)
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
        thingPatchMessages = {};
        thingPatchMessages.push_back(fmt::format("thing changes not applied: {}", e.what()));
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
        stringPatchMessages = {};
        const std::vector<qor::content::StringPatchLine> lines = qor::content::parseStringsPatch(
            reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &stringPatchMessages);
        qor::content::StringPatchResult result = qor::content::applyStringsPatch(*workingStrings, lines);
        stringPatchMessages.append(result.problems);
    }
    return &*workingStrings;
}

} // namespace videotools::content
