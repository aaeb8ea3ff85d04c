#pragma once

#include <string>

namespace videotools::gui {

struct Workspace;

// The four content panels of the dock: the browser ("Content"), the record
// panel ("Record"), the animation preview ("Preview") and the references
// ("References"). In this build they draw nothing; the browser keeps its
// search text.
class ContentBrowser {
public:
    explicit ContentBrowser(Workspace& owner) : workspace(&owner) {}
    // At most 127 bytes are kept.
    void setSearch(const std::string& text);
    const std::string& searchText() const { return search_; }
    void draw() {}
    Workspace* workspace;

private:
    std::string search_;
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
