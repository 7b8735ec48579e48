// libFuzzer target over the style and caption file parsers, in both
// languages the caption file is read for.
#include "engine/LangParse.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
    const std::string_view bytes(reinterpret_cast<const char*>(d), n);
    for (const StyleRecord& r : ParseStyleRecords(bytes, MLang::MaxStyles))
        if (strnlen(r.name, sizeof r.name) == sizeof r.name)
            __builtin_trap(); // every stored field ends inside its slot
    for (int16_t language : {MLang::LangEnglish, MLang::LangJapanese})
        for (const CaptionRecord& r : ParseCaptionRecords(bytes, MLang::MaxCaptions, language))
            if (strnlen(r.text, sizeof r.text) == sizeof r.text)
                __builtin_trap();
    return 0;
}
