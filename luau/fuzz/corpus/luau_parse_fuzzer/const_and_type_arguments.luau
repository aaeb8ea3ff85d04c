const limit, name = 10, "x"
const function twice(v: number): number return v * 2 end
local function id<T>(v: T): T return v end
local r = id<<number>>(twice(limit))
local o = {}
function o:m<T>(v: T) return v end
for i = 1, 3, 0 do r += i end
return o:m<<{string}>>({name}), r < limit
