#pragma once

namespace qor::net {

// A descriptor another thread can make readable, so that a thread sleeping
// on a socket wakes at once for work handed to it instead of at its next
// timeout. Signals coalesce: many before a wait wake it once.
class Wakeup {
public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    // Safe from any thread.
    void signal() const;
    // Takes the signals given so far; the next wait sleeps again.
    void drain() const;
    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
};

} // namespace qor::net
