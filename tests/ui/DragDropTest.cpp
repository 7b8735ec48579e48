// Drag and drop under Wine: the data object, its format enumerator and the
// drop source of the album's drag, the album window's drop target called
// through its interface with a data object of our own, a whole drag cancelled
// with Esc, a real drag from a second program while a load runs, and the Cut
// that only removes what its list names.
#include "DialogUser.h"
#include "TestSupport.h"
#include "AlbumTestSupport.h"
#include "UiTestSupport.h"

#include "engine/Frames.h"
#include "engine/Image.h"
#include "engine/Messages.h"
#include "ui/Dragdrop.h"
#include "ui/Dropsub.h"
#include "ui/MltImg.h"
#include "ui/PBar.h"
#include "ui/XqwMain.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <functional>
#include <set>

using namespace forms;
using testsupport::TempDir;
using testsupport::WriteFileBytes;
using uitest::FileExists;
using uitest::NewDragObject;
using uitest::SmallBmp;

namespace {

// The names of a file-list block, read back with the shell's own calls.
std::vector<std::string> NamesOf(HGLOBAL block) {
    std::vector<std::string> names;
    auto drop = static_cast<HDROP>(block);
    const UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
        char name[MAX_PATH] = {};
        DragQueryFileA(drop, i, name, MAX_PATH);
        names.push_back(name);
    }
    return names;
}

FORMATETC Format(CLIPFORMAT cf = CF_HDROP, DWORD tymed = TYMED_HGLOBAL) {
    return FORMATETC{cf, nullptr, DVASPECT_CONTENT, -1, tymed};
}

using TDropMain = uitest::TObservedMain;

class DragDrop : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteFileA((testsupport::ExeDir() + "\\xqw40.ini").c_str());
        Application->Initialize();
        Seams().MessageBox = [this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDYES;
        };
        uitest::StartAlbumWindow(main);
    }
    void TearDown() override {
        OwnDragActive = 0;
        uitest::EndAlbumWindow(main);
    }
    std::vector<std::string> Pictures(int first, int n) {
        std::vector<std::string> files;
        for (int i = first; i < first + n; ++i) {
            files.push_back(dir / ("p" + std::to_string(i) + ".bmp"));
            EXPECT_TRUE(WriteFileBytes(files.back(), SmallBmp(i, 2)));
        }
        return files;
    }
    // Lets the posted WM_INSERTFILES run.
    static void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // A capture picture whose bitmap cannot be made (its file is gone).
    void BrokenCapture(int index) {
        AlbumItem* item = g_Flames->Item(index);
        std::strcpy(item->albumFile, (dir / "gone.yuv").c_str());
        item->formatCode = FormatYuv;
    }

    TSeamScope seams;
    TempDir dir;
    std::vector<std::string> boxes;
    TDropMain* main = nullptr;
};

