// Finding movies ignoring letter case, their HD replacements and the class movies.
#include "qorsdl/src/movie/movie_files.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

using qor::testdata::TempFolder;

TEST(MovieFiles, LookupIgnoresCaseInBothFolderAndFile) {
    struct Case {
        const char* file;  // written under the game folder ("" writes nothing)
        const char* name;  // looked up
        const char* found; // the entry found, relative, or "" for none
    };
    const Case cases[] = {
        {"MOVIES/intro.vqa", "Intro.vqa", "MOVIES/intro.vqa"},
        {"movies/Intro.vqa", "Intro.vqa", "movies/Intro.vqa"},
        {"Movies/INTRO.VQA", "intro.vqa", "Movies/INTRO.VQA"},
        {"movies/Intro.vqa", "Intro.vq", ""}, // a longer name never matches a prefix
        {"movies/Intro.vqa", "Intro.vqa2", ""},
        {"movies/sub/Intro.vqa", "Intro.vqa", ""}, // only the folder itself is searched
        {"Intro.vqa", "Intro.vqa", ""},            // not in the game folder itself
        {"", "Intro.vqa", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " / " + c.name);
        TempFolder game;
        if (*c.file)
            game.write(c.file, "x");
        const auto got = findMovie(game.path(), c.name);
        if (*c.found) {
            ASSERT_TRUE(got);
            EXPECT_EQ(*got, game / c.found);
        } else {
            EXPECT_FALSE(got);
        }
    }
}

TEST(MovieFiles, AFileNamedMoviesOrAMissingFolderFindsNothing) {
    TempFolder game;
    game.write("movies", "not a folder");
    EXPECT_FALSE(findMovie(game.path(), "Intro.vqa"));
    EXPECT_FALSE(findMovie(game / "no-such", "Intro.vqa"));
    EXPECT_FALSE(findEntryNoCase(game / "movies", "x"));
    EXPECT_FALSE(findHdMovie(game / "no-such", "Intro.vqa"));
}

TEST(MovieFiles, HdMovieIsTheStemWithMkvDirectlyInItsFolder) {
    TempFolder hd;
    hd.write("intro.MKV", "x");
    hd.write("movies/Warrior.mkv", "x");
    hd.write("Wizard.vqa", "x");
    ASSERT_TRUE(findHdMovie(hd.path(), "Intro.vqa"));
    EXPECT_EQ(*findHdMovie(hd.path(), "Intro.vqa"), hd / "intro.MKV");
    EXPECT_TRUE(findHdMovie(hd.path(), "INTRO.VQA"));
    EXPECT_TRUE(findHdMovie(hd.path(), "some/where/Intro.vqa")); // the last component's stem
    EXPECT_FALSE(findHdMovie(hd.path(), "Warrior.vqa"));         // no "movies" subfolder
    EXPECT_FALSE(findHdMovie(hd.path(), "Wizard.vqa"));
}

TEST(MovieFiles, ClassMovieNames) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "Warrior.vqa"}, {1, "Wizard.vqa"}, {2, "Conjurer.vqa"}, {3, ""}, {-1, ""}, {INT32_MIN, ""},
    };
    for (const auto& [index, name] : cases)
        EXPECT_EQ(classMovieName(index), name) << index;
}

} // namespace
} // namespace qorsdl
