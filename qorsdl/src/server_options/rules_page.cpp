// The advanced rules page: a modal page over the settings window, built from
// four window files, that shows the map's rules files or one of the three
// restriction pages. Every page edits `editedRules`; OK commits them to
// `loadedRules` and sends them to the host. The rules files themselves are
// the host's: the page only names them, and a typed name must be one plain
// file name before anything is saved under it.
#include "qorsdl/src/server_options/server_options.h"
#include "qorsdl/src/server_options/server_page_controls.h"

#include "qor/core/ascii_case.h"
#include "qor/core/files.h"
#include "qor/strings/text_conversion.h"

#include "qorsdl/src/gui/painter.h"
#include "qorsdl/src/gui/window_file.h"

#include <algorithm>
#include <exception>

namespace qorsdl {

namespace {

constexpr std::uint32_t kOk = 10148;
constexpr std::uint32_t kSpellTab = 10164, kWeaponTab = 10165, kArmourTab = 10166, kFilesTab = 10167;
constexpr std::uint32_t kFilesPage = 10169, kSpellPage = 1100, kObjectPage = 1500;
constexpr std::uint32_t kFileList = 10170, kNameEntry = 10171, kSaveAs = 10172, kSaveOver = 10173, kLoad = 10174,
                        kDelete = 10175, kFileUp = 10177, kFileDown = 10178, kFileSlider = 10179;
// The restriction lists whose rows must line up with their check boxes.
constexpr std::uint32_t kRowLists[] = {1110, 1112, 1510};
// The pages' files, after "advanced.wnd", in the order they are appended.
constexpr const char* kPageFiles[] = {"rulelist.wnd", "spelllst.wnd", "objlst.wnd"};
// The name of the rules file the host keeps for the player's own rules.
constexpr std::string_view kUserRulesName = "user";

bool isSlider(const gui::Window& w) {
    return w.type == gui::kVertSlider || w.type == gui::kHorzSlider;
}

void copyWords(qor::server::RuleSet& to, const qor::server::RuleSet& from) {
    to.spells = from.spells;
    to.weapons = from.weapons;
    to.armor = from.armor;
}

} // namespace

void ServerOptions::openAdvanced() {
    closeAdvanced();
    if (!callbacks.mapRules)
        return;
    gui::WindowDesc description;
    try {
        description = gui::loadWindowFile(folder / "advanced.wnd");
        for (const char* name : kPageFiles) {
            gui::WindowDesc page = gui::loadWindowFile(folder / name);
            page.status |= gui::status::kHidden;
            description.children.push_back(std::move(page));
        }
    } catch (const std::exception&) {
        return; // a page that cannot be read leaves the rules closed
    }
    const gui::MessageHandler handler =
        handlerFor([this](gui::Window& control, int message) { return onAdvanced(control, message); });
    advancedPage = windows.create(description, handler);
    giveHandler(*advancedPage, handler);
    advancedPage->status |= gui::status::kAbove;
    server_page::useSliderImages(advancedPage->find(kFileSlider));
    for (const std::uint32_t id : kRowLists)
        if (gui::Window* list = advancedPage->find(id); list && list->type == gui::kScrollListBox)
            if (auto* data = std::get_if<gui::ListBoxData>(&list->data))
                data->rowHeight = 0;
    editedRules = loadedRules;
    if (gui::Window* tab = advancedPage->find(kFilesTab))
        tab->state |= gui::kPressed;
    windows.modal = advancedPage;
    windows.focus = nullptr;
    showAdvancedPage(0);
}

void ServerOptions::closeAdvanced() {
    closeNotice();
    closeServerDialog(advancedPage);
}

void ServerOptions::showAdvancedPage(int index) {
    if (!advancedPage)
        return;
    if (windows.focus)
        setTextInput(false);
    windows.focus = nullptr;
    advancedPageIndex = index;
    if (gui::Window* page = advancedPage->find(kFilesPage))
        page->show(index == 0);
    if (gui::Window* page = advancedPage->find(kSpellPage))
        page->show(index == 1);
    if (gui::Window* page = advancedPage->find(kObjectPage))
        page->show(index >= 2);
    switch (index) {
        case 0:
            fillRulesList();
            break;
        case 1:
            fillSpellList();
            break;
        default:
            fillObjectList(index >= 3);
            break;
    }
}

void ServerOptions::commitRules() {
    copyWords(loadedRules, editedRules);
    SettingsEdit edit;
    edit.rules = loadedRules;
    applyEdit(edit);
    closeAdvanced();
}

bool ServerOptions::onAdvanced(gui::Window& control, int message) {
    if (message == gui::kSliderMoved) {
        gui::Window* list = advancedPage ? advancedPage->find(kFileList) : nullptr;
        const auto* range = std::get_if<gui::SliderData>(&control.data);
        if (control.id == kFileSlider && isSlider(control) && list && range) {
            const std::int64_t m =
                std::max<std::int64_t>(0, static_cast<std::int64_t>(list->rows.size()) - visibleRows(*list));
            list->topRow =
                static_cast<int>(server_page::sliderTopRow(control.value, range->minimum, range->maximum, m));
        }
        return true;
    }
    if (message != gui::kClick)
        return true;
    switch (control.id) {
        case kOk:
            playSound(kSoundClick);
            deferred.push_back([this] { commitRules(); });
            return true;
        case kSpellTab:
        case kWeaponTab:
        case kArmourTab:
        case kFilesTab: {
            playSound(kSoundClick);
            const int page = control.id == kFilesTab ? 0 : static_cast<int>(control.id - kSpellTab) + 1;
            deferred.push_back([this, page] { showAdvancedPage(page); });
            return true;
        }
        default:
            break;
    }
    if (advancedPageIndex == 0)
        return onRulesPage(control, message);
    if (advancedPageIndex == 1)
        return onSpellPage(control, message);
    return onObjectPage(control, message);
}

bool ServerOptions::onRulesPage(gui::Window& control, int message) {
    if (message != gui::kClick || !advancedPage)
        return true;
    gui::Window* list = advancedPage->find(kFileList);
    const std::uint32_t id = control.id;
    if (id != kFileList && id != kSaveAs && id != kSaveOver && id != kLoad && id != kDelete && id != kFileUp &&
        id != kFileDown)
        return true;
    playSound(kSoundClick);
    const bool selected = server_page::hasRow(list) && !list->rows[list->selectedRow].text.empty();
    const std::string rowText = selected ? list->rows[list->selectedRow].text : std::string();
    switch (id) {
        case kFileList:
            refreshRulesButtons();
            break;
        case kSaveAs: {
            gui::Window* entry = advancedPage->find(kNameEntry);
            if (!entry || entry->entryText.empty())
                break;
            const std::string name = qor::strings::toUtf8(entry->entryText);
            // The name becomes a file of the map's rules folder: anything but one
            // plain file name could reach another folder.
            if (!qor::isPlainFileName(name)) {
                openNotice(text("spelllst.c:Notice"), "A rules file name cannot hold / \\ : or control characters.",
                           kNoticePlain, {});
                break;
            }
            saveRules(name);
            entry->entryText.clear();
            if (list && std::none_of(list->rows.begin(), list->rows.end(),
                                     [&](const gui::ListRow& row) { return qor::equalsIgnoringCase(row.text, name); }))
                list->rows.push_back({name, list->textColor, false, 0});
            refreshRulesButtons();
            break;
        }
        case kSaveOver:
            if (selected)
                saveRules(rowText);
            if (list)
                list->selectedRow = -1;
            refreshRulesButtons();
            break;
        case kLoad:
            if (selected && callbacks.mapRules) {
                const RuleSet rules = callbacks.mapRules(settings.mapName, settings.modeFlags, rowText + ".rul");
                loadedRules = rules;
                editedRules = rules;
                SettingsEdit edit;
                edit.rules = loadedRules;
                edit.markChanged = true;
                applyEdit(edit);
            }
            if (list)
                list->selectedRow = -1;
            refreshRulesButtons();
            break;
        case kDelete:
            if (selected) {
                if (callbacks.deleteRulesFile)
                    callbacks.deleteRulesFile(settings.mapName, rowText);
                list->rows.erase(list->rows.begin() + list->selectedRow);
                list->selectedRow = -1;
                scrollListTo(*list, list->topRow);
            }
            refreshRulesButtons();
            break;
        case kFileUp:
        case kFileDown:
            if (list)
                scrollListTo(*list, list->topRow + (id == kFileUp ? -1 : 1));
            break;
        default:
            break;
    }
    return true;
}

void ServerOptions::fillRulesList() {
    gui::Window* list = advancedPage ? advancedPage->find(kFileList) : nullptr;
    if (list) {
        list->rows.clear();
        if (callbacks.rulesFiles && !settings.mapName.empty())
            for (std::string& name : callbacks.rulesFiles(settings.mapName))
                list->rows.push_back({std::move(name), list->textColor, false, 0});
        list->selectedRow = -1;
        list->topRow = 0;
    }
    if (gui::Window* entry = advancedPage ? advancedPage->find(kNameEntry) : nullptr)
        entry->entryText.clear();
    refreshRulesButtons();
}

void ServerOptions::refreshRulesButtons() {
    if (!advancedPage || advancedPageIndex != 0)
        return;
    const gui::Window* list = advancedPage->find(kFileList);
    const bool selected = server_page::hasRow(list);
    for (const std::uint32_t id : {kSaveOver, kLoad, kDelete})
        server_page::setEnabled(advancedPage->find(id), selected);
    if (gui::Window* button = advancedPage->find(kSaveAs)) {
        const gui::Window* entry = advancedPage->find(kNameEntry);
        const std::string name = entry ? qor::strings::toUtf8(entry->entryText) : std::string();
        // The map's own file and the player's file are the host's names.
        const std::string_view map8 = std::string_view(settings.mapName).substr(0, 8);
        const bool usable =
            !name.empty() && !qor::equalsIgnoringCase(name, map8) && !qor::equalsIgnoringCase(name, kUserRulesName);
        server_page::setEnabled(button, usable);
    }
}

void ServerOptions::saveRules(const std::string& name) {
    copyWords(loadedRules, editedRules);
    SettingsEdit edit;
    edit.window = windowState();
    applyEdit(edit);
    if (callbacks.saveRulesFile && !settings.mapName.empty())
        callbacks.saveRulesFile(settings.mapName, name, editedRules, settings.modeFlags);
}

int ServerOptions::visibleRows(const gui::Window& list) const {
    int line = list.largeFont ? gui::kLargeLineHeight : gui::kSmallLineHeight;
    if (const auto* data = std::get_if<gui::ListBoxData>(&list.data); data && list.type == gui::kScrollListBox)
        line = std::max<int>(line, static_cast<std::uint16_t>(data->rowHeight));
    int usable = list.height;
    if (!list.text.empty())
        usable -= list.largeFont ? gui::kLargeLineHeight + 1 : gui::kSmallLineHeight + 1;
    return std::max(1, usable / (line + 1));
}

void ServerOptions::scrollListTo(gui::Window& list, int top) {
    const int last = std::max(0, static_cast<int>(list.rows.size()) - visibleRows(list));
    list.topRow = std::clamp(top, 0, last);
}

} // namespace qorsdl
