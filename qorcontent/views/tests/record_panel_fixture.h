#pragma once
// The record panel over a workspace of its own on a Dear ImGui context
// without a renderer, and a folder of the test's own for the files it makes.
#include "qorcontent/views/content_views.h"
#include "qorcontent/views/workspace.h"

#include "qorcontent/session/tests/headless_gui.h"
#include "qorcontent/views/tests/drawn_text.h"

#include "qor/core/files.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

struct RecordPanelTest : ::testing::Test {
    qor::testdata::TempFolder folder;
    videotools::gui::Settings settings;
    videotools::gui::Session session{nullptr, nullptr, settings, 1.0f};
    videotools::gui::CatalogView catalog{session};
    videotools::gui::ImagesView images{session};
    videotools::gui::Workspace w{session, catalog, images};
    videotools::gui::RecordPanel panel{w};
    HeadlessGui gui;

    // A file of that text, its folders made first.
    static void put(const std::filesystem::path& path, std::string_view text) {
        std::filesystem::create_directories(path.parent_path());
        qor::writeFile(path, text.data(), text.size());
    }
};
