// Used only in AddressSanitizer builds, ahead of the real header.
//
// LLVM's header-only allocators poison and unpoison their slabs when compiled
// with ASan. libMLIR.so and libLLVM.so are not instrumented, so memory that
// an inline copy in our code poisoned is later handed out by their copies
// without unpoisoning, and ASan reports false use-after-poison errors. Turn
// the manual poisoning off; ASan's own instrumentation stays on.
#include_next <sanitizer/asan_interface.h>

#define __asan_poison_memory_region(addr, size) ((void)(addr), (void)(size))
#define __asan_unpoison_memory_region(addr, size) ((void)(addr), (void)(size))
