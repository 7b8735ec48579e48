/*
 * Offers the selected album pictures to other programs as a CF_HDROP file list, through the
 * clipboard and through an OLE drag. BuildDropFiles builds the block. CImpIDataObject keeps
 * format/medium pairs and renders a fresh block on each GetData. CEnumFormatEtc enumerates a copy
 * of those formats. CImpIDropSource answers DoDragDrop during StartFileDrag. InitDragSource must
 * run first, because StartFileDrag skips the drag while no drop source exists. OwnDragActive is
 * set for the length of the drag so that the album's own drop target refuses it.
 */
#include "ui/Dropsub.h"

#include "engine/Frames.h"
#include "engine/Image.h"
#include "engine/Profile.h"
#include "forms/Library.h"
#include "ui/DropFileList.h"
#include "ui/XqwMain.h"

#include <shlobj.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

// WriteDropFilesBlock's layout uses this size, so it must equal the platform's DROPFILES header
// for the shell to read the names.
static_assert(sizeof(DROPFILES) == DropFilesHeaderSize, "the block's header");

BYTE OwnDragActive = 0;

HGLOBAL BuildDropFiles(std::vector<int>* listed) {
    // Cleared first, so every null return leaves it empty.
    if (listed)
        listed->clear();
    if (!g_Flames)
        return nullptr;
    g_Flames->UpdateSelection();
    // selectedCount is read only after UpdateSelection.
    if (g_Flames->selectedCount == 0)
        return nullptr;

    std::vector<std::string> paths;
    std::vector<int> indexes;
    for (int i = 0; i < g_Flames->count; ++i) {
        const SFrame* cell = g_Flames->Cell(i);
        const AlbumItem* item = g_Flames->Item(i);
        if (!cell || !item || !cell->selected || IFlames::IsVacant(*item))
            continue;
        std::string path = item->albumFile;
        // The item is left out unless ConvertToBmp succeeds and WaitForFile returns true.
        if (item->formatCode > 20) {
            // Capture formats: other programs get a bitmap instead.
            const std::string bitmap = FileName(path).GetPathNoExt() + ".bmp";
            if (!g_ImageOpe || !g_ImageOpe->ConvertToBmp(path, bitmap, 0) || !WaitForFile(bitmap))
                continue;
            path = bitmap;
        }
        // Each kept path is shorter than MAX_PATH (260), so name and zero fit in
        // DropFilesNameRoom.
        if (path.size() >= MAX_PATH)
            continue;
        paths.push_back(path);
        indexes.push_back(i);
    }
    if (paths.empty())
        return nullptr;

    // 260 bytes per name plus 22 is at least the writer's need of each name + 1 plus 21. For
    // example, 2 names get 542 bytes, so the write below cannot fail.
    const SIZE_T size = DropFilesBlockSize(paths.size());
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, size);
    if (!block)
        return nullptr;
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    if (!bytes) {
        GlobalFree(block);
        return nullptr;
    }
    WriteDropFilesBlock(paths, bytes, size);
    GlobalUnlock(block);
    // The indexes are given only on success, in the same order as the block's names.
    if (listed)
        *listed = indexes;
    return block;
}

// ---------------------------------------------------------------------------
// The data object

namespace {

// Holds the one reference taken in InitDragSource until DoneDragSource releases it.
IDropSource* dropSource = nullptr;

// The IUnknown part the three objects share: the object answers for IUnknown
// and its own interface, and goes when its count falls to 0.
template <class Interface, class Object>
HRESULT QueryOwn(Object* self, REFIID own, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, own)) {
        *object = static_cast<Interface*>(self);
        // The pointer handed out carries its own reference.
        self->AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

template <class Object> ULONG ReleaseOwn(Object* self) {
    // The object deletes itself when its last reference goes. The count returned is the value
    // after the decrement.
    const LONG n = InterlockedDecrement(&self->refCount);
    if (n == 0)
        delete self;
    return static_cast<ULONG>(n);
}

bool SameFormat(const FORMATETC& stored, const FORMATETC& asked) {
    // The tymed values are bit sets: a stored HGLOBAL matches a request for HGLOBAL|ISTREAM.
    return (stored.tymed & asked.tymed) != 0 && stored.dwAspect == asked.dwAspect &&
           stored.cfFormat == asked.cfFormat;
}

} // namespace

