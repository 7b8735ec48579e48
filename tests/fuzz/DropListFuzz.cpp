// libFuzzer target over the reading of shell file lists (DROPFILES blocks
// from the clipboard or a drop), and the block the album writes of what it
// read, read back.
#include "ui/DropFileList.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
    const DropFileNames names = ReadDropFilesBlock(d, n);
    std::vector<std::string> listed;
    for (const std::string& name : names.narrow) {
        if (name.empty() || name.find('\0') != std::string::npos)
            __builtin_trap();
        if (name.size() < DropFilesNameRoom)
            listed.push_back(name);
    }
    for (const std::u16string& name : names.wideNames)
        if (name.empty() || name.find(u'\0') != std::u16string::npos)
            __builtin_trap();
    std::vector<uint8_t> block(DropFilesBlockSize(listed.size()));
    if (!WriteDropFilesBlock(listed, block.data(), block.size()))
        __builtin_trap();
    const DropFileNames again = ReadDropFilesBlock(block.data(), block.size());
    if (again.wide || again.narrow != listed)
        __builtin_trap();
    return 0;
}
