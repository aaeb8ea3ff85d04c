#include "qorcontent/session/session.h"

#include <fmt/format.h>

namespace videotools::gui {

Session::Session(SDL_Window* window, SDL_Renderer* renderer, Settings& settings, float scale)
    : bagTextures(renderer, kBagLoadsPerFrame),
      hdTextures(renderer, kHdLoadsPerFrame),
      window_(window),
      renderer_(renderer),
      settings_(settings),
      scale_(scale) {}

Session::~Session() {
    if (job_) {
        job_->progress.cancel = true;
        if (job_->thread.joinable())
            job_->thread.join();
    }
    for (InFlight& encode : inFlight)
        if (encode.result.valid())
            encode.result.wait();
    inFlight.clear();
    // The caches' loaders point into the bag and the pack: they go first.
    bagTextures.setDecoder({});
    hdTextures.setDecoder({});
}

void Session::update() {
    bagTextures.newFrame();
    hdTextures.newFrame();
    for (std::string& error : dialogs.takeErrors())
        setStatus(std::move(error));
    if (auto unshown = dialogs.takeUnshown()) {
        typedPath.fill('\0');
        unshown->location.copy(typedPath.data(), typedPath.size() - 1);
        pathRequest = std::move(unshown);
        pathFieldOpen = true;
    }
    pollJob();
    pumpInserts();
    if (auto target = dialogs.take(4); target && bag)
        chosenBagTarget(*target);
    if (auto target = dialogs.take(5); target && pack)
        chosenPackTarget(*target);
    drawPopups();
}

void Session::setStatus(std::string text, std::filesystem::path folder) {
    statusText = std::move(text);
    statusFolder = std::move(folder);
    if (!statusText.empty() && (messages.empty() || messages.back() != statusText))
        log(statusText);
}

void Session::log(std::string line) {
    SDL_Log("%s", line.c_str());
    messages.push_back(std::move(line));
    while (messages.size() > kLogLines)
        messages.pop_front();
}

void Session::fail(std::string text) {
    problemText = std::move(text);
    problemOpen = true;
    log("error: " + problemText);
}

void Session::confirm(std::string title, std::string text, std::function<void()> action) {
    question = Confirm{std::move(title), std::move(text), std::move(action)};
    confirmOpen = true;
}

} // namespace videotools::gui
