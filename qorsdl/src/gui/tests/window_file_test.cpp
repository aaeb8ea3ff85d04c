// Window files read into description trees: the reader's edge cases as one
// table, its errors, the nesting bound, find's order and the writer's round
// trip.
#include "qorsdl/src/gui/window_file.h"

#include "qor/core/format_error.h"
#include "testdata/gui/window_file_writer.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <system_error>

namespace qorsdl::gui {
namespace {

// A window block of type USER (id 7) around the given lines.
std::string inWindow(const std::string& lines) {
    return "WINDOW 7 0 0 10 10 USER;\n" + lines + "\nEND\n";
}

struct Case {
    const char* name;
    std::string file;
    std::function<void(const WindowDesc&)> check;
};

TEST(WindowFile, EdgeCases) {
    const std::string nines = "99999999999";
    const std::string seventy(70, 'T');
    const std::string long300(300, 'x');
    const Case cases[] = {
        {"mixed-case key is an unknown word that skips its value", inWindow("Status = ENABLED;"),
         [](const WindowDesc& d) { EXPECT_EQ(d.status, 0u); }},
        {"flag names ignore case", inWindow("STATUS = active+hidden;"),
         [](const WindowDesc& d) { EXPECT_EQ(d.status, 0x11u); }},
        {"NULL first clears", inWindow("STATUS = NULL+ENABLED;"), [](const WindowDesc& d) { EXPECT_EQ(d.status, 0u); }},
        {"NULL after a name is a name", inWindow("STATUS = ENABLED+NULL;"),
         [](const WindowDesc& d) { EXPECT_EQ(d.status, 0x8u); }},
        {"space before the semicolon spoils the last name", inWindow("STATUS = ENABLED+HIDDEN ;"),
         [](const WindowDesc& d) { EXPECT_EQ(d.status, 0x8u); }},
        {"TRANSPARENT", inWindow("BACKGROUNDCOLOR = TRANSPARENT;"),
         [](const WindowDesc& d) { EXPECT_EQ(d.backgroundColor, kTransparent); }},
        {"TRANSPARENT with a space is numbers", inWindow("BACKGROUNDCOLOR = TRANSPARENT ;"),
         [](const WindowDesc& d) { EXPECT_EQ(d.backgroundColor, 0u); }},
        {"transparent in lower case is numbers", inWindow("BACKGROUNDCOLOR = transparent;"),
         [](const WindowDesc& d) { EXPECT_EQ(d.backgroundColor, 0u); }},
        {"red 300 gives 44, two numbers give blue 0", inWindow("TEXTCOLOR = 300 2;"),
         [](const WindowDesc& d) { EXPECT_EQ(d.textColor, 44u | 2u << 8); }},
        {"-1 gives 255", inWindow("HILITECOLOR = -1 0 -1;"),
         [](const WindowDesc& d) { EXPECT_EQ(d.hiliteColor, 0xFF00FFu); }},
        {"digits then letters", inWindow("GROUP = 12ab;"), [](const WindowDesc& d) { EXPECT_EQ(d.group, 12); }},
        {"letters alone", inWindow("GROUP = ab;"), [](const WindowDesc& d) { EXPECT_EQ(d.group, 0); }},
        {"eleven nines", inWindow("GROUP = " + nines + ";"),
         [](const WindowDesc& d) { EXPECT_EQ(d.group, 2147483647); }},
        {"minus eleven nines", inWindow("GROUP = -" + nines + ";"),
         [](const WindowDesc& d) { EXPECT_EQ(d.group, -2147483647); }},
        {"key against its equals sign swallows the next line", inWindow("GROUP=3;\nTEXT = a;\nTOOLTIP = b;"),
         [](const WindowDesc& d) {
             EXPECT_EQ(d.group, 0);
             EXPECT_EQ(d.text, "");
             EXPECT_EQ(d.tooltip, "b");
         }},
        {"any word stands for the equals sign", inWindow("TEXT whatever hello;"),
         [](const WindowDesc& d) { EXPECT_EQ(d.text, "hello"); }},
        {"a value spans lines, CR LF giving two spaces", inWindow("TEXT = a\r\nb  c;"),
         [](const WindowDesc& d) { EXPECT_EQ(d.text, "a  b  c"); }},
        {"NULL image", inWindow("ENABLEDIMAGE = NULL;\nHILITEIMAGE = null;"),
         [](const WindowDesc& d) {
             EXPECT_EQ(d.enabledImage, "");
             EXPECT_EQ(d.hiliteImage, "null");
         }},
        {"header of three numbers", "WINDOW 5 1 2;\nEND",
         [](const WindowDesc& d) {
             EXPECT_EQ(d.id, 5u);
             EXPECT_EQ(d.width, 0);
             EXPECT_EQ(d.typeName, "");
             EXPECT_EQ(d.type, kOtherType);
         }},
        {"negative id keeps its pattern", "WINDOW -2 0 0 1 1 USER;\nEND",
         [](const WindowDesc& d) { EXPECT_EQ(d.id, 0xFFFFFFFEu); }},
        {"70-character type word", "WINDOW 1 0 0 1 1 " + seventy + ";\nEND",
         [&](const WindowDesc& d) {
             EXPECT_EQ(d.typeName, seventy.substr(0, 63));
             EXPECT_EQ(d.type, kOtherType);
         }},
        {"type words are case-sensitive", "WINDOW 1 0 0 1 1 pushbutton;\nEND",
         [](const WindowDesc& d) { EXPECT_EQ(d.type, kOtherType); }},
        {"WINDOW without CHILD merges into the enclosing window",
         inWindow("WINDOW 8 0 0 1 1 PUSHBUTTON;\nTEXT = inner;\nEND\nTOOLTIP = lost;"),
         [](const WindowDesc& d) {
             EXPECT_EQ(d.id, 7u);
             EXPECT_EQ(d.text, "inner");
             EXPECT_TRUE(d.children.empty());
             EXPECT_EQ(d.tooltip, "");
         }},
        {"CHILD colours apply to later windows only",
         "TEXTCOLOR = 1 0 0;\nWINDOW 1 0 0 1 1 USER;\nCHILD\nWINDOW 2 0 0 1 1 USER;\nEND\nTEXTCOLOR = 2 0 0;\n"
         "BACKGROUNDCOLOR = 9 9 9;\nFONT = large;\nWINDOW 3 0 0 1 1 USER;\nEND\nEND\nEND",
         [](const WindowDesc& d) {
             EXPECT_EQ(d.textColor, 1u);
             ASSERT_EQ(d.children.size(), 2u);
             EXPECT_EQ(d.children[0].textColor, 1u);
             EXPECT_EQ(d.children[1].textColor, 2u);
             EXPECT_EQ(d.children[1].backgroundColor, 0u);
             EXPECT_EQ(d.children[1].font, "");
         }},
        {"closing ENDs missing after a last END",
         "WINDOW 1 0 0 1 1 USER;\nCHILD\nWINDOW 2 0 0 1 1 USER;\nTEXT = c;\nEND",
         [](const WindowDesc& d) {
             ASSERT_EQ(d.children.size(), 1u);
             EXPECT_EQ(d.children[0].text, "c");
         }},
        {"two top-level windows yield the first", "WINDOW 1 0 0 1 1 USER;\nEND\nTEXTCOLOR = 5 5 5;\nWINDOW 2;\nEND",
         [](const WindowDesc& d) {
             EXPECT_EQ(d.id, 1u);
             EXPECT_EQ(d.textColor, 0u);
         }},
        {"stray words before the first WINDOW", "// a comment ; ;\nTitle\nWINDOW 1;\nEND",
         [](const WindowDesc& d) { EXPECT_EQ(d.id, 1u); }},
        {"255-character values; the rest is read as a word", inWindow("TEXT = " + long300 + ";\nTOOLTIP = t;"),
         [](const WindowDesc& d) {
             EXPECT_EQ(d.text, std::string(255, 'x'));
             EXPECT_EQ(d.tooltip, "");
         }},
        {"DATA by type",
         "WINDOW 1;\nCHILD\nWINDOW 2 0 0 1 1 HORZSLIDER;\nDATA = 10 90;\nEND\n"
         "WINDOW 3 0 0 1 1 SCROLLLISTBOX;\nDATA = 65537 20 1 2 3 4 5;\nEND\n"
         "WINDOW 4 0 0 1 1 ENTRYFIELD;\nDATA = 40;\nEND\n"
         "WINDOW 5 0 0 1 1 STATICTEXT;\nDATA = 1 0 Key:Word;\nEND\n"
         "WINDOW 6 0 0 1 1 RADIOBUTTON;\nDATA = 3;\nEND\n"
         "WINDOW 7 0 0 1 1 USER;\nDATA = 1 2;\nEND\nEND\nEND",
         [](const WindowDesc& d) {
             ASSERT_EQ(d.children.size(), 6u);
             EXPECT_EQ(d.children[0].data, WindowData(SliderData{10, 90}));
             EXPECT_EQ(d.children[1].data, WindowData(ListBoxData{1, 20, {1, 2, 3, 4, 5}}));
             EXPECT_EQ(d.children[2].data, WindowData(EntryFieldData{40, -1, false, 0}));
             EXPECT_EQ(d.children[3].data, WindowData(StaticTextData{true, false, "Key:Word"}));
             EXPECT_EQ(d.children[4].data, WindowData(RadioButtonData{3}));
             EXPECT_EQ(d.children[5].data.index(), 0u);
         }},
        {"CHILD defaults: no children, colours from the file, type 10", "FONT x large;\nWINDOW 1;\nCHILD\nEND\nEND",
         [](const WindowDesc& d) {
             EXPECT_TRUE(d.children.empty());
             EXPECT_EQ(d.font, "large");
             EXPECT_EQ(d.type, kOtherType);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowDesc desc;
        ASSERT_NO_THROW(desc = parseWindowFile(c.file));
        c.check(desc);
    }
}

TEST(WindowFile, ErrorsAreFormatErrorsNamingTheWindowFile) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "window file: no WINDOW"},
        {"TEXTCOLOR = 1 2 3;\n", "window file: no WINDOW"},
        {"END\nWINDOW 1;\nEND", "window file: no WINDOW"},
        {"WINDOW -5 0 0 1 1 USER;\nTEXT = a;", "window file: ends inside window -5"},
        {"WINDOW 1;\nCHILD\nWINDOW 2;\nTEXT = a;", "window file: ends inside window 2"},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file);
        try {
            parseWindowFile(file);
            ADD_FAILURE() << "no error";
        } catch (const qor::FormatError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(WindowFile, NestingIsBoundedAt64Windows) {
    const auto nested = [](int depth) {
        std::string file;
        for (int i = 0; i < depth; ++i)
            file += "WINDOW " + std::to_string(i) + ";\nCHILD\n";
        for (int i = 0; i < depth; ++i)
            file += "END\nEND\n";
        return file;
    };
    const WindowDesc deepest = parseWindowFile(nested(64));
    EXPECT_NE(deepest.find(63), nullptr);
    try {
        parseWindowFile(nested(65));
        ADD_FAILURE() << "no error";
    } catch (const qor::FormatError& error) {
        EXPECT_EQ(std::string(error.what()), "window file: windows nested deeper than 64");
    }
    // A crafted file far deeper than the stack would bear fails the same way.
    EXPECT_THROW(parseWindowFile(nested(200'000)), qor::FormatError);
}

TEST(WindowFile, FindTakesTheFirstDepthFirst) {
    const WindowDesc root = parseWindowFile(
        "WINDOW 1;\nCHILD\nWINDOW 2;\nCHILD\nWINDOW 5;\nTEXT = deep;\nEND\nEND\nEND\n"
        "WINDOW 5;\nTEXT = shallow;\nEND\nWINDOW 1;\nEND\nEND\nEND");
    EXPECT_EQ(root.find(1), &root);
    ASSERT_NE(root.find(5), nullptr);
    EXPECT_EQ(root.find(5)->text, "deep");
    EXPECT_EQ(root.find(99), nullptr);
}

TEST(WindowFile, LoadPassesFileErrorsOn) {
    qor::testdata::TempFolder folder;
    try {
        loadWindowFile(folder / "missing.wnd");
        ADD_FAILURE() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("cannot open ", 0), 0u) << error.what();
    }
    folder.write("window/GuiChat.wnd", qor::testdata::writeWindowFile(qor::testdata::chatEntryWindow()));
    EXPECT_EQ(loadWindowFile(folder / "WINDOW" / "guichat.wnd"), qor::testdata::chatEntryWindow());
}

TEST(WindowFileWriter, RoundTripsEveryField) {
    WindowDesc root;
    root.id = 0xFFFFFF00u;
    root.x = -3;
    root.y = 4;
    root.width = 640;
    root.height = 480;
    root.typeName = "USER";
    root.type = kUser;
    root.status = status::kEnabled | status::kBorder | status::kNoFlush;
    root.style = style::kMouseTrack | 0x1000;
    root.group = -2147483647;
    root.enabledColor = 0x010203;
    root.disabledColor = kTransparent;
    root.backgroundColor = 0xFFFFFF;
    root.backgroundImage = "Back Image ";
    root.imageOffsetX = -1;
    root.imageOffsetY = 2;
    root.font = "large";
    root.text = "Menu:Title";
    root.tooltip = "Menu:Tip";
    WindowDesc slider;
    slider.typeName = "VERTSLIDER";
    slider.type = kVertSlider;
    slider.data = SliderData{-2147483647, 2147483647};
    slider.font = "";
    slider.textColor = kTransparent;
    WindowDesc list;
    list.typeName = "SCROLLLISTBOX";
    list.type = kScrollListBox;
    list.data = ListBoxData{-1, 20, {1, -2, 3, -4, 5}};
    list.font = "large";
    WindowDesc entry;
    entry.typeName = "ENTRYFIELD";
    entry.type = kEntryField;
    entry.data = EntryFieldData{12, -1, true, 7};
    entry.font = "large";
    WindowDesc text;
    text.typeName = "STATICTEXT";
    text.type = kStaticText;
    text.data = StaticTextData{true, true, ""};
    text.font = "large";
    WindowDesc odd;
    odd.typeName = "Thing";
    odd.font = "large";
    odd.children.push_back(text);
    odd.children.push_back(entry);
    root.children = {slider, list, odd};

    const std::string written = qor::testdata::writeWindowFile(root);
    EXPECT_EQ(parseWindowFile(written), root) << written;
    EXPECT_EQ(parseWindowFile(qor::testdata::writeWindowFile(qor::testdata::chatEntryWindow())),
              qor::testdata::chatEntryWindow());
}

TEST(WindowFileWriter, RefusesWhatTheFormatCannotHold) {
    const std::function<void(WindowDesc&)> spoil[] = {
        [](WindowDesc& d) { d.text = "a;b"; },
        [](WindowDesc& d) { d.text = "two  spaces"; },
        [](WindowDesc& d) { d.text = std::string(256, 'x'); },
        [](WindowDesc& d) { d.backgroundImage = "NULL"; },
        [](WindowDesc& d) { d.typeName = "USER"; },
        [](WindowDesc& d) { d.data = SliderData{}; },
        [](WindowDesc& d) { d.status = 0x10000; },
        [](WindowDesc& d) { d.textColor = 0x02000000; },
        [](WindowDesc& d) { d.x = -2147483647 - 1; },
    };
    for (const auto& change : spoil) {
        WindowDesc desc;
        change(desc);
        EXPECT_THROW(qor::testdata::writeWindowFile(desc), std::invalid_argument);
    }
}

} // namespace
} // namespace qorsdl::gui
