#pragma once

// The save list of the save screens: one entry per slot with the header of
// its character file, the kind that colours its line, the newest save, the
// place key and date text of a line, and the folder an entry stands for.
// Reading saves for a list never throws: a bad file marks its entry.

#include "qor/crypto/key_table.h"
#include "qor/player/identity_sections.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qor::player {

struct SaveEntry {
    std::string folder;
    std::filesystem::path file;
    // Read, deciphered and walked to a clean end.
    bool valid = false;
    bool hasFileInfo = false;
    FileInfo info;

    // 3 not valid, 10 marked, 13 the automatic save, 14 any other save.
    int kind() const;
};

// Fills the entry from the file at exactly that path (no case resolution);
// `folder` is left empty. A file above maxPlayerFileBytes is not valid.
void readSaveHeader(SaveEntry& entry, const std::filesystem::path& file, const StockKeys& keys = {});
// Slots 0 to 13, in slot order: each Save/<folder of the slot>/Player.plr.
std::vector<SaveEntry> listSaves(const std::filesystem::path& saveRoot, const StockKeys& keys = {});
// The newest valid entry (the first of equal dates), or -1.
int newestSave(const std::vector<SaveEntry>& saves);

// The string-table key of the place of a save by chapter and class.
std::string_view placeKey(unsigned chapter, int characterClass);
// "Warrior", "Wizard", "Conjurer"; empty for other values.
std::string_view className(int characterClass);
// "month/day/year, hour:minute " (two-digit minutes, a space at the end).
std::string formatSaveDate(const SaveTime& time);
SaveTime saveTimeNow();

// The (at most eight) characters before the stored path's last '\', cut at
// a NUL; `folder` is left as it was when there is no '\'.
void saveFolderOfPath(std::string_view savePath, std::string& folder);
// 0 the automatic save, 1 no save (empty folder), 2 a numbered save.
int entryFolder(const SaveEntry& entry, std::string& folder);

} // namespace qor::player
