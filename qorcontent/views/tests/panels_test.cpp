// The "Log" and "Problems" panels in a Dear ImGui context without a renderer.
#include "qorcontent/views/workspace.h"

#include "qorcontent/session/tests/headless_gui.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace videotools::gui;

struct Shelf {
    Settings settings;
    Session session{nullptr, nullptr, settings, 1.0f};
    CatalogView catalog{session};
    ImagesView images{session};
    Workspace workspace{session, catalog, images};
};

struct Scroll {
    float y = 0;
    float max = 0;
};

TEST(LogPanel, FollowsNewLinesUntilTheUserScrollsUp) {
    Shelf shelf;
    HeadlessGui gui;
    Scroll seen;
    float scrollTo = -1;
    const auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 200));
        if (scrollTo >= 0) // as the mouse wheel does, before the window is drawn
            ImGui::SetNextWindowScroll(ImVec2(0, scrollTo));
        ImGui::Begin("Log");
        shelf.workspace.drawLog();
        seen = {ImGui::GetScrollY(), ImGui::GetScrollMaxY()};
        ImGui::End();
    };
    for (int i = 0; i < 100; ++i)
        shelf.session.log("line " + std::to_string(i));
    for (int i = 0; i < 3; ++i)
        gui.frame(body);
    ASSERT_GT(seen.max, 0.0f);
    EXPECT_FLOAT_EQ(seen.y, seen.max);
    shelf.session.log("one more");
    gui.frame(body);
    gui.frame(body);
    EXPECT_FLOAT_EQ(seen.y, seen.max); // still at the end, which moved

    scrollTo = 10;
    gui.frame(body);
    scrollTo = -1;
    gui.frame(body);
    shelf.session.log("and another");
    gui.frame(body);
    gui.frame(body);
    EXPECT_FLOAT_EQ(seen.y, 10.0f); // left where the user put it
    EXPECT_GT(seen.max, 10.0f);
}

TEST(ProblemsPanel, ARowWithAnActionRunsItWhenClicked) {
    Shelf shelf;
    HeadlessGui gui;
    int ran = 0;
    const std::vector<ProblemRow> rows = {{true, "thing.bin: cannot open thing.bin", [&] { ++ran; }, {}},
                                          {false, "a warning without an action", {}, {}}};
    ImVec2 firstRow;
    const auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 200));
        ImGui::Begin("Problems");
        firstRow = ImGui::GetCursorScreenPos();
        shelf.workspace.drawProblems(rows);
        ImGui::End();
    };
    gui.frame(body);
    // The text starts after the word "error" on the same line.
    gui.click(ImVec2(firstRow.x + ImGui::CalcTextSize("error").x + 40, firstRow.y + 4), body);
    EXPECT_EQ(ran, 1);
}

TEST(ChangesPanel, RevertRunsTheRowsAction) {
    Shelf shelf;
    HeadlessGui gui;
    int reverted = 0;
    int opened = 0;
    const std::vector<ChangeRow> rows = {
        {"Wolf.HEALTH", "thing.bin", "server-only", [&] { ++opened; }, [&] { ++reverted; }, {}}};
    ImVec2 revert;
    const auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(600, 200));
        ImGui::Begin("Changes");
        // The first row's last cell, under the header row.
        const ImVec2 start = ImGui::GetCursorScreenPos();
        const float cellPad = ImGui::GetStyle().CellPadding.y;
        revert = ImVec2(start.x + ImGui::GetContentRegionAvail().x - 15,
                        start.y + ImGui::GetTextLineHeight() + 2 * cellPad + 1 + ImGui::GetFontSize() / 2 + cellPad);
        shelf.workspace.drawChanges(rows);
        ImGui::End();
    };
    gui.frame(body);
    gui.frame(body);
    gui.click(revert, body);
    EXPECT_EQ(reverted, 1);
    EXPECT_EQ(opened, 0); // the button takes the click, not the row
}

} // namespace
