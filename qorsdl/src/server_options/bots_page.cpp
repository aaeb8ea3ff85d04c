#include "qorsdl/src/server_options/server_options.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace qorsdl {

namespace {

constexpr std::uint32_t kServerTab = 10159, kGeneralPage = 10150, kGroupModel = 10183, kTextModel = 10117,
                        kLabelModel = 10118, kListModel = 10114, kButtonModel = 10141;
constexpr std::uint32_t kBotsTab = 12100, kBotsPage = 12101, kCountsGroup = 12102, kHeading = 12103,
                        kFirstClassName = 12110, kFirstFewer = 12113, kFirstCount = 12116, kFirstMore = 12119,
                        kDifficultyLabel = 12122, kEasiest = 12123, kInGameGroup = 12124, kInGameText = 12125,
                        kNames = 12126, kAllLeave = 12127, kTo = 12128, kHardest = 12129;

constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r | g << 8 | b << 16;
}

gui::WindowDesc placed(const gui::WindowDesc& model, std::uint32_t id, int x, int y, int w, int h) {
    gui::WindowDesc d = model;
    d.id = id;
    d.x = x;
    d.y = y;
    d.width = w;
    d.height = h;
    return d;
}

// The model group without its controls, of the model's width.
gui::WindowDesc emptyGroup(const gui::WindowDesc& model, std::uint32_t id, int x, int y, int h) {
    gui::WindowDesc d = placed(model, id, x, y, model.width, h);
    d.children.clear();
    return d;
}

gui::WindowDesc withoutTexts(gui::WindowDesc d) {
    d.text.clear();
    d.tooltip.clear();
    return d;
}

const char* difficultyName(int level) {
    static constexpr std::array<const char*, 3> kLevels = {"Easy", "Medium", "Hard"};
    return kLevels[static_cast<std::size_t>(std::clamp(level, 0, 2))];
}

} // namespace

void ServerOptions::addBotsPage(gui::WindowDesc& description) {
    const gui::WindowDesc* found[7] = {};
    const std::uint32_t models[7] = {kServerTab,  kGeneralPage, kGroupModel, kTextModel,
                                     kLabelModel, kListModel,   kButtonModel};
    for (int i = 0; i < 7; ++i)
        if (!(found[i] = description.find(models[i])))
            return;
    // Copies first: adding to the tree moves the descriptions found in it.
    const gui::WindowDesc serverTab = *found[0], generalPage = *found[1], groupModel = *found[2];
    const gui::WindowDesc text = withoutTexts(*found[3]), label = withoutTexts(*found[4]);
    const gui::WindowDesc listModel = *found[5], buttonModel = *found[6];

    gui::WindowDesc tab = withoutTexts(serverTab);
    tab.id = kBotsTab;
    tab.x = serverTab.x + 60;
    tab.status = gui::status::kEnabled | gui::status::kImage;

    gui::WindowDesc page = generalPage;
    page.id = kBotsPage;
    page.status |= gui::status::kHidden;
    page.children.clear();

    gui::WindowDesc rowButton = withoutTexts(buttonModel);
    rowButton.children.clear();
    rowButton.enabledImage.clear();
    rowButton.disabledImage.clear();
    rowButton.hiliteImage.clear();
    rowButton.selectedImage.clear();
    rowButton.backgroundImage.clear();
    rowButton.status = gui::status::kEnabled | gui::status::kNoFocus;
    rowButton.style = 0x1 | gui::style::kMouseTrack;
    rowButton.enabledColor = rgb(150, 110, 40);
    rowButton.disabledColor = rgb(24, 24, 24);
    rowButton.hiliteColor = rgb(240, 180, 42);
    rowButton.selectedColor = rgb(70, 52, 20);
    rowButton.backgroundColor = rgb(16, 12, 8);

    gui::WindowDesc counts = emptyGroup(groupModel, kCountsGroup, 10, 20, 118);
    counts.children.push_back(placed(text, kHeading, 10, 4, 170, 10));
    for (int k = 0; k < 3; ++k) {
        const int m = 21 + 22 * k;
        const auto u = static_cast<std::uint32_t>(k);
        counts.children.push_back(placed(label, kFirstClassName + u, 8, m - 1, 80, 20));
        counts.children.push_back(placed(rowButton, kFirstFewer + u, 100, m, 18, 18));
        counts.children.push_back(placed(text, kFirstCount + u, 120, m + 4, 30, 10));
        counts.children.push_back(placed(rowButton, kFirstMore + u, 152, m, 18, 18));
    }
    counts.children.push_back(placed(label, kDifficultyLabel, 8, 88, 56, 20));
    counts.children.push_back(placed(rowButton, kEasiest, 64, 89, 52, 18));
    counts.children.push_back(placed(text, kTo, 116, 93, 18, 10));
    counts.children.push_back(placed(rowButton, kHardest, 134, 89, 52, 18));

    gui::WindowDesc inGame = emptyGroup(groupModel, kInGameGroup, 10, 144, 170);
    inGame.children.push_back(placed(text, kInGameText, 10, 4, 170, 10));
    gui::WindowDesc names = placed(withoutTexts(listModel), kNames, 5, 18, 180, 148);
    names.style &= ~gui::style::kMouseTrack;
    inGame.children.push_back(std::move(names));

    gui::WindowDesc leave = withoutTexts(buttonModel);
    leave.id = kAllLeave;
    leave.x = 65;
    leave.y = 322;
    leave.status |= gui::status::kEnabled;

    page.children.push_back(std::move(counts));
    page.children.push_back(std::move(inGame));
    page.children.push_back(std::move(leave));

    auto& top = description.children;
    const auto general =
        std::find_if(top.begin(), top.end(), [](const gui::WindowDesc& d) { return d.id == kGeneralPage; });
    if (general != top.end())
        top.insert(general + 1, std::move(page));
    else
        top.push_back(std::move(page));
    top.push_back(std::move(tab));
}

