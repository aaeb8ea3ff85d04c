#pragma once

// One visitor of several lambdas, for std::visit over the op kinds.

namespace qor::mapedit {

template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

} // namespace qor::mapedit
