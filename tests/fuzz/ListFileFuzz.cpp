// libFuzzer target over the lines of the mail sender's list file.
#include "mailsend/AttachmentListParse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
    for (const std::string& entry : ListFileEntries(reinterpret_cast<const char*>(d), n)) {
        // A piece of one line: no line end, no NUL, no blanks around it.
        if (entry.empty() || entry.size() > 259 ||
            entry.find_first_of(std::string("\n\0", 2)) != std::string::npos)
            __builtin_trap();
        for (char c : {entry.front(), entry.back()})
            if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f')
                __builtin_trap();
    }
    return 0;
}
