#pragma once

// Counts every allocation the C library is asked for, so that a test program
// sees what its code and the runtimes under it allocate. Include in exactly
// one file of a test program that no sanitizer builds (they own these
// functions).
#include <atomic>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

inline std::atomic<long> countedAllocations{0};

extern "C" {
void* malloc(std::size_t size) {
    ++countedAllocations;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    ++countedAllocations;
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) {
    ++countedAllocations;
    return __libc_realloc(pointer, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    ++countedAllocations;
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    ++countedAllocations;
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** pointer, std::size_t alignment, std::size_t size) {
    ++countedAllocations;
    *pointer = __libc_memalign(alignment, size);
    return *pointer != nullptr ? 0 : 12;
}
}