TEST_F(DragDrop, TheDataObjectRendersAFreshFileListForEachReceiver) {
    main->LoadFileList(Pictures(1, 3), 0);
    uitest::SelectOnly({0, 2});
    IDataObject* data = NewDragObject();

    FORMATETC f = Format();
    EXPECT_EQ(data->QueryGetData(&f), S_OK);
    STGMEDIUM a{}, b{};
    ASSERT_EQ(data->GetData(&f, &a), S_OK);
    ASSERT_EQ(data->GetData(&f, &b), S_OK);
    EXPECT_EQ(a.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    EXPECT_EQ(a.pUnkForRelease, nullptr);
    EXPECT_NE(a.hGlobal, b.hGlobal);
    const std::vector<std::string> names = NamesOf(a.hGlobal);
    EXPECT_EQ(names, (std::vector<std::string>{g_Flames->Item(0)->albumFile,
                                               g_Flames->Item(2)->albumFile}));
    EXPECT_EQ(NamesOf(b.hGlobal), names);
    for (const std::string& n : names)
        EXPECT_TRUE(FileExists(n)) << n;
    ReleaseStgMedium(&a);
    ReleaseStgMedium(&b);

    // Refusals.
    STGMEDIUM m{};
    FORMATETC other = Format(CF_TEXT), stream = Format(CF_HDROP, TYMED_ISTREAM);
    FORMATETC thumbnail = Format();
    thumbnail.dwAspect = DVASPECT_THUMBNAIL;
    EXPECT_EQ(data->GetData(nullptr, &m), E_INVALIDARG);
    EXPECT_EQ(data->GetData(&stream, &m), DV_E_FORMATETC);
    EXPECT_EQ(data->GetData(&other, &m), DV_E_FORMATETC);
    EXPECT_EQ(data->QueryGetData(nullptr), S_FALSE);
    EXPECT_EQ(data->QueryGetData(&thumbnail), DV_E_DVASPECT);
    EXPECT_EQ(data->QueryGetData(&stream), DV_E_TYMED);
    EXPECT_EQ(data->QueryGetData(&other), DV_E_TYMED);
    EXPECT_EQ(data->GetDataHere(&f, &m), E_NOTIMPL);
    EXPECT_EQ(data->GetDataHere(nullptr, &m), E_INVALIDARG);
    FORMATETC canonical{};
    EXPECT_EQ(data->GetCanonicalFormatEtc(&f, &canonical), DATA_S_SAMEFORMATETC);
    EXPECT_EQ(data->DAdvise(&f, 0, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(data->DUnadvise(0), E_NOTIMPL);
    EXPECT_EQ(data->EnumDAdvise(nullptr), OLE_E_ADVISENOTSUPPORTED);
    // With nothing selected there is no list to give: an error, not an
    // empty success.
    uitest::SelectOnly({});
    EXPECT_EQ(data->GetData(&f, &m), E_OUTOFMEMORY);

    // SetData: overwrite by format, four more formats, then no room.
    STGMEDIUM empty{};
    EXPECT_EQ(data->SetData(&f, &empty, FALSE), E_FAIL);
    EXPECT_EQ(data->SetData(nullptr, &empty, TRUE), E_INVALIDARG);
    EXPECT_EQ(data->SetData(&f, &empty, TRUE), S_OK);
    for (CLIPFORMAT cf : {CF_TEXT, CF_BITMAP, CF_DIB, CF_OEMTEXT})
        EXPECT_EQ(data->SetData(&(f = Format(cf)), &empty, TRUE), S_OK) << cf;
    FORMATETC sixth = Format(CF_UNICODETEXT);
    EXPECT_EQ(data->SetData(&sixth, &empty, TRUE), E_OUTOFMEMORY);
    EXPECT_EQ(data->QueryGetData(&sixth), DV_E_TYMED);
    EXPECT_EQ(static_cast<CImpIDataObject*>(data)->pairCount, 5);
    // The stored text is never handed out.
    FORMATETC text = Format(CF_TEXT);
    EXPECT_EQ(data->QueryGetData(&text), S_OK);
    EXPECT_EQ(data->GetData(&text, &m), DV_E_FORMATETC);
    EXPECT_EQ(data->Release(), 0u);
}

TEST_F(DragDrop, TheEnumeratorWalksACopyOfTheFormats) {
    IDataObject* data = NewDragObject();
    IEnumFORMATETC* e = nullptr;
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &e), OLE_S_USEREG);
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &e), S_OK);
    EXPECT_EQ(data->Release(), 0u); // the enumerator keeps its own copy

    FORMATETC got[3] = {};
    ULONG fetched = 99;
    EXPECT_EQ(e->Next(3, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(got[0].cfFormat, CF_HDROP);
    EXPECT_EQ(got[0].tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    EXPECT_EQ(e->Next(1, got, nullptr), S_FALSE); // at the end
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Next(2, got, nullptr), S_FALSE); // fetched needed for n > 1
    EXPECT_EQ(e->Next(0, got, &fetched), S_FALSE);
    EXPECT_EQ(e->Skip(2), S_FALSE);
    EXPECT_EQ(e->Skip(1), S_OK);
    EXPECT_EQ(e->Clone(nullptr), S_FALSE);
    IEnumFORMATETC* clone = nullptr;
    ASSERT_EQ(e->Clone(&clone), S_OK);
    EXPECT_EQ(clone->Next(1, got, nullptr), S_FALSE); // same place: the end
    clone->Reset();
    EXPECT_EQ(clone->Next(1, got, nullptr), S_OK);
    EXPECT_EQ(clone->Release(), 0u);
    EXPECT_EQ(e->Release(), 0u);
}

TEST_F(DragDrop, TheDropSourceCancelsOnEscAndDropsOnRelease) {
    IDropSource* source = DragSource();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
    EXPECT_EQ(source->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
    EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_RBUTTON), DRAGDROP_S_DROP);
    EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON | MK_SHIFT), S_OK);
    EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
    IUnknown* unknown = nullptr;
    EXPECT_EQ(source->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    unknown->Release();
    IDataObject* none = nullptr;
    EXPECT_EQ(source->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&none)),
              E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

