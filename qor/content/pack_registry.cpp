#include "qor/content/pack_registry.h"

#include "qor/content/pack_discovery.h"
#include "qor/core/files.h"
#include "qor/things/type_bits.h"

#include <mutex>
#include <set>
#include <utility>

namespace qor::content {
namespace {

// The one instance of the packs' shared state, built before its first use and
// kept until the process ends.
struct PackState {
    std::mutex mutex;
    std::vector<Pack> installed;
    PacksInUse inUse;
    std::set<std::string> reported;
    ReportSink sink;
    std::vector<std::string> queue;
};

PackState& state() {
    static PackState instance;
    return instance;
}

void deliver(PackState& s, const std::string& line) {
    if (s.sink)
        s.sink(line);
    else
        s.queue.push_back(line);
}

} // namespace

std::string packSummary(const Pack& pack) {
    std::string line = "content pack " + pack.name;
    if (pack.title != pack.name)
        line += " (" + pack.title + ")";
    line += ": ";
    std::vector<std::string> items;
    for (TableKind kind : pack.tablePatches)
        items.push_back(patchFileName(kind));
    if (pack.hasThingPatch)
        items.emplace_back("thing.patch");
    if (pack.hasStringsPatch)
        items.emplace_back("strings.patch");
    if (pack.hasAudio)
        items.emplace_back("audio\\");
    if (pack.hasDialog)
        items.emplace_back("dialog\\");
    if (pack.hasMusic)
        items.emplace_back("music\\");
    if (pack.hasImages)
        items.emplace_back(kPackImagesFile);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            line += ", ";
        line += items[i];
    }
    return line;
}

std::vector<std::string> installPacks(std::vector<Pack> packs) {
    std::vector<std::string> lines;
    lines.reserve(packs.size());
    for (const Pack& pack : packs)
        lines.push_back(packSummary(pack));
    {
        PackState& s = state();
        std::lock_guard lock(s.mutex);
        s.installed = std::move(packs);
        s.reported.clear();
        s.inUse = PacksInUse{};
    }
    things::setDerivedTypes({});
    return lines;
}

std::vector<std::string> loadPacks(const std::filesystem::path& modsFolder) {
    std::vector<std::string> problems;
    std::vector<std::string> lines = installPacks(discoverPacks(modsFolder, &problems));
    reportOnce(problems);
    return lines;
}

void setReportSink(ReportSink sink) {
    PackState& s = state();
    std::lock_guard lock(s.mutex);
    std::swap(s.sink, sink);
    // What was reported while there was no sink goes to the new one first,
    // in order: a line reported before the log was set is not lost.
    if (s.sink)
        for (const std::string& line : std::exchange(s.queue, {}))
            s.sink(line);
    // The previous sink goes here.
}

void report(const std::string& line) {
    PackState& s = state();
    std::lock_guard lock(s.mutex);
    deliver(s, line);
}

void reportOnce(const std::vector<std::string>& lines) {
    PackState& s = state();
    std::lock_guard lock(s.mutex);
    for (const std::string& line : lines)
        if (s.reported.insert(line).second)
            deliver(s, line);
}

std::vector<Pack> installedPacks() {
    PackState& s = state();
    std::lock_guard lock(s.mutex);
    return s.installed;
}

std::vector<std::filesystem::path> packFolders() {
    std::vector<std::filesystem::path> folders;
    for (const Pack& pack : installedPacks())
        folders.push_back(pack.folder);
    return folders;
}

std::vector<std::filesystem::path> audioFolders() {
    std::vector<std::filesystem::path> folders;
    for (const Pack& pack : installedPacks())
        if (pack.hasAudio)
            folders.push_back(resolveIgnoringCaseUnder(pack.folder, "audio"));
    return folders;
}

std::vector<std::filesystem::path> imagePackFiles() {
    std::vector<std::filesystem::path> files;
    for (const Pack& pack : installedPacks())
        if (pack.hasImages)
            files.push_back(resolveIgnoringCaseUnder(pack.folder, std::string(kPackImagesFile)));
    return files;
}

PacksInUse packsInUse() {
    PackState& s = state();
    std::lock_guard lock(s.mutex);
    return s.inUse;
}

void storePacksInUse(PacksInUse record) {
    PackState& s = state();
    std::lock_guard lock(s.mutex);
    s.inUse = std::move(record);
}

} // namespace qor::content
