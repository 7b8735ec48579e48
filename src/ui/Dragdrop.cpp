/*
 * Receives shell file lists dropped on the album window. RegisterDropTarget stores the window and
 * registers one CDropTarget for it. OLE then calls DragEnter, DragOver and Drop, and each of them
 * asks CanAcceptDrop; that call also scrolls the thumbnails. Drop reads the CF_HDROP block with
 * ReadDroppedFiles into DroppedNames and posts WM_INSERTFILES with the name count to the stored
 * window. RevokeDropTarget undoes the registration, and DroppedNames is also filled by the Paste
 * command.
 */
#include "ui/Dragdrop.h"

#include "engine/Frames.h"
#include "engine/Messages.h"
#include "ui/DropFileList.h"
#include "ui/Dropsub.h"
#include "ui/MltImg.h"
#include "ui/PBar.h"

std::vector<std::string> DroppedNames;

namespace {

// The window from the latest RegisterDropTarget. CanAcceptDrop checks it, and Drop posts to it.
HWND targetWindow = nullptr;
CDropTarget* target = nullptr;

// A null data object counts as offering no file list. Only a CF_HDROP list in global memory is
// accepted.
bool OffersFileList(IDataObject* data) {
    FORMATETC format = FileListFormat();
    return data && data->QueryGetData(&format) == S_OK;
}

} // namespace

// A block carries either 8-bit or UTF-16 names, chosen by its wide flag, so only one of the two
// loops below adds anything.
int ReadDroppedFiles(HDROP drop) {
    DroppedNames.clear();
    if (!drop)
        return 0;
    // The block is read within its own size: a list from another program
    // that lacks its closing zeros ends at the block's end.
    const SIZE_T size = GlobalSize(drop);
    const auto* block = static_cast<const std::uint8_t*>(GlobalLock(drop));
    if (!block)
        return 0;
    DropFileNames names = ReadDropFilesBlock(block, size);
    GlobalUnlock(drop);
    DroppedNames = std::move(names.narrow);
    for (const std::u16string& wide : names.wideNames) {
        // In the ANSI code page, as the shell's 8-bit list call gives them.
        const auto* w = reinterpret_cast<const wchar_t*>(wide.data());
        const int units = static_cast<int>(wide.size());
        // The first call passes no buffer and only measures the bytes needed; wide.size() has no
        // terminator, so the string gets no trailing zero.
        const int n = WideCharToMultiByte(CP_ACP, 0, w, units, nullptr, 0, nullptr, nullptr);
        // A name that fails to convert is still pushed, as an empty string, so the returned count
        // equals the list's entries.
        std::string name(n > 0 ? n : 0, '\0');
        if (n > 0)
            WideCharToMultiByte(CP_ACP, 0, w, units, name.data(), n, nullptr, nullptr);
        DroppedNames.push_back(std::move(name));
    }
    return static_cast<int>(DroppedNames.size());
}

FORMATETC FileListFormat() {
    return FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

CDropTarget* DropTarget() {
    return target;
}

// Calling this again keeps the same target object and only changes the window.
void RegisterDropTarget(HWND window) {
    targetWindow = window;
    if (!target)
        target = new CDropTarget();
    OleInitialize(nullptr);
    RegisterDragDrop(window, target);
    DroppedNames.clear();
}

void RevokeDropTarget() {
    if (targetWindow)
        RevokeDragDrop(targetWindow);
    OleUninitialize();
    DroppedNames.clear();
    DroppedNames.shrink_to_fit();
}

bool CanAcceptDrop(DWORD, POINTL pt) {
    // The refusals are checked before AutoScrollOnDrag, so a refused drag never scrolls. Only the
    // album's own drag is refused after scrolling.
    if (!TakesFilesIn(targetWindow) || (frmMltImg && frmMltImg->Showing()) ||
        (g_Flames && g_Flames->count >= MaxAlbumItems))
        return false;
    AutoScrollOnDrag(pt.x, pt.y);
    return OwnDragActive != 1;
}

STDMETHODIMP CDropTarget::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
        *object = static_cast<IDropTarget*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The target is never deleted, so both counts are fixed at 1.
STDMETHODIMP_(ULONG) CDropTarget::AddRef() {
    return 1;
}

STDMETHODIMP_(ULONG) CDropTarget::Release() {
    return 1;
}

STDMETHODIMP CDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) {
    // The effect is set by DragOver whatever the format. Only the return value tells whether a
    // file list is offered.
    const HRESULT result = OffersFileList(data) ? S_OK : S_FALSE;
    DragOver(keyState, pt, effect);
    return result;
}

STDMETHODIMP CDropTarget::DragOver(DWORD keyState, POINTL pt, DWORD* effect) {
    if (effect)
        *effect = CanAcceptDrop(keyState, pt) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
}

STDMETHODIMP CDropTarget::DragLeave() {
    return S_OK;
}

STDMETHODIMP CDropTarget::Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) {
    // A refused drop returns S_FALSE. An accepted drop without a file list returns S_OK with no
    // effect.
    if (!CanAcceptDrop(keyState, pt)) {
        if (effect)
            *effect = DROPEFFECT_NONE;
        return S_FALSE;
    }
    if (!OffersFileList(data)) {
        if (effect)
            *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    FORMATETC format = FileListFormat();
    STGMEDIUM medium{};
    if (SUCCEEDED(data->GetData(&format, &medium))) {
        if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
            GlobalLock(medium.hGlobal);
            const int n = ReadDroppedFiles(static_cast<HDROP>(medium.hGlobal));
            // The names are loaded once the drag is over.
            if (n > 0 && targetWindow)
                PostMessageA(targetWindow, WM_INSERTFILES, static_cast<WPARAM>(-1), n);
            GlobalUnlock(medium.hGlobal);
        }
        // DroppedNames already holds copies of the names, so nothing refers to the block after it
        // is released.
        ReleaseStgMedium(&medium);
    }
    // Reported as a copy whenever a file list was offered, whether or not GetData succeeded.
    if (effect)
        *effect = DROPEFFECT_COPY;
    return S_OK;
}
