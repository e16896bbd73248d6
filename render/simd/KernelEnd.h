// No include guard: closes what KernelBegin.h opened.
#if KESTONIA_KERNEL_TARGET != 0
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
