// libFuzzer target over the album package reader: the header and the walk
// over the entries, their sizes and extensions, as the import takes them.
#include "engine/AlbumLayout.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
    uint32_t count = 0;
    if (!album::ParsePackageHeader(d, n, count))
        return 0;
    uint64_t position = album::PackageHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t before = position;
        uint32_t size = 0;
        std::string extension;
        const size_t at = static_cast<size_t>(position);
        const album::PackageStep step =
            album::NextPackageEntry(d + at, n - at, position, n, size, extension);
        if (step == album::PackageStep::Damaged) {
            if (position != before)
                __builtin_trap();
            break;
        }
        // Every entry moves on by its header and data, and stays in the file.
        if (position != before + album::PackageEntryHeaderSize + size || position > n)
            __builtin_trap();
        if (step == album::PackageStep::Take) {
            if (extension.empty() || extension.size() > 3)
                __builtin_trap();
            for (char c : extension)
                if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
                    __builtin_trap();
            // The writer's entry for that picture reads back as the same.
            uint8_t again[album::PackageEntryHeaderSize];
            album::MakePackageEntry(again, i, size, extension);
            uint64_t at = 0;
            uint32_t size2 = 0;
            std::string extension2;
            if (album::NextPackageEntry(again, sizeof again, at, uint64_t(16) + size, size2,
                                        extension2) != album::PackageStep::Take ||
                size2 != size || extension2 != extension || at != uint64_t(16) + size)
                __builtin_trap();
        }
    }
    return 0;
}
