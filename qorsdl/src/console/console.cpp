#include "qorsdl/src/console/console.h"

#include "qorsdl/src/console/text_colors.h"
#include "qorsdl/src/draw/font.h"

#include "qor/core/ascii_case.h"
#include "qor/strings/string_table.h"
#include "qor/strings/text_conversion.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

namespace qorsdl {
namespace {

void appendToLog(const std::string& path, const std::string& piece) {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "ab"));
    if (!file)
        return;
    std::fwrite(piece.data(), 1, piece.size(), file.get());
    std::fputc('\n', file.get());
}

} // namespace

bool switchValue(const std::vector<std::string>& words, bool current) {
    if (words.empty())
        return !current;
    std::string word = words[0];
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word == "on" || word == "1" || word == "yes" || word == "true";
}

void Console::print(const std::string& text, std::uint8_t colour) {
    std::string_view rest = text;
    if (!rest.empty() && rest.back() == '\n')
        rest.remove_suffix(1);
    while (true) {
        const auto feed = rest.find('\n');
        std::string piece(rest.substr(0, feed));
        if (!logPath.empty())
            appendToLog(logPath, piece);
        lines.push_back({std::move(piece), colour});
        if (feed == std::string_view::npos)
            break;
        rest.remove_prefix(feed + 1);
    }
    while (lines.size() > kMaxLines)
        lines.pop_front();
}

std::vector<std::string> Console::splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    const auto space = [&](std::size_t at) { return std::isspace(static_cast<unsigned char>(line[at])) != 0; };
    while (true) {
        while (i < line.size() && space(i))
            ++i;
        if (i >= line.size())
            break;
        if (line[i] == '"') {
            const auto close = line.find('"', i + 1);
            if (close == std::string::npos) {
                words.push_back(line.substr(i + 1));
                break;
            }
            words.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        const std::size_t start = i;
        while (i < line.size() && !space(i))
            ++i;
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

void Console::execute(const std::string& line) {
    print("> " + line, 4);
    lastLine = line;
    const auto words = splitWords(line);
    if (words.empty())
        return;
    if (!dispatch(commands, words, 0) && !(otherLine && otherLine(line)))
        print(text("typehelp"), 6);
}

bool Console::dispatch(const std::vector<Command>& list, const std::vector<std::string>& words, std::size_t index) {
    if (index >= words.size())
        return false;
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const Command& c) { return qor::equalsIgnoringCase(c.name, words[index]); });
    if (found == list.end())
        return false;
    const Command& command = *found;
    if (!(command.flags & Own)) {
        if (clientMode && !(command.flags & AllowClient)) {
            print(text("ServerOnly"), 6);
            return true;
        }
        if (!clientMode && !(command.flags & AllowServer)) {
            print(text("ClientOnly"), 6);
            return true;
        }
    }
    if (!command.subcommands.empty() && index + 1 < words.size() && dispatch(command.subcommands, words, index + 1))
        return true;
    if (command.action) {
        command.action(std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(index) + 1, words.end()));
        return true;
    }
    std::string listing = command.name + ":";
    for (const auto& sub : command.subcommands)
        listing += " " + sub.name;
    print(listing, 6);
    return true;
}

std::string Console::text(const std::string& key, const std::vector<std::string>& args) const {
    std::string result = key;
    if (strings) {
        const std::string label = key.find(':') != std::string::npos ? key : "ParseCmd.c:" + key;
        if (auto found = strings->text(label))
            result = qor::strings::toUtf8(*found);
    }
    std::size_t next = 0;
    auto p = result.find('%');
    while (p != std::string::npos && p + 1 < result.size()) {
        const char kind = result[p + 1];
        if ((kind == 'S' || kind == 's' || kind == 'd') && next < args.size()) {
            result.replace(p, 2, args[next]);
            p = result.find('%', p + args[next].size());
            ++next;
        } else {
            p = result.find('%', p + 2);
        }
    }
    return result;
}

