-- The auto-weapons: what each does when its wait is over, the wait it
-- answers (or why it declined, for the engine to re-check), the orbiting
-- ring's and the summons' shapes, and the ways and kept lists the engine
-- counts for them.
local data = require("data")
local rules = require("rules")
local util = require("util")

local M = {}

local float = util.float
local TWO_PI = util.TWO_PI

local SWORD, MISSILE, ARROWS, RING = 0, 1, 2, 3
local STUN, SHOCKWAVE, GATHER = 18, 20, 21
local CLEAVE, CROSSBOW, WAR_CRY, HARPOON = 30, 31, 32, 33
local WOLVES, BEAR, WISPS = 34, 35, 36

local RING_MOST, RING_TYPE, RING_LIFE, RING_HARMLESS = 5, "MagicEnergy", 120, 10
local RING_STEP = 6
local TURN_BASE, TURN_STEP = float(0.06), float(0.02)
local SUMMONS_MOST, SUMMON_SIGHT, SUMMON_GROUP = 4, 380, 1
local MISSILE_KEY, MISSILE_GROUP = 1, 2
local OUT_GROUP, OUT_KEYS = 3, 100

-- The weapons' reaches as floats, their one-at-a-time kinds' keys.
local REACH = {}
local OUT_KEY: { [string]: number } = {}
local OUT_KINDS = {}
for i, w in data.weapons do
    REACH[i] = float(w.reach)
    if w.out and not OUT_KEY[w.out] then
        table.insert(OUT_KINDS, w.out)
        OUT_KEY[w.out] = OUT_KEYS + #OUT_KINDS
    end
end

-- Asked once for the script's life.
local bits: { [string]: number } = {}
local spells: { [string]: number } = {}
local hostile: { [number]: boolean } = {}
local sounds: { [string]: string | false } = {}
local waits: { [number]: number } = {}
local ringType: number? = nil
-- Asked afresh after forget.
local numbers: { [string]: number } = {}
local missiles: { [number]: number } = {}
local radii: { [number]: number } = {}

local function enchantBit(name: string): number
    local b = bits[name]
    if b == nil then
        b = owner.enchantBit(name)
        bits[name] = b
    end
    return b
end

local function spellNumber(name: string): number
    local n = spells[name]
    if n == nil then
        n = owner.spellNumber(name)
        spells[name] = n
    end
    return n
end

local function isHostile(spell: number): boolean
    local h = hostile[spell]
    if h == nil then
        local info = qor.spellInfo(spell)
        h = info ~= nil and bit32.band(info.flags, 0x20) ~= 0
        hostile[spell] = h
    end
    return h
end

local function playSpellSound(unit: number, spell: string?)
    if not spell then
        return
    end
    local s = sounds[spell]
    if s == nil then
        s = qor.spellSound(spell, 0) or false
        sounds[spell] = s
    end
    if s then
        qor.sound(unit, s)
    end
end

local function gameNumber(name: string): number
    local n = numbers[name]
    if n == nil then
        n = qor.gameNumber(name) or 0
        numbers[name] = n
    end
    return n
end

local function missileCount(level: number): number
    local n = missiles[level]
    if n == nil then
        n = qor.gameNumber("MagicMissileCount", math.clamp(level - 1, 0, 254)) or 1
        missiles[level] = n
    end
    return n
end

local function ringRadius(orbs: number): number
    local r = radii[orbs]
    if r == nil then
        r = qor.f32(qor.f32(gameNumber("DeathBallOutRadius") + 25) + RING_STEP * math.max(0, orbs - 1))
        radii[orbs] = r
    end
    return r
end

local function waitOf(kind: number, level: number, haste: number): number
    local key = (kind * 256 + level) * 256 + haste
    local w = waits[key]
    if w == nil then
        w = rules.cooldown(kind, level, haste)
        waits[key] = w
    end
    return w
end

local function clampLevel(level: number): number
    return math.clamp(level, 1, data.weaponMost)
end

