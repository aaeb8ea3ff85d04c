#pragma once

#include "qorcontent/catalog/export_progress.h"
#include "qorcontent/images/edited_bag.h"
#include "qorcontent/images/edited_pack.h"
#include "qorcontent/images/pack_encoding.h"
#include "qorcontent/images/put_files.h"
#include "qorcontent/session/file_dialogs.h"
#include "qorcontent/session/settings.h"
#include "qorcontent/texture_cache/texture_cache.h"

#include <SDL3/SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace videotools::gui {

// One PNG to put in: into video.bag's slot index, or the HD pack's.
struct InsertRequest {
    PutFile source;
    bool hd = false;
    std::int32_t index = 0;
};

// What the tool has open and how it talks to the user: the status line, the
// message log, the "Problem" popup, one Yes/No question, the file dialogs
// and the one background job. One per program; main thread only (the job's
// thread touches only its own record).
class Session {
public:
    static constexpr std::size_t kLogLines = 500;

    struct Confirm {
        std::string title; // also the popup's identity
        std::string text;
        std::function<void()> action;
    };

    // The work of a job: returns the text of its success; throws to fail.
    using Work = std::function<std::string(ExportProgress&)>;

    struct Job {
        std::string name;
        std::filesystem::path folder;
        ExportProgress progress;
        std::thread thread;
        std::atomic<bool> finished{false};
        std::string result;
        std::string error;
        std::function<void()> then;
    };

    // An HD encode running on a thread of its own.
    struct InFlight {
        std::int32_t index = 0;
        std::shared_ptr<const qor::video::PackImage> image;
        std::future<qor::video::EncodedImage> result;
        std::string name; // the PNG's file name, for messages
        // The pack it was started for (packGeneration then).
        std::uint64_t generation = 0;
    };

    static constexpr std::uint32_t kBagLoadsPerFrame = 48;
    static constexpr std::uint32_t kHdLoadsPerFrame = 12;
    // Starting inserts stops after this much of a frame.
    static constexpr std::uint64_t kInsertBudgetNs = 12'000'000;

    Session(SDL_Window* window, SDL_Renderer* renderer, Settings& settings, float scale);
    // Cancels and joins a running job without collecting it, then waits for
    // the encodes in flight and drops their results.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Each frame: the caches' new frame, dialog failures, the finished job,
    // the inserts, the popups.
    void update();

    // --- Messages ---
    void setStatus(std::string text, std::filesystem::path folder = {});
    // Appends to the log (at most kLogLines, the oldest leaving) and to SDL's log.
    void log(std::string line);
    // The "Problem" popup with the text, logged after "error: ".
    void fail(std::string text);
    // One question at a time: a newer one replaces a pending one.
    void confirm(std::string title, std::string text, std::function<void()> action);
    void drawPopups();
    // The path field for a dialog that couldn't be shown: OK (or Return)
    // gives the typed path as the dialog's answer; Cancel, nothing.
    void drawPathField();
    static constexpr const char* kPathFieldTitle = "Type a path";

    // --- The background job ---
    // False, and nothing at all happens, while a job exists (running, or
    // finished and not yet collected).
    bool startJob(std::string name, std::filesystem::path folder, std::uint64_t count, Work work,
                  std::function<void()> then);
    void pollJob();
    Job* job() { return job_.get(); }
    bool hasJob() const { return job_ != nullptr; }

    // Commands that open or save game files or image packs wait while busy.
    bool busy() const { return hasJob() || insertsBusy(); }

    // --- The images (video.bag and the HD pack) ---
    // Opens the folder's video.bag and video.idx in place of the open ones
    // (their pending replacements dropped); an open HD pack stays with its
    // edits. A failure leaves no bag, openError set and gameIdxCrc 0.
    void openGame(const std::filesystem::path& dir);
    // A file: opens that pack in place of the open one (a failure leaves
    // none, told through fail). Empty: only refreshes the HD images.
    void openPack(const std::filesystem::path& file);
    // An empty pack of the bag's slots stamped for its video.idx; nothing
    // without a bag. Drops the open pack unasked.
    void newPack();
    // Drops the pack and its edits; empties the settings' packPath.
    void closePack();
    void askSaveBag();
    void askSavePack();
    // The answer of the bag save dialog: checked, confirmed over existing
    // files, then saved as the job.
    void chosenBagTarget(std::filesystem::path chosen);
    // The answer of the pack save dialog, stamped as stampChoice says.
    void chosenPackTarget(std::filesystem::path chosen);
    // The "Save the image pack" question of which video.idx to stamp for.
    void stampDialog();

