// The main window's commands that bring pictures into the album or change it:
// import of album and image files, capture, the clipboard, delete, new album,
// the selection commands and properties, with the small routines they share.
#include "ui/XqwMain.h"

#include "engine/Boxes.h"
#include "engine/Frames.h"
#include "engine/Image.h"
#include "engine/Messages.h"
#include "engine/Profile.h"
#include "forms/SysUtils.h"
#include "ui/AvCtl.h"
#include "ui/Dragdrop.h"
#include "ui/Dropsub.h"
#include "ui/ImgProp.h"
#include "ui/PBar.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

using namespace forms;

namespace {

// Copies a text into a fixed record field, cut to fit, always ended by zero.
template <size_t N> void CopyField(char (&field)[N], const std::string& text) {
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

void SendToWait(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (frmWait)
        SendMessageA(frmWait->Handle(), msg, wParam, lParam);
}

// The busy state of the album window while a command changes the album: the
// hourglass from the start, and from Hold on the window disabled (one hold
// among the others: the progress window, a box or a dialog; it stays disabled
// while any of them lasts). Its end, on every way out, an exception too,
// gives the window back the state it had and the normal cursor, so that it
// takes input and close requests again.
class TBusyScope {
public:
    TBusyScope() { Screen->SetCursor(crHourGlass); }
    explicit TBusyScope(HWND window) : TBusyScope() { Hold(window); }
    ~TBusyScope() {
        hold_.ReleaseAll();
        Screen->SetCursor(crDefault);
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;
    void Hold(HWND window) { hold_.Hold(window); }

private:
    TDisabledHolds hold_;
};

} // namespace

// ---------------------------------------------------------------------------
// Shared helpers

std::string ImportFolder(const std::string& remembered, const std::string& desktop) {
    if (remembered.empty())
        return desktop;
    return ExistingFolder(remembered);
}

std::vector<std::string> SortedNames(const std::vector<std::string>& names) {
    // std::string compares bytes as unsigned values: upper case first.
    std::vector<std::string> sorted = names;
    std::stable_sort(sorted.begin(), sorted.end());
    return sorted;
}

void TfrmMain::ReleaseClipboard() {
    if (GetClipboardOwner() == Handle() && OpenClipboard(Handle())) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// ---------------------------------------------------------------------------
// Loading

bool TfrmMain::LoadFile(const std::string& path, int index) {
    return g_ImageOpe->AddImage(path, index);
}

void TfrmMain::LoadFileList(const std::vector<std::string>& names, int index) {
    std::string caption = Application->Title();
    SendToWait(WM_WAITOPEN, reinterpret_cast<WPARAM>(&caption), 1);
    // The progress window holds the other windows disabled: it closes on
    // every way out of the load, an exception too.
    struct TWaitCloser {
        ~TWaitCloser() { SendToWait(WM_WAITCLOSE, 0, 0); }
    } closer;
    const std::vector<std::string> sorted = SortedNames(names);
    // The thumbnails of the files ahead are made meanwhile on worker threads.
    ThumbnailPrefetch prefetch(sorted);
    PrefetchScope ahead(*g_ImageOpe, prefetch);
    for (const std::string& name : sorted) {
        if (frmWait && frmWait->StopFlag == 1)
            break;
        // An album file adds all its pictures: the next name goes after them.
        const int before = AlbumCount();
        if (LoadFile(name, index))
            index += std::max(1, AlbumCount() - before);
        else if (g_ImageOpe->LastError == ieAlbumFull)
            break;
    }
}

void TfrmMain::OnImageAdded(TMessage& m) {
    if (!g_Flames || !g_ImageOpe)
        return;
    const CImageOpe& e = *g_ImageOpe;
    int index = static_cast<int>(m.WParam);
    if (g_Flames->Item(index)) {
        g_Flames->ReloadThumbnail(index, e.ThumbnailFile);
    } else {
        index = g_Flames->AddItem(index, e.ThumbnailFile);
        if (index < 0)
            return;
    }
    AlbumItem* item = g_Flames->Item(index);
    item->width = static_cast<uint16_t>(e.Width);
    item->height = static_cast<uint16_t>(e.Height);
    item->formatCode = static_cast<int16_t>(e.FormatCode);
    item->sliceLevel = static_cast<uint16_t>(e.SliceLevel);
    item->fileSize = e.FileSize;
    CopyField(item->thumbnailFile, e.ThumbnailFile);
    CopyField(item->albumFile, e.AlbumFile);
    item->sourceTime = e.SourceTime;
    CopyField(item->timeCode, e.TimeCode);
    g_Flames->PlaceItem(index);
    if (g_Flames->count == index + 1)
        ScrollToEnd();
}

void TfrmMain::ScrollToEnd() {
    TControlScrollBar* bar = sbTN->VertScrollBar();
    if (bar->Range() > 0 && bar->Position() < bar->Range()) {
        bar->SetPosition(bar->Range());
        Application->ProcessMessages();
    }
}

void TfrmMain::OnCaptureDone(TMessage& m) {
    CaptureWorkFile = ProgramFolder + (m.WParam != 0 ? "temp.yuv" : "temp.dvf");
    WaitForFile(CaptureWorkFile);
    LoadFile(CaptureWorkFile, AlbumCount());
}

void TfrmMain::OnInsertFiles(TMessage& m) {
    // A list that arrives while the window takes no files in (work runs, or
    // a box, a dialog or the progress window holds it disabled) is refused,
    // as the drop target refuses a drop then.
    if (!TakesFilesIn(Handle()))
        return;
    TBusyScope busy;
    Application->ProcessMessages();
    // What ran meanwhile may have started work or disabled the window.
    if (!TakesFilesIn(Handle()))
        return;
    busy.Hold(Handle());
    g_Flames->UpdateSelection();
    int index = static_cast<int>(m.WParam);
    const int count = static_cast<int>(m.LParam);
    // Outside the album, or with no room for the gap: at the end (the engine
    // then stops the load at the limit).
    if (index < 0 || index > g_Flames->count - 1 || !g_Flames->OpenGap(index, count))
        index = g_Flames->count;
    LoadFileList(DroppedNames, index);
    // Gap slots whose files did not load go again.
    g_Flames->RemoveVacant();
}

// ---------------------------------------------------------------------------
// Questions and boxes

void TfrmMain::ShowFrameLimitMessage(HWND owner) {
    const std::string text = Msg("MSG_FRMOVER1") + IntToStr(MaxAlbumItems) + Msg("MSG_FRMOVER2");
    SendToWait(WM_WAITCLOSE, 0, 0);
    if (frmWait)
        frmWait->StopFlag = 1;
    ShowError(owner, text);
}

bool TfrmMain::ConfirmOverwrite(const std::string& path) {
    if (!FileName(path).Exists())
        return true;
    if (!AskYesNo(Handle(), Msg("MSG_SAVEOW1") + "\n" + Msg("MSG_SAVEOW2")))
        return false;
    // The old file is only replaced once the new one is written; here it must
    // merely be replaceable (not held open by another program). Its
    // attributes are cleared, so that a read-only file can be written over
    // in place and no save leaves the mark on what it wrote.
    HANDLE h =
        CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool replaceable = h != INVALID_HANDLE_VALUE;
    if (replaceable)
        CloseHandle(h);
    if (!replaceable || !SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL)) {
        ShowError(Handle(), Msg("MSG_SAVE_ERR"));
        return false;
    }
    return true;
}

bool TfrmMain::EnsureSelection() {
    if (AlbumCount() == 0)
        return false;
    g_Flames->UpdateSelection();
    if (g_Flames->selectedCount > 0)
        return true;
    if (!AskYesNo(Handle(), Msg("MSG_NOSELECT1") + "\n" + Msg("MSG_NOSELECT2")))
        return false;
    mnuAllSelClick(this);
    return true;
}

// ---------------------------------------------------------------------------
// File menu and Import

void TfrmMain::mnuNewClick(TObject*) {
    // A save that was cancelled or failed keeps the album as it is.
    if (!AskSaveAlbum())
        return;
    while (g_Flames->RemoveLast() >= 0) {
    }
    // The pictures' files are gone: a list load this New runs inside (an
    // album package that starts a new album) no longer holds their numbers.
    g_ImageOpe->ForgetAlbumNumbers();
    ReleaseClipboard();
}

std::vector<std::string> TfrmMain::RunImportDialog(const char* key, const std::string& filter) {
    std::string remembered;
    g_Profile->ReadString(ini::INIT, key, remembered);
    dlgOpen->InitialDir = ImportFolder(remembered, DesktopFolder);
    dlgOpen->FileName.clear();
    dlgOpen->Filter = filter;
    if (!dlgOpen->Execute())
        return {};
    std::vector<std::string> files;
    for (int i = 0; i < dlgOpen->Files()->Count(); ++i)
        files.push_back(dlgOpen->Files()->Get(i));
    if (files.empty())
        files.push_back(dlgOpen->FileName);
    g_Profile->WriteString(ini::INIT, key, FileName(files.front()).GetDir());
    return files;
}

void TfrmMain::mnuAlbumOpenClick(TObject*) {
    const std::vector<std::string> files =
        RunImportDialog(ini::ALBUM, Msg("FD_ALBUM") + "(*.qka *.wta)|*.qka;*.wta");
    if (!files.empty())
        LoadFileList(files, AlbumCount());
}

void TfrmMain::mnuImgOpenClick(TObject*) {
    if (AlbumCount() >= MaxAlbumItems) {
        ShowFrameLimitMessage(Handle());
        return;
    }
    const std::vector<std::string> files =
        RunImportDialog(ini::LOADIMAGE, Msg("FD_IMAGE") + "|*.*");
    if (!files.empty())
        LoadFileList(files, AlbumCount());
}

void TfrmMain::mnuCaptureClick(TObject*) {
    if (!frmAvCtl || frmAvCtl->Showing())
        return;
    // The transport window's start-up timer puts the cursor back.
    Screen->SetCursor(crHourGlass);
    frmAvCtl->Show();
}

// ---------------------------------------------------------------------------
// Edit menu

bool TfrmMain::PutSelectionOnClipboard(std::vector<int>* listed) {
    EmptyClipboard();
    HGLOBAL list = BuildDropFiles(listed);
    if (!list)
        return false;
    if (!SetClipboardData(CF_HDROP, list)) {
        GlobalFree(list);
        return false;
    }
    return true;
}

void TfrmMain::mnuCopyClick(TObject*) {
    if (!OpenClipboard(Handle()))
        return;
    PutSelectionOnClipboard();
    CloseClipboard();
}

void TfrmMain::mnuCutClick(TObject*) {
    if (!OpenClipboard(Handle()))
        return;
    TBusyScope busy(Handle());
    std::vector<int> listed;
    const bool placed = PutSelectionOnClipboard(&listed);
    CloseClipboard();
    // Only pictures that the list on the clipboard names leave the album (a
    // capture picture whose bitmap could not be made stays); their files stay
    // for a later Paste.
    if (placed) {
        std::vector<bool> named(g_Flames->count, false);
        for (int i : listed)
            if (i >= 0 && i < g_Flames->count)
                named[i] = true;
        for (int i = 0; i < g_Flames->count; ++i)
            if (!named[i])
                g_Flames->Cell(i)->SetSelected(false);
        g_Flames->UpdateSelection();
        g_Flames->DeleteSelected(false);
        AlbumChanged = 1;
    }
}

void TfrmMain::mnuPasteClick(TObject*) {
    if (!TakesFilesIn(Handle()))
        return;
    g_Flames->UpdateSelection();
    if (!OpenClipboard(Handle()))
        return;
    int names = 0;
    if (IsClipboardFormatAvailable(CF_HDROP))
        names = ReadDroppedFiles(static_cast<HDROP>(GetClipboardData(CF_HDROP)));
    CloseClipboard();
    if (names > 0) {
        PasteFiles();
        g_Flames->UpdateSelection();
    }
}

void TfrmMain::PasteFiles() {
    g_Flames->UpdateSelection();
    const bool selected = g_Flames->selectedCount > 0;
    const int index = selected ? g_Flames->firstSelected : g_Flames->count;
    // Only names that make exactly one picture take a slot; the others are
    // blanked and skipped by the load.
    int counted = 0;
    for (std::string& name : DroppedNames) {
        if (g_ImageOpe->CountImages(name) == 1)
            ++counted;
        else
            name.clear();
    }
    if (g_Flames->count + counted > MaxAlbumItems) {
        ShowFrameLimitMessage(Handle());
        return;
    }
    if (selected)
        g_Flames->OpenGap(index, counted);
    LoadFileList(DroppedNames, index);
    // Gap slots whose files did not load go again, so that no two slots share
    // one picture's files.
    g_Flames->RemoveVacant();
    AlbumChanged = 1;
}

void TfrmMain::mnuDeleteClick(TObject*) {
    g_Flames->UpdateSelection();
    const int selected = g_Flames->selectedCount;
    if (selected == 0)
        return;
    if (!AskYesNo(Handle(), Msg("MSG_DEL1") + IntToStr(selected) + Msg("MSG_DEL2")))
        return;
    // A file list on the clipboard would name the deleted files.
    ReleaseClipboard();
    TBusyScope busy(Handle());
    g_Flames->DeleteSelected(true);
    AlbumChanged = 1;
}

void TfrmMain::mnuAllSelClick(TObject*) {
    for (int i = 0; i < g_Flames->count; ++i)
        g_Flames->Cell(i)->SetSelected(true);
    g_Flames->UpdateSelection();
}

void TfrmMain::mnuInvClick(TObject*) {
    for (int i = 0; i < g_Flames->count; ++i) {
        SFrame* cell = g_Flames->Cell(i);
        cell->SetSelected(!cell->selected);
    }
    g_Flames->UpdateSelection();
}

void TfrmMain::pmPropClick(TObject*) {
    // The item of the cell the popup menu was opened on (pmMainPopup).
    if (frmImgProp && g_Flames->Item(PropertiesIndex)) {
        frmImgProp->AlbumIndex = PropertiesIndex;
        frmImgProp->ShowModal();
    }
}