local function position(id: number): (number, number, number)
    local ok, x, y, r = pcall(qor.position, id)
    if ok then
        return x, y, r
    end
    local thing = qor.object(id)
    if thing then
        return thing.x, thing.y, thing.radius
    end
    return 0, 0, 0
end

-- A hostile act shows the player: unseen no more (a pickup's hiding aside),
-- and its lasting invulnerability gone (a timed one stays).
local function showAttacker(s)
    if s.frame < s.hiddenUntil then
        return
    end
    if qor.enchanted(s.unit, "ENCHANT_INVISIBLE") then
        qor.enchant(s.unit, "ENCHANT_INVISIBLE", -1)
    end
    if qor.enchanted(s.unit, "ENCHANT_INVULNERABLE") and qor.enchantTime(s.unit, "ENCHANT_INVULNERABLE") == 0 then
        qor.enchant(s.unit, "ENCHANT_INVULNERABLE", -1)
    end
end

-- The eleven numbers of a declined fire.
local function wait(next: number, test: number, range: number, tested: number, o)
    o = o or {}
    return next, test, range, tested, o.reach or 0, o.key or 0, o.least or 0, (o.enchant or -1) + 1,
        (o.enchant2 or -1) + 1, o.also or 0, o.retry or 0
end

local function faceAnd(s, tx: number, ty: number, action: () -> ())
    local before = qor.direction(s.unit)
    local f32 = qor.f32
    qor.direction(s.unit, qor.directionOf(f32(tx - s.x), f32(ty - s.y)))
    action()
    if before then
        qor.direction(s.unit, before)
    end
end

local function endsWith(text: string, tail: string): boolean
    return #text >= #tail and string.sub(text, -#tail) == tail
end

-- "cast", "held" or "none".
local function castAt(s, w, target: number?): string
    if not w.spell or w.aim == "custom" then
        return "none"
    end
    local key = w.out and OUT_KEY[w.out]
    if key and owner.kept(s.unit, key) > 0 then
        return "held"
    end
    if w.aim == "onSelf" and w.enchant and qor.enchanted(s.unit, w.enchant) then
        return "none"
    end
    local spell = spellNumber(w.spell)
    local mark = qor.newMark()
    if isHostile(spell) then
        showAttacker(s)
    end
    local power = clampLevel(s.level)
    if target and w.aim ~= "atSelf" and w.aim ~= "onSelf" then
        local tx, ty = position(target)
        faceAnd(s, tx, ty, function()
            qor.cast(spell, s.unit, target, tx, ty, power)
        end)
    else
        qor.cast(spell, s.unit, s.unit, s.x, s.y, power)
    end
    if key then
        for _, id in qor.madeSince(mark) do
            local thing = qor.object(id)
            if thing and endsWith(thing.type, w.out) then
                owner.keep(s.unit, key, id)
            end
        end
    end
    return "cast"
end

local function spellPath(s, w)
    local reach = REACH[s.kind + 1]
    if reach < 0 then
        reach = gameNumber("EarthquakeRange")
    end
    local more = (s.multishot + 1) // 2
    local enchant = if w.enchant then enchantBit(w.enchant) else -1
    local targets = {}
    local selfAim = w.aim == "atSelf" or w.aim == "onSelf"
    if w.aim == "atFoe" then
        targets = qor.nearestFoes(s.unit, reach, if w.out then 1 else 1 + more, 8)
    elseif w.aim == "onFoe" then
        local near = qor.nearestFoes(s.unit, reach, 8, 8)
        local ordered = near
        if s.kind == STUN then
            local light, heavy = {}, {}
            for _, id in near do
                local thing = qor.object(id)
                table.insert(if thing and thing.mass <= 15 then light else heavy, id)
            end
            ordered = light
            for _, id in heavy do
                table.insert(ordered, id)
            end
        end
        local want = 1 + (s.level - 1) // 2 + more
        for _, id in ordered do
            if #targets >= want then
                break
            end
            local under = enchant >= 0 and qor.enchanted(id, enchant)
            if s.kind == STUN and qor.enchanted(id, "ENCHANT_SLOWED") then
                under = true
            end
            if id ~= s.boss and not under then
                table.insert(targets, id)
            end
        end
    elseif selfAim then
        local foes = qor.nearestFoes(s.unit, reach, 1, 8)
        if #foes > 0 and not (w.aim == "onSelf" and enchant >= 0 and qor.enchanted(s.unit, enchant)) then
            targets = { s.unit }
        end
    elseif w.aim == "onStrongest" then
        local best, most = nil, -1
        for _, id in qor.nearestFoes(s.unit, reach, 8, 8) do
            if id ~= s.boss and not (enchant >= 0 and qor.enchanted(id, enchant)) then
                local thing = qor.object(id)
                if thing and thing.maxHealth > most then
                    best, most = id, thing.maxHealth
                end
            end
        end
        if best then
            targets = { best }
        end
    end
    if #targets == 0 then
        local next = s.frame + 5
        if w.aim == "onFoe" then
            local second = if s.kind == STUN then enchantBit("ENCHANT_SLOWED") else -1
            return wait(next, 7, reach, 8, { enchant = enchant, enchant2 = second })
        elseif w.aim == "onStrongest" then
            return wait(next, 7, reach, 8, { enchant = enchant })
        elseif w.aim == "onSelf" then
            local has = enchant >= 0 and qor.enchanted(s.unit, enchant)
            return wait(next, if has then 3 else 1, reach, 8, { enchant = enchant, also = if has then 1 else 3, retry = 5 })
        elseif w.out then
            return wait(next, 1, reach, 8, { key = OUT_KEY[w.out], also = 4, retry = 5 })
        end
        return wait(next, 1, reach, 8)
    end
    local went, held = false, 0
    for _, target in targets do
        local done = castAt(s, w, if target == s.unit then nil else target)
        if done == "cast" then
            went = true
        elseif done == "held" then
            held += 1
        end
    end
    if went then
        return s.frame + s.wait
    elseif held == #targets and w.out then
        return wait(s.frame + 5, 4, reach, 8, { key = OUT_KEY[w.out], also = 1, retry = 5 })
    end
    return s.frame + 5
end

local function aboutPlayer(s, w)
    local reach = REACH[s.kind + 1] + 10 * (s.level - 1)
    local foes = qor.unitsNear(s.x, s.y, reach, { monsters = true, alive = true, enemiesOf = s.unit })
    if #foes == 0 then
        return wait(s.frame + 5, 2, reach, 0)
    end
    showAttacker(s)
    for _, id in foes do
        if s.kind == SHOCKWAVE then
            qor.applyForce(id, s.x, s.y, 70 + 10 * s.level)
            qor.damage(id, s.unit, 15 + 8 * s.level, 0xB)
        elseif s.kind == GATHER then
            qor.applyForce(id, s.x, s.y, -(40 + 8 * s.level))
        else
            qor.enchant(id, "ENCHANT_HELD", (2 + s.level // 2) * 30, s.level)
        end
    end
    if s.kind == WAR_CRY then
        local sound = qor.abilitySound(2)
        if sound then
            qor.sound(s.unit, sound)
        end
    else
        playSpellSound(s.unit, if s.kind == GATHER then "SPELL_PULL" else "SPELL_PUSH")
        qor.effect(0x81, s.x, s.y)
    end
    return s.frame + s.wait
end

local function atNearest(s, w)
    local reach = REACH[s.kind + 1]
    local foe = qor.nearestFoes(s.unit, reach, 1, 4)[1]
    local level = s.level
    local blow = if s.kind == CLEAVE then 60 + 10 * level elseif s.kind == SWORD then 40 + 8 * level else 0
    if not foe then
        if blow > 0 then
            return wait(s.frame + 5, 1, reach, 4, { reach = blow, also = 6, retry = 3 })
        elseif s.kind == MISSILE then
            return wait(s.frame + 5, 1, reach, 4, { key = MISSILE_KEY, least = missileCount(level), also = 5, retry = 5 })
        end
        return wait(s.frame + 5, 1, reach, 4)
    end
    local fx, fy, fr = position(foe)
    local f32 = qor.f32
    local dx, dy = f32(fx - s.x), f32(fy - s.y)
    local d = f32(math.sqrt(f32(f32(dx * dx) + f32(dy * dy))))
    if blow > 0 then
        if f32(d - fr) > f32(s.radius + blow) then
            return wait(s.frame + 3, 6, reach, 4, { reach = blow, also = 1, retry = 5 })
        end
        showAttacker(s)
        if s.kind == CLEAVE then
            for _, id in qor.unitsNear(s.x, s.y, blow, { monsters = true, notDead = true, enemiesOf = s.unit }) do
                qor.applyForce(id, s.x, s.y, 50 + 8 * level)
            end
        end
        local damage = if s.kind == CLEAVE then 45 + 12 * (level - 1) else 30 + 10 * (level - 1)
        faceAnd(s, fx, fy, function()
            qor.attack(s.unit, { damage = damage, type = 0, range = blow, area = true, sides = 0xFF, x = s.x, y = s.y })
        end)
        qor.effect(0x82, fx, math.max(0, fy - 10))
    elseif s.kind == MISSILE then
        local most = missileCount(level)
        if owner.kept(s.unit, MISSILE_KEY) >= most then
            return wait(s.frame + 5, 5, reach, 4, { key = MISSILE_KEY, least = most, also = 1, retry = 5 })
        end
        showAttacker(s)
        local mark = qor.newMark()
        faceAnd(s, fx, fy, function()
            qor.cast(spellNumber("SPELL_MAGIC_MISSILE"), s.unit, foe, fx, fy, level)
        end)
        for _, id in qor.madeSince(mark) do
            owner.keep(s.unit, MISSILE_KEY, id)
        end
    elseif s.kind == ARROWS then
        showAttacker(s)
        local n = clampLevel(level) + 1 + s.multishot
        local base = qor.directionOf(dx, dy)
        for k = 0, n - 1 do
            qor.shoot("ArcherArrow", s.unit, (base + (2 * k - (n - 1)) * 4) % 256)
        end
        qor.sound(s.unit, 0x375)
    elseif s.kind == CROSSBOW then
        showAttacker(s)
        for _, id in qor.nearestFoes(s.unit, reach, clampLevel(level) + s.multishot, 8) do
            local tx, ty = position(id)
            qor.shoot("ArcherBolt", s.unit, qor.directionOf(f32(tx - s.x), f32(ty - s.y)))
        end
        qor.sound(s.unit, 0x375)
    elseif s.kind == HARPOON then
        showAttacker(s)
        local close = f32(f32(s.radius + fr) + 6)
        if d > close and foe ~= s.boss then
            qor.setPosition(foe, f32(s.x + f32(f32(dx / d) * close)), f32(s.y + f32(f32(dy / d) * close)))
        end
        qor.damage(foe, s.unit, 25 + 10 * level, 0)
        local sound = qor.abilitySound(3)
        if sound then
            qor.sound(s.unit, sound)
        end
        qor.effect(0x82, fx, fy)
    end
    return s.frame + s.wait
end

local function ringShape(level: number, multishot: number): (number, number)
    local f32 = qor.f32
    local strength = clampLevel(level) + multishot
    local orbs = math.min(strength, RING_MOST)
    local turn = f32(f32(TURN_BASE + f32(TURN_STEP * (strength - 1))) + f32(TURN_STEP * math.max(0, strength - 5)))
    return orbs, turn
end

local function ring(s)
    local orbs = ringShape(s.level, s.multishot)
    local radius = ringRadius(orbs)
    local sight = radius + 200
    if #qor.nearestFoes(s.unit, sight, 1, 4) == 0 then
        return wait(s.frame + 10, 1, sight, 4)
    end
    showAttacker(s)
    local f32 = qor.f32
    local angle = owner.orbitAngle(s.unit)
    local ids = {}
    for k = 0, orbs - 1 do
        local a = f32(angle + f32(TWO_PI * k / orbs))
        local id = qor.create(RING_TYPE, f32(s.x + f32(radius * qor.cosf(a))), f32(s.y + f32(radius * qor.sinf(a))), s.unit)
        if id then
            qor.setNoCollide(id, true)
            table.insert(ids, id)
        end
    end
    owner.orbit(s.unit, ids, RING_LIFE, RING_HARMLESS, ringType or 0, gameNumber("DeathBallOutRadius"),
        gameNumber("DeathBallInRadius"), math.floor(gameNumber("DeathBallNearbyDamage")), 2)
    playSpellSound(s.unit, "SPELL_FORCE_OF_NATURE")
    return s.frame + RING_LIFE + s.wait
end

local function summonsWanted(kind: number, level: number): number
    if kind == WOLVES then
        return 1 + level // 2
    elseif kind == BEAR then
        return 1
    elseif kind == WISPS then
        return if level >= 3 then 2 else 1
    end
    return 0
end

local function summon(s, w)
    local want = summonsWanted(s.kind, s.level)
    local look = if s.kind == WOLVES then "Wolf" elseif s.kind == BEAR then (if s.level >= 3 then "Bear" else "BlackBear") else "WillOWisp"
    local f32 = qor.f32
    local tries, total = s.have, s.total
    while tries < want and total < SUMMONS_MOST do
        local a = f32((owner.roll() % 3600) * util.DEGREE_TENTH)
        local cx, cy = qor.cosf(a), qor.sinf(a)
        local x, y = f32(s.x + f32(cx * 40)), f32(s.y + f32(cy * 40))
        if util.openGround(x, y) then
            local id = qor.summon(look, x, y, s.unit, qor.directionOf(cx, cy))
            if id then
                owner.keep(s.unit, s.kind, id)
                total += 1
            end
        end
        tries += 1
    end
    playSpellSound(s.unit, w.icon and w.icon.spell)
    return s.frame + s.wait
end

function M.shoot(frame, boss, unit, x, y, radius, hiddenUntil, multishot, haste, kind, level, readyAt, have, total)
    if ringType == nil then
        ringType = qor.thingType(RING_TYPE) or 0
    end
    local w = data.weapons[kind + 1]
    if not w then
        return frame + 30
    end
    local s = {
        frame = frame,
        boss = boss,
        unit = unit,
        x = x,
        y = y,
        radius = radius,
        hiddenUntil = hiddenUntil,
        multishot = multishot,
        kind = kind,
        level = level,
        readyAt = readyAt,
        have = have,
        total = total,
        wait = waitOf(kind, level, haste),
    }
    if kind == RING then
        return ring(s)
    elseif kind == WOLVES or kind == BEAR or kind == WISPS then
        return summon(s, w)
    elseif w.aim ~= "custom" then
        return spellPath(s, w)
    elseif kind == SHOCKWAVE or kind == GATHER or kind == WAR_CRY then
        return aboutPlayer(s, w)
    end
    return atNearest(s, w)
end

function M.shape(kind: number, level: number, multishot: number)
    if kind == RING then
        local orbs, turn = ringShape(level, multishot)
        return orbs, ringRadius(orbs), turn, 0
    end
    return 0, 0, 0, summonsWanted(kind, level)
end

function M.setUp()
    owner.weaponWay(RING, 1)
    for _, kind in { WOLVES, BEAR, WISPS } do
        owner.weaponWay(kind, 2, SUMMON_GROUP, SUMMONS_MOST, SUMMON_SIGHT, 8)
        owner.keptRule(kind, 1, "", SUMMON_GROUP)
    end
    owner.keptRule(MISSILE_KEY, 0, "MagicMissile", MISSILE_GROUP)
    for i, kind in OUT_KINDS do
        for j, other in OUT_KINDS do
            if i ~= j and #other > #kind and endsWith(other, kind) then
                error("weapons: the kind out at a time " .. kind .. " is a suffix of " .. other)
            end
        end
        owner.keptRule(OUT_KEYS + i, 0, "", OUT_GROUP)
    end
end

function M.forget(everything: number)
    numbers = {}
    missiles = {}
    radii = {}
end

return M
