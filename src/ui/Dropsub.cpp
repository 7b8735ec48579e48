#include "ui/Dropsub.h"

#include "engine/Frames.h"
#include "engine/Image.h"
#include "engine/Profile.h"
#include "forms/Library.h"
#include "ui/XqwMain.h"

#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

BYTE OwnDragActive = 0;

HGLOBAL BuildDropFiles() {
    if (!g_Flames)
        return nullptr;
    g_Flames->UpdateSelection();
    if (g_Flames->selectedCount == 0)
        return nullptr;

    std::vector<std::string> paths;
    for (int i = 0; i < g_Flames->count; ++i) {
        const SFrame* cell = g_Flames->Cell(i);
        const AlbumItem* item = g_Flames->Item(i);
        if (!cell || !item || !cell->selected || IFlames::IsVacant(*item))
            continue;
        std::string path = item->albumFile;
        if (item->formatCode > 20) {
            // Capture formats: other programs get a bitmap instead.
            const std::string bitmap = FileName(path).GetPathNoExt() + ".bmp";
            if (!g_ImageOpe || !g_ImageOpe->ConvertToBmp(path, bitmap, 0) || !WaitForFile(bitmap))
                continue;
            path = bitmap;
        }
        if (path.size() >= MAX_PATH)
            continue;
        paths.push_back(path);
    }
    if (paths.empty())
        return nullptr;

    const SIZE_T size = paths.size() * MAX_PATH + sizeof(DROPFILES) + 2;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, size);
    if (!block)
        return nullptr;
    auto* bytes = static_cast<char*>(GlobalLock(block));
    if (!bytes) {
        GlobalFree(block);
        return nullptr;
    }
    auto* header = reinterpret_cast<DROPFILES*>(bytes);
    header->pFiles = sizeof(DROPFILES);
    header->pt = {0, 0};
    header->fNC = FALSE;
    header->fWide = FALSE;
    char* at = bytes + sizeof(DROPFILES);
    for (const std::string& p : paths) {
        std::memcpy(at, p.c_str(), p.size() + 1);
        at += p.size() + 1;
    }
    // The list's closing zero is already there (the block is zero-filled).
    GlobalUnlock(block);
    return block;
}
