type F<T, U... = ...number> = <V>(a: T, ...V) -> (U...)
local x = y :: {read a: number, [string]: F<number>}
