#include "qorcontent/session/session.h"

#include <fmt/format.h>

namespace videotools::gui {

Session::Session(SDL_Window* window, SDL_Renderer* renderer, Settings& settings, float scale)
    : window_(window), renderer_(renderer), settings_(settings), scale_(scale) {}

Session::~Session() {
    if (job_) {
        job_->progress.cancel = true;
        if (job_->thread.joinable())
            job_->thread.join();
    }
}

void Session::update() {
    for (std::string& error : dialogs.takeErrors())
        setStatus(std::move(error));
    pollJob();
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

void Session::notInThisBuild(const char* what) {
    log(fmt::format("{}: not in this build", what));
}

void Session::openPack(const std::filesystem::path&) {
    notInThisBuild("game folder");
}
void Session::newPack() {
    notInThisBuild("game folder");
}
void Session::closePack() {
    notInThisBuild("game folder");
}
void Session::askSaveBag() {
    notInThisBuild("game folder");
}
void Session::askSavePack() {
    notInThisBuild("game folder");
}

} // namespace videotools::gui
