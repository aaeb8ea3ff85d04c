// The system's file dialogs, answered by a stand-in zenity put on PATH: SDL's
// zenity driver runs it and reads the chosen path from its output.
#include "qorcontent/session/file_dialogs.h"
#include "qorcontent/session/session.h"

#include "qorcontent/catalog/cached_image_bag.h"
#include "qorcontent/catalog/png_encoding.h"
#include "qorcontent/images/put_files.h"
#include "qorcontent/session/tests/headless_gui.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include "qor/core/files.h"
#include "qor/video/sprite_encoder.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>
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

// With no dialog program at all, the user reads what is missing in words and
// gets a path field: what is typed there (Return) is the dialog's answer,
// for opening and saving alike; Escape gives none.
TEST_F(Dialogs, WithoutADialogProgramATypedPathIsTheAnswer) {
    usePath(folder.path().string()); // no zenity there
    videotools::gui::Settings settings;
    videotools::gui::Session session(nullptr, nullptr, settings, 1.0f);
    HeadlessGui gui;
    const auto ask = [&](int id, int kind) {
        session.statusText.clear();
        session.dialogs.show(id, kind, nullptr, "", nullptr, 0);
        for (int i = 0; i < 500 && !HeadlessGui::popupOpen(videotools::gui::Session::kPathFieldTitle); ++i) {
            gui.frame([&] { session.update(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        gui.frame([&] { session.update(); }); // the field takes the keyboard
    };
    struct Case {
        int id;
        int kind;
        std::string typed;
    };
    for (const Case& c :
         {Case{11, FileDialogs::openFile, "/mods/red potion.png"},
          Case{12, FileDialogs::saveFile, "/mods/chars/hero.chr"}, Case{13, FileDialogs::openFolder, "/games/stock"}}) {
        ask(c.id, c.kind);
        ASSERT_TRUE(HeadlessGui::popupOpen(videotools::gui::Session::kPathFieldTitle)) << c.id;
        EXPECT_NE(session.statusText.find("zenity is installed"), std::string::npos) << session.statusText;
        EXPECT_EQ(session.statusText.find("unsupported"), std::string::npos) << session.statusText;
        ImGui::GetIO().AddInputCharactersUTF8(c.typed.c_str());
        gui.frame([&] { session.update(); });
        EXPECT_FALSE(session.dialogs.take(c.id).has_value()) << "answered before Return";
        gui.frameWithKey(ImGuiKey_Enter, [&] { session.update(); });
        EXPECT_EQ(session.dialogs.take(c.id), c.typed);
        EXPECT_FALSE(HeadlessGui::popupOpen(videotools::gui::Session::kPathFieldTitle));
        EXPECT_EQ(session.statusText, "") << "the missing dialog's line stayed once its path was typed";
    }

    ask(14, FileDialogs::openFile);
    ImGui::GetIO().AddInputCharactersUTF8("/not/this.png");
    gui.frame([&] { session.update(); });
    gui.frameWithKey(ImGuiKey_Escape, [&] { session.update(); });
    EXPECT_FALSE(HeadlessGui::popupOpen(videotools::gui::Session::kPathFieldTitle));
    EXPECT_FALSE(session.dialogs.take(14).has_value());
    EXPECT_EQ(session.statusText, "");
}

// "Save video.bag as..." answered by the stand-in zenity: the copy reread
// holds the PNG put into slot 10 and every other image byte for byte; with
// the edit reverted, the saved video.idx is the game's own.
TEST_F(Dialogs, SaveVideoBagAsWritesACopyWithThePutImage) {
    qor::testdata::BagSegment segment;
    for (int i = 0; i < 14; ++i) {
        qor::video::DecodedImage image;
        image.type = 3;
        image.width = 4;
        image.height = 2;
        image.pixels.assign(4 * 2 * 4, static_cast<std::uint8_t>(40 + 10 * i));
        qor::testdata::BagImage record;
        record.rawName = "s" + std::to_string(i) + ".pcx";
        record.type = 3;
        record.record = qor::video::encodeSprite(image);
        segment.images.push_back(record);
    }
    const auto files = qor::testdata::buildImageBag({segment}, true);
    folder.write("game/video.bag", files.bag);
    folder.write("game/video.idx", files.index);
    std::vector<std::uint8_t> red;
    for (int i = 0; i < 4 * 2; ++i)
        red.insert(red.end(), {255, 0, 0, 255});
    videotools::writeRgbaPng(folder / "red.png", 4, 2, red);

    videotools::gui::Settings settings;
    videotools::gui::Session session(nullptr, nullptr, settings, 1.0f);
    session.openGame(folder / "game");
    ASSERT_TRUE(session.bagOpen());
    HeadlessGui gui;
    const auto saveAs = [&](const std::string& answer) {
        standIn(answer, 0);
        session.statusText.clear();
        session.askSaveBag();
        for (int i = 0; i < 500 && !session.statusText.starts_with("Saved") && session.problemText.empty(); ++i) {
            gui.frame([&] { session.update(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(session.problemText.empty()) << session.problemText;
        ASSERT_FALSE(session.hasJob());
    };

    std::filesystem::create_directories(folder / "copy");
    std::filesystem::create_directories(folder / "unedited");
    session.putBagImage(10, videotools::readPutFile(folder / "red.png"));
    ASSERT_EQ(session.pendingBagEdits(), 1u) << session.problemText;
    saveAs((folder / "copy/video").string()); // no extension: .bag and .idx
    ASSERT_TRUE(std::filesystem::exists(folder / "copy/video.bag")) << session.statusText;
    videotools::SourceFiles game;
    game.videoBag = folder / "game/video.bag";
    game.videoIdx = folder / "game/video.idx";
    videotools::SourceFiles copy;
    copy.videoBag = folder / "copy/video.bag";
    copy.videoIdx = folder / "copy/video.idx";
    videotools::CachedImageBag stock(game);
    videotools::CachedImageBag saved(copy);
    ASSERT_EQ(saved.imageCount(), stock.imageCount());
    for (std::int64_t n = 0; n < static_cast<std::int64_t>(saved.imageCount()); ++n) {
        if (n == 10) {
            EXPECT_EQ(saved.decode(n).pixels, red);
            EXPECT_NE(saved.imageBytes(n), stock.imageBytes(n));
        } else {
            EXPECT_EQ(saved.imageBytes(n), stock.imageBytes(n)) << n;
        }
    }

    session.revert({10});
    saveAs((folder / "unedited/video.bag").string());
    EXPECT_EQ(qor::readFile(folder / "unedited/video.idx"), qor::readFile(folder / "game/video.idx"));
    EXPECT_TRUE(session.statusText.ends_with(fmt::format("video.idx CRC {:08X}", session.gameIdxCrc)))
        << session.statusText;
    EXPECT_EQ(session.savedIdxCrc, session.gameIdxCrc);
}

} // namespace
