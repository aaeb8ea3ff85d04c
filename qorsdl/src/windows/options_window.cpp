#include "qorsdl/src/windows/options_window.h"

#include "qorsdl/src/gui/window_file.h"

#include "qor/core/files.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <climits>

namespace qorsdl {
namespace {

using gui::Window;
using gui::WindowDesc;

constexpr std::uint32_t kSoundButtonPress = 766, kSoundLeverToggle = 768, kSoundShellSelect = 920,
                        kSoundShellClick = 921, kSoundShellSlideOut = 923;

constexpr std::uint32_t kModeTemplate = 321, kModeButton = 326, kFirstMode = 3260;
constexpr std::uint32_t kBoxTemplate = 2040, kTabTemplate = 10160;
constexpr std::uint32_t kMouseLabel = 2920, kMouseSlider = 2921;
constexpr std::uint32_t kGeneralTab = 2940, kMoreTab = 2941, kHiddenOnOpen = 2099;
constexpr std::uint32_t kFxSlider = 351, kFxSwitch = 361;
constexpr std::uint32_t kClose = 371, kBindings = 341, kBlood = 331, kTips = 332;
constexpr std::int32_t kVolumeTop = 16384;
constexpr std::uint32_t kGreyText = 0x6E6E6E;

// The looks of the added controls: status, style and colours (enabled,
// disabled, hilite, selected, background).
struct Look {
    std::uint32_t status, style, enabled, disabled, hilite, selected, background;
};
constexpr Look kDropDown{0x408, 0x101, 0x286E96, 0x181818, 0x2AB4F0, 0x143446, 0x080C10};
constexpr Look kSlider{0x408, 0x110, 0x286E96, 0x181818, 0x2AB4F0, 0x2AB4F0, 0x080C10};

void applyLook(WindowDesc& d, const Look& look) {
    d.status = look.status;
    d.style = look.style;
    d.enabledColor = look.enabled;
    d.disabledColor = look.disabled;
    d.hiliteColor = look.hilite;
    d.selectedColor = look.selected;
    d.backgroundColor = look.background;
}

void clearImages(WindowDesc& d) {
    d.backgroundImage.clear();
    d.enabledImage.clear();
    d.disabledImage.clear();
    d.hiliteImage.clear();
    d.selectedImage.clear();
}

// A setting read as a leading decimal integer; what does not parse reads
// as 0.
std::int64_t number(std::string_view text) {
    const auto start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return 0;
    text.remove_prefix(start);
    std::int64_t value = 0;
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A place relative to a template's, held within 32 bits (the template
// comes from a file).
std::int32_t offset(std::int32_t base, std::int64_t by) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{base} + by, INT32_MIN, INT32_MAX));
}

bool present(const std::optional<std::string>& value) {
    return value && !value->empty();
}

std::vector<WindowDesc>::iterator findChild(std::vector<WindowDesc>& children, std::uint32_t id) {
    return std::find_if(children.begin(), children.end(), [id](const WindowDesc& d) { return d.id == id; });
}

void setChecked(Window* w, bool on) {
    if (!w)
        return;
    if (on)
        w->state |= gui::kPressed;
    else
        w->state &= ~gui::kPressed;
}

} // namespace

const std::array<OptionsWindow::ChoiceGroup, 3> OptionsWindow::choiceGroups{{
    {2910, 2911, 2912, {"Off", "Smooth Movement", "Smooth Network", "Lock to 30 FPS"}, 4, &Extras::smoothing},
    {2930, 2931, 2932, {"Windowed", "Fullscreen Windowed", "Fullscreen", ""}, 3, &Extras::display},
    {2950, 2951, 2952, {"On", "Reduced", "Off", ""}, 3, &Extras::weatherEffects},
}};

const std::array<OptionsWindow::VideoMode, 5> OptionsWindow::videoModes{{
    {640, 480, "640 X 480"},
    {800, 600, "800 X 600"},
    {1024, 768, "1024 X 768"},
    {1024, 576, "1024 X 576 (16:9)"},
    {1376, 576, "1376 X 576 (21:9)"},
}};

