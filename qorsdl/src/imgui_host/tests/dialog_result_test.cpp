// File dialog answers and the panels' small helpers. A dialog may be
// answered on SDL's thread after the panel that asked is gone: the answer
// then lands in the shared state the callback holds (run under the address
// sanitizer to see that nothing freed is written).
#include "qorsdl/src/imgui_host/dialog_result.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace qorsdl::editor {
namespace {

TEST(DialogResult, TheFirstChosenPathIsTakenOnceAndACancelLeavesTheResult) {
    struct Case {
        const char* what;
        std::vector<const char*> list; // null-terminated below; empty: no list at all
        bool hasList;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"two paths chosen", {"/maps/a.map", "/maps/b.map"}, true, "/maps/a.map"},
        {"cancelled: an empty list", {}, true, "earlier"},
        {"an error: no list", {}, false, "earlier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = std::make_shared<DialogResult>();
        result->path = "earlier";
        std::vector<const char*> list = c.list;
        list.push_back(nullptr);
        storeDialogResult(dialogUserData(result), c.hasList ? list.data() : nullptr, -1);
        EXPECT_EQ(result.use_count(), 1) << "the callback let go of its reference";
        EXPECT_EQ(result->take(), c.expected);
        EXPECT_EQ(result->take(), std::nullopt);
    }
}

TEST(DialogResult, AnAnswerAfterTheAskerIsGoneWritesNothingFreed) {
    void* userdata = nullptr;
    std::weak_ptr<DialogResult> watch;
    {
        // The panel asks, then the editor closes before the answer.
        auto asked = std::make_shared<DialogResult>();
        watch = asked;
        userdata = dialogUserData(asked);
    }
    EXPECT_FALSE(watch.expired()) << "the pending callback keeps the state";
    const char* const list[] = {"/maps/late.map", nullptr};
    std::thread sdlThread([&] { storeDialogResult(userdata, list, 0); });
    sdlThread.join();
    EXPECT_TRUE(watch.expired()) << "freed once the callback returned";
}

TEST(DialogResult, TheAskerReadsWhileSdlAnswersOnItsThread) {
    auto result = std::make_shared<DialogResult>();
    const char* const list[] = {"/maps/x.map", nullptr};
    std::thread sdlThread([userdata = dialogUserData(result), &list] { storeDialogResult(userdata, list, 0); });
    std::optional<std::string> seen;
    while (!seen)
        seen = result->take();
    sdlThread.join();
    EXPECT_EQ(seen, "/maps/x.map");
}

TEST(ToLower, LowersAsciiLettersOnly) {
    EXPECT_EQ(toLower("Object LIST 42_x"), "object list 42_x");
    // Bytes above 127 pass through: they are not handed to tolower as
    // negative chars.
    EXPECT_EQ(toLower("\xC3\x84rger\xFF"), "\xC3\x84rger\xFF");
    EXPECT_EQ(toLower(""), "");
}

} // namespace
} // namespace qorsdl::editor
