#pragma once

// An owning pointer that copies its object deeply: the per-kind records an
// object owns are cloned when the object is copied from its prototype.

#include <memory>
#include <utility>

namespace qor::server {

template <class T>
class Owned {
public:
    Owned() = default;
    Owned(std::nullptr_t) {}
    explicit Owned(std::unique_ptr<T> p) : p_(std::move(p)) {}
    Owned(const Owned& other) : p_(other.p_ ? std::make_unique<T>(*other.p_) : nullptr) {}
    Owned(Owned&&) noexcept = default;
    Owned& operator=(const Owned& other) {
        if (this != &other)
            p_ = other.p_ ? std::make_unique<T>(*other.p_) : nullptr;
        return *this;
    }
    Owned& operator=(Owned&&) noexcept = default;
    Owned& operator=(std::nullptr_t) {
        p_.reset();
        return *this;
    }

    // Replaces the record with a fresh default one and returns it.
    T& make() {
        p_ = std::make_unique<T>();
        return *p_;
    }
    void reset() { p_.reset(); }

    T* get() const noexcept { return p_.get(); }
    T* operator->() const noexcept { return p_.get(); }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

private:
    std::unique_ptr<T> p_;
};

} // namespace qor::server