    bool bagOpen() const { return bag != nullptr; }
    bool packOpen() const { return pack != nullptr; }
    bool packHasFile() const { return pack && !pack->file.empty(); }
    std::filesystem::path packFile() const { return pack ? pack->file : std::filesystem::path(); }
    // No pack, an unstamped one, or one stamped for the open video.idx.
    bool packFitsGame() const;
    std::size_t pendingBagEdits() const { return bag ? bag->inserts.size() : 0; }
    std::size_t pendingPackEdits() const { return pack ? pack->edits.size() : 0; }
    std::size_t imageEditCount() const { return pendingBagEdits() + pendingPackEdits(); }
    // The image edits no save holds yet: a video.bag or content pack save, or
    // an HD pack save, marks what it wrote as saved.
    std::size_t unsavedImageEdits() const {
        return (bag ? bag->unsavedCount() : 0) + (pack ? pack->unsavedCount() : 0);
    }
    // The content pack's images (its images.qxp, file): the bag's inserts
    // written there, or the file removed when there are none. Logs what it
    // did; an error goes to fail and gives false.
    bool savePackImages(const std::filesystem::path& file);
    // The content pack's images put into the bag as saved inserts, its
    // problems logged after the prefix.
    void loadPackImages(const std::filesystem::path& file, const std::string& prefix);
    // Every image put into the bag dropped (those of a content pack being
    // closed): the bag as the game folder holds it again.
    void dropBagImages();
    // The slots the image views list: the larger of the bag's images and the
    // pack's slots.
    std::size_t imageCount() const;
    void forgetImage(std::int32_t index);

    // --- Image edits ---
    // One PNG into video.bag's slot at once; a failure shows the "Problem" popup.
    void putBagImage(std::int32_t index, const PutFile& source);
    void queueHdInsert(std::int32_t index, PutFile source);
    // Appends to the queue; a new batch when nothing waits or runs.
    void queueInserts(std::vector<InsertRequest> requests);
    // Collects finished encodes, starts what waits (within the frame's time
    // and the thread count), and posts the batch's summary once it is done.
    void pumpInserts();
    // Drops the pending edits of those slots in the bag and the pack.
    void revert(const std::vector<std::int32_t>& indices);
    void removeHdImages(const std::vector<std::int32_t>& indices);
    bool insertsBusy() const { return !pending.empty() || !inFlight.empty(); }

    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    Settings& settings() { return settings_; }
    float scale() const { return scale_; }

    std::string statusText;
    std::filesystem::path statusFolder;
    std::deque<std::string> messages;
    std::string problemText;
    bool problemOpen = false;
    std::optional<Confirm> question;
    bool confirmOpen = false;
    FileDialogs dialogs;
    // The path field offered when no file dialog could be shown: the request
    // it answers and what is typed so far.
    std::optional<FileDialogs::Unshown> pathRequest;
    std::array<char, 4096> typedPath{};
    bool pathFieldOpen = false;

    std::filesystem::path gameDir;
    std::filesystem::path bagPath;
    std::filesystem::path idxPath;
    std::filesystem::path thingPath;
    std::unique_ptr<EditedBag> bag;
    std::unique_ptr<EditedPack> pack;
    std::string openError;
    // Set when the open bag is cut short: the path and what is lost.
    std::string bagCut;
    std::uint32_t gameIdxCrc = 0;
    std::uint32_t savedIdxCrc = 0;
    bool bagSaved = false;
    TextureCache bagTextures;
    TextureCache hdTextures;
    PackEncodeOptions encodeOptions{true, 0.0f, 19};
    std::deque<InsertRequest> pending;
    std::vector<InFlight> inFlight;
    // The most HD encodes at once: 0 for one per processor (fewer only where
    // that is asked, as a benchmark on one thread does).
    unsigned encodeThreads = 0;
    // The pack save's stamp: 0 the pack's own, 1 the open game's video.idx,
    // 2 the video.bag saved last.
    bool stampOpen = false;
    int stampChoice = 0;
    bool copySidecar = true;
    std::uint64_t putCount = 0;
    std::uint64_t failedCount = 0;
    // The clock pumpInserts measures its frame's time with; tests replace it.
    std::function<std::uint64_t()> clockNs = [] { return static_cast<std::uint64_t>(SDL_GetTicksNS()); };

private:
    void installBagLoader();
    void installHdLoader();
    void collectEncodes();
    void startInsert(InsertRequest request);

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    Settings& settings_;
    float scale_;
    std::unique_ptr<Job> job_;
    std::uint64_t packGeneration_ = 0;
};

} // namespace videotools::gui