// Esc for a drag loop that is waiting: posted to the thread's queue.
void CALLBACK PostEscape(HWND, UINT, UINT_PTR, DWORD) {
    PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
}

TEST_F(DragDrop, ARealDragOfTheSelectionEndsCleanlyOnEsc) {
    // Should the posted Esc below be missed, a later one ends the loop.
    const UINT_PTR timer = SetTimer(nullptr, 0, 3000, PostEscape);
    main->LoadFileList(Pictures(1, 2), 0);
    uitest::SelectOnly({1});
    // The left button held (as the drag loop reads it), then Esc.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_LBUTTON] = 0x80;
    SetKeyboardState(keys);
    PostMessageA(main->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    IDataObject* data = NewDragObject();
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(DoDragDrop(data, DragSource(), DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(data->Release(), 0u);
    // The album's own drag: marked while it runs, the object gone after it.
    PostMessageA(main->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(StartFileDrag(), 0u);
    keys[VK_LBUTTON] = 0;
    SetKeyboardState(keys);
    KillTimer(nullptr, timer);
    EXPECT_EQ(OwnDragActive, 0);
    Pump();
    EXPECT_EQ(uitest::AlbumWidths(), (std::vector<int>{1, 2}));
}

TEST_F(DragDrop, TheDropTargetAppendsDroppedPicturesAndRefusesWhatItCannotTake) {
    main->LoadFileList(Pictures(1, 3), 0);
    CDropTarget* target = DropTarget();
    ASSERT_NE(target, nullptr);
    // Registered for the main window: a second registration is refused.
    EXPECT_EQ(RegisterDragDrop(main->Handle(), target), DRAGDROP_E_ALREADYREGISTERED);

    // A file list from another program (our data object, with the album's
    // own drag not running): accepted where ever it is dropped, and the
    // pictures join at the end.
    uitest::SelectOnly({0, 2});
    IDataObject* data = NewDragObject();
    const POINT over = main->sbTN->ClientToScreen({5, 5}); // on the first cell
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, {over.x, over.y}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(target->DragOver(MK_LBUTTON, {over.x, over.y}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(target->Drop(data, 0, {over.x, over.y}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    Pump();
    EXPECT_EQ(uitest::AlbumWidths(), (std::vector<int>{1, 2, 3, 1, 3}));
    // The new pictures are copies of their own.
    EXPECT_STRNE(g_Flames->Item(3)->albumFile, g_Flames->Item(0)->albumFile);

    // The album's own drag onto itself: refused, nothing copied.
    OwnDragActive = 1;
    EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, {over.x, over.y}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(target->Drop(data, 0, {over.x, over.y}, &effect), S_FALSE);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    OwnDragActive = 0;
    // The Multi Image window open: refused too.
    Application->CreateForm(frmMltImg);
    frmMltImg->Show();
    EXPECT_EQ(target->DragOver(MK_LBUTTON, {over.x, over.y}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    FreeAndNil(frmMltImg);
    Pump();
    EXPECT_EQ(g_Flames->count, 5);

    // Data without a file list: no effect, nothing happens.
    auto* bare = new CImpIDataObject();
    bare->AddRef();
    EXPECT_EQ(target->DragEnter(bare, MK_LBUTTON, {over.x, over.y}, &effect), S_FALSE);
    EXPECT_EQ(target->Drop(bare, 0, {over.x, over.y}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    bare->Release();
    EXPECT_EQ(target->DragLeave(), S_OK);

    // A list of files that are no pictures (and a folder): nothing is added.
    const std::string note = dir / "note.txt";
    ASSERT_TRUE(WriteFileBytes(note, "not a picture"));
    const std::string real = g_Flames->Item(4)->albumFile;
    std::strcpy(g_Flames->Item(4)->albumFile, note.c_str());
    uitest::SelectOnly({4});
    EXPECT_EQ(target->Drop(data, 0, {over.x, over.y}, &effect), S_OK);
    Pump();
    EXPECT_EQ(g_Flames->count, 5);
    EXPECT_EQ(DroppedNames, (std::vector<std::string>{note}));
    EXPECT_TRUE(boxes.empty());
    std::strcpy(g_Flames->Item(4)->albumFile, real.c_str());
    EXPECT_EQ(data->Release(), 0u);
    EXPECT_EQ(ReadDroppedFiles(nullptr), 0);
}

// While work runs (the progress window shows; here a load that a drop
// started), nothing brings files in: a drag over the album gets no effect and
// its drop is refused, and Paste and a file list sent to the album window do
// nothing. Each load ends with its own pictures, in order; afterwards the
// album takes a drop again.
TEST_F(DragDrop, WhileWorkRunsDropsPastesAndFileListsAreRefused) {
    CDropTarget* target = DropTarget();
    ASSERT_NE(target, nullptr);
    const POINT p = main->sbTN->ClientToScreen({5, 5});
    const POINTL over{p.x, p.y};
    const auto cases = uitest::FileInAttempts(main, Pictures(50, 2));
    std::vector<int> expected;
    int first = 10; // two digits: the names sort as the numbers
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool tried = false;
        main->Added = [&](int) {
            if (tried)
                return;
            tried = true;
            EXPECT_TRUE(frmWait->IsShowing());
            c.run();
            Application->ProcessMessages(); // what it posted would run in the load
        };
        DroppedNames = Pictures(first, 3);
        SendMessageA(main->Handle(), WM_INSERTFILES, static_cast<WPARAM>(-1), 3);
        main->Added = nullptr;
        Pump();
        EXPECT_TRUE(tried);
        expected.insert(expected.end(), {first, first + 1, first + 2});
        EXPECT_EQ(uitest::AlbumWidths(), expected);
        EXPECT_FALSE(frmWait->IsShowing());
        EXPECT_TRUE(IsWindowEnabled(main->Handle()));
        first += 10;
    }
    IDataObject* data = NewDragObject();
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, over, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_EQ(data->Release(), 0u);
    EXPECT_TRUE(boxes.empty());
}

// While the album window is disabled under a modal form or a real system box
// (no work runs), nothing brings files in: a drag gets no effect, its drop,
// Paste and a sent file list load nothing, and the window stays disabled
// until the form or the box ends.
TEST_F(DragDrop, WhileTheAlbumWindowIsDisabledDropsPastesAndFileListsAreRefused) {
    main->LoadFileList(Pictures(1, 2), 0);
    const auto attempts = uitest::FileInAttempts(main, Pictures(50, 2));
    const auto tryAll = [&] {
        EXPECT_FALSE(IsWindowEnabled(main->Handle()));
        EXPECT_FALSE(WorkRunning());
        for (const uitest::FileInAttempt& a : attempts) {
            SCOPED_TRACE(a.name);
            a.run();
            Application->ProcessMessages(); // what it posted would run here
            EXPECT_FALSE(IsWindowEnabled(main->Handle()));
            EXPECT_EQ(uitest::AlbumWidths(), (std::vector<int>{1, 2}));
        }
    };
    const struct {
        const char* name;
        std::function<void()> disable; // runs tryAll while the window is disabled
    } cases[] = {
        {"a modal form",
         [&] {
             auto* form = new TForm(Application);
             Seams().ModalLoop = [&](TForm&) { tryAll(); };
             form->ShowModal();
             form->Free();
         }},
        {"a system box",
         [&] {
             Seams().MessageBox = SystemSeams().MessageBox;
             // tryAll runs inside the box's message loop, then OK.
             testsupport::InsideBoxUser user("the limit box", [&](HWND) {
                 const std::vector<HWND> shown = testsupport::ProcessDialogs();
                 EXPECT_EQ(shown.size(), 1u);
                 tryAll();
                 for (HWND box : shown)
                     testsupport::DialogUser::Press(box, IDOK);
             });
             main->ShowFrameLimitMessage(main->Handle());
             EXPECT_EQ(user.error(), "");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.disable();
        Pump();
        EXPECT_EQ(uitest::AlbumWidths(), (std::vector<int>{1, 2}));
        EXPECT_TRUE(IsWindowEnabled(main->Handle()));
    }
    EXPECT_TRUE(testsupport::ProcessDialogs().empty());
    EXPECT_TRUE(boxes.empty());
}

// The busy state of the album window (hourglass, window disabled) gives back
// the enabled state it found: Cut and Delete run on a window that something
// else holds disabled leave it disabled. And a file list whose wait for the
// hourglass lets work start (the progress window opens and disables the
// window) loads nothing and leaves the window to the progress window.
TEST_F(DragDrop, TheBusyAlbumWindowGivesBackTheEnabledStateItFound) {
    const HWND window = main->Handle();
    const struct {
        const char* name;
        std::function<void()> run;
        int count; // pictures afterwards (3 before)
    } cases[] = {
        {"Cut",
         [&] {
             EnableWindow(window, FALSE);
             uitest::SelectOnly({0});
             main->mnuCutClick(main);
         },
         2},
        {"Delete",
         [&] {
             EnableWindow(window, FALSE);
             uitest::SelectOnly({0});
             main->mnuDeleteClick(main);
         },
         2},
        {"a file list while work starts",
         [&] {
             // As a worker thread opens the progress window meanwhile.
             PostMessageA(frmWait->Handle(), WM_WAITOPEN, 0, 1);
             DroppedNames = Pictures(50, 2);
             SendMessageA(window, WM_INSERTFILES, static_cast<WPARAM>(-1), 2);
             EXPECT_TRUE(frmWait->IsShowing());
         },
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        main->LoadFileList(Pictures(1, 3), 0);
        c.run();
        Pump();
        EXPECT_EQ(g_Flames->count, c.count);
        EXPECT_FALSE(IsWindowEnabled(window));
        SendMessageA(frmWait->Handle(), WM_WAITCLOSE, 0, 0);
        EnableWindow(window, TRUE);
        main->AlbumChanged = 0;
        main->mnuNewClick(main);
    }
}

// A real OLE drag from another program while the pictures of its first drop
// load: the second drop gets no effect, and the album ends with the first
// drop's pictures, in order, none lost, and no work file left beside them.
TEST_F(DragDrop, ADragFromAnotherProgramDuringALoadGetsNoEffect) {
    std::string folder = g_ImageOpe->ProgramFolder();
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    const std::vector<std::string> before = uitest::Files(folder, "yxv*");
    const POINT over = main->sbTN->ClientToScreen({5, 5});
    DWORD later = 0;
    bool during = false;
    main->Added = [&](int) {
        if (during)
            return;
        during = frmWait->IsShowing();
        later = uitest::DragFromAnotherProgram(over, Pictures(20, 3));
    };
    EXPECT_EQ(uitest::DragFromAnotherProgram(over, Pictures(1, 6)),
              static_cast<DWORD>(DROPEFFECT_COPY));
    main->Added = nullptr;
    Pump();
    EXPECT_TRUE(during);
    EXPECT_EQ(later, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(uitest::AlbumWidths(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // The work files made meanwhile are exactly the album's.
    std::set<std::string> made, albumFiles;
    for (const std::string& f : uitest::Files(folder, "yxv*"))
        if (std::find(before.begin(), before.end(), f) == before.end())
            made.insert(f);
    for (int i = 0; i < g_Flames->count; ++i)
        for (const char* f : {g_Flames->Item(i)->albumFile, g_Flames->Item(i)->thumbnailFile})
            albumFiles.insert(std::string(f).substr(std::string(f).find_last_of('\\') + 1));
    EXPECT_EQ(made, albumFiles) << folder;
    EXPECT_FALSE(frmWait->IsShowing());
    EXPECT_TRUE(IsWindowEnabled(main->Handle()));
}

// A file list from another program is read within its block: 8-bit and
// UTF-16 names, and no name from past the block's end.
TEST(DroppedFileLists, NamesAreReadWithinTheBlock) {
    struct Case {
        std::string bytes; // after the header
        uint32_t offset;
        bool wide;
        std::vector<std::string> names;
    };
    const std::string wideNames("C\0:\0\\\0\xE9\0.\0j\0\0\0b\0\0\0\0\0", 20);
    const Case cases[] = {
        {std::string("C:\\a.jpg\0b.bmp\0\0", 17), 20, false, {"C:\\a.jpg", "b.bmp"}},
        {wideNames, 20, true, {"C:\\\xE9.j", "b"}},
        // The last name lacks its zero, the list its closing zero.
        {std::string("a.jpg\0unended", 13), 20, false, {"a.jpg"}},
        {wideNames.substr(0, 11), 20, true, {}},
        // An offset past the block's end.
        {std::string("a.jpg\0\0", 7), 4000, false, {}},
    };
    for (const Case& c : cases) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof(DROPFILES) + c.bytes.size());
        auto* p = static_cast<char*>(GlobalLock(h));
        auto* header = reinterpret_cast<DROPFILES*>(p);
        *header = {};
        header->pFiles = c.offset;
        header->fWide = c.wide;
        std::memcpy(p + sizeof(DROPFILES), c.bytes.data(), c.bytes.size());
        GlobalUnlock(h);
        EXPECT_EQ(ReadDroppedFiles(static_cast<HDROP>(h)), static_cast<int>(c.names.size()));
        EXPECT_EQ(DroppedNames, c.names) << c.bytes;
        GlobalFree(h);
    }
    // A block shorter than its header.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
    EXPECT_EQ(ReadDroppedFiles(static_cast<HDROP>(h)), 0);
    GlobalFree(h);
}

TEST_F(DragDrop, ADropOnANearlyFullAlbumStopsAt200WithOneLimitBox) {
    const std::vector<std::string> files = Pictures(1, 3);
    main->LoadFileList(files, 0);
    uitest::FillAlbumTo(198);
    uitest::SelectOnly({0, 1, 2});
    IDataObject* data = NewDragObject();
    DWORD effect = DROPEFFECT_COPY;
    POINTL pt{0, 0};
    EXPECT_EQ(DropTarget()->Drop(data, 0, pt, &effect), S_OK);
    Pump();
    EXPECT_EQ(g_Flames->count, 200);
    EXPECT_EQ(g_Flames->Item(198)->width, 1);
    EXPECT_EQ(g_Flames->Item(199)->width, 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("200"), std::string::npos);
    // Full: the pointer shows no drop any more.
    EXPECT_EQ(DropTarget()->DragOver(MK_LBUTTON, pt, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(DropTarget()->Drop(data, 0, pt, &effect), S_FALSE);
    data->Release();
}

TEST_F(DragDrop, HoveringNearTheTopEdgeScrollsTheThumbnailsUp) {
    uitest::FillAlbumTo(40, true);
    TControlScrollBar* bar = main->sbTN->VertScrollBar();
    ASSERT_TRUE(bar->IsScrollBarVisible());
    bar->SetPosition(50);
    DWORD now = 100000;
    Seams().TickCount = [&now] { return now; };
    const POINT top = main->sbTN->ClientToScreen({30, 5});
    DWORD effect = 0;
    DropTarget()->DragOver(MK_LBUTTON, {top.x, top.y}, &effect);
    EXPECT_EQ(bar->Position(), 35);
    DropTarget()->DragOver(MK_LBUTTON, {top.x, top.y}, &effect); // within 30 ms
    EXPECT_EQ(bar->Position(), 35);
    now += 30;
    DropTarget()->DragOver(MK_LBUTTON, {top.x, top.y}, &effect);
    EXPECT_EQ(bar->Position(), 20);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
}

TEST_F(DragDrop, CutRemovesOnlyThePicturesItsListNames) {
    main->LoadFileList(Pictures(1, 3), 0);
    BrokenCapture(1);
    g_FileWaitLimitMs = 100;
    uitest::SelectOnly({0, 1, 2});
    main->mnuCut->Click();
    g_FileWaitLimitMs = 10000;
    // The capture that could not be listed stays in the album.
    ASSERT_EQ(g_Flames->count, 1);
    EXPECT_EQ(g_Flames->Item(0)->formatCode, FormatYuv);
    ASSERT_TRUE(OpenClipboard(nullptr));
    const std::vector<std::string> listed =
        NamesOf(static_cast<HGLOBAL>(GetClipboardData(CF_HDROP)));
    CloseClipboard();
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_EQ(main->AlbumChanged, 1);
}

TEST_F(DragDrop, TheCloseRevokesTheTargetAndEndsTheDragSource) {
    ASSERT_NE(DragSource(), nullptr);
    DroppedNames = {"a"};
    TCloseAction action = caHide;
    main->FormClose(main, action);
    EXPECT_EQ(DragSource(), nullptr);
    EXPECT_TRUE(DroppedNames.empty());
    // The window takes a registration again: the old one was revoked.
    OleInitialize(nullptr);
    EXPECT_EQ(RegisterDragDrop(main->Handle(), DropTarget()), S_OK);
    EXPECT_EQ(RevokeDragDrop(main->Handle()), S_OK);
    OleUninitialize();
    main->SetEnabled(true);
}

} // namespace
