local name, n = "world", 3
assert(`hello` == "hello")
assert(`hello {name}` == "hello world")
assert(`{n} + {n} = {n + n}` == "3 + 3 = 6")
assert(`{name}{name}` == "worldworld")
assert(`{nil} {true} {false}` == "nil true false")

-- nested braces: tables, calls and nested interpolation inside the expression.
local t = {x = {y = 5}}
assert(`{t.x.y}` == "5")
assert(`{#{1, 2, 3}}` == "3")
assert(`a{`b{n}c`}d` == "ab3cd")
assert(`{(function() return {v = 1} end)().v}` == "1")

-- escapes: backtick, braces, and the usual ones.
assert(`\`` == "`")
assert(`\{not an expression\}` == "{not an expression}")
assert(`tab\there` == "tab\there")
assert(`\u{48}i` == "Hi")
assert(`{name}\n` == "world\n")

-- __tostring is honoured.
local obj = setmetatable({}, {__tostring = function() return "OBJ" end})
assert(`<{obj}>` == "<OBJ>")

-- evaluation order is left to right and each expression once.
local calls = {}
local function mark(x) table.insert(calls, x); return x end
local s = `{mark(1)}-{mark(2)}`
assert(s == "1-2" and #calls == 2 and calls[1] == 1 and calls[2] == 2)

-- an interpolated string is an ordinary string value.
assert(type(`x`) == "string")
assert((`abc`):upper() == "ABC")
assert(`{1}` .. `{2}` == "12")
