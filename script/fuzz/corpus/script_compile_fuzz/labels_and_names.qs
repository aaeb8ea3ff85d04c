void "Move%Spot%120%-4"() { Print("x\x41\101\n"); }
void f() { l: __goto_ifnot(1, l); goto l; }