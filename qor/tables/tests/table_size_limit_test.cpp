// A table file far larger than any table is refused by its size, before a
// byte of it is read or deciphered.
#include "qor/core/files.h"
#include "qor/tables/game_data.h"
#include "qor/tables/modifier_db.h"
#include "qor/tables/monster_db.h"
#include "qor/tables/sound_set_db.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

TEST(TableSizeLimit, ATableOfGigabytesIsRefusedNamingTheFileAndTheLimit) {
    qor::testdata::TempFolder folder("qor-table-limit");
    const qor::StockKeys keys = qor::testdata::testKeyTable();
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> load;
    };
    const Case cases[] = {
        {"gamedata.bin", [&](const fs::path& p) { qor::things::loadGameData(p, {}, keys); }},
        {"modifier.bin", [&](const fs::path& p) { qor::things::loadModifierDb(p, {}, keys); }},
        {"monster.bin", [&](const fs::path& p) { qor::things::loadMonsterDb(p, true, {}, keys); }},
        {"soundset.bin", [&](const fs::path& p) { qor::things::loadSoundSetDb(p, {}, keys); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sparse: 3 GiB on paper, nothing on disk.
        const fs::path path = folder.write(c.name, std::string_view());
        fs::resize_file(path, std::uint64_t{3} << 30);
        try {
            c.load(path);
            FAIL() << "no error";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), std::error_code(EFBIG, std::generic_category()));
            EXPECT_EQ(std::string(e.what()).rfind("cannot read " + path.string() + " (more than 64 MiB): ", 0), 0u)
                << e.what();
        }
    }
}

} // namespace
