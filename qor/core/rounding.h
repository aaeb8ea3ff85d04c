#pragma once

// Floating-point rounding of the calling thread's SSE unit (MXCSR).
//
// These are the only functions that change the rounding mode; the x87 control
// word is never touched. Code whose results depend on the mode (simulation,
// map generation, the text-table parsers) must be compiled with
// -frounding-math, so that the compiler neither folds nor moves floating-point
// operations across a mode switch, and never with -ffast-math (or anything
// that implies it), which allows value-changing rewrites.
//
// Usage, as a scoped guard on one thread:
//     int saved = qor::setTruncation(on);
//     ... (also when an exception leaves) ...
//     if (saved != -1) qor::restoreRounding(saved);
// or simply: qor::RoundingScope scope(on);

namespace qor {

// Sets the rounding-control bits (mask 0x6000) to round-toward-zero when on is
// true and to round-to-nearest when false, leaving every other bit alone.
// Returns the previous control word, or -1 when the mode was already the asked
// one and nothing was written.
int setTruncation(bool on);

// Loads saved (a word returned by setTruncation) into the control register as
// it stands. Callers skip it when the saved value is -1.
void restoreRounding(int saved);

// The C library's sin and cos, computed under round-to-nearest whatever the
// thread's mode; the mode is the same afterwards.
double sinNearest(double x);
double cosNearest(double x);

// setTruncation on construction, restoreRounding (unless -1) on destruction.
// Open and close it on the same thread.
class RoundingScope {
public:
    explicit RoundingScope(bool truncate) : saved_(setTruncation(truncate)) {}
    ~RoundingScope() {
        if (saved_ != -1)
            restoreRounding(saved_);
    }
    RoundingScope(const RoundingScope&) = delete;
    RoundingScope& operator=(const RoundingScope&) = delete;

private:
    int saved_;
};

} // namespace qor
