#pragma once

#include "qorcontent/checks/text_check.h"
#include "qorcontent/gamefiles/bitmap_font.h"
#include "qorcontent/gamefiles/character_file.h"
#include "qorcontent/gamefiles/field_rows.h"
#include "qorcontent/gamefiles/palette.h"
#include "qorcontent/gamefiles/record_index.h"
#include "qorcontent/gamefiles/record_links.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace videotools::gui {

struct Workspace;

// The four content panels of the dock: the browser ("Content"), the record
// panel ("Record"), the animation preview ("Preview") and the references
// ("References").

// Where a browser row draws its name and detail: the item spans itemMin to
// itemMax, rows h high; a row without a play button keeps the button's room
// so that names line up.
struct RowLayout {
    float nameX = 0;
    float detailX = 0;  // the detail's left end
    float clipLeft = 0; // the detail is cut left of this
};
RowLayout rowLayout(float itemLeft, float itemRight, float h, bool playButton, float nameWidth, float detailWidth);

// The line above a list of records: "12 found", "5000 found (the first 5000)".
std::string listLine(std::size_t count, const char* word);

// The "Content" window: a search over every record's name, "Changed only",
// and else the record tree.
class ContentBrowser {
public:
    static constexpr std::size_t kMaxResults = 5000;

    explicit ContentBrowser(Workspace& owner) : workspace(&owner) {}
    // Cut to 127 bytes, never inside a UTF-8 character; searched on the next
    // draw.
    void setSearch(const std::string& text);
    const std::string& searchText() const { return search_; }
    void draw();

    // One record's row; `inResults` in search results and changed lists.
    void row(const content::Record& record, bool inResults);
    // The table's records, or those at `indices` of it, clipped to the view.
    void list(const content::RecordTable& table, const std::vector<std::uint32_t>* indices);
    // What a click on a row does.
    void open(const content::Record& record);

    const std::vector<content::RecordRef>& results() const { return results_; }
    // The keys of the list drawn last ("found" or "changed").
    const std::vector<content::RecordRef>& listed() const { return listed_; }
    bool changedOnly = false;
    Workspace* workspace;

private:
    void searchIfChanged();
    void keyList(const std::vector<content::RecordRef>& keys, const char* word);
    void tree();

    std::string search_;
    std::string searched_;
    std::vector<content::RecordRef> results_;
    std::vector<content::RecordRef> listed_;
    float rowHeight_ = 0;
};

// The "Record" window: the selected record's header, then the first form
// that takes it, else its field table (a game file: its facts).
class RecordPanel {
public:
    // A text file larger than this is not read into the panel.
    static constexpr std::uint64_t kMaxFileText = 16u << 20;

    explicit RecordPanel(Workspace& owner);
    // Test games still running are let go: they keep running.
    ~RecordPanel();
    RecordPanel(const RecordPanel&) = delete;
    RecordPanel& operator=(const RecordPanel&) = delete;
    void draw();
    // The rows as a two-column table: the rest of the window, or when
    // `fitHeight` exactly as tall as its rows.
    void fieldTable(const std::vector<content::FieldRow>& rows, bool fitHeight);
    // A game file's path, size, "Show in folder" and its text when read.
    void fileFacts(const content::RecordRef& key);

    // The forms; each answers whether it took the record.
    bool soundForm(const content::RecordRef& key);
    bool characterForm(const content::RecordRef& key);
    bool textFileForm(const content::RecordRef& key);
    bool fontPaletteForm(const content::RecordRef& key);
    bool modForm(const content::RecordRef& key);
    bool tableForm(const content::RecordRef& key);
    bool thingForm(const content::RecordRef& key);
    bool stringForm(const content::RecordRef& key);
    // The "Text" tab's text; empty to show the record's source text.
    std::string recordText(const content::RecordRef& key);
    // The modal "New type" that the thing form opens, and its body.
    void newTypePopup();
    void newTypeDialog();
    // A text file (or a mod's manifest) in the editor: the text, the game's
    // reading of it below, "Save as..." a new file.
    void textEditor(const std::filesystem::path& path);
    // The answer of the editor's save dialog: the target checked, an existing
    // file replaced only after a Yes, then the edit text written.
    void saveTextAs(const std::filesystem::path& target);
    // The text editor's and the character form's "Save as...": the target
    // checked against the shown file and the game folder, an existing file
    // replaced only after a Yes, then `write` to it; its error told.
    void saveCopyAs(const std::filesystem::path& target, const std::filesystem::path& source,
                    std::function<void(const std::filesystem::path&)> write);
    // Whether the editor holds edits not saved anywhere.
    bool unsavedText() const { return editor.editText != editor.fileText; }
    // The mod form's test: the game program hosting a private game on the
    // test map, with the mod's game mode when it has one. The argument list
    // after the program's path; started children are kept to be reaped.
    static std::vector<std::string> testArguments(const std::filesystem::path& gameDir, const std::string& map,
                                                  const std::string& modeId);
    void startTest(const std::filesystem::path& program, const std::string& modeId);
    // Children that ended are waited for (without blocking), every frame.
    void reapTests();
    std::size_t runningTests() const { return tests_.size(); }
    // The game program's name on this platform.
    static const char* gameProgramName();
    // The answer of the sound form's file dialog: the chosen .wav read and
    // checked, then the pending pick's sound replaced by it; dropped when no
    // pick is pending.
    void takeSound(const std::string& path);

