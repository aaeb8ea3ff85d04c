#pragma once

#include "qorcontent/catalog/export_progress.h"
#include "qorcontent/session/file_dialogs.h"
#include "qorcontent/session/settings.h"

#include <SDL3/SDL.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace videotools::gui {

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

    Session(SDL_Window* window, SDL_Renderer* renderer, Settings& settings, float scale);
    // Cancels and joins a running job without collecting it.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Each frame: dialog failures, the finished job, the popups.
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

    // --- The background job ---
    // False, and nothing at all happens, while a job exists (running, or
    // finished and not yet collected).
    bool startJob(std::string name, std::filesystem::path folder, std::uint64_t count, Work work,
                  std::function<void()> then);
    void pollJob();
    Job* job() { return job_.get(); }
    bool hasJob() const { return job_ != nullptr; }
    // Commands that open or save game files or image packs wait while busy.
    bool busy() const { return hasJob(); }

    // --- The images (video.bag and the HD pack) ---
    bool bagOpen() const { return false; }
    bool packOpen() const { return false; }
    bool packHasFile() const { return false; }
    std::filesystem::path packFile() const { return {}; }
    bool packFitsGame() const { return true; }
    std::size_t pendingBagEdits() const { return 0; }
    std::size_t pendingPackEdits() const { return 0; }
    std::size_t imageEditCount() const { return pendingBagEdits() + pendingPackEdits(); }
    void openPack(const std::filesystem::path& file);
    void newPack();
    void closePack();
    void askSaveBag();
    void askSavePack();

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

private:
    void notInThisBuild(const char* what);

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    Settings& settings_;
    float scale_;
    std::unique_ptr<Job> job_;
};

} // namespace videotools::gui
