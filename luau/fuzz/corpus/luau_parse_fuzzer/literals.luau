assert(1_000_000 == 1000000)
assert(0xFF == 255 and 0XfF == 255)
assert(0x_FF == 255 and 0xF_F == 255)
assert(0b1010 == 10 and 0B1111_0000 == 240)
assert(1e3 == 1000 and 1E-2 == 0.01 and 2.5e+1 == 25)
assert(.5 == 0.5 and 3. == 3)
assert(1_0.2_5 == 10.25)
assert(0xFFFFFFFFFFFFFFFF == 18446744073709551615)
assert(9007199254740993 == 9007199254740992)
assert(1e400 == math.huge)
assert(0.1 + 0.2 ~= 0.3)
assert(123456789012 == 123456789012)

-- escapes
assert("\65\066\0677" == "ABC7")
assert("\x41\x62" == "Ab")
assert("\u{48}\u{20AC}\u{10FFFF}" == "H\226\130\172\244\143\191\191")
assert("\u{0}" == "\0")
assert(#"\0\0" == 2)
assert("a\z
        b" == "ab")
assert("line\
next" == "line\nnext")
assert("\a\b\f\n\r\t\v\\\"\'" == string.char(7, 8, 12, 10, 13, 9, 11, 92, 34, 39))
assert('single "quoted"' == "single \"quoted\"")
assert("\255" == string.char(255))

-- malformed UTF-8 passes through as bytes
assert(#"\xff\xfe" == 2)
local raw = "é€"
assert(#raw == 5)

-- long strings keep bytes as they are
assert([[a\nb]] == "a\\nb")
assert([==[
x]==] == "x")
