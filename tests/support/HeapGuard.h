#pragma once

// Counts the heap calls made on the calling thread while a piece of code runs. It replaces the C
// library's allocation functions, in which operator new, the framework's heap blocks and buffers
// and aligned allocations all end. Include it in exactly one source file of a test executable.

#include <cstddef>

namespace heapguard
{
inline thread_local bool counting = false;
inline thread_local int heapCalls = 0;

inline void count (bool really) noexcept
{
    if (really && counting)
        ++heapCalls;
}

template <typename Body>
int heapCallsDuring (Body&& body)
{
    heapCalls = 0;
    counting = true;
    body();
    counting = false;
    return heapCalls;
}
} // namespace heapguard

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size) { heapguard::count (true); return __libc_malloc (size); }
void* calloc (std::size_t n, std::size_t size) { heapguard::count (true); return __libc_calloc (n, size); }
void* realloc (void* p, std::size_t size) { heapguard::count (true); return __libc_realloc (p, size); }
void* aligned_alloc (std::size_t alignment, std::size_t size) { heapguard::count (true); return __libc_memalign (alignment, size); }
void* memalign (std::size_t alignment, std::size_t size) { heapguard::count (true); return __libc_memalign (alignment, size); }
int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    heapguard::count (true);
    *result = __libc_memalign (alignment, size);
    return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
}
void free (void* p) { heapguard::count (p != nullptr); __libc_free (p); }
}
