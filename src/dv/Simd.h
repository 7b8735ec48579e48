// What the vector paths of the DV layer and the still converter need to
// know of the processor.
#pragma once

#if defined(__i386__) || defined(__x86_64__)
#define QUILLON_HAVE_SSSE3_PATH 1
// Vector functions keep 16-byte values on the stack, aligned by the
// compiler; Windows promises the callers' stack only 4-byte alignment.
#define QUILLON_SSSE3_FN __attribute__((target("ssse3"), force_align_arg_pointer))

namespace dv {
// True when the processor has SSSE3 (asked once).
bool HasSsse3();
} // namespace dv
#endif
