#include "ui/Dragdrop.h"

std::vector<std::string> DroppedNames;

int ReadDroppedFiles(HDROP drop) {
    DroppedNames.clear();
    if (!drop)
        return 0;
    const UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
        // The length first, so that no name is ever cut short.
        const UINT length = DragQueryFileA(drop, i, nullptr, 0);
        std::string name(length + 1, '\0');
        const UINT got = DragQueryFileA(drop, i, name.data(), length + 1);
        name.resize(got);
        DroppedNames.push_back(name);
    }
    return static_cast<int>(DroppedNames.size());
}
