void f() { int i; for (i = 0; i < 3; i += 1) { if (i) continue; break; } while (i) i -= 1; }
void g() { switch (Random(1, 2)) { case 1: int y; y = 5; case 2: break; default: } }