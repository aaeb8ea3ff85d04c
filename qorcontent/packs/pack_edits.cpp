#include "qorcontent/packs/pack_edits.h"

#include "qorcontent/packs/pack_files.h"

#include "qor/content/csf_file.h"
#include "qor/core/ascii_case.h"

#include <fmt/format.h>

#include <algorithm>

namespace videotools::content {
namespace {

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += ' ';
        out += parts[i];
    }
    return out;
}

} // namespace

std::string tableEditLabel(const TableEdit& edit) {
    std::string out;
    if (!edit.qualifier.empty())
        out += edit.qualifier + "/";
    if (!edit.record.empty())
        out += edit.record + ".";
    return out + withModeWord(edit.mode, edit.key);
}

std::string PackEditor::setTexts(std::string_view label, std::vector<std::u16string> texts,
                                 std::optional<std::string> speech) {
    const qor::content::CsfLabel* stock = stockStrings ? qor::content::findCsfLabel(*stockStrings, label) : nullptr;
    if (std::string problem = qor::content::checkLabelName(label); !problem.empty())
        return problem;
    if (texts.size() > qor::content::kCsfMaxEntries)
        return fmt::format("A label has at most {} texts.", qor::content::kCsfMaxEntries);

    // Every text is held to the first stock text, as the game's applier does.
    bool inverted = false;
    std::vector<std::string> stockCodes;
    if (stock && !stock->entries.empty()) {
        inverted = qor::content::isInvertedEntry(stock->entries.front());
        stockCodes = qor::content::printfConversions(qor::content::csfText(stock->entries.front()));
    }
    for (const std::u16string& text : texts) {
        if (std::string problem = qor::content::checkEntryText(text, inverted); !problem.empty())
            return problem;
        const std::vector<std::string> codes = qor::content::printfConversions(text);
        if (std::any_of(codes.begin(), codes.end(),
                        [](const std::string& c) { return c.find('n') != std::string::npos; }))
            return "%n isn't allowed in a text.";
        if (codes != stockCodes) {
            if (stockCodes.empty())
                return "This text can't hold printf codes (a % other than %%): the game would read past its "
                       "arguments.";
            return "The text must keep the game's own printf codes, in order: " + joined(stockCodes) +
                   " (the game fills them in).";
        }
    }
    if (speech)
        if (std::string problem = qor::content::checkSpeechName(*speech); !problem.empty())
            return problem;

    std::erase_if(stringEdits, [&](const StringEdit& e) { return qor::equalsIgnoringCase(e.label, label); });
    bool asStock = stock && stock->entries.size() == texts.size();
    for (std::size_t i = 0; asStock && i < texts.size(); ++i)
        asStock = qor::content::csfText(stock->entries[i]) == texts[i];
    if (asStock && speech && !stock->entries.empty())
        asStock = stock->entries.front().speech == *speech;
    if (!texts.empty() && !asStock)
        stringEdits.push_back({std::string(label), std::move(texts), std::move(speech)});
    stringsStale = true;
    dirty = true;
    return {};
}

void PackEditor::setSoundFile(std::uint8_t kind, std::string_view soundName, const std::filesystem::path& file) {
    if (kind > 1)
        return;
    std::erase_if(soundFiles,
                  [&](const SoundFile& s) { return s.kind == kind && qor::equalsIgnoringCase(s.name, soundName); });
    soundFiles.push_back({kind, std::string(soundName), file, false});
    dirty = true;
}

std::string PackEditor::removeNewType(std::string_view typeName) {
    const auto madeLike =
        std::find_if(newTypes.begin(), newTypes.end(), [&](const NewType& t) { return t.like == typeName; });
    if (madeLike != newTypes.end())
        return madeLike->name + " is made like it: take that one out first.";
    if (std::erase_if(newTypes, [&](const NewType& t) { return t.name == typeName; }) == 0)
        return std::string(typeName) + " isn't a type the pack adds.";
    std::erase_if(thingEdits, [&](const ThingEdit& e) { return e.type == typeName; });
    thingsStale = true;
    dirty = true;
    return {};
}

} // namespace videotools::content
