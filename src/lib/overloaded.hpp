// One visitor out of several lambdas, one per alternative of a variant.
#pragma once

namespace vimora {

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Spelled out for compilers without aggregate deduction (clang 14, which clang-tidy runs on).
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace vimora