    const std::vector<content::FieldRow>& rows() const { return rows_; }
    const std::string& fileText() const { return fileText_; }

    std::string fontSample = "The quick brown fox, 0123456789";
    // "Add a line..." of the thing form: shared by every type, so a key
    // picked for one is still pending when another is shown.
    std::string pendingKey;
    std::string pendingValue;
    // The "New type" dialog: the proposed name, the type it is made like and
    // the last refusal.
    std::string newTypeName;
    std::string newTypeLike;
    std::string newTypeError;
    // A .wav pick of the sound form waiting for its file dialog's answer.
    std::optional<std::string> pendingSound;
    bool pendingIsSample = false;
    // The sound form's file dialog, and the text editor's.
    static constexpr int kWaveDialog = 11;
    static constexpr int kTextDialog = 13;
    // The text editor's state, for the file shown last.
    struct TextEditorState {
        std::filesystem::path shown;
        bool loaded = false;
        content::TextKind kind = content::TextKind::plainText;
        std::string fileText;  // as read, never changed
        std::string editText;  // the bytes being edited, zero bytes kept
        std::string fieldText; // editText as the field shows it (zerosShown)
        bool readOnly = false; // zero bytes and their mark both held
        content::TextCheck report;
        bool recheck = false;
        double lastEdit = 0; // the GUI clock, seconds
    };
    TextEditorState editor;
    // The font or palette shown last, and its pictures.
    struct FontPaletteState {
        std::filesystem::path loaded;
        std::string error;
        std::optional<content::BitmapFont> font;
        std::optional<content::Palette> palette;
        SDL_Texture* sheet = nullptr;
        int sheetWidth = 0, sheetHeight = 0;
        std::string sheetNote; // why there is no sheet
        bool made = false;     // the pictures of the loaded file were tried
        SDL_Texture* sample = nullptr;
        int sampleWidth = 0, sampleHeight = 0;
        std::string lastSample;
        SDL_Texture* shadeMap = nullptr;
        SDL_Texture* blendTable = nullptr;
    };
    FontPaletteState fonts;
    // The character file shown last, its edits and its doll.
    struct CharacterState {
        std::filesystem::path loaded;
        std::optional<content::CharacterFile> character;
        std::string error;
        SDL_Texture* doll = nullptr;
        int dollWidth = 0, dollHeight = 0;
        bool dollStale = true;
        // video.bag's number of each named image, the first of a name.
        std::unordered_map<std::string, std::int32_t> imageNumbers;
    };
    CharacterState characters;
    static constexpr int kCharacterDialog = 12;
    // The doll of the held character from video.bag's images, or none.
    void composeDoll();
    // The answer of the character form's save dialog.
    void saveCharacterAs(std::filesystem::path target);
    bool unsavedCharacter() const { return characters.character && characters.character->changed; }
    // The mod form's map and the folder the game program is looked for in
    // (this program's own).
    std::string testMap;
    std::filesystem::path programFolder;
    Workspace* workspace;

private:
    void rebuild(const content::Record& record);

    std::optional<content::RecordRef> cached_;
    std::vector<SDL_Process*> tests_;
    // The text of the string form's box being edited, kept from frame to
    // frame so that leaving it through any other widget keeps the edit.
    std::string editedText_;
    std::uint32_t editedBox_ = 0;
    std::vector<content::FieldRow> rows_;
    std::string recordText_;
    std::string fileText_;
};

// Pictures advanced by a frame of dt seconds at `delay` game frames added
// to each picture: the game runs at 30 frames a second, and a stall longer
// than 0.25 s counts as 0.25 s, a negative one (a clock stepping back) as 0.
double advancedPictures(double dt, std::int32_t delay);

// The "Preview" window: the selected record's pictures (animated), its
// sounds, its sound set's sounds, a dialog line's "Play" and its texts.
class PreviewPane {
public:
    explicit PreviewPane(Workspace& owner) : workspace(&owner) {}
    void draw(double dt);
    // Everything shown, built again for the workspace's selection.
    void rebuild();

    std::optional<content::RecordRef> cached;
    std::vector<std::int32_t> frames;
    std::int32_t delay = 0;
    std::vector<std::string> samples;
    std::string text;
    std::vector<std::string> setSounds;
    int thing = -1;
    int track = 0;
    int variant = 0;
    double elapsed = 0;
    bool playing = true;
    // The texts shown last, each under its own heading.
    std::vector<std::string> texts;
    Workspace* workspace;
};

// The "References" window: the maps a thing type or monster stands in, and
// the records the selected one names or shares its name with.
class ReferencesPane {
public:
    explicit ReferencesPane(Workspace& owner) : workspace(&owner) {}
    void draw();

    const std::vector<content::RecordLink>& links() const { return links_; }
    Workspace* workspace;

private:
    void maps(const content::RecordRef& key);

    std::optional<content::RecordRef> cached_;
    std::vector<content::RecordLink> links_;
};

} // namespace videotools::gui
