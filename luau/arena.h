// A bump allocator for syntax trees: nodes are trivially destructible and die
// together with the arena, so a tree of any depth is freed without recursion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace qor::luau {

// A view of an array that lives in an Arena.
template <class T>
struct List {
    T* data = nullptr;
    std::uint32_t size = 0;

    T* begin() const { return data; }
    T* end() const { return data + size; }
    T& operator[](std::size_t i) const { return data[i]; }
    bool empty() const { return size == 0; }
};

class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    Arena(Arena&&) = default;
    Arena& operator=(Arena&&) = default;

    void* allocate(std::size_t size, std::size_t align) {
        std::size_t pad = (align - (reinterpret_cast<std::uintptr_t>(next_) & (align - 1))) & (align - 1);
        if (pad + size > left_) {
            grow(size + align);
            pad = (align - (reinterpret_cast<std::uintptr_t>(next_) & (align - 1))) & (align - 1);
        }
        std::byte* p = next_ + pad;
        next_ = p + size;
        left_ -= pad + size;
        return p;
    }

    template <class T, class... Args>
    T* make(Args&&... args) {
        static_assert(std::is_trivially_destructible_v<T>, "arena nodes are never destroyed");
        return new (allocate(sizeof(T), alignof(T))) T{std::forward<Args>(args)...};
    }

    template <class T>
    List<T> copy(const std::vector<T>& items) {
        static_assert(std::is_trivially_copyable_v<T>);
        List<T> list;
        if (items.empty())
            return list;
        list.data = static_cast<T*>(allocate(sizeof(T) * items.size(), alignof(T)));
        std::memcpy(static_cast<void*>(list.data), items.data(), sizeof(T) * items.size());
        list.size = static_cast<std::uint32_t>(items.size());
        return list;
    }

    std::string_view copyString(std::string_view text) {
        if (text.empty())
            return {};
        char* p = static_cast<char*>(allocate(text.size(), 1));
        std::memcpy(p, text.data(), text.size());
        return {p, text.size()};
    }

    // Bytes taken from the system so far.
    std::size_t reserved() const { return reserved_; }

private:
    void grow(std::size_t atLeast) {
        std::size_t size = blockSize_ > atLeast ? blockSize_ : atLeast;
        blocks_.push_back(std::unique_ptr<std::byte[]>(new std::byte[size]));
        next_ = blocks_.back().get();
        left_ = size;
        reserved_ += size;
        if (blockSize_ < (std::size_t{4} << 20))
            blockSize_ *= 2;
    }

    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::byte* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t blockSize_ = 16 * 1024;
    std::size_t reserved_ = 0;
};

} // namespace qor::luau
