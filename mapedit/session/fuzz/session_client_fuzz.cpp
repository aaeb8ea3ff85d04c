// Feeds a session client what a hostile host could send: framed and chunked
// 0xF6 messages of any kind, raw game messages, holds, own edits and the
// editor's document coming and going, from one of three starting states
// (idle; the Base received; in step as an editor with two pending ops).
// Nothing may escape readMessages, notices and events stay within their
// caps, no file appears outside the client's maps folder (nor under a name
// the game can't list), and the shown document still writes as a map.

#include "mapedit/document/map_names.h"
#include "mapedit/document/write_document.h"
#include "mapedit/edits/edit_codec.h"
#include "mapedit/session/session_client.h"
#include "mapedit/session/session_document.h"
#include "qor/core/endian.h"
#include "testdata/fixture_game.h"
#include "testdata/fuzz_input.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

using namespace qor::mapedit;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = qor::testdata::fixtureThingDb();
    return db;
}

DocObject barrel(float x, std::uint32_t extent) {
    DocObject o;
    o.typeName = "Barrel";
    o.header.detailsFlag = 0;
    o.header.extent = extent;
    o.header.x = x;
    o.header.y = 200;
    return o;
}

const Bytes& baseDocument() {
    static const Bytes bytes = [] {
        MapDocument doc = MapDocument::blank();
        doc.name = "fuzz";
        for (std::uint32_t id = 1; id <= 3; ++id)
            doc.objects.emplace(id, barrel(100.0f * static_cast<float>(id), id));
        doc.nextObjectId = 4;
        return encodeSessionDocument(doc, things());
    }();
    return bytes;
}

// The client runs with an empty working folder of its own, so that a
// relative path would show; the fuzzer's own folder is back before any
// check fails, so that its findings land where it was started.
struct Sandbox {
    qor::testdata::TempFolder root{"qor-session-client-fuzz"};
    fs::path maps = root / "maps";
    fs::path cwd = root / "cwd";
    fs::path home = fs::current_path();
    Sandbox() { fs::create_directories(cwd); }
};

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

void checkFiles(const Sandbox& box) {
    // Relative paths would land in the working folder: it stays empty.
    check(fs::is_empty(box.cwd));
    for (const auto& entry : fs::directory_iterator(box.root.path())) {
        const std::string name = entry.path().filename().string();
        check(name == "maps" || name == "cwd");
    }
    if (!fs::exists(box.maps))
        return;
    for (const auto& entry : fs::directory_iterator(box.maps)) {
        const std::string name = entry.path().filename().string();
        check(!checkMapName(name));
        for (const auto& file : fs::directory_iterator(entry.path())) {
            const std::string f = file.path().filename().string();
            check(f == name + ".map" || f == name + ".qxz");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Sandbox box;
    fs::remove_all(box.maps);
    fs::current_path(box.cwd);
    qor::testdata::FuzzInput in{data, size};
    SessionClient client(
        things(), [](Bytes, bool) {}, box.maps, qor::StockKeys(qor::testdata::testKeyTable()));
    std::uint32_t counter = 0;
    const auto say = [&](std::uint8_t kind, const Bytes& payload) {
        for (const Bytes& p : sessionPackets(kind, payload.data(), payload.size(), counter))
            client.readMessages(p);
    };
    const std::uint8_t prelude = in.take<std::uint8_t>() % 3;
    if (prelude >= 1) {
        say(1, encodeSessionHello({0, 1, true, 0, 2, "fuzzmap"}));
        client.join();
        say(12, encodeSessionBase({1, baseDocument()}));
    }
    if (prelude == 2) {
        say(16, encodeLockTable({}));
        say(13, encodeSessionU32(0));
        say(7, encodeSessionRole({2, {}}));
        client.submit(Edit{"m", {MoveObjectsOp{{{1, 5, 6}}}}});
        AddObjectsOp add;
        add.objects.push_back({4, barrel(50, 4)});
        client.submit(Edit{"a", {add}});
    }
    MapDocument editorDoc;
    bool attached = false;
    while (in.size > 0) {
        const std::uint8_t op = in.take<std::uint8_t>();
        switch (op % 8) {
            case 4: {
                const std::size_t n = std::min<std::size_t>(in.take<std::uint16_t>(), in.size);
                client.readMessages(in.data, n);
                in.data += n;
                in.size -= n;
                break;
            }
            case 5:
                client.setHold((op & 8) != 0);
                break;
            case 6:
                client.submit(Edit{"m", {MoveObjectsOp{{{in.take<std::uint8_t>() % 6u, 7, 8}}}}});
                break;
            case 7:
                client.setShownDocument(attached ? nullptr : &editorDoc);
                attached = !attached;
                break;
            default: {
                const std::uint8_t kind = in.take<std::uint8_t>() % 37;
                std::size_t n = std::min<std::size_t>(in.take<std::uint16_t>(), in.size);
                // Now and then a long one, in chunks.
                Bytes payload(in.data, in.data + n);
                if ((op & 0x80) != 0 && n > 0)
                    for (int i = 0; i < 3; ++i)
                        payload.insert(payload.end(), in.data, in.data + n);
                in.data += n;
                in.size -= n;
                say(kind, payload);
                break;
            }
        }
        if (client.notices().size() > SessionClient::noticeCap || client.events().size() > SessionClient::eventCap) {
            fs::current_path(box.home);
            __builtin_trap();
        }
    }
    client.setHold(false);
    client.setShownDocument(nullptr);
    fs::current_path(box.home);
    checkFiles(box);
    try {
        (void)mapBytes(client.shown(), things());
    } catch (...) {
        __builtin_trap();
    }
    return 0;
}
