// The save screens' list: the headers of the 14 save slots, each character
// file read whole, deciphered and walked for its FileInfo. Typical slots hold
// a solo character of some 1.5 KB with a few dozen items.
#include "qor/player/inventory_section.h"
#include "qor/player/player_file.h"
#include "qor/player/save_list.h"
#include "qor/player/working_save.h"
#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace qor::player;

// A slot's character: the host's sections, an inventory of 40 item records
// of about 30 bytes (the records are opaque to the list) and the front end's.
PlayerFile typicalCharacter(int slot) {
    FileInfo info = qor::testdata::sampleFileInfo(u"Slot" + std::u16string(1, static_cast<char16_t>(u'A' + slot)),
                                                  static_cast<std::uint8_t>(slot % 3), 1,
                                                  {2024, 3, 2, static_cast<std::uint16_t>(1 + slot), 9, 7, 0, 0});
    PlayerFile file = qor::testdata::fullCharacterFile(info);
    Inventory inventory;
    inventory.body = Inventory::Body{};
    for (int i = 0; i < 40; ++i)
        inventory.body->items.push_back({"Coin", std::vector<std::uint8_t>(30, static_cast<std::uint8_t>(i))});
    file.sections.insert(file.sections.begin() + 2, {inventorySection, writeInventorySection(inventory)});
    return file;
}

void BM_ListSaves(benchmark::State& state) {
    const qor::testdata::TempFolder root{"qor-bench-saves"};
    for (int slot = 0; slot < saveSlotCount; ++slot)
        qor::testdata::writeCharacter(root / "Save" / saveFolderName(slot) / "Player.plr", typicalCharacter(slot));
    const qor::StockKeys keys = qor::testdata::testPlayerKeys();
    std::size_t bytes = 0;
    for (const auto& slot : listSaves(root.path(), keys))
        bytes += std::filesystem::file_size(slot.file);
    for (auto _ : state) {
        auto saves = listSaves(root.path(), keys);
        benchmark::DoNotOptimize(saves);
        if (newestSave(saves) != saveSlotCount - 1)
            state.SkipWithError("the newest slot is not the last");
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ListSaves)->Unit(benchmark::kMicrosecond);

} // namespace
