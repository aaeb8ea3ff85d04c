// Image edits: PNGs put into video.bag at once or queued, HD images encoded
// on threads of their own and collected frame by frame, reverts and removals.
#include "qorcontent/session/session.h"

#include "qorcontent/images/put_back_slots.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>

namespace videotools::gui {
namespace {

std::string plural(std::uint64_t n) {
    return n == 1 ? std::string() : std::string("s");
}

} // namespace

void Session::putBagImage(std::int32_t index, const PutFile& source) {
    if (!bag)
        return;
    const std::string name = source.png.filename().string();
    std::vector<std::string> notes;
    try {
        qor::video::DecodedImage image = videotools::putBagImage(source, index, *bag, notes);
        bag->insert(index, image);
    } catch (const std::exception& e) {
        fail(fmt::format("Couldn't put {} into video.bag #{}: {}", name, index, e.what()));
        return;
    }
    for (const std::string& note : notes)
        log(fmt::format("#{}: {}", index, note));
    forgetImage(index);
    const bool same = !bag->inserts.contains(static_cast<std::uint32_t>(index));
    setStatus(fmt::format("#{}: video.bag image replaced from {}{}", index, name,
                          same ? " (the same as the original: no change)" : ""));
}

void Session::queueHdInsert(std::int32_t index, PutFile source) {
    std::vector<InsertRequest> one;
    one.push_back({std::move(source), true, index});
    queueInserts(std::move(one));
}

void Session::queueInserts(std::vector<InsertRequest> requests) {
    if (!insertsBusy()) {
        putCount = 0;
        failedCount = 0;
    }
    for (InsertRequest& request : requests)
        pending.push_back(std::move(request));
}

void Session::collectEncodes() {
    std::vector<InFlight> running;
    for (InFlight& encode : inFlight) {
        if (encode.result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            running.push_back(std::move(encode));
            continue;
        }
        if (!pack || encode.generation != packGeneration_) {
            // The pack it was made for is gone: another pack must not get it.
            log(fmt::format("{}: its pack was closed", encode.name));
            continue;
        }
        try {
            pack->replace(static_cast<std::uint32_t>(encode.index), encode.result.get(), encode.image);
            forgetImage(encode.index);
            ++putCount;
        } catch (const std::exception& e) {
            log(fmt::format("{}: {}", encode.name, e.what()));
            ++failedCount;
        }
    }
    inFlight = std::move(running);
}

void Session::startInsert(InsertRequest request) {
    const std::string name = request.source.png.filename().string();
    std::vector<std::string> notes;
    try {
        if (request.hd) {
            if (!pack)
                throw std::runtime_error("an HD image, but no pack is open (open one or make a new one)");
            if (!bag)
                throw std::runtime_error("no video.bag open");
            if (request.index >= 0 && static_cast<std::uint32_t>(request.index) >= kHdSlotLimit)
                throw std::out_of_range(
                    fmt::format("slot {} is past the last HD slot ({})", request.index, kHdSlotLimit - 1));
            auto image = std::make_shared<const qor::video::PackImage>(
                putPackImage(request.source, request.index, *bag, *pack, notes));
            const PackEncodeOptions options = encodeOptions;
            InFlight encode;
            encode.index = request.index;
            encode.image = image;
            encode.name = name;
            encode.generation = packGeneration_;
            encode.result = std::async(std::launch::async, [image, options] { return encodeForPack(*image, options); });
            inFlight.push_back(std::move(encode));
        } else {
            if (!bag)
                throw std::runtime_error("no video.bag open");
            qor::video::DecodedImage image = videotools::putBagImage(request.source, request.index, *bag, notes);
            bag->insert(request.index, image);
            forgetImage(request.index);
            ++putCount;
        }
        for (const std::string& note : notes)
            log(fmt::format("{} -> #{}: {}", name, request.index, note));
    } catch (const std::exception& e) {
        log(fmt::format("{} -> #{}: {}", name, request.index, e.what()));
        ++failedCount;
    }
}

void Session::pumpInserts() {
    collectEncodes();
    unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    if (encodeThreads > 0)
        workers = std::min(workers, encodeThreads);
    const std::uint64_t t0 = clockNs();
    while (!pending.empty()) {
        if (inFlight.size() >= workers)
            break;
        if (clockNs() - t0 >= kInsertBudgetNs)
            break;
        InsertRequest request = std::move(pending.front());
        pending.pop_front();
        startInsert(std::move(request));
    }
    if (!pending.empty() || !inFlight.empty() || (putCount == 0 && failedCount == 0))
        return;
    setStatus(fmt::format("Put in {} image{}{}", putCount, plural(putCount),
                          failedCount ? fmt::format(", {} failed (see Messages)", failedCount) : std::string()));
    putCount = 0;
    failedCount = 0;
}

void Session::revert(const std::vector<std::int32_t>& indices) {
    std::uint64_t count = 0;
    for (const std::int32_t i : indices) {
        if (i < 0)
            continue;
        const auto n = static_cast<std::uint32_t>(i);
        if (bag && bag->inserts.contains(n)) {
            bag->revert(i);
            ++count;
        }
        if (pack && pack->edits.erase(n) > 0)
            ++count;
        forgetImage(i);
    }
    setStatus(fmt::format("Reverted {} edit{}", count, plural(count)));
}

void Session::removeHdImages(const std::vector<std::int32_t>& indices) {
    if (!pack)
        return;
    std::uint64_t count = 0;
    for (const std::int32_t i : indices) {
        if (i < 0 || !pack->has(static_cast<std::uint32_t>(i)))
            continue;
        pack->remove(static_cast<std::uint32_t>(i));
        forgetImage(i);
        ++count;
    }
    setStatus(fmt::format("Removed {} HD image{} from the pack (saved with it)", count, plural(count)));
}

} // namespace videotools::gui
