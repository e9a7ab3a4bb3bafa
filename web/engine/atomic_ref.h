// The C++ library of the WebAssembly compiler (clang 14's) has no
// std::atomic_ref yet. The build of the engine for the browser forces this
// header into every file: the two calls the table makes, relaxed loads and
// stores of a word, on the compiler's atomic built-ins. The browser build
// runs one thread, so nothing more is needed.
#pragma once

#include <atomic>

#if !defined(__cpp_lib_atomic_ref)
namespace std {

template <class T>
class atomic_ref {
public:
    explicit atomic_ref(T& object) : object_(&object) {}
    T load(memory_order order = memory_order_seq_cst) const {
        return __atomic_load_n(object_, static_cast<int>(order));
    }
    void store(T value, memory_order order = memory_order_seq_cst) const {
        __atomic_store_n(object_, value, static_cast<int>(order));
    }

private:
    T* object_;
};

}  // namespace std
#endif