const std::array<std::pair<std::uint32_t, int>, 4> OptionsWindow::videoSizes{
    {{311, 65}, {312, 75}, {313, 85}, {314, 100}}};

const std::array<OptionsWindow::StockBox, 14> OptionsWindow::stockCheckBoxes{{
    {2010, "UnlockSurface", false},
    {2012, "SoftShadowEdge", true},
    {2014, "TranslucentConsole", false},
    {2015, "RenderGlow", true},
    {2016, "FadeObjects", true},
    {2017, "", false},
    {2020, "DrawFrontWalls", false},
    {2021, "TranslucentFrontWalls", false},
    {2022, "HighResFrontWalls", false},
    {2031, "HighResFloors", false},
    {2032, "LockHighResFloors", false},
    {2033, "FlatShadedFloors", false},
    {2041, "RenderBubbles", true},
    {2040, "RenderGUI", true},
}};

const std::array<OptionsWindow::ExtraBox, 10> OptionsWindow::extraCheckBoxes{{
    {2900, "Frame Rate", &Extras::frameRate},
    {2901, "Bloom", &Extras::bloom},
    {2902, "Pixel Light", &Extras::perPixelLight},
    {2903, "Smooth FX", &Extras::smoothEffects},
    {2904, "HD Spell FX", &Extras::hdSpellFx},
    {2905, "Use HD Images", &Extras::hdImages},
    {2907, "Kill Feed", &Extras::killFeed},
    {2906, "Mouse Acceleration", &Extras::mouseAccel},
    {2908, "VSync", &Extras::vsync},
    {2909, "Exact Original Maths", &Extras::exactMaths},
}};

OptionsWindow::OptionsWindow(gui::Resources shared, std::filesystem::path windowFolder, Callbacks handlers)
    : gui::WindowSet(std::move(shared)), folder(std::move(windowFolder)), callbacks(std::move(handlers)) {}

int OptionsWindow::pageOf(std::uint32_t id) {
    return optionsColumn(id > 0x7FFFFFFFu ? -1 : static_cast<int>(id));
}

int optionsColumn(int controlId) {
    switch (controlId) {
        case 2012:
        case 2016:
        case 2040:
        case 2900:
        case 2904:
        case 2909:
        case 2950:
        case 2951:
            return 1;
        default:
            return 0;
    }
}

std::int32_t OptionsWindow::addToPage(std::uint32_t id, int page) {
    page = std::clamp(page, 0, 1);
    pages.emplace_back(id, page);
    return 25 + 20 * rowCount_[static_cast<std::size_t>(page)]++;
}

Window* OptionsWindow::control(std::uint32_t id) const {
    if (Window* w = options ? options->find(id) : nullptr)
        return w;
    return advancedControl(id);
}

Window* OptionsWindow::advancedControl(std::uint32_t id) const {
    return advanced ? advanced->find(id) : nullptr;
}

void OptionsWindow::play(std::uint32_t id) const {
    if (resources.playSound)
        resources.playSound(id);
}

void OptionsWindow::buildOptions(const gui::MessageHandler& handler) {
    WindowDesc root = gui::loadWindowFile(qor::resolveIgnoringCase(folder / "Options.wnd"));
    const auto found = findChild(root.children, kModeTemplate);
    if (found != root.children.end()) {
        WindowDesc button = *found;
        button.id = kModeButton;
        button.typeName = "PUSHBUTTON";
        button.type = gui::kPushButton;
        button.height = 17;
        button.group = 0;
        applyLook(button, kDropDown);
        clearImages(button);
        button.text.clear();
        button.tooltip.clear();
        button.data = std::monostate{};
        std::erase_if(root.children, [](const WindowDesc& d) { return d.id >= 321 && d.id <= 324; });
        std::vector<WindowDesc> items;
        for (std::uint32_t i = 0; i < videoModes.size(); ++i) {
            WindowDesc item = button;
            item.id = kFirstMode + i;
            item.status |= gui::status::kHidden;
            item.y = offset(button.y, 17 * static_cast<std::int64_t>(i + 1));
            items.push_back(std::move(item));
        }
        root.children.push_back(std::move(button));
        // Drawn last to first: the list at the front draws over everything.
        root.children.insert(root.children.begin(), items.begin(), items.end());
    }
    options = create(root, handler);
    if (Window* button = options->find(kModeButton))
        button->dropDown = true;
    for (std::uint32_t i = 0; i < videoModes.size(); ++i)
        if (Window* item = options->find(kFirstMode + i))
            item->text = std::string(videoModes[i].text);
}

