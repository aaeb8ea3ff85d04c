#pragma once

#include "qorcontent/session/session.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace qor::things {
class ThingDb;
}

namespace videotools::gui {

// The "Sprites" window's view of the animation catalog. This build keeps
// what the shell and the command line hand it (the export folder, the
// switches, the entry to select, the frame to show) and says that the
// catalog itself isn't here.
class CatalogView {
public:
    explicit CatalogView(Session& session);

    // The entry named by the three parts of a "--select" spec.
    void select(const std::string& category, const std::string& group, const std::string& name);
    // Shows frame n, paused.
    void showFrame(int frame);
    // A new game folder: forgets the selection and keeps the reason there is
    // no catalog (things null: the error, else "thing.bin isn't open").
    void rebuild(const qor::things::ThingDb* things, const std::string& error);
    void draw(double dt);

    std::array<char, 1024> exportFolder{};
    bool fill = false;
    bool tint = false;
    bool registration = false;
    bool onionSkin = false;
    bool focused = false;
    std::function<void(std::int32_t image)> onShowImage;

    std::string selectedCategory;
    std::string selectedGroup;
    std::string selectedName;
    int frame = -1;
    bool playing = true;
    bool hasThings = false;
    std::string thingsError;

private:
    Session& session_;
};

} // namespace videotools::gui
