--!strict
-- A small inventory program mixing the Luau features.
export type Item = {name: string, weight: number, tags: {string}?}
type Inventory = {items: {Item}, capacity: number}

local Inventory = {}
Inventory.__index = Inventory

function Inventory.new(capacity: number): Inventory
  return setmetatable({items = {}, capacity = capacity}, Inventory) :: any
end

function Inventory:weight(): number
  local total = 0
  for _, item in self.items do
    total += item.weight
  end
  return total
end

function Inventory:add(item: Item): (boolean, string?)
  if self:weight() + item.weight > self.capacity then
    return false, `{item.name} is too heavy ({item.weight} > {self.capacity - self:weight()})`
  end
  table.insert(self.items, item)
  return true
end

function Inventory:describe(): string
  local parts = {}
  for i, item in self.items do
    local tagText = if item.tags and #item.tags > 0 then ` [{table.concat(item.tags, ",")}]` else ""
    parts[#parts + 1] = `{i}:{item.name}{tagText}`
  end
  return table.concat(parts, " ")
end

local bag = Inventory.new(10)
assert(bag:add({name = "sword", weight = 6, tags = {"sharp"}}))
local ok, why = bag:add({name = "anvil", weight = 50})
assert(not ok and why == "anvil is too heavy (50 > 4)")
assert(bag:add({name = "apple", weight = 1}))
assert(bag:describe() == "1:sword [sharp] 2:apple")

-- A prime sieve with continue and floor division.
local function primes(limit: number): {number}
  local sieve: {boolean} = {}
  local result = {}
  for i = 2, limit do
    if sieve[i] then continue end
    table.insert(result, i)
    for j = i * i, limit, i do sieve[j] = true end
  end
  return result
end
local found = primes(30)
assert(#found == 10 and found[10] == 29)
assert(found[#found // 2] == 11)

-- Queue with __iter.
local Queue = {}
Queue.__index = Queue
Queue.__iter = function(q)
  local i = q.first - 1
  return function()
    i += 1
    if i <= q.last then return i - q.first + 1, q.items[i] end
  end
end
function Queue.new() return setmetatable({first = 1, last = 0, items = {}}, Queue) end
function Queue:push(v) self.last += 1; self.items[self.last] = v end
function Queue:pop() local v = self.items[self.first]; self.items[self.first] = nil; self.first += 1; return v end
local q = Queue.new()
for i = 1, 5 do q:push(i * 10) end
q:pop()
local seen = ""
for idx, v in q do seen ..= `{idx}={v};` end
assert(seen == "1=20;2=30;3=40;4=50;")

-- Memoised fibonacci with compound assignment on computed keys.
local memo: {[number]: number} = {}
local hits = 0
local function fib(n: number): number
  if n <= 2 then return 1 end
  if memo[n] then hits += 1; return memo[n] end
  local value = fib(n - 1) + fib(n - 2)
  memo[n] = value
  return value
end
assert(fib(50) == 12586269025 and hits > 0)

local counts = {}
for _, word in {"a", "b", "a", "c", "a"} do
  counts[word] = (counts[word] or 0)
  counts[word] += 1
end
assert(counts.a == 3 and counts.b == 1)