CImpIDataObject::~CImpIDataObject() {
    // Only media handed over with ownership are released.
    for (LONG i = 0; i < pairCount; ++i)
        if (owned_[i])
            ReleaseStgMedium(&media[i]);
}

STDMETHODIMP CImpIDataObject::QueryInterface(REFIID riid, void** object) {
    return QueryOwn<IDataObject>(this, IID_IDataObject, riid, object);
}

STDMETHODIMP_(ULONG) CImpIDataObject::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&refCount));
}

STDMETHODIMP_(ULONG) CImpIDataObject::Release() {
    return ReleaseOwn(this);
}

STDMETHODIMP CImpIDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
    if (!format || !medium)
        return E_INVALIDARG;
    for (LONG i = 0; i < pairCount; ++i) {
        // Only CF_HDROP pairs answer, and the stored medium is never returned.
        if (!SameFormat(formats[i], *format) || formats[i].cfFormat != CF_HDROP)
            continue;
        // Rendered now, for this receiver, who owns the block.
        HGLOBAL block = BuildDropFiles();
        // A null block, including when nothing is selected, is reported as E_OUTOFMEMORY.
        if (!block)
            return E_OUTOFMEMORY;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    return DV_E_FORMATETC;
}

STDMETHODIMP CImpIDataObject::GetDataHere(FORMATETC* format, STGMEDIUM* medium) {
    return format && medium ? E_NOTIMPL : E_INVALIDARG;
}

STDMETHODIMP CImpIDataObject::QueryGetData(FORMATETC* format) {
    if (!format)
        return S_FALSE;
    // The aspect is tested only for the content bit, then the format and the overlap of medium
    // types; a known format with another medium gives DV_E_TYMED.
    if (!(format->dwAspect & DVASPECT_CONTENT))
        return DV_E_DVASPECT;
    for (LONG i = 0; i < pairCount; ++i)
        if (formats[i].cfFormat == format->cfFormat && (formats[i].tymed & format->tymed) != 0)
            return S_OK;
    return DV_E_TYMED;
}

STDMETHODIMP CImpIDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
    if (out)
        out->ptd = nullptr;
    // Every format is declared its own canonical form, with the device cleared.
    return DATA_S_SAMEFORMATETC;
}

STDMETHODIMP CImpIDataObject::SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) {
    // The object accepts only media it is given ownership of.
    if (!release)
        return E_FAIL;
    if (!format || !medium)
        return E_INVALIDARG;
    LONG at = -1;
    // A format that is already stored is replaced in place, and its old owned medium is released
    // first. A new format takes the next of the five slots.
    for (LONG i = 0; i < pairCount && at < 0; ++i)
        if (formats[i].cfFormat == format->cfFormat)
            at = i;
    if (at < 0) {
        if (pairCount >= MaxPairs)
            return E_OUTOFMEMORY;
        at = pairCount++;
    } else if (owned_[at]) {
        ReleaseStgMedium(&media[at]);
    }
    formats[at] = *format;
    media[at] = *medium;
    owned_[at] = true;
    return S_OK;
}

STDMETHODIMP CImpIDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) {
    if (!enumerator)
        return E_INVALIDARG;
    *enumerator = nullptr;
    if (direction != DATADIR_GET)
        return OLE_S_USEREG;
    // The enumerator copies the formats, so a later SetData does not change it. The AddRef below
    // is the reference the caller owns.
    auto* e = new (std::nothrow) CEnumFormatEtc(formats, static_cast<ULONG>(pairCount));
    if (!e)
        return E_OUTOFMEMORY;
    e->AddRef();
    *enumerator = e;
    return S_OK;
}

STDMETHODIMP CImpIDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) {
    return E_NOTIMPL;
}

STDMETHODIMP CImpIDataObject::DUnadvise(DWORD) {
    return E_NOTIMPL;
}

STDMETHODIMP CImpIDataObject::EnumDAdvise(IEnumSTATDATA**) {
    return OLE_E_ADVISENOTSUPPORTED;
}

// ---------------------------------------------------------------------------
// The format enumerator

CEnumFormatEtc::CEnumFormatEtc(const FORMATETC* source, ULONG n, ULONG at)
    : formats(new FORMATETC[n ? n : 1]), position(at), count(n) {
    // With n at 0, one slot is still allocated, but count stays 0, so Next returns S_FALSE at
    // once.
    for (ULONG i = 0; i < n; ++i)
        formats[i] = source[i];
}

