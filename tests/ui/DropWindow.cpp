// A second program for the real drags (scripts/drag-check and the drag
// tests): a window that takes shell file lists dropped on it and writes their
// names to a log, and that, when pressed, starts a drag of the last file
// dropped on it (at first, of the file named on its command line).
//   drop_window.exe <log file> <file to drag out>
// Or, with no window and no pointer buttons, one drag of the files to a
// screen point, dropped there after a few steps of the drag loop; the exit
// code is the drop's effect (DROPEFFECT_xxx), 255 when the drag failed.
//   drop_window.exe --drag-to <x> <y> <file>...
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Stays empty in --drag-to mode, so Log then has no file to open and drops its lines.
std::string logPath;
// The names GetData offers: first the command-line file or files, then replaced by each non-empty
// drop onto the window.
std::vector<std::string> dragFiles;

// Opens, appends and closes the log for each line, so every line is on disk as soon as it is
// written; if the file cannot be opened, the line is lost.
void Log(const std::string& line) {
    if (FILE* f = std::fopen(logPath.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

FORMATETC FileList() {
    // A shell file list in global memory; lindex -1 asks for the whole data.
    return FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

class Target : public IDropTarget {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are fixed at 1 because the objects are globals that live as long as the process
    // and are never freed through Release.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        FORMATETC f = FileList();
        // Remembers the answer for DragOver, which gets no data object.
        accept_ = data->QueryGetData(&f) == S_OK;
        *effect = accept_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    }
    STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override {
        *effect = accept_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    }
    STDMETHODIMP DragLeave() override { return S_OK; }
    STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        FORMATETC f = FileList();
        STGMEDIUM m{};
        *effect = DROPEFFECT_NONE;
        if (FAILED(data->GetData(&f, &m))) {
            Log("drop: no file list");
            return S_OK;
        }
        auto drop = static_cast<HDROP>(m.hGlobal);
        // An index of 0xFFFFFFFF makes DragQueryFileA return the count of names rather than copy
        // one.
        const UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < n; ++i) {
            char name[MAX_PATH] = {};
            DragQueryFileA(drop, i, name, MAX_PATH);
            const bool exists = GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
            Log(std::string("dropped ") + name + (exists ? " (exists)" : " (missing)"));
            // Clears only when a first name arrives, so a drop with no names keeps the previous
            // list to drag out.
            if (i == 0)
                dragFiles.clear();
            dragFiles.push_back(name);
        }
        // Frees the block that GetData handed over; the names were copied into dragFiles first.
        ReleaseStgMedium(&m);
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }

private:
    bool accept_ = false;
};

// A data object that offers one file as a shell file list.
class Data : public IDataObject {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetData(FORMATETC* f, STGMEDIUM* m) override {
        if (QueryGetData(f) != S_OK)
            return DV_E_FORMATETC;
        // Header, each name with its zero, and one more zero that ends the list; for one name of 8
        // characters and a 20-byte DROPFILES that is 20 + 1 + 9 = 30 bytes.
        size_t size = sizeof(DROPFILES) + 1;
        for (const std::string& f : dragFiles)
            size += f.size() + 1;
        // GMEM_ZEROINIT supplies every terminating zero and leaves fWide at 0, so the names are
        // read as ANSI.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        auto* p = static_cast<char*>(GlobalLock(h));
        reinterpret_cast<DROPFILES*>(p)->pFiles = sizeof(DROPFILES);
        char* at = p + sizeof(DROPFILES);
        for (const std::string& f : dragFiles) {
            std::memcpy(at, f.c_str(), f.size());
            at += f.size() + 1;
        }
        GlobalUnlock(h);
        m->tymed = TYMED_HGLOBAL;
        m->hGlobal = h;
        // With no release object, the receiver frees the block itself through ReleaseStgMedium;
        // each call makes a new block.
        m->pUnkForRelease = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC* f) override {
        // tymed is a bit mask, so a request that allows several media still matches when global
        // memory is one of them.
        return f && f->cfFormat == CF_HDROP && (f->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override {
        return DATA_S_SAMEFORMATETC;
    }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** e) override {
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        FORMATETC f = FileList();
        return SHCreateStdEnumFmtEtc(1, &f, e);
    }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

class Source : public IDropSource {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropSource)) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP QueryContinueDrag(BOOL escape, DWORD keys) override {
        if (escape)
            return DRAGDROP_S_CANCEL;
        if (dropAfter > 0)
            return --dropAfter > 0 ? S_OK : DRAGDROP_S_DROP;
        // In a drag from the window, releasing the left button drops.
        return keys & MK_LBUTTON ? S_OK : DRAGDROP_S_DROP;
    }
    // Above 0: the drop comes after that many steps, whatever the buttons.
    int dropAfter = 0;
    STDMETHODIMP GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

Target target;
Data data;
Source source;

LRESULT CALLBACK WndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_LBUTTONDOWN: {
        DWORD effect = DROPEFFECT_NONE;
        // DoDragDrop runs its own modal loop inside this handler and returns only once the drag
        // has ended; only a copy is offered.
        const HRESULT hr = DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect);
        char line[80];
        std::snprintf(line, sizeof line, "drag out: result 0x%08lx effect %lu",
                      static_cast<unsigned long>(hr), static_cast<unsigned long>(effect));
        Log(line);
        return 0;
    }
    case WM_DESTROY:
        // Unregisters the target while the window handle is still valid.
        RevokeDragDrop(h);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(h, msg, w, l);
    }
}

} // namespace

// One drag of the files to the point, with the pointer put there first.
int DragTo(int x, int y) {
    // The drop lands on whatever window lies under the pointer, so the pointer is moved there
    // before the drag loop starts.
    SetCursorPos(x, y);
    source.dropAfter = 5;
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT hr = DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect);
    // Pairs with the OleInitialize in main, because this path returns from main without reaching
    // the message loop.
    OleUninitialize();
    // DRAGDROP_S_DROP and DRAGDROP_S_CANCEL are success codes, so a cancelled drag exits with its
    // effect, DROPEFFECT_NONE (0), and not with 255.
    return FAILED(hr) ? 255 : static_cast<int>(effect);
}

int main(int argc, char** argv) {
    // Exit code 2 marks too few arguments in either form.
    if (argc < 3)
        return 2;
    // OLE must be initialised on this thread before RegisterDragDrop or DoDragDrop will work.
    OleInitialize(nullptr);
    if (std::strcmp(argv[1], "--drag-to") == 0) {
        // --drag-to needs x, y and at least one file.
        if (argc < 5)
            return 2;
        dragFiles.assign(argv + 4, argv + argc);
        // atoi gives 0 for text that is not a number.
        return DragTo(std::atoi(argv[2]), std::atoi(argv[3]));
    }
    logPath = argv[1];
    dragFiles = {argv[2]};
    WNDCLASSA wc{};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "DropWindow";
    RegisterClassA(&wc);
    HWND h = CreateWindowA("DropWindow", "Drop Window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 250,
                           200, nullptr, nullptr, wc.hInstance, nullptr);
    RegisterDragDrop(h, &target);
    // Written only after the window has been registered as a drop target.
    Log("ready");
    MSG m;
    // Ends on WM_QUIT (0) and also on an error (-1).
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    OleUninitialize();
    return 0;
}
