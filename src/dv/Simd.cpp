/*
 * Checks SSSE3 support once, on the first call, and keeps the answer for later calls.
 */
#include "dv/Simd.h"

#ifdef QUILLON_HAVE_SSSE3_PATH
namespace dv {

bool HasSsse3() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}

} // namespace dv
#endif
