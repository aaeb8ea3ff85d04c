--!strict
-- Type syntax of every kind parses and is dropped at run time.
type Point = {x: number, y: number}
export type Shape<T = number> = {kind: "circle" | "square", size: T, tag: string?}
type Callback = (number, string) -> boolean
type Named = (x: number, y: number) -> (number, string)
type Variadic = (...number) -> ...string
type Generic<T, U...> = (T, U...) -> (T, U...)
type GenericFn = <T>(T) -> T
type GenericPackFn = <T, U...>(T, U...) -> U...
type Map<K, V> = {[K]: V}
type Array = {number}
type Mixed = {read name: string, write count: number, [string]: any}
type Quoted = {["with space"]: number, ["end"]: boolean}
type Either = string | number | nil
type Both = {a: number} & {b: string}
type Leading = | "a" | "b"
type LeadingAmp = & {a: number} & {b: number}
type Optional = number??
type Grouped = (string | number)?
type Singletons = true | false | "x"
type Nested = {inner: {deep: {number}}}
type Module = typeof(math)
type Qualified = Foo.Bar<number>
type WithPack<T... = ...number> = (T...) -> ()
type DefaultPack<T = string, U... = (number, boolean)> = (T) -> U...
type EmptyReturn = () -> ()
type FnReturningFn = (number) -> (string) -> boolean
type UnionOfFns = ((number) -> ()) | ((string) -> ())
type TableWithMethods = {
  method: (self: TableWithMethods, n: number) -> number,
  field: number;
  ["key"]: string,
}
type function identity(t)
  return t
end

local p: Point = {x = 1, y = 2}
local s: Shape<number> = {kind = "circle", size = 3}
local cb: Callback = function(n: number, str: string): boolean return n > #str end
assert(p.x + p.y == 3 and s.size == 3 and cb(5, "abc"))

local function add(a: number, b: number): number
  return a + b
end
assert(add(1, 2) == 3)

local function generic<T>(x: T): T return x end
assert(generic(5) == 5)

local function packs<T, U...>(first: T, ...: U...): (T, U...)
  return first, ...
end
local a1, a2, a3 = packs(1, 2, 3)
assert(a1 == 1 and a2 == 2 and a3 == 3)

local function varargs(...: number): ...number
  return ...
end
assert(select("#", varargs(1, 2)) == 2)

local function multi(): (number, string)
  return 1, "a"
end
local m1, m2 = multi()
assert(m1 == 1 and m2 == "a")

local function returnsFn(): (number) -> number
  return function(n) return n * 2 end
end
assert(returnsFn()(4) == 8)

local function returnsUnion(): (number | string)?
  return nil
end
assert(returnsUnion() == nil)

-- casts
local anyValue: any = "text"
local str = anyValue :: string
assert(str == "text")
local function two() return 1, 2 end
local count = select("#", (two() :: number))
assert(count == 1)
local casted = (p :: any).x :: number
assert(casted == 1)
local tbl = {} :: {[string]: number}
tbl.a = 1
assert(tbl.a == 1)

-- annotated locals in loops and multiple bindings
for i: number = 1, 2 do assert(type(i) == "number") end
for k: string, v: number in pairs({a = 1}) do assert(k == "a" and v == 1) end
local u: number, w: string = 1, "w"
assert(u == 1 and w == "w")

-- methods with annotated self
local Account = {}
Account.__index = Account
function Account.new(balance: number): typeof(setmetatable({} :: {balance: number}, Account))
  return setmetatable({balance = balance}, Account)
end
function Account:deposit(amount: number): ()
  self.balance += amount
end
local acct = Account.new(10)
acct:deposit(5)
assert(acct.balance == 15)

-- comparisons that look like generic arguments stay comparisons
local lt, gt, c = 1, 2, 3
assert((lt < gt) == true)
local cmp = lt < gt == (gt > lt)
assert(cmp == true)
local function f(x) return x end
assert(f(lt < gt) == true and f(gt > c) == false)
local chained = (lt < gt) and (gt > lt)
assert(chained)

-- 'type' and 'export' remain usable as names
local type = type
assert(type(1) == "number")
local export = 1
export += 1
assert(export == 2)
type Later = number
