#include "qorsdl/src/windows/input_config_window.h"

#include "qorsdl/src/console/bindings.h"

#include "qor/config/config.h"
#include "qor/core/files.h"

#include <fmt/format.h>

#include <algorithm>

namespace qorsdl {
namespace {

constexpr std::uint32_t kHolder = 910, kLabels = 911, kFirstKeys = 912, kSecondKeys = 913;
constexpr std::uint32_t kReload = 931, kBack = 932, kDefaults = 933;
constexpr std::uint32_t kPickupLeft = 971, kPickupRight = 972, kPickupMiddle = 973;
constexpr std::uint32_t kPrompt = 980, kPromptText = 981;
constexpr std::uint32_t kSoundClick = 921;
constexpr std::uint32_t kEscape = 0x01;
constexpr const char* kPickupNames[] = {"Left", "Right", "Middle"};

bool names(const qor::config::Binding& b, std::string_view control) {
    return std::find(b.controls.begin(), b.controls.end(), control) != b.controls.end();
}

bool inKeyTable(std::uint32_t key) {
    return qor::config::keyByCode(static_cast<std::int32_t>(key)) != nullptr;
}

} // namespace

InputConfigWindow::InputConfigWindow(gui::Resources shared, std::filesystem::path gameFolder, Callbacks handlers)
    : gui::WindowSet(std::move(shared)), folder(std::move(gameFolder)), callbacks(std::move(handlers)) {
    config.mousePickup = "Left";
}

void InputConfigWindow::logLine(const std::string& line) const {
    if (log)
        log(line);
    else
        SDL_Log("%s", line.c_str());
}

void InputConfigWindow::open(const qor::config::Config& settings) {
    if (isOpen)
        return;
    const auto handler = [this](gui::Window&, int message, gui::Window& sender) { onMessage(message, sender); };
    try {
        root = WindowSet::load(folder / "window" / "InputCfg.wnd", handler);
    } catch (const std::exception& e) {
        // A bad or missing window file: the window stays closed.
        logLine(fmt::format("input config: {}", e.what()));
        clear();
        root = nullptr;
        return;
    }
    if (!root)
        return;
    isOpen = true;
    config = settings;
    capturing = false;
    if (auto* holder = root->find(kHolder))
        holder->onMessage = handler;
    if (auto* back = root->find(kBack)) {
        back->text = resources.text("WindowDir:Back", "");
        back->status |= gui::status::kEnabled;
    }
    for (std::uint32_t id : {kPickupLeft, kPickupRight, kPickupMiddle})
        if (auto* radio = root->find(id))
            radio->status |= gui::status::kEnabled;
    prompt = nullptr;
    if (auto* window = root->find(kPrompt)) {
        prompt = detach(window);
        if (prompt) {
            prompt->x = (640 - prompt->width) / 2;
            prompt->show(false);
        }
    }
    load(settings);
}

void InputConfigWindow::load(const qor::config::Config& settings) {
    loaded_ = settings;
    rows.clear();
    for (const auto& control : qor::config::controlNames) {
        if (control.name == "ToggleQuitMenu")
            continue;
        Row row;
        row.control = std::string(control.name);
        int seen = 0;
        for (const auto& b : settings.bindings) {
            if (!names(b, control.name))
                continue;
            ++seen;
            if (seen == 1 && !b.keys.empty())
                row.first = static_cast<std::uint32_t>(b.keys[0]);
            if (seen == 2 && !b.keys.empty() && (!row.first || *row.first != static_cast<std::uint32_t>(b.keys[0])))
                row.second = static_cast<std::uint32_t>(b.keys[0]);
            if (seen >= 2)
                break;
        }
        row.loadedFirst = row.first;
        row.loadedSecond = row.second;
        rows.push_back(std::move(row));
    }
    config.mousePickup = settings.mousePickup;
    if (root)
        for (int i = 0; i < 3; ++i)
            if (auto* radio = root->find(kPickupLeft + static_cast<std::uint32_t>(i))) {
                if (config.mousePickup == kPickupNames[i])
                    radio->state |= gui::kPressed;
                else
                    radio->state &= ~gui::kPressed;
            }
    refreshLists();
}

std::string InputConfigWindow::keyText(std::optional<std::uint32_t> key) const {
    if (!key)
        return {};
    const auto* row = qor::config::keyByCode(static_cast<std::int32_t>(*key));
    return row ? resources.text(row->label, "") : std::string();
}

void InputConfigWindow::refreshLists() {
    if (!root)
        return;
    auto* labels = root->find(kLabels);
    auto* firsts = root->find(kFirstKeys);
    auto* seconds = root->find(kSecondKeys);
    if (!labels || !firsts || !seconds)
        return;
    auto* holder = root->find(kHolder);
    for (auto* list : {labels, firsts, seconds, holder})
        if (list)
            list->rows.clear();
    for (const auto& row : rows) {
        labels->rows.push_back({resources.text("bindevent:" + row.control, ""), labels->textColor});
        firsts->rows.push_back({keyText(row.first), firsts->textColor});
        seconds->rows.push_back({keyText(row.second), seconds->textColor});
        if (holder)
            holder->rows.push_back({" ", holder->textColor});
    }
}

void InputConfigWindow::scroll(int rowsBy) {
    if (!root)
        return;
    auto* labels = root->find(kLabels);
    if (!labels)
        return;
    const int visible = labels->height / 17;
    const int largest = std::max(0, static_cast<int>(rows.size()) - visible);
    const int top = std::max(0, std::min(labels->topRow + rowsBy, largest));
    for (std::uint32_t id : {kLabels, kFirstKeys, kSecondKeys, kHolder})
        if (auto* list = root->find(id))
            list->topRow = top;
}

void InputConfigWindow::stopCapture() {
    capturing = false;
    if (prompt)
        prompt->show(false);
    focus = nullptr;
    if (root)
        for (std::uint32_t id : {kFirstKeys, kSecondKeys})
            if (auto* list = root->find(id))
                list->selectedRow = -1;
}

void InputConfigWindow::assign(std::uint32_t key) {
    for (auto& row : rows) {
        if (row.first == key)
            row.first.reset();
        if (row.second == key)
            row.second.reset();
    }
    if (captureRow >= 0 && static_cast<std::size_t>(captureRow) < rows.size()) {
        auto& row = rows[static_cast<std::size_t>(captureRow)];
        (captureColumn == 0 ? row.first : row.second) = key;
    }
    refreshLists();
    stopCapture();
}

std::optional<qor::config::Config> InputConfigWindow::loadFile(const std::string& name) {
    try {
        const auto path = qor::resolveIgnoringCase(folder / name);
        std::error_code error;
        if (!std::filesystem::exists(path, error))
            return std::nullopt;
        const std::vector<std::uint8_t> bytes = qor::readFile(path, qor::config::kMaxConfigFileBytes);
        return qor::config::Config(std::string(bytes.begin(), bytes.end()));
    } catch (const std::exception& e) {
        logLine(fmt::format("input config: {}: {}", name, e.what()));
        return std::nullopt;
    }
}

bool InputConfigWindow::onMessage(int message, gui::Window& sender) {
    if (message != gui::kClick)
        return false;
    if (resources.playSound)
        resources.playSound(kSoundClick);
    switch (sender.id) {
        case kFirstKeys:
        case kSecondKeys: {
            const int item = sender.selectedRow;
            if (item < 0 || static_cast<std::size_t>(item) >= rows.size())
                return true;
            capturing = true;
            captureColumn = sender.id == kFirstKeys ? 0 : 1;
            captureRow = item;
            if (prompt) {
                if (auto* text = prompt->find(kPromptText))
                    text->text = resources.text("InputCfg.wnd:PressKey", "") + "\n'" +
                                 resources.text("bindevent:" + rows[static_cast<std::size_t>(item)].control, "") + "'";
                prompt->show(true);
                focus = prompt;
            }
            return true;
        }
        case kReload:
            if (auto settings = loadFile("qor.cfg"))
                load(*settings);
            return true;
        case kDefaults:
            if (auto settings = loadFile("default.cfg"))
                load(*settings);
            return true;
        case kBack:
            deferred.push_back([this] { close(true); });
            return true;
        case kPickupLeft:
        case kPickupRight:
        case kPickupMiddle:
            config.mousePickup = kPickupNames[sender.id - kPickupLeft];
            return true;
        default:
            return false;
    }
}

qor::config::Config InputConfigWindow::result() const {
    // Rows whose slots were not changed keep the bindings of the file that
    // named their control (chords and shared bindings included), in file
    // order; a changed row is written as single keys, first slot first.
    qor::config::Config out = config;
    out.bindings.clear();
    std::vector<std::string> changed;
    for (const auto& row : rows)
        if (row.first != row.loadedFirst || row.second != row.loadedSecond)
            changed.push_back(row.control);
    const auto isChanged = [&](std::string_view control) {
        return std::find(changed.begin(), changed.end(), control) != changed.end();
    };
    for (const auto& b : loaded_.bindings) {
        qor::config::Binding kept = b;
        std::erase_if(kept.controls, [&](const std::string& c) { return isChanged(c); });
        if (!kept.controls.empty() || b.controls.empty())
            out.bindings.push_back(std::move(kept));
    }
    for (const auto& row : rows) {
        if (!isChanged(row.control))
            continue;
        for (const auto& slot : {row.first, row.second})
            if (slot)
                out.bindings.push_back({{static_cast<std::int32_t>(*slot)}, {row.control}});
    }
    // Escape always opens the quit menu.
    const bool quitBound = std::any_of(out.bindings.begin(), out.bindings.end(),
                                       [](const qor::config::Binding& b) { return names(b, "ToggleQuitMenu"); });
    if (!quitBound)
        if (const auto* esc = qor::config::keyByName("ESC"))
            out.bindings.push_back({{esc->code}, {"ToggleQuitMenu"}});
    return out;
}

void InputConfigWindow::close(bool apply) {
    if (!isOpen)
        return;
    if (apply && callbacks.apply)
        callbacks.apply(result());
    isOpen = false;
    capturing = false;
    focus = nullptr;
    clear();
    root = nullptr;
    prompt = nullptr;
    if (callbacks.closed)
        callbacks.closed();
}

void InputConfigWindow::handleEvent(const SDL_Event& event, int outputWidth, int outputHeight) {
    if (!isOpen)
        return;
    if (!capturing) {
        if (event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat && event.key.scancode == SDL_SCANCODE_ESCAPE) {
            close(false);
            return;
        }
        if (event.type == SDL_EVENT_MOUSE_WHEEL && event.wheel.y != 0) {
            scroll(event.wheel.y > 0 ? -1 : 1);
            return;
        }
        WindowSet::handleEvent(event, outputWidth, outputHeight);
        return;
    }
    switch (event.type) {
        case SDL_EVENT_KEY_DOWN: {
            if (event.key.repeat)
                return;
            if (event.key.scancode == SDL_SCANCODE_ESCAPE) {
                stopCapture();
                return;
            }
            const auto key = keyOfScancode(event.key.scancode);
            if (key && *key != kEscape && inKeyTable(*key))
                assign(*key);
            return;
        }
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            if (const auto key = keyOfMouseButton(event.button.button))
                assign(*key);
            return;
        case SDL_EVENT_MOUSE_WHEEL:
            if (event.wheel.y > 0)
                assign(kWheelUp);
            else if (event.wheel.y < 0)
                assign(kWheelDown);
            return;
        default:
            return;
    }
}

void InputConfigWindow::update(std::uint64_t now) {
    WindowSet::update(now);
    auto actions = std::exchange(deferred, {});
    for (auto& action : actions)
        action();
}

void InputConfigWindow::draw(SDL_Renderer* renderer, int outputWidth, int outputHeight) {
    if (isOpen)
        WindowSet::draw(renderer, outputWidth, outputHeight);
}

} // namespace qorsdl
