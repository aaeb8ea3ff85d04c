@native
local function fast(n: number): number
  return n * 2
end
assert(fast(2) == 4)

@checked function checkedGlobal(x)
  return x
end
assert(checkedGlobal(1) == 1)

@deprecated @native
function deprecatedGlobal() return "old" end
assert(deprecatedGlobal() == "old")

local t = {}
@native function t.method() return 3 end
assert(t.method() == 3)
