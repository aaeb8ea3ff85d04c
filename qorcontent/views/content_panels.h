#pragma once

#include "qorcontent/gamefiles/record_index.h"

#include <cstdint>
#include <string>
#include <vector>

namespace videotools::gui {

struct Workspace;

// The four content panels of the dock: the browser ("Content"), the record
// panel ("Record"), the animation preview ("Preview") and the references
// ("References").

// Where a browser row draws its name and detail: the item spans itemMin to
// itemMax, rows h high; a row without a play button keeps the button's room
// so that names line up.
struct RowLayout {
    float nameX = 0;
    float detailX = 0;  // the detail's left end
    float clipLeft = 0; // the detail is cut left of this
};
RowLayout rowLayout(float itemLeft, float itemRight, float h, bool playButton, float nameWidth, float detailWidth);

// The line above a list of records: "12 found", "5000 found (the first 5000)".
std::string listLine(std::size_t count, const char* word);

// The "Content" window: a search over every record's name, "Changed only",
// and else the record tree.
class ContentBrowser {
public:
    static constexpr std::size_t kMaxResults = 5000;

    explicit ContentBrowser(Workspace& owner) : workspace(&owner) {}
    // Cut to 127 bytes, never inside a UTF-8 character; searched on the next
    // draw.
    void setSearch(const std::string& text);
    const std::string& searchText() const { return search_; }
    void draw();

    // One record's row; `inResults` in search results and changed lists.
    void row(const content::Record& record, bool inResults);
    // The table's records, or those at `indices` of it, clipped to the view.
    void list(const content::RecordTable& table, const std::vector<std::uint32_t>* indices);
    // What a click on a row does.
    void open(const content::Record& record);

    const std::vector<content::RecordRef>& results() const { return results_; }
    // The keys of the list drawn last ("found" or "changed").
    const std::vector<content::RecordRef>& listed() const { return listed_; }
    bool changedOnly = false;
    Workspace* workspace;

private:
    void searchIfChanged();
    void keyList(const std::vector<content::RecordRef>& keys, const char* word);
    void tree();

    std::string search_;
    std::string searched_;
    std::vector<content::RecordRef> results_;
    std::vector<content::RecordRef> listed_;
    float rowHeight_ = 0;
};

class RecordPanel {
public:
    explicit RecordPanel(Workspace& owner) : workspace(&owner) {}
    void draw() {}
    std::string fontSample = "The quick brown fox, 0123456789";
    Workspace* workspace;
};

class PreviewPane {
public:
    explicit PreviewPane(Workspace& owner) : workspace(&owner) {}
    void draw(double) {}
    int thing = -1;
    int track = 0;
    int variant = 0;
    bool playing = true;
    Workspace* workspace;
};

class ReferencesPane {
public:
    explicit ReferencesPane(Workspace& owner) : workspace(&owner) {}
    void draw() {}
    Workspace* workspace;
};

} // namespace videotools::gui
