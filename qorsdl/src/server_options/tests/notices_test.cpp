#include "qorsdl/src/server_options/tests/server_options_fixture.h"

#include <gtest/gtest.h>

namespace qorsdl::test {
namespace {

using SO = ServerOptions;

TEST(NoticesTest, TheMaskShowsItsButtonsAndNothingElse) {
    struct Case {
        unsigned mask;
        std::vector<std::uint32_t> shown;
    };
    for (const Case& c :
         {Case{0x21, {4001}}, Case{0x38, {4007, 4006}}, Case{0x1B, {4001, 4002, 4007, 4006}}, Case{0x04, {}}}) {
        SCOPED_TRACE(c.mask);
        ServerOptionsFixture f;
        f.open();
        f.options->openNotice("Title", "Message", c.mask, {});
        ASSERT_NE(f.options->notice, nullptr);
        for (std::uint32_t id : {4001u, 4002u, 4006u, 4007u, 4003u, 4008u}) {
            const bool wanted = std::find(c.shown.begin(), c.shown.end(), id) != c.shown.end();
            EXPECT_EQ(f.shown(id), wanted) << id;
        }
        EXPECT_TRUE(f.shown(4004) && f.shown(4005));
        EXPECT_EQ(f.at(4005).text, "Title");
        EXPECT_EQ(f.at(4004).text, "Message");
        EXPECT_TRUE(f.at(4004).largeFont);
        // Centred on the layout, above the rest and the only one taking the mouse.
        EXPECT_EQ(f.options->notice->x, (640 - 300) / 2);
        EXPECT_EQ(f.options->notice->y, (480 - 160) / 2);
        EXPECT_TRUE(f.options->notice->has(gui::status::kAbove));
        EXPECT_EQ(f.options->windows.modal, f.options->notice);
    }
}

TEST(NoticesTest, ConfirmingClosesAtTheNextUpdateThenRunsTheAction) {
    for (const std::uint32_t button : {4001u, 4007u}) {
        ServerOptionsFixture f;
        f.open();
        int runs = 0;
        f.options->openNotice("", "Sure?", SO::kNoticeQuestion | SO::kNoticePlain, [&] {
            EXPECT_EQ(f.options->notice, nullptr);
            ++runs;
        });
        f.click(button);
        EXPECT_NE(f.options->notice, nullptr); // still shown until the answer runs
        EXPECT_EQ(runs, 0);
        EXPECT_EQ(f.sounds, std::vector<std::uint32_t>{SO::kSoundClick});
        f.frame();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(f.find(4004), nullptr);
        EXPECT_EQ(f.options->windows.modal, nullptr);
    }
}

TEST(NoticesTest, DecliningOnlyCloses) {
    for (const std::uint32_t button : {4002u, 4006u}) {
        ServerOptionsFixture f;
        f.open();
        int runs = 0;
        f.options->openNotice("", "Sure?", 0x1B, [&] { ++runs; });
        f.click(button);
        f.frame();
        EXPECT_EQ(f.options->notice, nullptr);
        EXPECT_EQ(runs, 0);
    }
}

TEST(NoticesTest, OtherControlsAndMessagesDoNothing) {
    ServerOptionsFixture f;
    f.open();
    int runs = 0;
    f.options->openNotice("", "M", SO::kNoticePlain, [&] { ++runs; });
    f.click(4004);
    f.at(4001).notify(gui::kMouseOn);
    f.frame();
    EXPECT_NE(f.options->notice, nullptr);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(f.sounds.empty());
}

TEST(NoticesTest, ASecondNoticeReplacesTheFirstWithoutItsAction) {
    ServerOptionsFixture f;
    f.open();
    int first = 0, second = 0;
    f.options->openNotice("", "One", SO::kNoticePlain, [&] { ++first; });
    f.options->openNotice("", "Two", SO::kNoticePlain, [&] { ++second; });
    EXPECT_EQ(f.options->windows.windows.size(), 2u); // the options and one notice
    EXPECT_EQ(f.at(4004).text, "Two");
    f.click(4001);
    f.frame();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(NoticesTest, WithoutItsWindowFileNoNoticeShows) {
    ServerOptionsFixture f;
    f.open();
    std::filesystem::remove(f.folder / "dlg.wnd");
    int runs = 0;
    EXPECT_NO_THROW(f.options->openNotice("", "M", SO::kNoticePlain, [&] { ++runs; }));
    EXPECT_EQ(f.options->notice, nullptr);
    EXPECT_EQ(f.options->windows.windows.size(), 1u);
    f.frame();
    EXPECT_EQ(runs, 0);
}

TEST(NoticesTest, ClosingHandsTheMouseBackToTheAdvancedPage) {
    ServerOptionsFixture f;
    f.open();
    // Any open window stands for the advanced page here.
    f.options->advancedPage = &f.at(10150);
    f.options->openNotice("", "M", SO::kNoticePlain, {});
    EXPECT_EQ(f.options->windows.modal, f.options->notice);
    f.options->closeNotice();
    EXPECT_EQ(f.options->windows.modal, &f.at(10150));
    f.options->advancedPage = nullptr;
}

TEST(NoticesTest, ClosingTheOptionsClosesTheNoticeAndDropsItsAnswer) {
    ServerOptionsFixture f;
    f.open();
    int runs = 0;
    f.options->openNotice("", "M", SO::kNoticePlain, [&] { ++runs; });
    f.options->close();
    EXPECT_EQ(f.options->notice, nullptr);
    EXPECT_TRUE(f.options->windows.windows.empty());
    f.frame();
    EXPECT_EQ(runs, 0);
}

} // namespace
} // namespace qorsdl::test
