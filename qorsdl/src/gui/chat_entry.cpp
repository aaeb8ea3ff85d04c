#include "qorsdl/src/gui/chat_entry.h"

#include "qor/strings/text_conversion.h"

#include <algorithm>
#include <utility>

namespace qorsdl {

ChatEntry::ChatEntry(gui::Resources resources, const std::filesystem::path& folder, SendFunction onSend_)
    : windows(std::move(resources)), onSend(std::move(onSend_)) {
    root = windows.load(folder / kFileName, {});
    field = root->find(kFieldId);
    root->show(false);
}

void ChatEntry::open(SDL_Window* window, bool team_) {
    if (!field)
        return;
    team = team_;
    typing = true;
    field->entryText.clear();
    root->show(true);
    windows.focus = field;
    if (window)
        SDL_StartTextInput(window);
}

void ChatEntry::close(SDL_Window* window) {
    typing = false;
    root->show(false);
    windows.focus = nullptr;
    if (window)
        SDL_StopTextInput(window);
}

void ChatEntry::draw(SDL_Renderer* renderer, int width, int height) {
    if (!typing || !field)
        return;
    const gui::Painter painter = windows.painter(renderer, width, height);
    const int textWidth = painter.textWidth(qor::strings::toUtf8(field->entryText), field->largeFont);
    const int boxWidth = std::clamp(textWidth + 10, 100, 320);
    root->x = (gui::kLayoutWidth - boxWidth) / 2;
    root->y = 320;
    root->width = boxWidth;
    root->height = 20;
    field->x = 0;
    field->y = 0;
    field->width = boxWidth;
    field->height = 20;
    windows.draw(renderer, width, height);
}

bool ChatEntry::handleEvent(SDL_Window* window, const SDL_Event& event, int width, int height) {
    if (!typing)
        return false;
    switch (event.type) {
        case SDL_EVENT_KEY_DOWN:
            if (event.key.key == SDLK_RETURN || event.key.key == SDLK_KP_ENTER) {
                const std::string text = qor::strings::toUtf8(field->entryText);
                close(window);
                const std::size_t start = text.find_first_not_of(' ');
                if (start != std::string::npos && onSend)
                    onSend(text.substr(start), team);
            } else if (event.key.key == SDLK_ESCAPE) {
                close(window);
            } else {
                windows.handleEvent(event, width, height);
            }
            return true;
        case SDL_EVENT_TEXT_INPUT:
            windows.handleEvent(event, width, height);
            return true;
        case SDL_EVENT_KEY_UP:
            return true;
        default:
            return false;
    }
}

} // namespace qorsdl
