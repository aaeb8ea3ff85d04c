// The system's file dialogs, answered by a stand-in zenity put on PATH: SDL's
// zenity driver runs it and reads the chosen path from its output.
#include "qorcontent/session/file_dialogs.h"
#include "qorcontent/session/session.h"

#include "qorcontent/session/tests/headless_gui.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using videotools::gui::FileDialogs;

class Dialogs : public testing::Test {
protected:
    void SetUp() override {
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        SDL_SetHint(SDL_HINT_FILE_DIALOG_DRIVER, "zenity");
    }
    void TearDown() override {
        usePath(oldPath);
        SDL_Quit();
    }
    static void usePath(const std::string& path) {
        setenv("PATH", path.c_str(), 1);
        SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "PATH", path.c_str(), true);
    }
    // A zenity that prints `answer` and exits with `status`.
    void standIn(const std::string& answer, int status) {
        const auto script = folder.path() / "zenity";
        {
            std::ofstream out(script);
            out << "#!/bin/sh\n";
            if (!answer.empty())
                out << "printf '%s\\n' '" << answer << "'\n";
            out << "exit " << status << "\n";
        }
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        usePath(folder.path().string() + ":/usr/bin:/bin");
    }
    // Waits (bounded) for an answer or an error of a shown dialog.
    static std::optional<std::string> await(FileDialogs& dialogs, int id, std::vector<std::string>* errors) {
        for (int i = 0; i < 500; ++i) {
            if (auto path = dialogs.take(id))
                return path;
            auto e = dialogs.takeErrors();
            if (!e.empty()) {
                if (errors)
                    *errors = std::move(e);
                return std::nullopt;
            }
            SDL_PumpEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    qor::testdata::TempFolder folder{"qor-dialogs"};
    std::string oldPath;
};

TEST_F(Dialogs, TheChosenFolderIsTakenOnceByItsId) {
    standIn("/games/stock folder", 0);
    FileDialogs dialogs;
    dialogs.show(1, FileDialogs::openFolder, nullptr, "/games", nullptr, 0);
    EXPECT_EQ(await(dialogs, 1, nullptr), "/games/stock folder");
    EXPECT_FALSE(dialogs.take(1).has_value());
    EXPECT_FALSE(dialogs.take(3).has_value());
}

TEST_F(Dialogs, ACancelLeavesNothingToTake) {
    standIn("", 1);
    FileDialogs dialogs;
    const SDL_DialogFileFilter filter{"video.bag", "bag"};
    dialogs.show(4, FileDialogs::saveFile, nullptr, "", &filter, 1);
    std::vector<std::string> errors;
    EXPECT_FALSE(await(dialogs, 4, &errors).has_value());
    EXPECT_FALSE(dialogs.take(4).has_value());
}

TEST_F(Dialogs, AnAnswerAfterTheDialogsAreGoneIsHarmless) {
    standIn("/late/answer.qxp", 0);
    {
        FileDialogs dialogs;
        const SDL_DialogFileFilter filter{"Image pack", "qxp"};
        dialogs.show(3, FileDialogs::openFile, nullptr, "", &filter, 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    SUCCEED();
}

TEST_F(Dialogs, ADialogThatCantBeShownReachesTheStatusLine) {
    usePath(folder.path().string()); // no zenity there
    videotools::gui::Settings settings;
    videotools::gui::Session session(nullptr, nullptr, settings, 1.0f);
    session.dialogs.show(10, FileDialogs::openFolder, nullptr, "", nullptr, 0);
    HeadlessGui gui;
    for (int i = 0; i < 500 && session.statusText.empty(); ++i) {
        gui.frame([&] { session.update(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(session.statusText.rfind("No file dialog: ", 0), 0u) << session.statusText;
    EXPECT_EQ(session.messages.back(), session.statusText);
    EXPECT_FALSE(session.dialogs.take(10).has_value());
}

} // namespace