void OptionsWindow::buildAdvanced(const gui::MessageHandler& handler) {
    WindowDesc root = gui::loadWindowFile(qor::resolveIgnoringCase(folder / "advidopt.wnd"));
    pages.clear();
    rowCount_ = {0, 0};
    const auto found = findChild(root.children, kBoxTemplate);
    if (found != root.children.end()) {
        const WindowDesc box = *found;
        const auto stockRow = [](std::uint32_t id) {
            return std::find_if(stockCheckBoxes.begin(), stockCheckBoxes.end(),
                                [id](const StockBox& b) { return b.id == id; });
        };
        std::erase_if(root.children, [&](const WindowDesc& d) {
            const auto row = stockRow(d.id);
            return row != stockCheckBoxes.end() && !row->kept;
        });
        for (WindowDesc& child : root.children)
            if (stockRow(child.id) != stockCheckBoxes.end())
                child.y = addToPage(child.id, pageOf(child.id));
        for (const ExtraBox& extra : extraCheckBoxes) {
            WindowDesc copy = box;
            copy.id = extra.id;
            copy.y = addToPage(extra.id, pageOf(extra.id));
            copy.text.clear();
            root.children.push_back(std::move(copy));
        }
        // The tabs borrow the server options' look.
        const WindowDesc tabs = gui::loadWindowFile(qor::resolveIgnoringCase(folder / "servopts.wnd"));
        if (const WindowDesc* tab = tabs.find(kTabTemplate))
            for (const auto& [id, x] : {std::pair{kGeneralTab, 0}, std::pair{kMoreTab, 85}}) {
                WindowDesc copy = *tab;
                copy.id = id;
                copy.x = x;
                copy.y = 0;
                copy.height = 20;
                copy.status = 0x88;
                copy.group = 122;
                copy.font = box.font;
                copy.text.clear();
                copy.tooltip.clear();
                copy.children.clear();
                root.children.push_back(std::move(copy));
            }
        WindowDesc bare = box;
        clearImages(bare);
        bare.text.clear();
        bare.data = std::monostate{};
        WindowDesc label = bare;
        label.typeName = "STATICTEXT";
        label.type = gui::kStaticText;
        label.status = 0x408;
        label.style = 0x800;
        label.enabledColor = label.disabledColor = label.hiliteColor = label.backgroundColor = gui::kTransparent;
        label.width = 64;
        label.data = gui::StaticTextData{};

        const std::int32_t mouseY = addToPage(kMouseLabel, 0);
        WindowDesc mouseLabel = label;
        mouseLabel.id = kMouseLabel;
        mouseLabel.y = mouseY;
        mouseLabel.width = 90;
        WindowDesc slider = bare;
        slider.id = kMouseSlider;
        slider.typeName = "HORZSLIDER";
        slider.type = gui::kHorzSlider;
        applyLook(slider, kSlider);
        slider.data = gui::SliderData{25, 300};
        slider.x = offset(box.x, 92);
        slider.y = offset(mouseY, 1);
        slider.width = 88;
        slider.height = 13;
        pages.emplace_back(kMouseSlider, 0);
        root.children.push_back(std::move(mouseLabel));
        root.children.push_back(std::move(slider));

        std::vector<WindowDesc> items;
        for (const ChoiceGroup& group : choiceGroups) {
            const std::int32_t width = group.label == 2910 ? 64 : group.label == 2930 ? 46 : 108;
            const std::int32_t rowY = addToPage(group.label, pageOf(group.label));
            pages.emplace_back(group.button, pageOf(group.button));
            WindowDesc groupLabel = label;
            groupLabel.id = group.label;
            groupLabel.y = rowY;
            groupLabel.width = width;
            WindowDesc button = bare;
            button.id = group.button;
            button.typeName = "PUSHBUTTON";
            button.type = gui::kPushButton;
            button.height = 17;
            applyLook(button, kDropDown);
            button.x = offset(box.x, width + 2);
            button.y = offset(rowY, -1);
            button.width = 178 - width;
            for (int j = 0; j < group.count; ++j) {
                WindowDesc item = button;
                item.id = group.firstItem + static_cast<std::uint32_t>(j);
                item.status |= gui::status::kHidden;
                item.y = offset(button.y, 17 * (j + 1));
                items.push_back(std::move(item));
            }
            root.children.push_back(std::move(groupLabel));
            root.children.push_back(std::move(button));
        }
        root.children.insert(root.children.begin(), items.begin(), items.end());
    }
    advanced = create(root, handler);
    for (const ExtraBox& extra : extraCheckBoxes)
        if (Window* w = advanced->find(extra.id))
            w->text = std::string(extra.label);
    const std::array<std::pair<std::uint32_t, const char*>, 5> texts{{{2910, "Smooth Motion"},
                                                                      {2930, "Display"},
                                                                      {2950, "Weather Effects"},
                                                                      {kGeneralTab, "General"},
                                                                      {kMoreTab, "More"}}};
    for (const auto& [id, text] : texts)
        if (Window* w = advanced->find(id))
            w->text = text;
    for (const ChoiceGroup& group : choiceGroups) {
        if (Window* w = advanced->find(group.button))
            w->dropDown = true;
        for (int j = 0; j < group.count; ++j)
            if (Window* w = advanced->find(group.firstItem + static_cast<std::uint32_t>(j)))
                w->text = std::string(group.names[static_cast<std::size_t>(j)]);
    }
    advanced->status |= gui::status::kAbove;
}

