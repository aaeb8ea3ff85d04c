-- continue skips to the next iteration of the innermost loop.
local odd = {}
for i = 1, 10 do
  if i % 2 == 0 then continue end
  table.insert(odd, i)
end
assert(#odd == 5 and odd[5] == 9)

-- nested loops: continue in the inner loop only.
local pairsSeen = 0
for i = 1, 3 do
  for j = 1, 3 do
    if j == i then continue end
    pairsSeen += 1
  end
  if i == 2 then continue end
  pairsSeen += 100
end
assert(pairsSeen == 6 + 200)

-- while with continue.
local n, total = 0, 0
while n < 10 do
  n += 1
  if n % 3 ~= 0 then continue end
  total += n
end
assert(total == 18)

-- repeat ... until: a local declared before the continue is visible in 'until'.
local iterations = 0
repeat
  iterations += 1
  local done = iterations >= 4
  if iterations == 2 then continue end
  local unused = iterations * 2
until done
assert(iterations == 4)

-- continue as the last statement and inside nested blocks.
local visited = {}
for _, v in ipairs({1, 2, 3, 4}) do
  do
    if v == 3 then
      continue
    end
  end
  table.insert(visited, v)
end
assert(#visited == 3 and visited[3] == 4)

-- a loop whose body ends in break or return after a continue.
local function find(list, wanted)
  for i, v in ipairs(list) do
    if v ~= wanted then continue end
    return i
  end
  return nil
end
assert(find({5, 6, 7}, 7) == 3 and find({}, 1) == nil)
local k = 0
while true do
  k += 1
  if k < 5 then continue end
  break
end
assert(k == 5)

-- repeat whose body ends in break after a continue.
local r = 0
repeat
  r += 1
  if r < 3 then continue end
  break
until false
assert(r == 3)

-- closures capture a fresh local per iteration even with continue.
local fns = {}
for i = 1, 3 do
  local captured = i
  if i == 2 then continue end
  table.insert(fns, function() return captured end)
end
assert(fns[1]() == 1 and fns[2]() == 3)

-- 'continue' followed by a call is a call of a function named continue.
local called = false
local function continueLike() called = true end
local t = {continue = continueLike}
t.continue()
assert(called)
