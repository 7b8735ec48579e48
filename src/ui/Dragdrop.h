// Files dropped on the album window or pasted from the clipboard: the drop
// target of the album window and the names of the latest file list read,
// shared by the Paste command and the drop target.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <string>
#include <vector>

// The names of the latest file list read, in the list's order.
extern std::vector<std::string> DroppedNames;

// Clears DroppedNames, then appends each name of the file-list handle in its
// order; returns the number of names (0 for a null handle or an empty list).
int ReadDroppedFiles(HDROP drop);

// The album window's drop target: it takes shell file lists (CF_HDROP in
// global memory) and hands their names to the window as WM_INSERTFILES
// (append). Made once, it lives until the program ends; its reference count
// is not kept.
class CDropTarget : public IDropTarget {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override;
    STDMETHODIMP DragOver(DWORD keyState, POINTL pt, DWORD* effect) override;
    STDMETHODIMP DragLeave() override;
    STDMETHODIMP Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override;
};

// The format the album takes: a file list in global memory.
FORMATETC FileListFormat();

// Keeps the window, makes the target, initialises OLE and registers the
// target for the window.
void RegisterDropTarget(HWND window);
// Revokes the registration, uninitialises OLE, forgets the dropped names.
void RevokeDropTarget();
// Whether a drop is welcome now: not while the album window takes no files
// in (work runs or the window is disabled), the Multi Image window shows, the
// album is full or the album's own pictures are being dragged. While it is
// asked, a pointer near the thumbnails' top or bottom edge scrolls them.
bool CanAcceptDrop(DWORD keyState, POINTL pt);
// The registered target (null before the first registration).
CDropTarget* DropTarget();