void OptionsWindow::build() {
    const gui::MessageHandler handler = [this](Window&, int message, Window& sender) { onMessage(message, sender); };
    buildOptions(handler);
    buildAdvanced(handler);
}

void OptionsWindow::open(const qor::config::Config& settings, bool playing, const Extras& given,
                         const SoundSwitches& switches) {
    if (isOpen)
        return;
    config = settings;
    extras = given;
    sound = switches;
    inGame = playing;
    try {
        build();
    } catch (const std::exception& e) {
        // A bad or missing window file: nothing stays built, the window
        // stays closed and the program goes on.
        const std::string line = fmt::format("options: {}", e.what());
        if (log)
            log(line);
        else
            SDL_Log("%s", line.c_str());
        clear();
        options = advanced = nullptr;
        pages.clear();
        return;
    }
    isOpen = true;
    showValues();
}

void OptionsWindow::showValues() {
    if (Window* w = advancedControl(kHiddenOnOpen))
        w->show(false);

    std::int32_t width = 1024, height = 576;
    if (const auto mode = config.get("VideoMode")) {
        std::string_view text = *mode;
        const auto* end = text.data() + text.size();
        std::int64_t w = 0, h = 0;
        auto at = std::from_chars(text.data(), end, w).ptr;
        while (at < end && *at == ' ')
            ++at;
        std::from_chars(at, end, h);
        if (w >= 1 && h >= 1 && w <= INT32_MAX && h <= INT32_MAX) {
            width = static_cast<std::int32_t>(w);
            height = static_cast<std::int32_t>(h);
        }
    }
    std::int32_t index = -1;
    for (std::size_t i = 0; i < videoModes.size(); ++i)
        if (videoModes[i].width == width && videoModes[i].height == height)
            index = static_cast<std::int32_t>(i);
    showVideoModes(index, false);

    const auto size = config.get("VideoSize");
    const std::int64_t percent = present(size) ? number(*size) : 100;
    for (const auto& [id, p] : videoSizes)
        setChecked(control(id), p == percent);

    setChecked(control(kTips), extras.tips);
    // Blood can't be switched: the box says so in grey.
    if (Window* w = control(kBlood)) {
        w->status &= ~gui::status::kEnabled;
        w->textColor = kGreyText;
    }
    if (Window* w = control(kTips)) {
        if (inGame)
            w->status &= ~gui::status::kEnabled;
        else
            w->status |= gui::status::kEnabled;
    }
    const std::array<const char*, 3> volumes{"FXVolume", "DialogVolume", "MusicVolume"};
    for (std::uint32_t i = 0; i < 3; ++i) {
        Window* w = control(kFxSlider + i);
        if (!w)
            continue;
        if (auto* range = std::get_if<gui::SliderData>(&w->data))
            *range = {0, kVolumeTop};
        w->status |= gui::status::kImage;
        w->enabledImage = "OptionsVolumeSlider";
        w->hiliteImage = "OptionsVolumeSliderLit";
        const auto value = config.get(volumes[i]);
        w->value = present(value) ? static_cast<std::int32_t>(std::clamp<std::int64_t>(number(*value), 0, kVolumeTop))
                                  : kVolumeTop;
    }
    for (std::uint32_t i = 0; i < 3; ++i)
        setChecked(control(kFxSwitch + i), sound[i]);
    for (const StockBox& box : stockCheckBoxes) {
        Window* w = advancedControl(box.id);
        if (!w)
            continue;
        const auto value = box.key.empty() ? std::nullopt : config.get(box.key);
        setChecked(w, !box.key.empty() && !(present(value) && number(*value) == 0));
    }
    if (Window* w = advancedControl(2900))
        enabledTextColour = w->textColor;
    for (const ExtraBox& box : extraCheckBoxes)
        setChecked(advancedControl(box.id), extras.*box.member);
    for (const ChoiceGroup& group : choiceGroups)
        setChoiceText(group);
    if (Window* w = advancedControl(kMouseSlider))
        w->value = std::clamp(extras.view3dActive ? extras.mouseSpeed3D : extras.mouseSpeed, 25, 300);
    updateMouseLabel();
    setEnabled(2905, extras.hdPackAvailable);
    if (!extras.gpuRenderer)
        for (std::uint32_t id : {2901u, 2902u, 2903u, 2904u, 2951u})
            setEnabled(id, false);
    if (advanced)
        showPage(0);
    if (options) {
        options->x = 0;
        options->y = 0;
    }
}

