#pragma once
// The process's installed content packs and their report channel. Every
// content-pack message reaches the log through one sink, each distinct line
// once per install however often the tables load. All of it is guarded by one
// mutex; any thread may call in.

#include "qor/content/pack.h"
#include "qor/content/packs_in_use.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qor::content {

using ReportSink = std::function<void(const std::string& line)>;

// Makes the packs the installed ones (a new start: the reported-once set and
// the record of packs in use emptied, no derived types) and returns one
// summary line a pack, for the caller to log.
std::vector<std::string> installPacks(std::vector<Pack> packs);
// Discovers the folder's packs, installs them, reports the parts of packs
// that were not read, and returns the summary lines.
std::vector<std::string> loadPacks(const std::filesystem::path& modsFolder);
// The summary line of one pack.
std::string packSummary(const Pack& pack);

// Replaces the sink (empty: none); a new sink is handed the lines queued
// while there was none, in order. It is called with the mutex held, so it
// must not call back into the content packs.
void setReportSink(ReportSink sink);
// To the sink, or into the queue while there is none.
void report(const std::string& line);
// Each line not delivered since the last install, as report does.
void reportOnce(const std::vector<std::string>& lines);

std::vector<Pack> installedPacks();
// Every installed pack's content folder, in pack order.
std::vector<std::filesystem::path> packFolders();
// The "audio" folder of every installed pack that has one, in pack order.
std::vector<std::filesystem::path> audioFolders();
// The images.qxp of every installed pack that has one, in pack order.
std::vector<std::filesystem::path> imagePackFiles();

// Replaces the record of packs in use (the thing patches' driver).
void storePacksInUse(PacksInUse record);

} // namespace qor::content
