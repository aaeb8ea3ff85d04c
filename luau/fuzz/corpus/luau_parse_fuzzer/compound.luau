local t = {}
t[f()] += 1
x //= 2
s ..= `a{b}c`