void OptionsWindow::close() {
    if (!isOpen)
        return;
    isOpen = false;
    clear();
    options = advanced = nullptr;
    play(inGame ? kSoundShellClick : kSoundShellSlideOut);
    if (callbacks.configClosed)
        callbacks.configClosed(config);
}

bool OptionsWindow::inAdvanced(const Window& w) const {
    for (const Window* at = &w; at; at = at->parent)
        if (at == advanced)
            return true;
    return false;
}

void OptionsWindow::closeLists() {
    for (const ChoiceGroup& group : choiceGroups)
        showChoices(group, false);
}

bool OptionsWindow::onMessage(int message, Window& sender) {
    if (message == gui::kMouseOn) {
        if (inAdvanced(sender) || !inGame)
            play(kSoundShellSelect);
        return false;
    }
    if (message == gui::kSliderMoved) {
        if (sender.id == kMouseSlider) {
            const std::int32_t snapped = std::clamp((sender.value + 2) / 5 * 5, 25, 300);
            sender.value = snapped;
            std::int32_t& speed = extras.view3dActive ? extras.mouseSpeed3D : extras.mouseSpeed;
            if (snapped != speed) {
                speed = snapped;
                updateMouseLabel();
                if (callbacks.extrasChanged)
                    callbacks.extrasChanged(extras);
            }
            return true;
        }
        if (sender.id >= kFxSlider && sender.id <= kFxSlider + 2) {
            static constexpr std::array<const char*, 3> keys{"FXVolume", "DialogVolume", "MusicVolume"};
            const std::size_t i = sender.id - kFxSlider;
            setSetting(keys[i], std::to_string(sender.value));
            const bool on = sender.value != 0;
            if (on != sound[i]) {
                sound[i] = on;
                setChecked(control(kFxSwitch + static_cast<std::uint32_t>(i)), on);
                if (callbacks.soundChanged)
                    callbacks.soundChanged(sound);
            }
            // The player hears the new effects volume.
            if (i == 0 && on)
                play(kSoundLeverToggle);
            return true;
        }
        return true;
    }
    if (message != gui::kClick)
        return false;
    const bool checked = (sender.state & gui::kPressed) != 0;
    play(inAdvanced(sender) ? kSoundButtonPress : kSoundShellClick);
    if (sender.id == kGeneralTab || sender.id == kMoreTab) {
        if (advanced)
            showPage(sender.id == kGeneralTab ? 0 : 1);
        return true;
    }
    for (const ChoiceGroup& group : choiceGroups) {
        if (sender.id == group.button) {
            Window* first = advancedControl(group.firstItem);
            const bool wasClosed = !first || first->has(gui::status::kHidden);
            closeLists();
            if (wasClosed)
                showChoices(group, true);
            return true;
        }
        if (sender.id >= group.firstItem && sender.id < group.firstItem + static_cast<std::uint32_t>(group.count)) {
            extras.*group.member = static_cast<std::int32_t>(sender.id - group.firstItem);
            showChoices(group, false);
            setChoiceText(group);
            if (callbacks.extrasChanged)
                callbacks.extrasChanged(extras);
            return true;
        }
    }
    closeLists();
    if (sender.id == kModeButton) {
        Window* first = control(kFirstMode);
        showVideoModes(videoMode, first && first->has(gui::status::kHidden));
        return true;
    }
    if (sender.id >= kFirstMode && sender.id < kFirstMode + videoModes.size()) {
        const std::size_t i = sender.id - kFirstMode;
        showVideoModes(static_cast<std::int32_t>(i), false);
        setSetting("VideoMode", fmt::format("{} {} 16", videoModes[i].width, videoModes[i].height));
        return true;
    }
    showVideoModes(videoMode, false);
    if (sender.id >= kFxSwitch && sender.id <= kFxSwitch + 2) {
        sound[sender.id - kFxSwitch] = checked;
        if (callbacks.soundChanged)
            callbacks.soundChanged(sound);
        return true;
    }
    if (sender.id == kTips) {
        extras.tips = checked;
        if (callbacks.extrasChanged)
            callbacks.extrasChanged(extras);
        return true;
    }
    for (const auto& [id, percent] : videoSizes)
        if (sender.id == id) {
            setSetting("VideoSize", std::to_string(percent));
            return true;
        }
    for (const StockBox& box : stockCheckBoxes)
        if (sender.id == box.id && !box.key.empty()) {
            setSetting(std::string(box.key), checked ? "1" : "0");
            return true;
        }
    for (const ExtraBox& box : extraCheckBoxes)
        if (sender.id == box.id) {
            extras.*box.member = checked;
            if (callbacks.extrasChanged)
                callbacks.extrasChanged(extras);
            return true;
        }
    if (sender.id == kClose) {
        deferred.push_back([this] { close(); });
        return true;
    }
    if (sender.id == kBindings) {
        deferred.push_back([this] {
            close();
            if (callbacks.openBindings)
                callbacks.openBindings();
        });
        return true;
    }
    return false;
}