void Console::enter() {
    std::string line = std::move(input);
    input.clear();
    scroll = 0;
    if (line.empty())
        return;
    history.push_back(line);
    if (history.size() > kMaxHistory)
        history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(history.size() - kMaxHistory));
    historyPos = history.size();
    execute(line);
}

bool Console::handleEvent(SDL_Window* window, const SDL_Event& event) {
    if (!open)
        return false;
    const auto lastIndex = [&] { return std::max<std::int32_t>(static_cast<std::int32_t>(lines.size()) - 1, 0); };
    switch (event.type) {
        case SDL_EVENT_TEXT_INPUT:
            if (input.size() <= kMaxInput && event.text.text)
                input += event.text.text;
            return true;
        case SDL_EVENT_MOUSE_WHEEL:
            scroll = std::clamp(scroll + (event.wheel.y > 0 ? 3 : -3), 0, lastIndex());
            return true;
        case SDL_EVENT_KEY_UP:
            return true;
        case SDL_EVENT_KEY_DOWN:
            break;
        default:
            return false;
    }
    switch (event.key.key) {
        case SDLK_BACKSPACE:
            while (!input.empty()) {
                const auto removed = static_cast<unsigned char>(input.back());
                input.pop_back();
                if ((removed & 0xC0) != 0x80)
                    break;
            }
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            enter();
            break;
        case SDLK_ESCAPE:
        case SDLK_F1:
            close(window);
            break;
        case SDLK_PAGEUP:
            scroll = std::min(scroll + 10, lastIndex());
            break;
        case SDLK_PAGEDOWN:
            scroll = std::max(scroll - 10, 0);
            break;
        case SDLK_UP:
            if (historyPos > 0) {
                --historyPos;
                input = history[historyPos];
            }
            break;
        case SDLK_DOWN:
            if (historyPos + 1 < history.size()) {
                ++historyPos;
                input = history[historyPos];
            } else {
                historyPos = history.size();
                input.clear();
            }
            break;
        default:
            break;
    }
    return true;
}

void Console::draw(SDL_Renderer* renderer, int width, int height, bool translucent, float scale) {
    if (!open || !font || !renderer)
        return;
    const float s = std::max(scale, 1.0f);
    const float h = static_cast<float>(height / 2);
    const float band = 20 * s;
    const float w = static_cast<float>(width);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, translucent ? 160 : 255);
    const SDL_FRect panel{0, 0, w, h};
    SDL_RenderFillRect(renderer, &panel);
    SDL_SetRenderDrawColor(renderer, 115, 115, 115, 255);
    SDL_RenderLine(renderer, 0, h - band, w, h - band);

    const int size = std::max(static_cast<int>(std::lround(11 * s)), 10);
    const float lh = font->lineHeight(size);
    const float x = 4 * s;
    auto index = static_cast<std::int64_t>(lines.size()) - 1 - scroll;
    for (float y = h - band - lh - 2 * s; index >= 0 && y > -lh; --index, y -= lh) {
        const Line& line = lines[static_cast<std::size_t>(index)];
        font->draw(line.text, size, textColor(line.colour), x, y);
    }
    const float yIn = (band - lh) * 0.5f + (h - band);
    font->draw(input, size, textColor(4), x, yIn);
    if ((SDL_GetTicks() / 400) % 2 == 0) {
        SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
        const SDL_FRect caret{x + font->measure(input, size) + 1, yIn + 2, std::max(s, 1.0f), lh - 4};
        SDL_RenderFillRect(renderer, &caret);
    }
}

void Console::toggle(SDL_Window* window) {
    if (open) {
        close(window);
        return;
    }
    open = true;
    scroll = 0;
    if (window)
        SDL_StartTextInput(window);
}

void Console::close(SDL_Window* window) {
    open = false;
    if (window)
        SDL_StopTextInput(window);
}

void Console::reportSwitch(const std::string& name, bool on) {
    print(name + (on ? " on" : " off"), 15);
}

} // namespace qorsdl
