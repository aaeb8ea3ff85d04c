// The Tide's messages written and read.

#include "modes/tide/messages/tide_messages.h"

#include <algorithm>

namespace qor::modes::tide {

namespace {

struct Writer {
    Bytes bytes;
    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u16(std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void text(const std::string& s) {
        const std::size_t n = std::min(s.size(), kShortString);
        u8(static_cast<std::uint8_t>(n));
        bytes.insert(bytes.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
};

// A cursor that reads 0 past the end and remembers it did.
struct Reader {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    bool failed = false;

    bool atEnd() const { return at >= bytes.size(); }
    std::uint8_t u8() {
        if (at >= bytes.size()) {
            failed = true;
            return 0;
        }
        return bytes[at++];
    }
    std::uint16_t u16() {
        const std::uint8_t low = u8();
        const std::uint8_t high = u8();
        return static_cast<std::uint16_t>(low | (high << 8));
    }
    std::string text() {
        const std::uint8_t n = u8();
        if (failed || bytes.size() - at < n) {
            failed = true;
            return {};
        }
        std::string out(reinterpret_cast<const char*>(bytes.data() + at), n);
        at += n;
        return out;
    }
    // The trailing stage byte: missing or 0 reads 1.
    std::uint8_t stage() {
        if (atEnd())
            return 1;
        const std::uint8_t s = u8();
        return s == 0 ? 1 : s;
    }
};

Bytes framed(Kind kind, const Bytes& payload) {
    return makeMessage(static_cast<std::uint8_t>(kind), payload);
}

} // namespace

Bytes makeMessage(std::uint8_t kind, std::span<const std::uint8_t> payload) {
    Bytes out;
    out.reserve(payload.size() + 4);
    out.push_back(kCode);
    out.push_back(kind);
    out.push_back(static_cast<std::uint8_t>(payload.size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>((payload.size() >> 8) & 0xFF));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes makeRunState(std::uint8_t flag) {
    return framed(Kind::RunState, Bytes{flag});
}

Bytes makeHudState(const HudState& s) {
    Writer w;
    w.u16(s.level);
    w.u16(s.xp);
    w.u16(s.need);
    w.u16(s.seconds);
    w.u16(s.dawnSeconds);
    w.u16(s.guardianSeconds);
    w.u8(s.guardian);
    w.u16(s.kills);
    w.u8(static_cast<std::uint8_t>(s.weapons.size()));
    for (const HudWeapon& h : s.weapons) {
        w.u8(h.kind);
        w.u8(h.level);
        w.u16(h.wait);
        w.u16(h.left);
    }
    w.u8(static_cast<std::uint8_t>(s.passives.size()));
    for (const std::uint8_t p : s.passives)
        w.u8(p);
    w.u8(s.stage);
    return framed(Kind::HudState, w.bytes);
}

Bytes makeOffer(std::uint8_t level, std::uint8_t seconds, std::span<const Pick> picks) {
    Writer w;
    w.u8(level);
    w.u8(seconds);
    w.u8(static_cast<std::uint8_t>(picks.size()));
    for (const Pick& p : picks) {
        w.u8(p.kind);
        w.u8(p.which);
        w.u8(p.level);
    }
    return framed(Kind::Offer, w.bytes);
}

Bytes makeResults(const Results& r) {
    Writer w;
    w.u8(r.won);
    w.u8(r.guardian);
    w.u16(r.seconds);
    w.u16(r.elites);
    w.text(r.guardianName);
    const std::size_t n = std::min(r.runners.size(), kMostRunners);
    w.u8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const ResultRunner& runner = r.runners[i];
        w.text(runner.name);
        w.u16(runner.level);
        w.u16(runner.kills);
        w.u8(static_cast<std::uint8_t>(runner.weapons.size()));
        for (const ResultWeapon& k : runner.weapons) {
            w.u8(k.kind);
            w.u8(k.level);
        }
    }
    w.u8(r.stage);
    return framed(Kind::Results, w.bytes);
}

Bytes makeAsk(std::uint8_t difficulty) {
    return framed(Kind::DifficultyAsk, Bytes{difficulty});
}

Bytes makePick(std::uint8_t number, std::uint16_t level) {
    return framed(Kind::Pick,
                  Bytes{number, static_cast<std::uint8_t>(level & 0xFF), static_cast<std::uint8_t>(level >> 8)});
}

Bytes makeDifficultyChoice(std::uint8_t difficulty) {
    return framed(Kind::DifficultyChoice, Bytes{difficulty});
}

Frame readFrame(std::span<const std::uint8_t> message) {
    Frame f;
    if (message.size() <= 3 || message[0] != kCode)
        return f;
    const std::size_t length = static_cast<std::size_t>(message[2] | (message[3] << 8));
    if (message.size() < length + 4)
        return f;
    f.kind = message[1];
    f.payload = message.subspan(4, length);
    f.valid = true;
    return f;
}

HudState readHudState(std::span<const std::uint8_t> payload) {
    Reader r{payload};
    HudState s;
    s.level = r.u16();
    s.xp = r.u16();
    s.need = r.u16();
    s.seconds = r.u16();
    s.dawnSeconds = r.u16();
    s.guardianSeconds = r.u16();
    s.guardian = r.u8();
    s.kills = r.u16();
    const std::uint8_t n = r.u8();
    bool badKind = false;
    for (std::uint8_t i = 0; i < n && !r.failed; ++i) {
        HudWeapon h;
        h.kind = r.u8();
        h.level = r.u8();
        h.wait = r.u16();
        h.left = r.u16();
        badKind = badKind || h.kind > kHighestWeapon;
        s.weapons.push_back(h);
    }
    const std::uint8_t m = r.u8();
    for (std::uint8_t i = 0; i < m && !r.failed; ++i)
        s.passives.push_back(r.u8());
    if (r.failed || badKind)
        return HudState{};
    s.stage = r.stage();
    s.valid = true;
    return s;
}

Offer readOffer(std::span<const std::uint8_t> payload) {
    Reader r{payload};
    Offer o;
    if (payload.size() < 3)
        return o;
    o.level = r.u8();
    o.seconds = r.u8();
    const std::uint8_t n = r.u8();
    for (std::uint8_t i = 0; i < n; ++i) {
        Pick p;
        p.kind = r.u8();
        p.which = r.u8();
        p.level = r.u8();
        if (r.failed || p.kind > 2 || (p.kind == 0 && p.which > kHighestWeapon) ||
            (p.kind == 1 && p.which > kHighestPassive))
            return Offer{};
        o.picks.push_back(p);
    }
    o.valid = true;
    return o;
}

Results readResults(std::span<const std::uint8_t> payload) {
    Reader r{payload};
    Results out;
    out.won = r.u8();
    out.guardian = r.u8();
    out.seconds = r.u16();
    out.elites = r.u16();
    out.guardianName = r.text();
    const std::uint8_t n = r.u8();
    for (std::uint8_t i = 0; i < n && !r.failed; ++i) {
        ResultRunner runner;
        runner.name = r.text();
        runner.level = r.u16();
        runner.kills = r.u16();
        const std::uint8_t k = r.u8();
        for (std::uint8_t j = 0; j < k && !r.failed; ++j) {
            ResultWeapon w;
            w.kind = r.u8();
            w.level = r.u8();
            if (w.kind > kHighestWeapon)
                return Results{};
            runner.weapons.push_back(w);
        }
        out.runners.push_back(std::move(runner));
    }
    if (r.failed)
        return Results{};
    out.stage = r.stage();
    out.valid = true;
    return out;
}

void sortRunners(std::vector<ResultRunner>& runners) {
    std::stable_sort(runners.begin(), runners.end(), [](const ResultRunner& a, const ResultRunner& b) {
        return a.level != b.level ? a.level > b.level : a.kills > b.kills;
    });
}

} // namespace qor::modes::tide