void OptionsWindow::update(std::uint64_t now) {
    WindowSet::update(now);
    for (auto& action : std::exchange(deferred, {}))
        action();
}

void OptionsWindow::draw(SDL_Renderer* renderer, int outputWidth, int outputHeight) {
    if (isOpen)
        WindowSet::draw(renderer, outputWidth, outputHeight);
}

bool OptionsWindow::handleEvent(const SDL_Event& event, int outputWidth, int outputHeight) {
    if (!isOpen)
        return false;
    if (event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat && event.key.key == SDLK_ESCAPE)
        close();
    else
        WindowSet::handleEvent(event, outputWidth, outputHeight);
    return true;
}

std::string OptionsWindow::tooltip() const {
    if (!isOpen || !hover)
        return {};
    return std::string(tooltipText(hover->id));
}

void OptionsWindow::showChoices(const ChoiceGroup& group, bool open) {
    for (int j = 0; j < group.count; ++j) {
        Window* item = advancedControl(group.firstItem + static_cast<std::uint32_t>(j));
        if (!item)
            continue;
        item->show(open);
        setChecked(item, j == extras.*group.member);
    }
    const Window* button = advancedControl(group.button);
    if (!button)
        return;
    // An open list covers the buttons below it: they take no input then.
    for (const ChoiceGroup& other : choiceGroups) {
        Window* below = other.button == group.button ? nullptr : advancedControl(other.button);
        if (!below || below->y <= button->y)
            continue;
        if (open)
            below->status &= ~gui::status::kEnabled;
        else
            below->status |= gui::status::kEnabled;
    }
}

