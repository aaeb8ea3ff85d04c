// Random bytes as the thumbnails' cache file, read by loadCache for a
// database of 20 types (two of them with a look): never a crash; a file the
// reader refuses leaves nothing loaded and the queue as it was; what loads
// is of known types only, each thumbnail 16,384 bytes or empty.

#include "qorsdl/src/editor/thumbnails/thing_thumbnails.h"

#include "qor/tables/modifier_db.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using qorsdl::editor::ThingThumbnails;

struct Setup {
    qor::things::ThingDb things;
    qor::things::ModifierDb modifiers;
    ThingThumbnails::Looks looks;
    qor::testdata::TempFolder folder{"qor-thumbs-fuzz"};

    Setup() {
        qor::testdata::ThingDbBuilder b;
        for (int i = 0; i < 20; ++i)
            b.addType("Type" + std::to_string(i)).menuIcon = qor::things::ImageRef{i, 0, {}};
        things = b.parsed();
        for (const std::uint64_t type : {3u, 7u}) {
            qorsdl::RecordLook look;
            look.kind = 2;
            look.colours[0] = {static_cast<std::uint8_t>(type), 0, 0};
            looks.emplace(type, look);
        }
    }
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "thumbnail cache: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    ThingThumbnails thumbs(setup.things, setup.folder / "game", {}, setup.folder.path(), &setup.modifiers, setup.looks,
                           ThingThumbnails::Start::Later);
    const std::filesystem::path path = thumbs.cachePath();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const auto queueBefore = thumbs.queued();
    thumbs.loadCache();

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::map<std::uint64_t, qorsdl::editor::CachedThumb> read;
    const bool accepted = qorsdl::editor::readThumbnailCache(
        in, setup.things.types.size(), [&](std::uint64_t t) { return thumbs.lookHash(t); }, read);

    std::size_t loaded = 0;
    for (std::uint64_t type = 0; type < 64; ++type) {
        const auto got = thumbs.result(type);
        if (!got)
            continue;
        ++loaded;
        if (type >= setup.things.types.size())
            fail("a type beyond the database was loaded");
        if (!got->empty() && got->size() != qorsdl::editor::kThumbBytes)
            fail("a thumbnail of the wrong size");
        if (!accepted || !read.count(type) || read.at(type).pixels != *got)
            fail("loaded what the reader didn't give");
    }
    if (!accepted && (loaded != 0 || thumbs.queued() != queueBefore))
        fail("a refused file changed something");
    if (accepted && loaded != read.size())
        fail("the reader's entries weren't all loaded");
    return 0;
}
