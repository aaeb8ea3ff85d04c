//@ignore_object_type
object o; void T(int a) { o = a; } int Cb() { return 1; }
void MapInitialize() { SecondTimer(1, T); FrameTimerWithArg(2, 3, T); SetCallback(self, 3, Cb); }