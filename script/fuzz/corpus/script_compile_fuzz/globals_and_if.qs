int g = 5; float h = 1.5; string s = "x"; int arr[3];
void f() { int x; if (x) x = 1; else x = 2; }