// libFuzzer target over the mail sender's command line tokenizer and the
// open-file dialog's list of names.
#include "forms/DialogResult.h"
#include "mailsend/AttachmentListParse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
    const std::string text(reinterpret_cast<const char*>(d), n);
    std::vector<CommandToken> tokens;
    const CommandLineOptions options = TokenizeCommandLine(text, tokens);
    if (options.empty != text.empty())
        __builtin_trap();
    // Every token is a piece of the text.
    for (const CommandToken& token : tokens)
        if (token.text.size() > text.size())
            __builtin_trap();
    // The dialog's buffer: the first byte stands for the offset of the first name.
    if (n > 0)
        for (const std::string& path : forms::FileDialogPaths(
                 reinterpret_cast<const char*>(d) + 1, n - 1, d[0], (d[0] & 1) != 0))
            if (path.empty() || path.find('\0') != std::string::npos)
                __builtin_trap();
    return 0;
}