void OptionsWindow::showPage(int page) {
    closeLists();
    for (const auto& [id, on] : pages)
        if (Window* w = advancedControl(id))
            w->show(on == page);
    setChecked(advancedControl(kGeneralTab), page == 0);
    setChecked(advancedControl(kMoreTab), page == 1);
    if (!advanced)
        return;
    // The selected tab is drawn over the other (children draw last first).
    auto& children = advanced->children;
    const auto at = [&](std::uint32_t id) {
        return std::find_if(children.begin(), children.end(), [id](const auto& c) { return c->id == id; });
    };
    const auto selected = at(page == 0 ? kGeneralTab : kMoreTab);
    const auto other = at(page == 0 ? kMoreTab : kGeneralTab);
    if (selected != children.end() && other != children.end() && other < selected)
        std::iter_swap(selected, other);
}

void OptionsWindow::showVideoModes(std::int32_t index, bool open) {
    videoMode = index;
    for (std::uint32_t i = 0; i < videoModes.size(); ++i) {
        Window* item = control(kFirstMode + i);
        if (!item)
            continue;
        item->show(open);
        setChecked(item, static_cast<std::int32_t>(i) == index);
    }
    Window* button = control(kModeButton);
    if (!button)
        return;
    if (index < 0 || index >= static_cast<std::int32_t>(videoModes.size())) {
        button->text.clear();
        return;
    }
    // The mode is the size of the game's picture; a window of another size
    // shows it scaled, and the button says so.
    const VideoMode& mode = videoModes[static_cast<std::size_t>(index)];
    const bool scaled = extras.windowWidth > 0 && extras.windowHeight > 0 &&
                        (extras.windowWidth != mode.width || extras.windowHeight != mode.height);
    button->text =
        scaled ? fmt::format("{} X {} in {} X {}", mode.width, mode.height, extras.windowWidth, extras.windowHeight)
               : std::string(mode.text);
}

void OptionsWindow::setChoiceText(const ChoiceGroup& group) {
    if (Window* button = advancedControl(group.button))
        button->text =
            std::string(group.names[static_cast<std::size_t>(std::clamp(extras.*group.member, 0, group.count - 1))]);
}

void OptionsWindow::setEnabled(std::uint32_t id, bool on) {
    Window* w = advancedControl(id);
    if (!w)
        return;
    if (on) {
        w->status |= gui::status::kEnabled;
        w->textColor = enabledTextColour;
    } else {
        w->status &= ~gui::status::kEnabled;
        w->textColor = kGreyText;
    }
}

void OptionsWindow::updateMouseLabel() {
    Window* label = advancedControl(kMouseLabel);
    if (!label)
        return;
    std::string text = extras.view3dActive ? fmt::format("3D Mouse x{:.2f}", extras.mouseSpeed3D / 100.0)
                                           : fmt::format("Mouse x{:.2f}", extras.mouseSpeed / 100.0);
    if (text.size() > 31)
        text.resize(31);
    label->text = std::move(text);
}

void OptionsWindow::setSetting(const std::string& key, const std::string& value) {
    config.set(key, value);
    if (callbacks.configChanged)
        callbacks.configChanged(config);
}

} // namespace qorsdl
