// The "Problems" list: what is wrong with the open game folder and the
// content pack, and what to know before handing the pack out; built afresh
// each frame.
#include "qorcontent/shell/shell.h"

#include "qorcontent/packs/field_checks.h"
#include "qorcontent/packs/field_docs.h"
#include "qorcontent/packs/pack_edits.h"

#include "qor/content/table_text.h"

#include <fmt/format.h>

#include <memory>
#include <utility>

namespace videotools::gui {

void Shell::collectProblems(std::vector<ProblemRow>& rows) {
    // An action's closure holds a plain pointer to what the row keeps.
    std::shared_ptr<const void> kept;
    const auto error = [&](std::string text, std::function<void()> action = {}) {
        std::shared_ptr<const void> keep = action ? kept : nullptr;
        rows.push_back({true, std::move(text), std::move(action), std::move(keep)});
    };
    const auto warning = [&](std::string text, std::function<void()> action = {}) {
        std::shared_ptr<const void> keep = action ? kept : nullptr;
        rows.push_back({false, std::move(text), std::move(action), std::move(keep)});
    };

    if (!session.openError.empty())
        error("Can't open the game's video.bag: " + session.openError +
              " (set the game folder at the top and press Open)");
    if (!session.bagCut.empty())
        error(session.bagCut);
    for (const content::FileStatus& file : workspace->files.status)
        if (!file.loaded && !file.ignored)
            error(fmt::format("{}: {}", file.path.string(), file.error));

    content::PackEditor& pack = workspace->pack;
    rows.reserve(rows.size() + pack.gameMessages.size() + packErrors.size() + pack.thingEdits.size() +
                 pack.tableEdits.size() + 8);
    for (const std::string& message : pack.gameMessages)
        error(message);
    for (const std::string& message : packErrors)
        error(message);
    pack.workingContent();
    for (const std::string& message : pack.thingPatchMessages)
        error("thing.patch: " + message + " (QoR Core would leave the whole file out)");
    if (const std::size_t more = pack.thingPatchMessages.notKept())
        error(fmt::format("thing.patch: and {} more problems (QoR Core would leave the whole file out)", more));
    if (!pack.newTypes.empty())
        warning(
            fmt::format("The pack adds {} object types: a game hosted with it lets in only QoR Core games with the "
                        "same pack (stock players can't join it), and a game with it joins only hosts with the "
                        "same pack or none that adds types",
                        pack.newTypes.size()));

    for (const content::ThingEdit& edit : pack.thingEdits) {
        const std::string place = edit.type + "." + edit.key;
        const bool isNew = pack.isNewType(edit.type);
        const auto type = std::make_shared<const std::pair<Shell*, std::string>>(this, edit.type);
        kept = type;
        const auto open = [at = type.get()] { at->first->openRecord(content::RecordKind::Type, at->second); };
        if (pack.stockThings && !isNew && !pack.stockThings->find(edit.type)) {
            error("thing.bin has no type " + edit.type + " (a new one is added with New type like this...)", open);
            continue;
        }
        const content::FieldDoc* doc = content::findThingFieldDoc(edit.key);
        if (!doc) {
            warning(fmt::format("{}: QoR Core doesn't read this key", place), open);
            continue;
        }
        if (doc->structural && !isNew)
            warning(fmt::format("{}: every player needs this pack: {}", place, doc->help), open);
        if (edit.value) {
            const std::string message = content::checkFieldValue(*doc, *edit.value);
            if (!message.empty())
                warning(fmt::format("{}: {}", place, message), open);
        }
    }

    for (const content::TableEdit& edit : pack.tableEdits) {
        const std::string label = content::tableEditLabel(edit);
        const auto change = std::make_shared<const std::pair<Shell*, content::TableEdit>>(this, edit);
        kept = change;
        const auto open = [at = change.get()] { at->first->openRecord(at->first->recordOfTableChange(at->second)); };
        const content::FieldDoc* doc = content::findFieldDoc(edit.table, edit.key, edit.qualifier);
        if (doc) {
            if (edit.value) {
                const std::string message = content::checkFieldValue(*doc, *edit.value);
                if (!message.empty())
                    warning(fmt::format("{}: {}", label, message), open);
            }
        } else if (edit.table == 0) {
            warning(fmt::format("{}: nothing in the game reads this name (only a game-mode mod could)", label), open);
        } else {
            error(fmt::format("{}: {} has no such key{}",
                              qor::content::tableFileName(static_cast<qor::content::TableKind>(edit.table)), label,
                              edit.table == 2 ? " (the game stops reading the file there)" : ""),
                  open);
        }
    }

    kept.reset();
    if (session.packOpen() && !session.packFitsGame())
        warning(
            "The HD pack was made for another video.idx: QoR Core won't use it with this one until it's stamped "
            "for it (Save pack as...).",
            [this] { showWindow("Images"); });
}

} // namespace videotools::gui