void ServerOptions::setupBots() {
    struct Texts {
        std::uint32_t id;
        std::string_view text, tooltip;
    };
    static constexpr Texts kTexts[] = {
        {kBotsTab, "Bots", "Bots this game runs itself, to play with or against"},
        {kHeading, "Bots this game runs:", ""},
        {kFirstClassName, "Warriors", ""},
        {kFirstClassName + 1, "Wizards", ""},
        {kFirstClassName + 2, "Conjurers", ""},
        {kFirstFewer, "-", "One fewer"},
        {kFirstFewer + 1, "-", "One fewer"},
        {kFirstFewer + 2, "-", "One fewer"},
        {kFirstMore, "+", "One more"},
        {kFirstMore + 1, "+", "One more"},
        {kFirstMore + 2, "+", "One more"},
        {kDifficultyLabel, "Difficulty", ""},
        {kEasiest, "", "The easiest the bots are: click for the next"},
        {kTo, "to", ""},
        {kHardest, "", "The hardest the bots are: click for the next"},
        {kAllLeave, "All Leave", "Every bot leaves"},
    };
    for (const Texts& t : kTexts)
        if (gui::Window* w = control(t.id)) {
            w->text = t.text;
            w->tooltip = t.tooltip;
        }
    if (!callbacks.botStatus)
        if (gui::Window* tab = control(kBotsTab))
            tab->status &= ~gui::status::kEnabled;
    botsPageShown = false;
    refreshBots();
}

void ServerOptions::refreshBots() {
    if (!mainWindow || !callbacks.botStatus)
        return;
    lastBotStatus = callbacks.botStatus();
    const BotStatus& s = lastBotStatus;
    for (std::uint32_t k = 0; k < 3; ++k)
        if (gui::Window* count = control(kFirstCount + k))
            count->text = std::to_string(s.counts[k]);
    if (gui::Window* w = control(kEasiest))
        w->text = difficultyName(s.easiest);
    if (gui::Window* w = control(kHardest))
        w->text = difficultyName(s.hardest);
    if (gui::Window* w = control(kInGameText)) {
        const long long asked = static_cast<long long>(s.counts[0]) + s.counts[1] + s.counts[2];
        w->text = "In the game: " + std::to_string(s.inGame) + " of " + std::to_string(asked) + " (" +
                  std::to_string(s.maximum) + " at most)";
    }
    if (gui::Window* list = control(kNames)) {
        list->rows.clear();
        for (const std::string& name : s.names)
            list->rows.push_back({name, list->textColor, false, 0});
        if (list->selectedRow >= static_cast<int>(list->rows.size()))
            list->selectedRow = -1;
    }
}

void ServerOptions::changeBots(int botClass, int delta) {
    if (!callbacks.setBots || botClass < 0 || botClass > 2)
        return;
    std::array<int, 3> counts = lastBotStatus.counts;
    const long long asked = static_cast<long long>(counts[0]) + counts[1] + counts[2];
    if (delta > 0 && asked >= lastBotStatus.maximum)
        return;
    int& count = counts[static_cast<std::size_t>(botClass)];
    count = static_cast<int>(std::clamp(static_cast<long long>(count) + delta, 0LL, 1LL << 30));
    callbacks.setBots(counts, lastBotStatus.easiest, lastBotStatus.hardest);
    refreshBots();
}

void ServerOptions::cycleDifficulty(bool hardest) {
    if (!callbacks.setBots)
        return;
    const int lo = std::clamp(lastBotStatus.easiest, 0, 2);
    const int hi = std::max(lastBotStatus.hardest, lo);
    int newLo = lo, newHi = hi;
    if (hi > 2) {
        if (hardest) {
            newLo = 0;
            newHi = 0;
        } else {
            newLo = (lo + 1) % 3;
            newHi = 2;
        }
    } else if (hardest) {
        newHi = (hi + 1) % 3;
        newLo = std::min(lo, newHi);
    } else {
        newLo = (lo + 1) % 3;
        newHi = std::max(hi, newLo);
    }
    callbacks.setBots(lastBotStatus.counts, newLo, newHi);
    refreshBots();
}

void ServerOptions::allBotsLeave() {
    if (!callbacks.setBots)
        return;
    callbacks.setBots({0, 0, 0}, lastBotStatus.easiest, lastBotStatus.hardest);
    refreshBots();
}

void ServerOptions::showPage(int page) {
    botsPageShown = page == 2;
    showGameTypeList(false);
    if (gui::Window* general = control(kGeneralPage))
        general->show(page == 0);
    if (gui::Window* bots = control(kBotsPage))
        bots->show(page == 2);
    showServerPage(page == 1);
    if (page == 2)
        refreshBots();
}

} // namespace qorsdl