CEnumFormatEtc::~CEnumFormatEtc() {
    delete[] formats;
}

STDMETHODIMP CEnumFormatEtc::QueryInterface(REFIID riid, void** object) {
    return QueryOwn<IEnumFORMATETC>(this, IID_IEnumFORMATETC, riid, object);
}

STDMETHODIMP_(ULONG) CEnumFormatEtc::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&refCount));
}

STDMETHODIMP_(ULONG) CEnumFormatEtc::Release() {
    return ReleaseOwn(this);
}

STDMETHODIMP CEnumFormatEtc::Next(ULONG n, FORMATETC* out, ULONG* fetched) {
    // fetched may be null only when one format is asked for.
    if (n == 0 || !out || position >= count || (!fetched && n != 1))
        return S_FALSE;
    ULONG copied = 0;
    // For example, count 3, position 2 and n 2 copy one format, set fetched to 1 and give S_FALSE.
    while (copied < n && position < count)
        out[copied++] = formats[position++];
    if (fetched)
        *fetched = copied;
    return copied == n ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumFormatEtc::Skip(ULONG n) {
    // Skipping past the end leaves the position unchanged.
    if (count - position < n)
        return S_FALSE;
    position += n;
    return S_OK;
}

STDMETHODIMP CEnumFormatEtc::Reset() {
    position = 0;
    return S_OK;
}

STDMETHODIMP CEnumFormatEtc::Clone(IEnumFORMATETC** out) {
    if (!out)
        return S_FALSE;
    // The clone starts at this enumerator's current position.
    auto* e = new (std::nothrow) CEnumFormatEtc(formats, count, position);
    if (!e) {
        *out = nullptr;
        return E_OUTOFMEMORY;
    }
    e->AddRef();
    *out = e;
    return S_OK;
}

// ---------------------------------------------------------------------------
// The drop source and the drag

STDMETHODIMP CImpIDropSource::QueryInterface(REFIID riid, void** object) {
    return QueryOwn<IDropSource>(this, IID_IDropSource, riid, object);
}

STDMETHODIMP_(ULONG) CImpIDropSource::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&refCount));
}

STDMETHODIMP_(ULONG) CImpIDropSource::Release() {
    return ReleaseOwn(this);
}

STDMETHODIMP CImpIDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
    // Escape is tested first, so Esc cancels even when the button is already up.
    if (escapePressed)
        return DRAGDROP_S_CANCEL;
    if (!(keyState & MK_LBUTTON))
        return DRAGDROP_S_DROP;
    return S_OK;
}

STDMETHODIMP CImpIDropSource::GiveFeedback(DWORD) {
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

IDropSource* DragSource() {
    return dropSource;
}

void InitDragSource() {
    OleInitialize(nullptr);
    // QueryInterface's AddRef gives the count 1 held by dropSource. Later calls keep the same
    // source but still call OleInitialize.
    if (!dropSource) {
        auto* source = new CImpIDropSource();
        source->QueryInterface(IID_IDropSource, reinterpret_cast<void**>(&dropSource));
    }
    OwnDragActive = 0;
}

ULONG StartFileDrag() {
    auto* object = new (std::nothrow) CImpIDataObject();
    IDataObject* data = nullptr;
    if (!object)
        return static_cast<ULONG>(E_OUTOFMEMORY);
    // The caller holds count 1 after this. DoDragDrop adds and drops its own references, so the
    // final Release returns 0 and deletes the object unless a receiver still holds it.
    object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data));
    // The list is rendered only when a target asks for it.
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    data->SetData(&format, &medium, TRUE);
    DWORD effect = DROPEFFECT_NONE;
    // Set only around DoDragDrop, whose loop runs the drop target's checks, so CanAcceptDrop
    // refuses drops back onto the album.
    OwnDragActive = 1;
    if (dropSource)
        DoDragDrop(data, dropSource, DROPEFFECT_COPY, &effect);
    OwnDragActive = 0;
    return data->Release();
}

void DoneDragSource() {
    if (dropSource) {
        // Drops the reference taken in InitDragSource.
        dropSource->Release();
        dropSource = nullptr;
    }
    OleUninitialize();
}
