// libFuzzer target over the reading of number values of the settings file.
#include "forms/SysUtils.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
    const std::string text(reinterpret_cast<const char*>(d), n);
    int value = 0;
    // A number read back as text gives the number again.
    if (forms::TryStrToInt(text, value)) {
        int again = 0;
        if (!forms::TryStrToInt(forms::IntToStr(value), again) || again != value)
            __builtin_trap();
    }
    return 0;
}
