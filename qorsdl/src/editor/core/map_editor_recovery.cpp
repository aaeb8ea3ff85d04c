// Unsaved work kept for a run that ends without saving it: the autosave's
// recovery copy of the open map, the copy a quit signal writes, the offer
// of this game folder's copies at the next start and the recovery itself.

#include "qorsdl/src/editor/core/map_editor.h"

#include "mapedit/document/stock_maps.h"
#include "mapedit/document/write_document.h"
#include "qor/core/files.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

namespace qorsdl {
namespace {

std::int64_t secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

bool MapEditor::writeRecovery() {
    try {
        if (!context.things)
            throw std::runtime_error("no thing database");
        const auto images = qor::mapedit::encodeMapFile(document, *context.things);
        std::string name = !mapName.empty() ? mapName : !document.name.empty() ? document.name : "untitled";
        if (!qor::isPlainFileName(name))
            name = "untitled";
        if (!recoveryClaim) {
            try {
                recoveryClaim = std::make_unique<qor::mapedit::RecoveryClaim>(recoveryFolder());
            } catch (const std::exception&) {
                // Unmarked, the copy is still written and offered after a crash.
            }
        }
        qor::mapedit::RecoveryCopy written = qor::mapedit::writeRecoveryCopy(
            recoveryFolder(), context.gameFolder, mapPath, name, images.map, secondsNow(), recoveryClaim.get());
        // A copy of the map under another key (it was saved elsewhere
        // since) would be offered beside this one.
        if (ownRecovery && ownRecovery->copy != written.copy)
            qor::mapedit::removeRecoveryCopy(*ownRecovery);
        ownRecovery = std::move(written);
        return true;
    } catch (const std::exception& e) {
        setStatus(std::string("Autosave failed: ") + e.what());
        return false;
    }
}

void MapEditor::autosave() {
    const std::uint64_t t = now();
    if (settings.autosaveMinutes < 1 || t < autosaveDeadline || context.screenshotRun || !writesUserFiles() || busy())
        return;
    autosaveDeadline = t + static_cast<std::uint64_t>(settings.autosaveMinutes) * 60000;
    if (!hasUnsavedChanges())
        return;
    if (writeRecovery())
        setStatus("Autosaved a recovery copy");
}

void MapEditor::dropOwnRecovery() {
    if (ownRecovery && writesUserFiles())
        qor::mapedit::removeRecoveryCopy(*ownRecovery);
    ownRecovery.reset();
}

void MapEditor::quitOnSignal() {
    quitConfirmed = true;
    if (inSession() || !hasUnsavedChanges() || !writesUserFiles())
        return;
    if (writeRecovery()) {
        keepRecoveryOnExit = true;
        SDL_Log("map editor: a quit signal: the unsaved work is kept in %s, offered at the next start",
                ownRecovery->copy.string().c_str());
    }
}

bool MapEditor::offerRecovery() {
    recoveryOffer = qor::mapedit::listRecoveryCopies(recoveryFolder(), context.gameFolder);
    // The open map's copy first.
    for (std::size_t i = 0; i < recoveryOffer.size(); ++i)
        if (!recoveryOffer[i].map.empty() && !mapPath.empty() &&
            qor::mapedit::samePlace(recoveryOffer[i].map, mapPath)) {
            std::rotate(recoveryOffer.begin(), recoveryOffer.begin() + static_cast<std::ptrdiff_t>(i),
                        recoveryOffer.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            break;
        }
    // This run's own copy is the work now open, not something to recover;
    // another running editor's is that editor's work in progress.
    std::erase_if(recoveryOffer, [&](const qor::mapedit::RecoveryCopy& c) {
        return (ownRecovery && c.copy == ownRecovery->copy) || qor::mapedit::heldByRunningEditor(recoveryFolder(), c);
    });
    if (recoveryOffer.empty())
        return false;
    showRecoveryOffer();
    return true;
}

void MapEditor::recoverAutosave() {
    if (!offerRecovery())
        setStatus("No autosave to recover");
}

void MapEditor::showRecoveryOffer() {
    if (recoveryOffer.empty()) {
        question.reset();
        if (std::exchange(startScreenAfterOffer, false))
            startScreenRequested = true;
        return;
    }
    const qor::mapedit::RecoveryCopy copy = recoveryOffer.front();
    Question q;
    q.title = "Recover Unsaved Work";
    q.text = qor::mapedit::recoveryQuestion(copy);
    if (!copy.map.empty())
        q.text += "\n(" + copy.map.string() + ")";
    q.answers.emplace_back("Recover", [this, copy] {
        recoveryOffer.clear();
        startScreenAfterOffer = false;
        question.reset();
        guarded(Pending::OpenMap, [this, copy] { recoverCopy(copy); });
    });
    q.answers.emplace_back("Discard", [this, copy] {
        qor::mapedit::removeRecoveryCopy(copy);
        setStatus("Discarded the unsaved work of " + copy.name + " from " + qor::mapedit::recoveryTime(copy.savedAt));
        recoveryOffer.erase(recoveryOffer.begin());
        showRecoveryOffer();
    });
    q.answers.emplace_back("Not Now", [this] {
        recoveryOffer.erase(recoveryOffer.begin());
        showRecoveryOffer();
    });
    question = std::move(q);
}

void MapEditor::recoverCopy(const qor::mapedit::RecoveryCopy& copy) {
    qor::mapedit::MapDocument doc;
    try {
        std::vector<qor::mapedit::Issue> found;
        doc = readMapFile(copy.copy, found);
    } catch (const std::exception& e) {
        problemText = "Can't recover " + copy.name + " from " + copy.copy.string() + ":\n" +
                      std::string(editor::withoutLogLabel(e.what()));
        setStatus(std::string("Recovery failed: ") + e.what());
        return;
    }
    dropOwnRecovery();
    // The work is the map's own: its name, its sidecar and its place.
    if (!copy.map.empty()) {
        doc.name = copy.map.stem().string();
        doc.stock = qor::mapedit::isStockMap(doc.name);
    } else {
        doc.name.clear();
        doc.stock = false;
    }
    adoptDocument(std::move(doc), copy.map);
    // Not on disk anywhere but in the recovery folder: it counts as
    // unsaved, so closing asks, and Save removes the copy.
    history.savedMark = -1;
    ownRecovery = copy;
    setStatus("Recovered the unsaved work of " + copy.name + " from " + qor::mapedit::recoveryTime(copy.savedAt) +
              (needsSaveAs() ? ": Save asks for a name" : ": Save writes it into its map"));
}

} // namespace qorsdl
