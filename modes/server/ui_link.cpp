// The host side of the players' mode UIs: the gate a client must pass, the
// framed messages, and the per-frame pump that ships the UI script, the
// assets, queued values, views and decals paced by each player's reliable
// backlog.
#include "modes/server/scripted_mode_impl.h"

#include "modes/server/ui_link.h"

#include "modes/script/value_codec.h"
#include "modes/server/decals.h"
#include "modes/server/toolbox.h"

#include "qor/compress/compressed_map_codec.h"

#include <lua.hpp>

#include "luau/runtime.h"

#include <algorithm>

namespace qor::modes::script {

namespace {

void appendText16(std::vector<std::uint8_t>& out, std::string_view text) {
    const std::size_t size = std::min<std::size_t>(text.size(), 65535);
    appendU16(out, static_cast<std::uint16_t>(size));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
}

} // namespace

bool ScriptedMode::Impl::clientRunsUi(std::uint8_t peer) const {
    if (!host)
        return false;
    const qor::net::HostTransport::Peer* record = host->clientRecord(peer);
    if (!record || !record->extended)
        return false;
    const std::int32_t api = package->manifest.uiApi;
    const std::uint32_t needed = api <= 1 ? 0x1u : 0x3u;
    if ((record->features & needed) != needed)
        return false;
    if (api == 3)
        return record->level >= 3;
    if (api == 4)
        return record->level >= 5;
    if (api >= 5)
        return record->level >= 6;
    return true;
}

void ScriptedMode::Impl::sendModeMessage(std::uint8_t peer, UiMessageKind kind, std::span<const std::uint8_t> payload) {
    if (!host || !clientRunsUi(peer))
        return;
    // A payload the length field can't carry is never sent cut.
    const auto message = makeModeMessage(kModeUiCode, kind, payload);
    if (message)
        host->sendExtensionMessage(peer, *message);
}

void ScriptedMode::Impl::sendToDecalPeers(std::span<const std::uint8_t> message) {
    if (!host || !bundle.valid || package->manifest.uiApi < 2)
        return;
    for (const auto& [peer, link] : uiPeers) {
        if (!link.decalsSent || !clientRunsUi(peer))
            continue;
        const qor::net::HostTransport::Peer* record = host->clientRecord(peer);
        if (record && record->level >= 7)
            host->sendExtensionMessage(peer, message);
    }
}

std::size_t ScriptedMode::Impl::linkBacklog(std::uint8_t peer) const {
    // The reliable packets queued for the client are the ones it has not
    // acknowledged yet.
    return host ? host->reliableBacklog(peer) : 0;
}

void ScriptedMode::Impl::openUiPeer(std::uint8_t peer) {
    if (uiText.empty() || !host || !clientRunsUi(peer))
        return;
    uiPeers.try_emplace(peer);
}

void ScriptedMode::Impl::restartUiLinks() {
    for (auto& [peer, link] : uiPeers) {
        sendModeMessage(peer, UiMessageKind::UiUnload, {});
        UiPeer fresh;
        fresh.doneStamp = link.doneStamp;
        fresh.doneWithBundle = link.doneWithBundle;
        link = std::move(fresh);
    }
    if (uiText.empty())
        uiPeers.clear();
}

bool ScriptedMode::Impl::shipAssets(std::uint8_t peer, UiPeer& link) {
    if (link.assetsDone)
        return true;
    if (!link.assetsIndexSent) {
        if (link.doneWithBundle && bundle.valid && link.doneStamp == bundle.contentId) {
            link.assetsDone = true;
            return true;
        }
        sendModeMessage(peer, UiMessageKind::AssetsHeader, bundle.header);
        link.assetsIndexSent = true;
        link.doneWithBundle = false;
    }
    std::vector<std::uint8_t> piece;
    for (int sent = 0; link.assetIndex < bundle.records.size(); ++sent) {
        if (sent == kAssetMessagesPerFrame || linkBacklog(peer) > kPiecesBacklog)
            return false;
        const auto& [header, payload] = bundle.records[link.assetIndex];
        if (!link.assetHeaderSent) {
            sendModeMessage(peer, UiMessageKind::AssetHeader, header);
            link.assetHeaderSent = true;
        } else {
            const std::size_t size = std::min<std::size_t>(kPieceBytes, payload.size() - link.assetOffset);
            piece.clear();
            appendU16(piece, static_cast<std::uint16_t>(link.assetIndex));
            appendU32(piece, static_cast<std::uint32_t>(link.assetOffset));
            piece.insert(piece.end(), payload.begin() + static_cast<std::ptrdiff_t>(link.assetOffset),
                         payload.begin() + static_cast<std::ptrdiff_t>(link.assetOffset + size));
            sendModeMessage(peer, UiMessageKind::AssetChunk, piece);
            link.assetOffset += size;
        }
        if (link.assetOffset == payload.size()) {
            link.assetHeaderSent = false;
            ++link.assetIndex;
            link.assetOffset = 0;
        }
    }
    link.assetsDone = true;
    link.doneStamp = bundle.contentId;
    link.doneWithBundle = bundle.valid;
    return true;
}

void ScriptedMode::Impl::sendDecals(std::uint8_t peer, UiPeer& link) {
    if (!clientRunsUi(peer))
        return;
    const qor::net::HostTransport::Peer* record = host->clientRecord(peer);
    if (!record || !record->extended || record->level <= 6)
        return;
    for (const Decal& decal : decals)
        host->sendExtensionMessage(peer, makeDecalMessage(decal));
    link.decalsSent = true;
}

void ScriptedMode::Impl::pumpUiLinks() {
    if (!host || uiPeers.empty())
        return;
    std::vector<std::uint8_t> piece;
    for (auto& [peer, link] : uiPeers) {
        while (!link.views.empty() && linkBacklog(peer) <= kViewsBacklog) {
            sendModeMessage(peer, UiMessageKind::View, link.views.front().bytes);
            link.views.pop_front();
        }
        for (int n = 0; n < kSendsPerFrame && !link.sends.empty() && linkBacklog(peer) <= kPiecesBacklog; ++n) {
            PendingSend& front = link.sends.front();
            if (!front.pieced) {
                sendModeMessage(peer, UiMessageKind::Value, front.bytes);
                link.queuedBytes -= front.bytes.size();
                link.sends.pop_front();
            } else if (!front.started) {
                piece.clear();
                appendU32(piece, front.decodedSize);
                piece.push_back(front.coding);
                appendU32(piece, static_cast<std::uint32_t>(front.bytes.size()));
                sendModeMessage(peer, UiMessageKind::BigValueHeader, piece);
                front.started = true;
            } else {
                const std::size_t size = std::min<std::size_t>(kPieceBytes, front.bytes.size() - front.sentOffset);
                piece.clear();
                appendU32(piece, static_cast<std::uint32_t>(front.sentOffset));
                piece.insert(piece.end(), front.bytes.begin() + static_cast<std::ptrdiff_t>(front.sentOffset),
                             front.bytes.begin() + static_cast<std::ptrdiff_t>(front.sentOffset + size));
                sendModeMessage(peer, UiMessageKind::BigValueChunk, piece);
                front.sentOffset += size;
                if (front.sentOffset >= front.bytes.size()) {
                    link.queuedBytes -= front.bytes.size();
                    link.sends.pop_front();
                }
            }
        }
        if (!link.announced) {
            if (bundle.valid && !shipAssets(peer, link))
                continue;
            piece.clear();
            piece.push_back(static_cast<std::uint8_t>(std::clamp(package->manifest.uiApi, 0, 255)));
            appendU32(piece, static_cast<std::uint32_t>(uiText.size()));
            appendText16(piece, package->manifest.id);
            appendText16(piece, package->manifest.name);
            sendModeMessage(peer, UiMessageKind::UiHeader, piece);
            link.announced = true;
        }
        for (int n = 0; n < kUiPiecesPerFrame && link.uiSent < uiText.size() && linkBacklog(peer) <= kPiecesBacklog;
             ++n) {
            const std::size_t size = std::min<std::size_t>(kPieceBytes, uiText.size() - link.uiSent);
            piece.clear();
            appendU32(piece, static_cast<std::uint32_t>(link.uiSent));
            piece.insert(piece.end(), uiText.begin() + static_cast<std::ptrdiff_t>(link.uiSent),
                         uiText.begin() + static_cast<std::ptrdiff_t>(link.uiSent + size));
            sendModeMessage(peer, UiMessageKind::UiChunk, piece);
            link.uiSent += size;
        }
        if (link.uiSent >= uiText.size() && !link.decalsSent && bundle.valid && package->manifest.uiApi > 1)
            sendDecals(peer, link);
    }
}

int qorSend(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    const std::optional<std::uint8_t> peer = optPeer(L, 1);
    if (!peer)
        return ::luaL_argerror(L, 1, "send: a player's peer");
    auto found = mode.uiPeers.find(*peer);
    if (found == mode.uiPeers.end() || !found->second.ready || !mode.host || !found->second.views.empty()) {
        lua_pushboolean(L, 0);
        return 1;
    }
    UiPeer& link = found->second;
    const qor::net::HostTransport::Peer* record = mode.host->clientRecord(*peer);
    const bool full = record && record->extended && record->level >= 6;
    std::vector<std::uint8_t> encoded;
    std::string error;
    if (!encodeValue(L, 2, encoded, error, full ? storedValueLimits : messageValueLimits)) {
        if (full)
            return luau::luaL_error(L, "send: %s", error.c_str());
        if (!encodeValue(L, 2, encoded, error, storedValueLimits))
            return luau::luaL_error(L, "send: %s", error.c_str());
        // A valid value too big for this player's client.
        lua_pushboolean(L, 0);
        return 1;
    }
    PendingSend entry;
    if (encoded.size() > kPieceBytes) {
        entry.pieced = true;
        entry.decodedSize = static_cast<std::uint32_t>(encoded.size());
        std::vector<std::uint8_t> packed = qor::qxzCompress(encoded);
        if (packed.size() < encoded.size()) {
            entry.bytes = std::move(packed);
            entry.coding = 1;
        } else {
            entry.bytes = std::move(encoded);
        }
    } else if (link.sends.empty()) {
        if (mode.linkBacklog(*peer) > kViewsBacklog) {
            lua_pushboolean(L, 0);
            return 1;
        }
        mode.sendModeMessage(*peer, UiMessageKind::Value, encoded);
        lua_pushboolean(L, 1);
        return 1;
    } else {
        entry.bytes = std::move(encoded);
    }
    if (link.queuedBytes + entry.bytes.size() > kQueuedBytesCap) {
        lua_pushboolean(L, 0);
        return 1;
    }
    link.queuedBytes += entry.bytes.size();
    link.sends.push_back(std::move(entry));
    lua_pushboolean(L, 1);
    return 1;
}

} // namespace qor::modes::script
