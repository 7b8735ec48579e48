// Album helpers shared by the album window's tests: the pictures' widths in
// album order (test pictures are told apart by their width), a selection of
// exactly some cells, filler items without pictures behind them, a main
// window that reports each added picture, and the ways files come in.
#pragma once

#include "UiTestSupport.h"

#include "engine/Frames.h"
#include "engine/Lang.h"
#include "engine/Messages.h"
#include "engine/Profile.h"
#include "ui/Dragdrop.h"
#include "ui/Dropsub.h"
#include "ui/PBar.h"
#include "ui/XqwMain.h"

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace uitest {

// The main window with an observer of each added picture.
class TObservedMain : public TfrmMain {
public:
    using TfrmMain::TfrmMain;
    std::function<void(int)> Added;

protected:
    void Dispatch(forms::TMessage& m) override {
        TfrmMain::Dispatch(m);
        if (m.Msg == WM_IMAGEADDED && Added)
            Added(static_cast<int>(m.WParam));
    }
};

// A text of the program in the current language.
inline std::string Text(const char* key) {
    return g_Lang->GetText(key);
}

// A value of the program's settings (section INIT); empty when not there.
inline std::string IniValue(const char* key) {
    std::string v;
    g_Profile->ReadString(ini::INIT, key, v);
    return v;
}

inline std::vector<int> AlbumWidths() {
    std::vector<int> w;
    for (int i = 0; i < g_Flames->count; ++i)
        w.push_back(g_Flames->Item(i)->width);
    return w;
}

inline void SelectOnly(std::initializer_list<int> indexes) {
    for (int i = 0; i < g_Flames->count; ++i)
        g_Flames->Cell(i)->SetSelected(false);
    for (int i : indexes)
        g_Flames->Cell(i)->SetSelected(true);
    g_Flames->UpdateSelection();
}

inline void SelectAll() {
    for (int i = 0; i < g_Flames->count; ++i)
        g_Flames->Cell(i)->SetSelected(true);
    g_Flames->UpdateSelection();
}

// Items up to n whose album file does not exist (fast fillers), placed on
// the grid when place is set.
inline void FillAlbumTo(int n, bool place = false) {
    while (g_Flames->count < n) {
        const int i = g_Flames->AddItem(g_Flames->count, std::string());
        std::strcpy(g_Flames->Item(i)->albumFile, "C:\\nowhere\\filler.bmp");
        if (place)
            g_Flames->PlaceItem(i);
    }
}

// Shows a test's album window with the progress window it guards.
template <class Main> void StartAlbumWindow(Main*& main) {
    forms::Application->CreateForm(main);
    forms::Application->CreateForm(frmWait);
    frmWait->GuardedWindows[TfrmWait::gwMain] = [] { return static_cast<forms::TForm*>(frmMain); };
    main->Show();
}

// Ends a test's frmMain: the album's work files go with the test's album,
// then the window.
inline void EndMainWindow() {
    while (g_Flames && g_Flames->count)
        g_Flames->RemoveLast();
    frmMain->Free();
    g_Flames = nullptr;
    forms::Screen->SetCursor(forms::crDefault);
}

// Ends a test's album window: the clipboard emptied, the album cleared
// without questions, the progress window (if any) and the window freed.
template <class Main> void EndAlbumWindow(Main*& main) {
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    main->AlbumChanged = 0;
    main->mnuNewClick(main);
    forms::FreeAndNil(frmWait);
    main->Free();
    main = nullptr;
    g_Flames = nullptr;
    forms::Screen->SetCursor(forms::crDefault);
}

// The data object of one drag, as StartFileDrag makes it (it lists the
// selected pictures).
inline IDataObject* NewDragObject() {
    auto* object = new CImpIDataObject();
    IDataObject* data = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data)), S_OK);
    FORMATETC f = FileListFormat();
    STGMEDIUM m{};
    m.tymed = TYMED_HGLOBAL;
    EXPECT_EQ(data->SetData(&f, &m, TRUE), S_OK);
    return data;
}

// The ways files come into the album window, each tried at a moment when
// the window must refuse them: a drag over the album and its drop (which
// get no effect), Paste and a file list sent to the window (the files of
// others). The album needs a picture (the drag lists the first one).
struct FileInAttempt {
    const char* name;
    std::function<void()> run;
};

inline std::vector<FileInAttempt> FileInAttempts(TfrmMain* main,
                                                 const std::vector<std::string>& others) {
    const POINT p = main->sbTN->ClientToScreen({5, 5});
    const POINTL over{p.x, p.y};
    return {
        {"a drag over the album and its drop",
         [over] {
             const DWORD none = DROPEFFECT_NONE;
             CDropTarget* target = DropTarget();
             SelectOnly({0}); // the data object lists the first picture
             IDataObject* data = NewDragObject();
             DWORD effect = DROPEFFECT_COPY;
             EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, over, &effect), S_OK);
             EXPECT_EQ(effect, none);
             effect = DROPEFFECT_COPY;
             EXPECT_EQ(target->DragOver(MK_LBUTTON, over, &effect), S_OK);
             EXPECT_EQ(effect, none);
             effect = DROPEFFECT_COPY;
             EXPECT_EQ(target->Drop(data, 0, over, &effect), S_FALSE);
             EXPECT_EQ(effect, none);
             data->Release();
         }},
        {"Paste",
         [main, others] {
             PutFileList(others);
             main->mnuPasteClick(main);
         }},
        {"a file list sent to the album window",
         [main, others] {
             DroppedNames = others;
             SendMessageA(main->Handle(), WM_INSERTFILES, static_cast<WPARAM>(-1),
                          static_cast<LPARAM>(others.size()));
         }},
    };
}

} // namespace uitest
