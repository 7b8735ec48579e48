// The selected album pictures as a shell file list (CF_HDROP): the block that
// the clipboard commands and the file drag hand to other programs, and the
// drag of the selection out of the album window.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <vector>

// 1 while the program's own drag of album pictures runs (the album window
// then refuses drops).
extern BYTE OwnDragActive;

// A DROPFILES block (movable global memory, 8-bit paths in album order, each
// ended by a zero byte, one more zero at the end) naming the album files of
// the selected items. Pictures in capture formats are listed as ".bmp" files
// converted beside their album files; one whose conversion fails is left out,
// so that every listed file exists. Null when nothing is selected, nothing
// could be listed or memory is short. The caller owns the block. When listed
// is given, it receives the album indexes of the pictures the block names.
HGLOBAL BuildDropFiles(std::vector<int>* listed = nullptr);

// A data object for one drag: up to five format/medium pairs; a file list is
// rendered afresh (BuildDropFiles) each time a receiver asks for it.
class CImpIDataObject : public IDataObject {
public:
    static constexpr int MaxPairs = 5;
    CImpIDataObject() = default;
    virtual ~CImpIDataObject();
    CImpIDataObject(const CImpIDataObject&) = delete;
    CImpIDataObject& operator=(const CImpIDataObject&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override;
    STDMETHODIMP GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
    STDMETHODIMP QueryGetData(FORMATETC* format) override;
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
    STDMETHODIMP SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) override;
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override;
    STDMETHODIMP DUnadvise(DWORD) override;
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override;

    LONG refCount = 0;
    LONG pairCount = 0;
    FORMATETC formats[MaxPairs] = {};
    STGMEDIUM media[MaxPairs] = {};

private:
    // Whether the object owns the medium of a pair (handed over with release).
    bool owned_[MaxPairs] = {};
};

// An enumerator over a copy of a data object's formats.
class CEnumFormatEtc : public IEnumFORMATETC {
public:
    CEnumFormatEtc(const FORMATETC* formats, ULONG n, ULONG position = 0);
    virtual ~CEnumFormatEtc();
    CEnumFormatEtc(const CEnumFormatEtc&) = delete;
    CEnumFormatEtc& operator=(const CEnumFormatEtc&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Next(ULONG n, FORMATETC* out, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG n) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumFORMATETC** out) override;

    LONG refCount = 0;
    FORMATETC* formats;
    ULONG position;
    ULONG count;
};

// The drop source of the album's drag: Esc cancels, releasing the left button
// drops, the system's cursors show the effect.
class CImpIDropSource : public IDropSource {
public:
    virtual ~CImpIDropSource() = default;
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
    STDMETHODIMP GiveFeedback(DWORD effect) override;

    LONG refCount = 0;
};

// Initialises OLE and makes the drop source (the main window's first showing).
void InitDragSource();
// Runs one drag of the selected pictures; returns the final release's count.
ULONG StartFileDrag();
// Releases the drop source and uninitialises OLE (the main window's close).
void DoneDragSource();
// The drop source made by InitDragSource (null before).
IDropSource* DragSource();
