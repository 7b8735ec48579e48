// Title images on a memory card, the multi-image sheet, the hand-over of
// pictures to the mail sender, the movie and the HTML album, under Wine. The test prefix has a removable
// drive r: (scripts/wine-prefix); the title files written are copied to
// out\ and listed in out\titles.txt for exiftool (check-media).
#include "FileDialogUser.h"
#include "TestSupport.h"
#include "AlbumTestSupport.h"
#include "UiTestSupport.h"
#include "UserInput.h"
#include "WindowOrder.h"
#include "WindowPixels.h"

#include "engine/Frames.h"
#include "engine/Image.h"
#include "engine/Lang.h"
#include "engine/Messages.h"
#include "engine/Profile.h"
#include "imaging/Imaging.h"
#include "ui/AutoSave.h"
#include "ui/AvCtl.h"
#include "ui/Cspin.h"
#include "ui/HTMLdlg.h"
#include "ui/ImgFmt.h"
#include "ui/MltImg.h"
#include "ui/Movie.h"
#include "ui/PBar.h"
#include "ui/TiView.h"
#include "ui/VwBtn.h"
#include "ui/XqwMain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

using namespace forms;
using testsupport::ExeDir;
using testsupport::MediaPath;
using testsupport::ReadFileBytes;
using testsupport::RemoveTree;
using testsupport::TempDir;
using testsupport::WriteFileBytes;
using uitest::Box;
using uitest::FileExists;
using uitest::Files;
using uitest::MakeDrop;
using ::testing::ElementsAre;

namespace {

constexpr char Card[] = "r:";

using uitest::Text;

// A w x h BMP of one colour.
std::string SolidBmp(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::string bytes = uitest::SmallBmp(w, h);
    const int row = (w * 3 + 3) & ~3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t at = 54 + static_cast<size_t>(y) * row + x * 3;
            bytes[at] = static_cast<char>(b);
            bytes[at + 1] = static_cast<char>(g);
            bytes[at + 2] = static_cast<char>(r);
        }
    return bytes;
}

// A loaded picture's pixel as 0xRRGGBB (top-left origin).
class Pixels {
public:
    explicit Pixels(const std::string& path)
        : h_(ImgLoad(path.c_str(), 0, 0, "", "", "")) {
        if (h_)
            p_ = static_cast<uint8_t*>(GlobalLock(h_));
    }
    ~Pixels() {
        if (h_) {
            GlobalUnlock(h_);
            ImgFree(h_);
        }
    }
    bool Ok() const { return p_ && Header().biBitCount == 24; }
    int Width() const { return Header().biWidth; }
    int Height() const { return Header().biHeight; }
    uint32_t At(int x, int y) const {
        const int row = (Width() * 3 + 3) & ~3;
        const uint8_t* q = p_ + 40 + static_cast<size_t>(Height() - 1 - y) * row + x * 3;
        return (q[2] << 16) | (q[1] << 8) | q[0];
    }

private:
    const BITMAPINFOHEADER& Header() const { return *reinterpret_cast<BITMAPINFOHEADER*>(p_); }
    HGLOBAL h_;
    uint8_t* p_ = nullptr;
};


class TStopWait : public TfrmWait {
public:
    using TfrmWait::TfrmWait;
    bool StopAtOpen = false;
    // Runs when the window has opened, before the sender goes on.
    std::function<void()> AtOpen;

protected:
    void Dispatch(TMessage& m) override {
        TfrmWait::Dispatch(m);
        if (m.Msg == WM_WAITOPEN && AtOpen)
            AtOpen();
        if (m.Msg == WM_WAITOPEN && StopAtOpen)
            btnAbort->Click();
    }
};

class Media : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteFileA((ExeDir() + "\\xqw40.ini").c_str());
        Application->Initialize();
        uitest::ScriptBoxes(boxes, answers, {IDNO, false, true});
        Seams().ExecuteDialog = [this](TCommonDialog& d) {
            if (auto* c = dynamic_cast<TColorDialog*>(&d)) {
                c->Color = static_cast<TColor>(colour);
                return true;
            }
            return uitest::AnswerSaveDialog(dynamic_cast<TOpenDialog&>(d), chosen, proposed,
                                            folders, filters);
        };
        Seams().ModalLoop = [this](TForm& f) {
            if (auto* d = dynamic_cast<TfrmImgFmt*>(&f)) {
                if (fmtScript && !fmtScript(*d))
                    return;
                d->btnOk->Click();
            } else if (auto* t = dynamic_cast<TfrmTiView*>(&f)) {
                // The first preview comes from the timer.
                for (int i = 0; i < 200 && t->Timer1->Enabled(); ++i)
                    WaitWithMessages(10);
                if (titleScript)
                    titleScript(*t);
            } else if (auto* m = dynamic_cast<TfrmMovie*>(&f)) {
                if (movieScript)
                    movieScript(*m);
                m->btnOk->Click();
            } else if (auto* h = dynamic_cast<TfrmHTML*>(&f)) {
                if (htmlScript)
                    htmlScript(*h);
                h->btnOk->Click();
            } else if (auto* a = dynamic_cast<TfrmAutoSave*>(&f)) {
                resultLines.clear();
                for (int i = 0; i < a->memo->Lines()->Count(); ++i)
                    resultLines.push_back(a->memo->Lines()->Get(i));
                a->btnOk->Click();
            }
        };
        Seams().ShellExecute = [this](HWND, const std::string& verb, const std::string& file,
                                      const std::string& params, const std::string&, int show) {
            shell.push_back(verb + "|" + file + "|" + params + "|" + std::to_string(show));
            return shellResult;
        };
        Application->CreateForm(main);
        Application->CreateForm(wait);
        frmWait = wait;
        Application->CreateForm(frmImgFmt);
        Application->CreateForm(frmTiView);
        Application->CreateForm(frmAutoSave);
        Application->CreateForm(frmMltImg);
        Application->CreateForm(frmMovie);
        Application->CreateForm(frmHTML);
        main->Show();
    }
    void TearDown() override {
        if (frmMltImg->Visible())
            frmMltImg->Close();
        main->AlbumChanged = 0;
        main->mnuNewClick(main);
        // Work files of dropped pictures and of converted captures.
        g_ImageOpe->DeleteMatchingFiles("yxv*");
        FreeAndNil(frmHTML);
        FreeAndNil(frmMovie);
        FreeAndNil(frmMltImg);
        FreeAndNil(frmAutoSave);
        FreeAndNil(frmTiView);
        FreeAndNil(frmImgFmt);
        FreeAndNil(frmWait);
        main->Free();
        main = nullptr;
        g_Flames = nullptr;
        Screen->SetCursor(crDefault);
    }
    void Add(const std::string& path) {
        ASSERT_TRUE(main->LoadFile(path, g_Flames->count)) << path;
    }
    // Pictures of one colour each (w x h), added to the album.
    void AddSolid(const std::vector<uint32_t>& colours, int w = 64, int h = 48) {
        for (size_t i = 0; i < colours.size(); ++i) {
            const uint32_t c = colours[i];
            const std::string path = dir / ("solid" + std::to_string(i) + ".bmp");
            ASSERT_TRUE(WriteFileBytes(path, SolidBmp(w, h, c >> 16, (c >> 8) & 0xFF, c & 0xFF)));
            Add(path);
        }
    }
    void Select(std::initializer_list<int> indexes) { uitest::SelectOnly(indexes); }
    void SelectAll() { uitest::SelectAll(); }
    std::string Ini(const char* key) { return uitest::IniValue(key); }
    std::vector<std::string> BoxTexts() const { return uitest::BoxTexts(boxes); }

    TSeamScope seams;
    TempDir dir;
    std::vector<Box> boxes;
    std::vector<int> answers;
    std::vector<std::string> chosen, proposed, folders, filters, resultLines, shell;
    std::function<bool(TfrmImgFmt&)> fmtScript;
    std::function<void(TfrmTiView&)> titleScript;
    std::function<void(TfrmMovie&)> movieScript;
    std::function<void(TfrmHTML&)> htmlScript;
    uint32_t colour = 0;
    INT_PTR shellResult = 42;
    TfrmMain* main = nullptr;
    TStopWait* wait = nullptr;
};

// ---------------------------------------------------------------------------
// Title images

TEST(TitleImagePure, LevelsCaptionAndCutOut) {
    EXPECT_EQ(PositionFromSliceLevel(245), 11);
    EXPECT_EQ(PositionFromSliceLevel(40), 216);
    EXPECT_EQ(PositionFromSliceLevel(0), 0);
    EXPECT_EQ(SliceLevelFromPosition(0), 0);
    EXPECT_EQ(SliceLevelFromPosition(11), 245);
    EXPECT_EQ(SliceLevelFromPosition(255), 1);
    EXPECT_EQ(TitleCaption("Title Image", 6), "Title Image [ Image007  ]");

    // Two pixels a row (row padded to 8 bytes): luminance 100 and 200.
    std::string dib(40 + 8 * 2, '\0');
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 24;
    std::memcpy(dib.data(), &h, 40);
    auto* p = reinterpret_cast<uint8_t*>(dib.data());
    for (int row = 0; row < 2; ++row) {
        std::memset(p + 40 + row * 8, 100, 3);
        std::memset(p + 40 + row * 8 + 3, 200, 3);
        p[40 + row * 8 + 6] = 7; // padding stays
    }
    EXPECT_TRUE(CutOutBrightPixels(p, dib.size(), 200));
    EXPECT_EQ(p[40], 100);
    EXPECT_EQ(p[43], 255);
    EXPECT_EQ(p[48 + 5], 255);
    EXPECT_EQ(p[46], 7);
    // A block shorter than its header says, or not 24 bits: untouched.
    EXPECT_FALSE(CutOutBrightPixels(p, dib.size() - 1, 1));
    h.biBitCount = 32;
    std::memcpy(dib.data(), &h, 40);
    EXPECT_FALSE(CutOutBrightPixels(p, dib.size(), 1));
    EXPECT_EQ(p[40], 100);
}

TEST_F(Media, TitleDialogLevelsMovesPreviewAndCard) {
    AddSolid({0x202020, 0xF0F0F0, 0x808080, 0x101010, 0x303030, 0x404040, 0x505050, 0x606060,
              0x707070});
    // Album numbers 2, 5 and 9; the picture at 5 came from a title file of level 40.
    g_Flames->Item(4)->sliceLevel = 40;
    Select({1, 4, 8});
    std::vector<std::string> seen;
    bool prevOn = true, nextOn = false, shown = false;
    int position = -1, stored = -1;
    titleScript = [&](TfrmTiView& t) {
        seen.push_back(t.Caption());
        prevOn = t.btnPrev->Enabled();
        nextOn = t.btnNext->Enabled();
        shown = t.pbImg->Visible() && t.PreviewBits != nullptr;
        position = t.tbSlice->Position();
        t.btnNext->Click();
        seen.push_back(t.Caption());
        stored = t.tbSlice->Position();
        EXPECT_TRUE(t.btnPrev->Enabled());
        t.btnNext->Click();
        seen.push_back(t.Caption());
        EXPECT_FALSE(t.btnNext->Enabled());
        // Track bar to 0: level 0, as without cutting-out.
        t.tbSlice->SetPosition(0);
        t.tbSliceChange(t.tbSlice);
        EXPECT_EQ(t.SliceLevel[8], 0);
        // Cancel.
        t.btnCancel->Click();
    };
    frmTiView->ShowModal();
    const std::string base = Text("TI_TITLE");
    EXPECT_THAT(seen, ElementsAre(base + " [ Image002  ]", base + " [ Image005  ]",
                                  base + " [ Image009  ]"));
    EXPECT_FALSE(prevOn);
    EXPECT_TRUE(nextOn);
    EXPECT_TRUE(shown);
    EXPECT_EQ(position, 11);
    EXPECT_EQ(stored, 216);
    EXPECT_TRUE(frmTiView->Cancelled);
    EXPECT_EQ(frmTiView->PreviewDib, nullptr) << "the close frees the preview";

    // The preview: the dark picture shows over the frame; cut-out pixels at
    // and above the level let the frame through.
    Select({0});
    uint32_t inside = 0, frame = 0;
    titleScript = [&](TfrmTiView& t) {
        ASSERT_NE(t.PreviewBits, nullptr);
        EXPECT_EQ(t.PreviewWidth, 320);
        EXPECT_EQ(t.PreviewHeight, 240);
        const uint8_t* q = t.PreviewBits + 40 + 120 * 960 + 160 * 3;
        inside = (q[2] << 16) | (q[1] << 8) | q[0];
        t.SliceLevel[0] = 1; // everything cut out
        t.MakeCutOut();
        q = t.PreviewBits + 40 + 120 * 960 + 160 * 3;
        frame = (q[2] << 16) | (q[1] << 8) | q[0];
        t.btnCancel->Click();
    };
    frmTiView->ShowModal();
    EXPECT_NEAR(static_cast<int>(inside & 0xFF), 0x20, 4);
    EXPECT_NE(frame, inside);
    EXPECT_NE(frame, 0xFFFFFFu);

    // The card check: a fixed disk is no card; a card without \TITLES asks,
    // No keeps the dialog, Yes makes the folder and closes with the keys.
    RemoveTree(std::string(Card) + "\\TITLES");
    boxes.clear();
    answers = {IDNO, IDYES};
    titleScript = [&](TfrmTiView& t) {
        t.DriveBox->SetDrive('c');
        t.btnOk->Click();
        EXPECT_TRUE(t.Cancelled);
        t.DriveBox->SetDrive('r');
        t.btnOk->Click();
        EXPECT_TRUE(t.Cancelled);
        t.btnOk->Click();
    };
    frmTiView->ShowModal();
    EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_NOTCARD"),
                                        Text("MSG_NOTIFOLDER1") + "\n" + Text("MSG_NOTIFOLDER2"),
                                        Text("MSG_NOTIFOLDER1") + "\n" + Text("MSG_NOTIFOLDER2")));
    EXPECT_FALSE(frmTiView->Cancelled);
    EXPECT_EQ(frmTiView->TitleFolder, "r:\\TITLES");
    EXPECT_TRUE(FileName("r:\\TITLES\\x").CheckDir(false));
    EXPECT_EQ(Ini(ini::TITLE), "r");
    EXPECT_EQ(Ini(ini::TITLESIZE), "1");
    EXPECT_EQ(GetDriveTypeA("r:\\"), static_cast<UINT>(DRIVE_REMOVABLE))
        << "the test prefix has no card drive r: (scripts/wine-prefix makes it)";

    // Only Yes makes the folder: after a cancel or a box that could not show
    // (0, -1), as after No, the dialog stays and the card is left alone.
    for (const int answer : {IDCANCEL, 0, -1}) {
        SCOPED_TRACE(answer);
        RemoveTree(std::string(Card) + "\\TITLES");
        boxes.clear();
        answers = {answer};
        bool cancelled = false;
        titleScript = [&](TfrmTiView& t) {
            t.DriveBox->SetDrive('r');
            t.btnOk->Click();
            cancelled = t.Cancelled;
        };
        frmTiView->ShowModal();
        EXPECT_THAT(BoxTexts(),
                    ElementsAre(Text("MSG_NOTIFOLDER1") + "\n" + Text("MSG_NOTIFOLDER2")));
        EXPECT_TRUE(cancelled);
        EXPECT_FALSE(FileName("r:\\TITLES\\x").CheckDir(false));
    }
}

// "Next >" pressed with Space, Enter or the pointer greys while the next
// picture is built and comes back; the dialog keeps the keys meanwhile: Tab
// goes on from the form (here round to "Next >", where Space shows the last
// picture and Next greys for good), Enter presses OK (its card check), Esc
// cancels.
TEST_F(Media, TitleDialogKeysAfterTheFocusedNextGreys) {
    AddSolid({0x202020, 0x404040, 0x606060});
    SelectAll();
    const std::string base = Text("TI_TITLE");
    const struct {
        const char* how;
        WORD key; // 0: the pointer
    } presses[] = {{"Space", VK_SPACE}, {"Enter", VK_RETURN}, {"pointer", 0}};
    for (const auto& p : presses) {
        SCOPED_TRACE(p.how);
        boxes.clear();
        bool nextBack = false, tabReachedNext = false, lastGrey = false;
        HWND afterNext = nullptr, afterLast = nullptr;
        std::string caption;
        TModalResult result = mrNone;
        titleScript = [&](TfrmTiView& t) {
            const HWND next = t.btnNext->Handle();
            t.btnNext->SetFocus();
            if (p.key) {
                testsupport::PostKeyToFocus(p.key);
            } else {
                PostMessageA(next, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
                PostMessageA(next, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
            }
            Application->ProcessMessages();
            nextBack = t.btnNext->Enabled() && t.Caption() == base + " [ Image002  ]";
            afterNext = GetFocus();
            for (int i = 0; i < 20 && GetFocus() != next; ++i) {
                testsupport::PostKeyToFocus(VK_TAB);
                Application->ProcessMessages();
            }
            tabReachedNext = GetFocus() == next;
            testsupport::PostKeyToFocus(VK_SPACE);
            Application->ProcessMessages();
            caption = t.Caption();
            lastGrey = !t.btnNext->Enabled();
            afterLast = GetFocus();
            t.DriveBox->SetDrive('c');
            testsupport::PostKeyToFocus(VK_RETURN);
            Application->ProcessMessages();
            testsupport::PostKeyToFocus(VK_ESCAPE);
            Application->ProcessMessages();
            result = t.ModalResult;
        };
        frmTiView->ShowModal();
        EXPECT_TRUE(nextBack);
        EXPECT_EQ(afterNext, frmTiView->Handle()) << "the form keeps the focus";
        EXPECT_TRUE(tabReachedNext);
        EXPECT_EQ(caption, base + " [ Image003  ]");
        EXPECT_TRUE(lastGrey);
        EXPECT_EQ(afterLast, frmTiView->Handle());
        EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_NOTCARD"))) << "Enter pressed OK";
        EXPECT_EQ(result, mrCancel) << "Esc cancelled";
        EXPECT_TRUE(frmTiView->Cancelled);
    }
}

TEST_F(Media, TitleDialogWithoutFrameFileBuildsNoPreview) {
    AddSolid({0x404040});
    SelectAll();
    const std::string frame = ExeDir() + "\\QLN_TI.DAT", aside = ExeDir() + "\\QLN_TI.aside";
    ASSERT_TRUE(MoveFileA(frame.c_str(), aside.c_str()));
    bool timer = true, shown = true;
    titleScript = [&](TfrmTiView& t) {
        timer = t.Timer1->Enabled();
        shown = t.pbImg->Visible();
        t.btnCancel->Click();
    };
    frmTiView->ShowModal();
    MoveFileA(aside.c_str(), frame.c_str());
    EXPECT_FALSE(timer);
    EXPECT_FALSE(shown);
    EXPECT_EQ(frmTiView->PreviewDib, nullptr);
}

TEST_F(Media, TitleImagesOnTheCardRoundTrip) {
    ASSERT_EQ(GetDriveTypeA("r:\\"), static_cast<UINT>(DRIVE_REMOVABLE))
        << "the test prefix has no card drive r: (scripts/wine-prefix makes it)";
    const std::string titles = std::string(Card) + "\\TITLES";
    RemoveTree(titles);
    CreateDirectoryA(titles.c_str(), nullptr);
    // A title already on the card keeps its number.
    ASSERT_TRUE(WriteFileBytes(titles + "\\TITLE001.TTL", "old"));
    Add(MediaPath("testsrc.jpg"));
    AddSolid({0x102030}, 480, 640);
    Add(MediaPath("testsrc.jpg"));
    Select({0, 1});
    titleScript = [&](TfrmTiView& t) {
        t.DriveBox->SetDrive('r');
        t.SliceLevel[0] = 200;
        t.SliceLevel[1] = 0;
        t.btnOk->Click();
    };
    main->mnuTitleImage->Click();
    EXPECT_THAT(boxes, ::testing::IsEmpty());
    EXPECT_THAT(Files(titles), ElementsAre("TITLE001.TTL", "TITLE002.TTL", "TITLE003.TTL"));
    std::string old;
    ReadFileBytes(titles + "\\TITLE001.TTL", old);
    EXPECT_EQ(old, "old");
    ASSERT_EQ(resultLines.size(), 2u);
    EXPECT_NE(resultLines[0].find("001"), std::string::npos);
    EXPECT_NE(resultLines[0].find("TITLE002"), std::string::npos);
    EXPECT_NE(resultLines[1].find("TITLE003"), std::string::npos);
    EXPECT_EQ(g_ImageOpe->DcfInfo, nullptr);

    // Read back as title items: the level comes from the maker note.
    const int before = g_Flames->count;
    Add(titles + "\\TITLE002.TTL");
    Add(titles + "\\TITLE003.TTL");
    EXPECT_EQ(g_Flames->Item(before)->sliceLevel, 200);
    EXPECT_EQ(g_Flames->Item(before + 1)->sliceLevel, 0);
    EXPECT_EQ(g_Flames->Item(before)->width, 1280);
    EXPECT_EQ(g_Flames->Item(before)->height, 960);

    // For the independent check.
    const std::string out = ExeDir() + "\\out";
    CreateDirectoryA(out.c_str(), nullptr);
    std::ofstream list(out + "\\titles.txt", std::ios::trunc);
    for (auto [name, level] : {std::pair{"TITLE002.TTL", 200}, std::pair{"TITLE003.TTL", 0}}) {
        CopyFileA((titles + "\\" + name).c_str(), (out + "\\" + name).c_str(), FALSE);
        list << name << "|" << level << "\n";
    }

    // A card that cannot take the files: the error, nothing listed, and the
    // engine keeps no pointer to the command's DCF block.
    RemoveTree(titles);
    boxes.clear();
    resultLines.clear();
    titleScript = [&](TfrmTiView& t) {
        t.DriveBox->SetDrive('r');
        t.btnOk->Click();
        // The folder goes between the dialog and the export.
        RemoveDirectoryA(titles.c_str());
    };
    answers = {IDYES};
    main->mnuTitleImage->Click();
    EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_NOTIFOLDER1") + "\n" + Text("MSG_NOTIFOLDER2"),
                                        Text("MSG_SAVE_ERR")));
    EXPECT_THAT(resultLines, ::testing::IsEmpty());
    EXPECT_EQ(g_ImageOpe->DcfInfo, nullptr);
}

// ---------------------------------------------------------------------------
// The multi-image sheet

TEST(MultiImagePure, FitAndLineColours) {
    // 4:3 in a 79 x 61 panel overhangs: 81 x 61.
    EXPECT_EQ(FitCellSize(79, 61, 640, 480).cx, 81);
    EXPECT_EQ(FitCellSize(79, 61, 640, 480).cy, 61);
    EXPECT_EQ(FitCellSize(119, 92, 480, 640).cx, 69);
    EXPECT_EQ(FitCellSize(119, 92, 800, 300).cy, 44);
    EXPECT_EQ(FitCellSize(59, 45, 0, 0).cx, 59);
    EXPECT_EQ(GridLineColor(0x808080), 0xFFFFFFu);
    EXPECT_EQ(GridLineColor(0x000000), 0xFFFFFFu);
    EXPECT_EQ(GridLineColor(0xFFFFFF), 0x000000u);
    EXPECT_EQ(GridLineColor(0x123456), 0xEDCBA9u);
    EXPECT_FALSE(DropAllowed("C:\\a\\b.QKA"));
    EXPECT_FALSE(DropAllowed("C:\\a\\b.wta"));
    EXPECT_TRUE(DropAllowed("C:\\a\\b.jpg"));
}

TEST_F(Media, SheetCellsLayoutsMenusAndEdits) {
    std::vector<uint32_t> colours;
    for (int i = 0; i < 20; ++i)
        colours.push_back(0x010101u * static_cast<uint32_t>(i * 10 + 20));
    AddSolid(colours);
    Select({0, 1, 2, 3});
    main->mnuMulti->Click();
    ASSERT_TRUE(frmMltImg->Showing());
    EXPECT_FALSE(main->mnuFile->Enabled());
    EXPECT_FALSE(main->mnuExport->Enabled());
    EXPECT_EQ(frmMltImg->cellCount, 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(frmMltImg->cells[i].Empty(), i >= 4) << i;
    EXPECT_EQ(frmMltImg->cells[2].sourceIndex, 2);
    EXPECT_STREQ(frmMltImg->cells[2].pictureFile, g_Flames->Item(2)->albumFile);

    // Cell sizes and pitches of the three layouts.
    struct {
        int n, w, h, pitchX, pitchY;
    } layouts[] = {{2, 119, 92, 120, 93}, {3, 79, 61, 80, 62}, {4, 59, 45, 60, 46}};
    for (auto l : layouts) {
        frmMltImg->cbNum->SetItemIndex(l.n - 2);
        frmMltImg->cbNumChange(frmMltImg->cbNum);
        EXPECT_EQ(frmMltImg->cellCount, l.n * l.n);
        const TPanel* last = frmMltImg->cellPanels[l.n * l.n - 1];
        EXPECT_EQ(last->Width(), l.w);
        EXPECT_EQ(last->Height(), l.h);
        EXPECT_EQ(last->Left(), l.pitchX * (l.n - 1) + 1);
        EXPECT_EQ(last->Top(), l.pitchY * (l.n - 1) + 1);
        EXPECT_EQ(frmMltImg->vLines[0]->Left(), l.pitchX);
        EXPECT_EQ(frmMltImg->vLines[l.n - 2]->Visible(), true);
        if (l.n < 4) {
            EXPECT_FALSE(frmMltImg->cellPanels[l.n * l.n]->Visible());
        }
    }
    // 3 x 3: a 4:3 picture overhangs its 79 x 61 panel.
    frmMltImg->SetCellCount(3);
    EXPECT_EQ(frmMltImg->cellImages[0]->Width(), 81);
    EXPECT_EQ(frmMltImg->cellImages[0]->Left(), -1);

    // Background and lines.
    colour = 0x808080;
    frmMltImg->btnBColor->Click();
    EXPECT_EQ(frmMltImg->backColor, 0x808080u);
    EXPECT_EQ(static_cast<uint32_t>(frmMltImg->vLines[0]->Pen()->Color()), 0xFFFFFFu);

    // Dragging cell 0 onto cell 5 copies; Delete clears cell 1.
    frmMltImg->CellDragDrop(frmMltImg->cellPanels[5], frmMltImg->cellImages[0], 1, 1);
    EXPECT_STREQ(frmMltImg->cells[5].pictureFile, frmMltImg->cells[0].pictureFile);
    EXPECT_FALSE(frmMltImg->cells[0].Empty());
    frmMltImg->pmMulti->PopupComponent = frmMltImg->cellImages[1];
    frmMltImg->pmDelete->Click();
    EXPECT_TRUE(frmMltImg->cells[1].Empty());
    EXPECT_EQ(frmMltImg->cells[1].sourceIndex, -1);

    frmMltImg->btnClose->Click();
    EXPECT_TRUE(main->mnuFile->Enabled());
    EXPECT_TRUE(main->mnuExport->Enabled());

    // Twenty selected: the first sixteen are taken, each show starts at 9
    // cells and keeps the colour.
    SelectAll();
    main->mnuMulti->Click();
    EXPECT_EQ(frmMltImg->cellCount, 9);
    EXPECT_EQ(frmMltImg->backColor, 0x808080u);
    EXPECT_EQ(frmMltImg->cells[15].sourceIndex, 15);
    EXPECT_FALSE(frmMltImg->cellPanels[15]->Visible());
    frmMltImg->Close();
}

TEST_F(Media, SheetDropsFillCellsAndRefuseAlbumFiles) {
    AddSolid({0xFF0000, 0x00FF00});
    SelectAll();
    main->mnuMulti->Click();
    ASSERT_TRUE(frmMltImg->Showing());
    std::vector<std::string> dropped;
    for (int i = 0; i < 3; ++i) {
        dropped.push_back(dir / ("drop" + std::to_string(i) + ".bmp"));
        ASSERT_TRUE(WriteFileBytes(dropped.back(), SolidBmp(40, 30, 0, 0, 50 * i)));
    }
    // Cell 7 of 3 x 3 (row 2, column 1), in the window's client coordinates.
    const POINT onCell7{10 + 81 + 20, 10 + 125 + 20};
    SendMessageA(frmMltImg->Handle(), WM_DROPFILES,
                 reinterpret_cast<WPARAM>(MakeDrop(dropped, onCell7)), 0);
    for (int c : {7, 8, 9}) {
        EXPECT_FALSE(frmMltImg->cells[c].Empty()) << c;
        EXPECT_EQ(frmMltImg->cells[c].sourceIndex, -1);
        EXPECT_EQ(frmMltImg->cells[c].width, 40u);
    }
    EXPECT_TRUE(frmMltImg->cells[6].Empty());
    EXPECT_FALSE(frmMltImg->cellPanels[9]->Visible());
    EXPECT_EQ(g_Flames->count, 2) << "dropped pictures never join the album";

    // An album file of one picture: refused, and the album stays as it was.
    const std::string package = dir / "one.qka";
    std::vector<std::string> one = {g_Flames->Item(0)->albumFile};
    ASSERT_TRUE(g_ImageOpe->WriteAlbumPackage(package, &one));
    ASSERT_EQ(g_ImageOpe->CountImages(package), 1);
    const std::string first = g_Flames->Item(0)->albumFile;
    boxes.clear();
    answers = {IDYES, IDYES};
    const POINT onCell4{10 + 81 + 20, 10 + 63 + 20};
    SendMessageA(frmMltImg->Handle(), WM_DROPFILES,
                 reinterpret_cast<WPARAM>(MakeDrop({package}, onCell4)), 0);
    EXPECT_THAT(boxes, ::testing::IsEmpty());
    EXPECT_TRUE(frmMltImg->cells[4].Empty());
    EXPECT_EQ(g_Flames->count, 2);
    EXPECT_EQ(g_Flames->Item(0)->albumFile, first);
    EXPECT_TRUE(FileExists(first));

    // While the sheet window takes no files in (disabled, as under a box or a
    // dialog, or while work runs) a drop on a cell is refused, and its list
    // is released all the same.
    const struct {
        const char* name;
        std::function<void(bool)> hold;
    } holds[] = {
        {"disabled", [](bool on) { EnableWindow(frmMltImg->Handle(), !on); }},
        {"work running",
         [](bool on) { SendMessageA(frmWait->Handle(), on ? WM_WAITOPEN : WM_WAITCLOSE, 0, 1); }},
    };
    for (const auto& h : holds) {
        SCOPED_TRACE(h.name);
        h.hold(true);
        HGLOBAL list = MakeDrop({dropped[0]}, onCell4);
        SendMessageA(frmMltImg->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(list), 0);
        h.hold(false);
        EXPECT_TRUE(frmMltImg->cells[4].Empty());
        EXPECT_EQ(GlobalFlags(list), static_cast<UINT>(GMEM_INVALID_HANDLE)) << "not released";
    }

    // A drop over no cell (the sheet's margin) goes nowhere.
    SendMessageA(frmMltImg->Handle(), WM_DROPFILES,
                 reinterpret_cast<WPARAM>(MakeDrop({dropped[0]}, POINT{300, 100})), 0);
    for (int c = 10; c < 16; ++c)
        EXPECT_TRUE(frmMltImg->cells[c].Empty()) << c;
    frmMltImg->Close();
}

TEST_F(Media, SheetComposedInEachLayout) {
    const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF};
    AddSolid(colours);
    SelectAll();
    main->mnuMulti->Click();
    colour = 0x000000;
    frmMltImg->btnBColor->Click();
    const int W = 640, H = 480;
    fmtScript = [&](TfrmImgFmt& d) {
        d.SetFormat(1);
        d.TargetWidth = W;
        d.TargetHeight = H;
        return true;
    };
    for (int n = 2; n <= 4; ++n) {
        frmMltImg->SetCellCount(n);
        const std::string path = dir / ("sheet" + std::to_string(n) + ".bmp");
        chosen = {path};
        frmMltImg->btnSave->Click();
        Pixels px(path);
        ASSERT_TRUE(px.Ok()) << path;
        EXPECT_EQ(px.Width(), W);
        EXPECT_EQ(px.Height(), H);
        const int cw = W / n, ch = H / n;
        for (int p = 0; p < n * n; ++p) {
            const int x0 = (p % n) * cw, y0 = (p / n) * ch;
            const uint32_t want = p < static_cast<int>(colours.size()) ? colours[p] : 0;
            // The cell's rectangle, inside by 3 pixels, is its picture; an
            // empty cell is background.
            for (auto [x, y] : {std::pair{x0 + 3, y0 + 3}, std::pair{x0 + cw - 4, y0 + 3},
                                std::pair{x0 + 3, y0 + ch - 4}, std::pair{x0 + cw - 4, y0 + ch - 4},
                                std::pair{x0 + cw / 2, y0 + ch / 2}})
                EXPECT_EQ(px.At(x, y), want) << "n " << n << " cell " << p << " at " << x << "," << y;
        }
    }
    EXPECT_EQ(Ini(ini::MULTIIMAGE), dir.Path());
    EXPECT_THAT(boxes, ::testing::IsEmpty());
    frmMltImg->Close();
}

// The composition holds the main thread from its first step to its last: the
// progress window must stand drawn, text, Stop and all, when it opens, not
// show what lay on the screen before it (the Save As dialog just closed).
TEST_F(Media, SheetProgressWindowIsDrawnWhenItOpens) {
    using testsupport::WindowPixels;
    Seams().ExecuteDialog = SystemSeams().ExecuteDialog;
    AddSolid({0xFF0000, 0x00FF00});
    SelectAll();
    main->mnuMulti->Click();
    fmtScript = [&](TfrmImgFmt& d) {
        d.SetFormat(1);
        d.TargetWidth = 640;
        d.TargetHeight = 480;
        return true;
    };
    int opened = 0;
    std::string differences;
    size_t colours = 0;
    wait->AtOpen = [&] {
        ++opened;
        const WindowPixels shown = WindowPixels::Of(wait->Handle());
        const WindowPixels full = WindowPixels::Repainted(wait->Handle());
        differences = shown.DifferencesFrom(full);
        colours = full.Colours();
    };
    for (const char* name : {"first.bmp", "second.bmp"}) {
        SCOPED_TRACE(name);
        {
            testsupport::FileDialogUser user({dir / name});
            frmMltImg->btnSave->Click();
            EXPECT_EQ(user.errors(), std::vector<std::string>());
        }
        EXPECT_TRUE(FileExists(dir / name));
        EXPECT_EQ(opened, 1);
        EXPECT_GT(colours, 2u);
        EXPECT_EQ(differences, "");
        opened = 0;
    }
    wait->AtOpen = nullptr;
    frmMltImg->Close();
}

TEST_F(Media, SheetSaveNamesQuestionsStopAndFailure) {
    AddSolid({0xFF0000});
    SelectAll();
    main->mnuMulti->Click();
    // JPEG: the proposed name, the extension rule.
    chosen = {dir / "a.JPEG"};
    frmMltImg->btnSave->Click();
    EXPECT_THAT(proposed, ElementsAre("MLTIMG001"));
    EXPECT_THAT(filters, ElementsAre("JPEG|*.jpg jpg"));
    EXPECT_TRUE(FileExists(dir / "a.jpg"));
    EXPECT_EQ(Ini(ini::MULTIIMAGE), dir.Path());
    chosen = {dir / "b.JPG"};
    frmMltImg->btnSave->Click();
    EXPECT_THAT(Files(dir.Path(), "b.*"), ElementsAre("b.JPG"));

    // Only Yes to the overwrite question writes: after No, a cancel or a box
    // that could not show (0, -1), the file and the remembered folder stay.
    TempDir other;
    ASSERT_TRUE(WriteFileBytes(dir / "a.jpg", "old"));
    g_Profile->WriteString(ini::INIT, ini::MULTIIMAGE, other.Path());
    const struct {
        const char* what;
        int answer;
    } refusals[] = {{"No", IDNO}, {"cancel", IDCANCEL}, {"failed box", 0}, {"failed box (-1)", -1}};
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        boxes.clear();
        chosen = {dir / "a.jpg"};
        answers = {r.answer};
        frmMltImg->btnSave->Click();
        EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_SAVEOW1") + "\n" + Text("MSG_SAVEOW2")));
        std::string after;
        ReadFileBytes(dir / "a.jpg", after);
        EXPECT_TRUE(after == "old") << "the sheet was written over the file";
        EXPECT_EQ(Ini(ini::MULTIIMAGE), other.Path());
        EXPECT_EQ(folders.back(), other.Path());
    }
    chosen = {dir / "a.jpg"};
    answers = {IDYES};
    frmMltImg->btnSave->Click();
    std::string written;
    ReadFileBytes(dir / "a.jpg", written);
    EXPECT_TRUE(written != "old") << "Yes wrote no sheet";
    EXPECT_EQ(Ini(ini::MULTIIMAGE), dir.Path());
    g_Profile->WriteString(ini::INIT, ini::MULTIIMAGE, other.Path());

    // Stop: nothing written, the progress window gone, no message.
    boxes.clear();
    wait->StopAtOpen = true;
    chosen = {dir / "stopped.jpg"};
    frmMltImg->btnSave->Click();
    wait->StopAtOpen = false;
    EXPECT_FALSE(FileExists(dir / "stopped.jpg"));
    EXPECT_FALSE(wait->Visible());
    EXPECT_THAT(boxes, ::testing::IsEmpty());
    EXPECT_EQ(Ini(ini::MULTIIMAGE), other.Path());

    // A folder that cannot take the file: said so, nothing remembered.
    boxes.clear();
    chosen = {dir / "gone\\x.jpg"};
    frmMltImg->btnSave->Click();
    EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_SAVE_ERR")));
    EXPECT_EQ(Ini(ini::MULTIIMAGE), other.Path());
    frmMltImg->Close();
}

// ---------------------------------------------------------------------------
// E-mail

class MailCount {
public:
    explicit MailCount(DWORD times) {
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\WYQ\\Kivu", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key_, nullptr);
        DWORD size = sizeof saved_;
        had_ = RegQueryValueExA(key_, "TIMES", nullptr, nullptr, reinterpret_cast<BYTE*>(&saved_),
                                &size) == ERROR_SUCCESS;
        RegSetValueExA(key_, "TIMES", 0, REG_DWORD, reinterpret_cast<BYTE*>(&times), sizeof times);
    }
    ~MailCount() {
        if (had_)
            RegSetValueExA(key_, "TIMES", 0, REG_DWORD, reinterpret_cast<BYTE*>(&saved_),
                           sizeof saved_);
        else
            RegDeleteValueA(key_, "TIMES");
        RegCloseKey(key_);
    }

private:
    HKEY key_ = nullptr;
    DWORD saved_ = 0;
    bool had_ = false;
};

std::string ShortOf(const std::string& path) {
    char b[MAX_PATH] = {};
    GetShortPathNameA(path.c_str(), b, MAX_PATH);
    return b;
}

TEST_F(Media, MailListsShortPathsAndStartsTheSender) {
    Add(MediaPath("testsrc.jpg"));
    Add(MediaPath("yuv-testsrc43.yuv"));
    Add(MediaPath("testsrc.jpg"));
    Select({0, 1});
    {
        // Three senders run (one's instance mutex, held here, says some do).
        MailCount three(3);
        HANDLE running = CreateMutexA(nullptr, FALSE, "MailSenderInstance");
        ASSERT_NE(running, nullptr);
        main->mnuMail->Click();
        CloseHandle(running);
        EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_MAILOVER")));
        EXPECT_THAT(shell, ::testing::IsEmpty());
        // With no sender running the count was left by senders that ended
        // without counting themselves out: it stops nothing.
        boxes.clear();
        main->mnuMail->Click();
        EXPECT_THAT(boxes, ::testing::IsEmpty());
        EXPECT_EQ(shell.size(), 1u);
        EXPECT_EQ(TfrmMain::ReadMailCount(), 3u);
    }
    boxes.clear();
    shell.clear();
    {
        MailCount two(2);
        EXPECT_EQ(TfrmMain::ReadMailCount(), 2u);
    }
    const std::string list = ExeDir() + "\\IMG_LIST.DAT";
    DeleteFileA(list.c_str());
    main->mnuMail->Click();
    EXPECT_THAT(boxes, ::testing::IsEmpty());
    const std::string bmp = FileName(g_Flames->Item(1)->albumFile).GetPathNoExt() + ".bmp";
    EXPECT_TRUE(FileExists(bmp));
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(list, bytes));
    EXPECT_EQ(bytes, ShortOf(g_Flames->Item(0)->albumFile) + "\r\n" + ShortOf(bmp) + "\r\n");
    EXPECT_THAT(shell, ElementsAre("open|" + ExeDir() + "\\WYQ_KIVU.EXE|-f " + ShortOf(list) +
                                   "|" + std::to_string(SW_HIDE)));

    // A sender that does not start is said so.
    shellResult = 2;
    main->mnuMail->Click();
    EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_MAILERR")));

    // A capture whose bitmap cannot be made is left out, and said so.
    boxes.clear();
    shell.clear();
    shellResult = 42;
    ASSERT_TRUE(WriteFileBytes(g_Flames->Item(1)->albumFile, "broken"));
    DeleteFileA(bmp.c_str());
    main->mnuMail->Click();
    EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_MAILSKIP")));
    ASSERT_TRUE(ReadFileBytes(list, bytes));
    EXPECT_EQ(bytes, ShortOf(g_Flames->Item(0)->albumFile) + "\r\n");
    EXPECT_EQ(shell.size(), 1u);
    // Nothing left to send: nothing started.
    boxes.clear();
    shell.clear();
    Select({1});
    main->mnuMail->Click();
    EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_MAILSKIP")));
    EXPECT_THAT(shell, ::testing::IsEmpty());
}

TEST_F(Media, MailStartsTheProgramBesideWithItsCommandLine) {
    // The stand-in beside the test program records its command line.
    const std::string log = ExeDir() + "\\args.txt";
    DeleteFileA(log.c_str());
    ASSERT_TRUE(CopyFileA((ExeDir() + "\\recorder.exe").c_str(),
                          (ExeDir() + "\\WYQ_KIVU.EXE").c_str(), FALSE));
    Seams().ShellExecute = SystemSeams().ShellExecute;
    Add(MediaPath("testsrc.jpg"));
    SelectAll();
    main->mnuMail->Click();
    EXPECT_THAT(boxes, ::testing::IsEmpty());
    std::string args;
    for (int i = 0; i < 1000 && !ReadFileBytes(log, args); ++i)
        Sleep(20);
    const std::string list = ShortOf(ExeDir() + "\\IMG_LIST.DAT");
    EXPECT_NE(args.find(" -f " + list), std::string::npos) << args;
    EXPECT_EQ(args.substr(args.size() - list.size()), list);
}

} // namespace

namespace {

// The whole hand-over with the real mail sender beside the program and the
// fake MAPI32.DLL beside it: the sender reads the list and sends exactly
// those files.
TEST_F(Media, MailHandsTheFilesToTheSender) {
    const std::string beside = ExeDir() + "\\WYQ_KIVU.EXE";
    const std::string recorder = ExeDir() + "\\recorder.exe";
    ASSERT_TRUE(CopyFileA((ExeDir() + "\\sender\\WYQ_Kivu.exe").c_str(), beside.c_str(), FALSE));
    struct Restore {
        std::string from, to;
        ~Restore() {
            SetEnvironmentVariableA("FAKEMAPI_LOG", nullptr);
            // The sender's file is free once its process has ended.
            for (int i = 0; i < 1500 && !CopyFileA(from.c_str(), to.c_str(), FALSE); ++i)
                Sleep(20);
        }
    } restore{recorder, beside};
    const std::string log = dir / "mapi.log";
    SetEnvironmentVariableA("FAKEMAPI_LOG", log.c_str());
    Seams().ShellExecute = SystemSeams().ShellExecute;
    Add(MediaPath("testsrc.jpg"));
    Add(MediaPath("yuv-testsrc43.yuv"));
    SelectAll();
    main->mnuMail->Click();
    EXPECT_THAT(boxes, ::testing::IsEmpty());
    std::string text;
    for (int i = 0; i < 3000 && text.find("MAPILogoff") == std::string::npos; ++i) {
        Sleep(20);
        ReadFileBytes(log, text);
    }
    ASSERT_NE(text.find("MAPISendMail"), std::string::npos) << text;
    const std::string bmp = FileName(g_Flames->Item(1)->albumFile).GetPathNoExt() + ".bmp";
    auto longPath = [](const std::string& p) {
        char b[MAX_PATH] = {};
        GetLongPathNameA(p.c_str(), b, MAX_PATH);
        return AnsiLowerCase(b);
    };
    std::vector<std::string> sent;
    size_t at = 0;
    while ((at = text.find(" file position=", at)) != std::string::npos) {
        const size_t q = text.find("path=\"", at) + 6;
        sent.push_back(longPath(text.substr(q, text.find('"', q) - q)));
        at = q;
    }
    EXPECT_THAT(sent, ElementsAre(longPath(g_Flames->Item(0)->albumFile), longPath(bmp)));
}

} // namespace

namespace {

// ---------------------------------------------------------------------------
// Movie and HTML album

// The frames of an uncompressed AVI: width, height and each frame's bytes.
struct AviFrames {
    int width = 0, height = 0;
    std::vector<std::string> frames;
};

AviFrames ReadAvi(const std::string& path) {
    AviFrames a;
    std::string b;
    if (!ReadFileBytes(path, b) || b.size() < 12 || b.compare(0, 4, "RIFF") != 0)
        return a;
    auto u32 = [&](size_t at) {
        return at + 4 <= b.size() ? static_cast<uint32_t>(static_cast<uint8_t>(b[at]) |
                                                          static_cast<uint8_t>(b[at + 1]) << 8 |
                                                          static_cast<uint8_t>(b[at + 2]) << 16 |
                                                          static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24)
                                  : 0u;
    };
    // Walks chunks from at to end, going into LIST chunks.
    std::function<void(size_t, size_t)> walk = [&](size_t at, size_t end) {
        while (at + 8 <= end) {
            const std::string id = b.substr(at, 4);
            const uint32_t size = u32(at + 4);
            if (at + 8 + size > end)
                return;
            if (id == "LIST")
                walk(at + 12, at + 8 + size);
            else if (id == "strf" && size >= 40 && a.width == 0) {
                a.width = static_cast<int>(u32(at + 8 + 4));
                a.height = static_cast<int>(u32(at + 8 + 8));
            } else if (id.compare(2, 2, "db") == 0 || id.compare(2, 2, "dc") == 0)
                a.frames.push_back(b.substr(at + 8, size));
            at += 8 + size + (size & 1);
        }
    };
    walk(12, b.size());
    return a;
}

uint32_t FramePixel(const AviFrames& a, size_t frame, int x, int y) {
    const int row = (a.width * 3 + 3) & ~3;
    const std::string& f = a.frames[frame];
    const size_t at = static_cast<size_t>(a.height - 1 - y) * row + x * 3;
    return (static_cast<uint8_t>(f[at + 2]) << 16) | (static_cast<uint8_t>(f[at + 1]) << 8) |
           static_cast<uint8_t>(f[at]);
}

TEST_F(Media, MovieFramesBarsWorkFilesAndFailure) {
    AddSolid({0xFF0000}, 640, 480);
    AddSolid({0x0000FF}, 480, 640);
    SelectAll();
    movieScript = [](TfrmMovie& m) {
        m.cbSize->SetItemIndex(1); // 160 x 120
        m.SetBackColor(0x00FF00);
        // Uncompressed frames: Wine's compressors take no 24-bit input.
        m.Fourcc = 0;
    };
    chosen = {dir / "trip.avi"};
    answers = {IDYES};
    main->mnuMovie->Click();
    EXPECT_THAT(filters, ElementsAre(Text("FD_MOVIE") + "|*.avi AVI"));
    EXPECT_THAT(proposed, ElementsAre(::testing::EndsWith("MOVIE001.AVI")));
    EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_PLAYMOVIE")));
    const std::string movie = dir / "trip.AVI";
    EXPECT_THAT(shell, ElementsAre("|" + movie + "||" + std::to_string(SW_SHOWNORMAL)));
    EXPECT_EQ(Ini(ini::MOVIE), dir.Path());
    EXPECT_THAT(Files(ExeDir(), "MVTMP*"), ::testing::IsEmpty());
    const AviFrames avi = ReadAvi(movie);
    ASSERT_EQ(avi.frames.size(), 2u);
    EXPECT_EQ(avi.width, 160);
    EXPECT_EQ(avi.height, 120);
    EXPECT_EQ(FramePixel(avi, 0, 80, 60), 0xFF0000u);
    EXPECT_EQ(FramePixel(avi, 0, 2, 60), 0xFF0000u);
    // The upright picture: bars of the back colour left and right.
    EXPECT_EQ(FramePixel(avi, 1, 80, 60), 0x0000FFu);
    EXPECT_EQ(FramePixel(avi, 1, 2, 60), 0x00FF00u);
    EXPECT_EQ(FramePixel(avi, 1, 157, 60), 0x00FF00u);
    // For the independent check.
    const std::string out = ExeDir() + "\\out";
    CreateDirectoryA(out.c_str(), nullptr);
    CopyFileA(movie.c_str(), (out + "\\movie.avi").c_str(), FALSE);

    // A destination that cannot be written: the error, and still no frames.
    boxes.clear();
    shell.clear();
    chosen = {dir / "gone\\x.avi"};
    main->mnuMovie->Click();
    EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_SAVE_ERR")));
    EXPECT_THAT(shell, ::testing::IsEmpty());
    EXPECT_THAT(Files(ExeDir(), "MVTMP*"), ::testing::IsEmpty());
    EXPECT_EQ(Ini(ini::MOVIE), dir.Path());

    // Stop during the frames: the error, no movie, no frames left.
    boxes.clear();
    wait->StopAtOpen = true;
    chosen = {dir / "stopped.avi"};
    main->mnuMovie->Click();
    wait->StopAtOpen = false;
    EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_SAVE_ERR")));
    EXPECT_FALSE(FileExists(dir / "stopped.AVI"));
    EXPECT_THAT(Files(ExeDir(), "MVTMP*"), ::testing::IsEmpty());
}

// Started through a shortcut or the file association, the program's current
// folder is another one: the frames, written beside the program, still go.
TEST_F(Media, MovieFramesGoWhenTheCurrentFolderIsElsewhere) {
    AddSolid({0xFF0000, 0x0000FF}, 64, 48);
    SelectAll();
    movieScript = [](TfrmMovie& m) { m.Fourcc = 0; };
    TempDir elsewhere;
    char before[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, before);
    struct Restore {
        std::string folder;
        ~Restore() { SetCurrentDirectoryA(folder.c_str()); }
    } restore{before};
    ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.Path().c_str()));
    // Every run, also a failed one, leaves no frame behind.
    for (const std::string& movie : {dir / "a.avi", dir / "gone\\b.avi", dir / "c.avi"}) {
        SCOPED_TRACE(movie);
        boxes.clear();
        chosen = {movie};
        answers = {IDNO};
        main->mnuMovie->Click();
        EXPECT_THAT(Files(ExeDir(), "MVTMP*"), ::testing::IsEmpty());
        EXPECT_THAT(Files(elsewhere.Path()), ::testing::IsEmpty());
    }
    EXPECT_EQ(ReadAvi(dir / "c.AVI").frames.size(), 2u);
}

// A save's name keeps what comes before its first dot: the extension rule,
// and for the HTML album the name of its pages and their folder; the
// overwrite question is about the file written.
TEST_F(Media, MovieAndHtmlNamesWithSeveralDots) {
    AddSolid({0xFF0000}, 64, 48);
    SelectAll();
    movieScript = [](TfrmMovie& m) { m.Fourcc = 0; };
    const std::string overwrite = Text("MSG_SAVEOW1") + "\n" + Text("MSG_SAVEOW2");
    ASSERT_TRUE(WriteFileBytes(dir / "my.AVI", "old"));
    ASSERT_TRUE(WriteFileBytes(dir / "my.htm", "old"));
    const std::string pages = dir / "my";
    struct Case {
        const char* what;
        std::function<void()> command;
        const char* typed;
        const char* written;
    };
    const Case cases[] = {
        {"movie", [&] { main->mnuMovie->Click(); }, "my.trip.mov", "my.AVI"},
        {"html", [&] { main->mnuHTML->Click(); }, "my.trip.htm", "my.htm"},
        {"html with .html", [&] { main->mnuHTML->Click(); }, "my.trip.html", "my.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No: nothing written, no folder made.
        boxes.clear();
        chosen = {dir / c.typed};
        answers = {IDNO};
        c.command();
        EXPECT_THAT(BoxTexts(), ElementsAre(overwrite));
        std::string bytes;
        ReadFileBytes(dir / c.written, bytes);
        EXPECT_EQ(bytes, "old");
        EXPECT_FALSE(FileExists(pages));
        EXPECT_FALSE(FileExists(dir / c.typed));
    }
    // Yes: the file asked about is the one written, and a file of the
    // typed name is left alone.
    ASSERT_TRUE(WriteFileBytes(dir / "my.trip.htm", "other"));
    boxes.clear();
    chosen = {dir / "my.trip.htm"};
    answers = {IDYES, IDNO};
    main->mnuHTML->Click();
    EXPECT_THAT(BoxTexts(), ElementsAre(overwrite, Text("MSG_HTMDISP")));
    std::string bytes;
    ReadFileBytes(dir / "my.htm", bytes);
    EXPECT_EQ(bytes.substr(0, 8), "<HTML>\r\n");
    EXPECT_NE(bytes.find("my/qyw001.htm"), std::string::npos);
    ReadFileBytes(dir / "my.trip.htm", bytes);
    EXPECT_EQ(bytes, "other");
    EXPECT_THAT(Files(pages), ElementsAre("fs001.jpg", "qyw001.htm", "tn001.jpg"));
}

TEST_F(Media, HtmlAlbumPagesPicturesAndLimit) {
    AddSolid({0xFF0000, 0x00FF00}, 640, 480);
    SelectAll();
    htmlScript = [](TfrmHTML& h) {
        h.cbImgSize->SetChecked(true);
        h.cbImgSizeClick(h.cbImgSize);
        h.seMax->SetValue(320);
    };
    chosen = {dir / "album.html"};
    answers = {IDYES};
    main->mnuHTML->Click();
    EXPECT_THAT(filters, ElementsAre("HTML|*.htm;*.html htm"));
    EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_HTMDISP")));
    EXPECT_TRUE(FileExists(dir / "album.htm"));
    EXPECT_THAT(Files(dir / "album", "*.jpg"),
                ElementsAre("fs001.jpg", "fs002.jpg", "tn001.jpg", "tn002.jpg"));
    ImgFileInfoRecord info{};
    ASSERT_TRUE(ImgFileInfo((dir / "album\\fs001.jpg").c_str(), 0, &info));
    EXPECT_EQ(info.width, 320u);
    EXPECT_EQ(info.height, 240u);
    ASSERT_TRUE(ImgFileInfo((dir / "album\\tn002.jpg").c_str(), 0, &info));
    EXPECT_EQ(info.width, 80u);
    EXPECT_EQ(info.height, 60u);
    EXPECT_THAT(shell, ElementsAre("open|" + AnsiLowerCase(dir / "album.htm") + "||" +
                                   std::to_string(SW_SHOWNORMAL)));
    EXPECT_EQ(Ini(ini::HTML), dir.Path());

    // No limit: the pictures keep their size.
    htmlScript = [](TfrmHTML& h) {
        h.cbImgSize->SetChecked(false);
        h.cbImgSizeClick(h.cbImgSize);
    };
    chosen = {dir / "full.htm"};
    answers = {IDNO};
    main->mnuHTML->Click();
    ASSERT_TRUE(ImgFileInfo((dir / "full\\fs001.jpg").c_str(), 0, &info));
    EXPECT_EQ(info.width, 640u);

    // Pages that cannot be written: the error, and nothing offered.
    boxes.clear();
    shell.clear();
    g_Profile->WriteString(ini::INIT, ini::HTML, "");
    ASSERT_TRUE(CreateDirectoryA((dir / "locked").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((dir / "locked.htm").c_str(), nullptr));
    chosen = {dir / "locked.htm"};
    main->mnuHTML->Click();
    EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_SAVE_ERR")));
    EXPECT_THAT(shell, ::testing::IsEmpty());
    EXPECT_EQ(Ini(ini::HTML), "");
}

// Yes over a read-only index page: the page is written and left writable.
TEST_F(Media, HtmlAlbumOverAReadOnlyIndexPage) {
    AddSolid({0xFF0000}, 64, 48);
    SelectAll();
    const std::string index = dir / "kept.htm";
    ASSERT_TRUE(WriteFileBytes(index, "old"));
    ASSERT_TRUE(SetFileAttributesA(index.c_str(), FILE_ATTRIBUTE_READONLY));
    chosen = {index};
    answers = {IDYES, IDNO};
    main->mnuHTML->Click();
    EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_SAVEOW1") + "\n" + Text("MSG_SAVEOW2"),
                                        Text("MSG_HTMDISP")));
    const DWORD attributes = GetFileAttributesA(index.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 0u);
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(index, bytes));
    EXPECT_EQ(bytes.substr(0, 8), "<HTML>\r\n");
    EXPECT_NE(bytes.find("kept/qyw001.htm"), std::string::npos);
    SetFileAttributesA(index.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A panorama wider than 32767 (a side may be up to 65535): the HTML album's
// width limit and the image save read its true sides.
TEST_F(Media, PanoramaSidesAboveSignedSixteenBits) {
    const std::string source = dir / "source.jpg";
    HGLOBAL pano = ImgNew(40000, 800, 24, 0, 0, 255, 0, "", "", "");
    ASSERT_TRUE(pano);
    const bool made = ImgSaveJpeg(source.c_str(), pano, 0, 50, 0, "", 0, "", "", "");
    ImgFree(pano);
    ASSERT_TRUE(made);
    Add(source);
    SelectAll();
    htmlScript = [](TfrmHTML& h) {
        h.cbImgSize->SetChecked(true);
        h.cbImgSizeClick(h.cbImgSize);
        h.seMax->SetValue(1000);
    };
    // The image save's dialog is accepted as it opens.
    int origWidth = 0, origHeight = 0;
    bool keepOffered = true;
    fmtScript = [&](TfrmImgFmt& d) {
        origWidth = d.OrigWidth;
        origHeight = d.OrigHeight;
        keepOffered = d.rbOrg->Enabled();
        return true;
    };
    struct Case {
        const char* what;
        std::function<void()> command;
        const char* chosen;
        const char* written;
        uint32_t width, height;
    };
    const Case cases[] = {
        // Held to the limit, the height in proportion.
        {"html album", [&] { main->mnuHTML->Click(); }, "pano.htm", "pano\\fs001.jpg", 1000, 20},
        // Too large to keep: the dialog's first size, the sides in proportion.
        {"image save", [&] { main->mnuImgSaveClick(main); }, "wide.jpg", "wide.JPG", 2000, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chosen = {dir / c.chosen};
        answers = {IDNO};
        c.command();
        ImgFileInfoRecord info{};
        ASSERT_TRUE(ImgFileInfo((dir / c.written).c_str(), 0, &info));
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
    }
    EXPECT_EQ(origWidth, 40000);
    EXPECT_EQ(origHeight, 800);
    EXPECT_FALSE(keepOffered);
}

// Multi Image stays on top of the program's windows, but its Save's Image
// Format dialog and then the real save dialog come above it and take the
// keys; after them Multi Image is on top again and active.
TEST_F(Media, SheetSaveDialogsComeAboveTheSheet) {
    using testsupport::Above;
    Seams().ExecuteDialog = SystemSeams().ExecuteDialog;
    AddSolid({0xFF0000});
    SelectAll();
    main->mnuMulti->Click();
    ASSERT_TRUE(frmMltImg->Showing());
    const std::vector<testsupport::NamedWindow> below = {
        {frmMltImg->Handle(), "Multi Image"}, {main->Handle(), "the main window"}};
    std::vector<std::string> wrong;
    fmtScript = [&](TfrmImgFmt& d) {
        wrong.push_back("Image Format: " + testsupport::OrderAbove(d.Handle(), below));
        return true;
    };
    SetActiveWindow(frmMltImg->Handle());
    {
        testsupport::DialogUser user({{"save dialog", [](HWND) { return true; }, [&](HWND d) {
                                           wrong.push_back("save dialog: " +
                                                           testsupport::AwaitOrderAbove(d, below));
                                           PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
                                           return std::string();
                                       }}});
        frmMltImg->btnSave->Click();
        EXPECT_EQ(user.errors(), std::vector<std::string>());
    }
    EXPECT_THAT(wrong, ElementsAre("Image Format: ", "save dialog: "));
    EXPECT_TRUE(testsupport::TopMost(frmMltImg->Handle()));
    EXPECT_TRUE(Above(frmMltImg->Handle(), main->Handle()));
    EXPECT_EQ(GetActiveWindow(), frmMltImg->Handle());
    frmMltImg->Close();
}

// Multi Image's save with the transport window and the viewer's button bar
// (stay-on-top too) below it, where the album window takes the activation
// between Image Format and Save As, as a window manager may: Save As still
// belongs to Multi Image, and the overwrite question after it comes above
// every window of the program. No writes nothing, and the stay-on-top windows
// are back on top in the order they had, Multi Image enabled.
TEST_F(Media, SheetSaveDialogsBelongToTheSheetWhateverIsActive) {
    using testsupport::Above;
    using testsupport::DialogUser;
    using testsupport::NamedWindow;
    Seams().MessageBox = SystemSeams().MessageBox;
    // The album window takes the activation after Image Format, just
    // before the real Save As is asked for.
    bool albumActive = false;
    Seams().ExecuteDialog = [&](TCommonDialog& d) {
        SetActiveWindow(main->Handle());
        albumActive = GetActiveWindow() == main->Handle();
        return SystemSeams().ExecuteDialog(d);
    };
    struct Gone {
        ~Gone() {
            if (frmAvCtl)
                frmAvCtl->Close();
            FreeAndNil(frmAvCtl);
            FreeAndNil(frmViewBtn);
        }
    } gone;
    Application->CreateForm(frmAvCtl);
    Application->CreateForm(frmViewBtn);
    frmAvCtl->Show();
    frmViewBtn->Show();
    const std::string kept = dir / "sheet.jpg";
    ASSERT_TRUE(WriteFileBytes(kept, "old"));
    AddSolid({0xFF0000});
    SelectAll();
    main->mnuMulti->Click();
    ASSERT_TRUE(frmMltImg->Showing());
    SetActiveWindow(frmMltImg->Handle());

    const std::vector<NamedWindow> onTop = {{frmMltImg->Handle(), "Multi Image"},
                                            {frmAvCtl->Handle(), "the transport window"},
                                            {frmViewBtn->Handle(), "the button bar"}};
    std::vector<NamedWindow> all = onTop;
    all.push_back({main->Handle(), "the album window"});
    // The stay-on-top windows, top first.
    const auto stacked = [&] {
        std::vector<std::string> names;
        for (HWND w : testsupport::TopLevelWindows(GetCurrentProcessId()))
            for (const NamedWindow& n : onTop)
                if (n.window == w && testsupport::TopMost(w))
                    names.push_back(n.name);
        return names;
    };
    const auto nameOf = [&](HWND w) {
        for (const NamedWindow& n : all)
            if (n.window == w)
                return n.name;
        return std::string("another window");
    };
    const std::vector<std::string> before = stacked();
    ASSERT_EQ(before.size(), onTop.size());
    ASSERT_EQ(before.front(), "Multi Image");

    const std::string question = Text("MSG_SAVEOW1") + "\n" + Text("MSG_SAVEOW2");
    std::vector<std::string> wrong;
    {
        DialogUser user(
            {{"save dialog",
              [](HWND d) { return testsupport::FileDialogUser::NameField(d) != nullptr; },
              [&](HWND d) {
                  if (const HWND owner = GetWindow(d, GW_OWNER); owner != frmMltImg->Handle())
                      wrong.push_back("save dialog: owned by " + nameOf(owner));
                  wrong.push_back("save dialog: " + testsupport::AwaitOrderAbove(d, all));
                  SendMessageTimeoutA(testsupport::FileDialogUser::NameField(d), WM_SETTEXT, 0,
                                      reinterpret_cast<LPARAM>(kept.c_str()), SMTO_NORMAL, 5000,
                                      nullptr);
                  DialogUser::Press(d, IDOK);
                  return std::string();
              }},
             {"overwrite question",
              [&](HWND box) { return testsupport::ReadMessageBox(box).text == question; },
              [&](HWND box) {
                  wrong.push_back("question: " + testsupport::AwaitOrderAbove(box, all));
                  DialogUser::Press(box, IDNO);
                  return std::string();
              }}});
        frmMltImg->btnSave->Click();
        EXPECT_THAT(user.errors(), ::testing::IsEmpty());
    }
    EXPECT_TRUE(albumActive) << "the album window did not take the activation";
    EXPECT_THAT(wrong, ElementsAre("save dialog: ", "question: "));
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(kept, bytes) && bytes == "old") << "overwritten";
    EXPECT_EQ(stacked(), before);
    for (const NamedWindow& n : onTop)
        EXPECT_TRUE(Above(n.window, main->Handle())) << n.name << " under the album window";
    EXPECT_TRUE(IsWindowEnabled(frmMltImg->Handle()));
    frmMltImg->Close();
}

// Movie, HTML album and multi-image sheet through the real save dialog,
// typed into as a user would.
TEST_F(Media, RealSaveDialogsWriteMovieHtmlAndSheet) {
    Seams().ExecuteDialog = SystemSeams().ExecuteDialog;
    AddSolid({0xFF0000, 0x0000FF}, 64, 48);
    SelectAll();
    movieScript = [](TfrmMovie& m) {
        m.cbSize->SetItemIndex(1);
        m.Fourcc = 0;
    };
    answers = {IDNO, IDNO};
    {
        testsupport::FileDialogUser user({dir / "m.avi"});
        main->mnuMovie->Click();
        EXPECT_EQ(user.errors(), std::vector<std::string>());
    }
    EXPECT_EQ(ReadAvi(dir / "m.avi").frames.size(), 2u);
    {
        testsupport::FileDialogUser user({dir / "h.htm"});
        main->mnuHTML->Click();
        EXPECT_EQ(user.errors(), std::vector<std::string>());
    }
    EXPECT_TRUE(FileExists(dir / "h.htm"));
    EXPECT_THAT(Files(dir / "h", "*.jpg"),
                ElementsAre("fs001.jpg", "fs002.jpg", "tn001.jpg", "tn002.jpg"));
    main->mnuMulti->Click();
    {
        testsupport::FileDialogUser user({dir / "s.jpg"});
        frmMltImg->btnSave->Click();
        EXPECT_EQ(user.errors(), std::vector<std::string>());
    }
    frmMltImg->Close();
    ImgFileInfoRecord info{};
    EXPECT_TRUE(ImgFileInfo((dir / "s.jpg").c_str(), 0, &info));
    EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_PLAYMOVIE"), Text("MSG_HTMDISP")));
    EXPECT_THAT(Files(dir.Path()), ElementsAre("h.htm", "m.AVI", "s.jpg", "solid0.bmp",
                                               "solid1.bmp"));
}

// ---------------------------------------------------------------------------
// The questions in the system's own box

// A question of the album window as a user meets it, in the system's box:
// Esc and Alt+F4 typed, a close message and the system's close command do not
// answer it (it stays, its close item greyed); then No leaves all as it was
// and Yes does the work.
struct QuestionCase {
    const char* name;
    std::string question;
    std::function<void()> ready;   // the album and the inputs of the command
    std::function<void()> command; // runs the command, which asks
    std::function<bool()> worked;  // whether the work of a Yes was done
    std::string thenAsked;         // the question that follows a No ("" none)
};

TEST_F(Media, QuestionsStayUpUntilYesOrNo) {
    MailCount none(0);
    const std::string kept = dir / "kept.JPG";
    const std::string save = Text("MSG_SAVE1") + "\n" + Text("MSG_SAVE2");
    const std::string quit = Text("MSG_CLOSE");
    // Questions go to the system's box; any other box is recorded and gets OK.
    Seams().MessageBox = [this](HWND owner, const std::string& text, const std::string& caption,
                                UINT flags) {
        boxes.push_back({text, flags});
        return (flags & MB_TYPEMASK) == MB_YESNO
                   ? SystemSeams().MessageBox(owner, text, caption, flags)
                   : IDOK;
    };
    AddSolid({0xFF0000, 0x00FF00});
    bool closes = false;
    const QuestionCase cases[] = {
        {"replace (Export > Image)", Text("MSG_SAVEOW1") + "\n" + Text("MSG_SAVEOW2"),
         [&] {
             ASSERT_TRUE(WriteFileBytes(kept, "old"));
             Select({0});
             chosen = {kept};
         },
         [&] { main->mnuImgSave->Click(); },
         [&] {
             std::string bytes;
             return ReadFileBytes(kept, bytes) && bytes != "old";
         },
         ""},
        {"delete", Text("MSG_DEL1") + "1" + Text("MSG_DEL2"),
         [&] {
             while (g_Flames->count < 2)
                 Add(dir / "solid0.bmp");
             Select({1});
         },
         [&] { main->mnuDelete->Click(); }, [] { return g_Flames->count == 1; }, ""},
        {"select all (E-mail)", Text("MSG_NOSELECT1") + "\n" + Text("MSG_NOSELECT2"),
         [&] {
             shell.clear();
             Select({});
         },
         [&] { main->mnuMail->Click(); }, [&] { return !shell.empty(); }, ""},
        // Yes opens the album's Save As (cancelled here, which keeps the
        // window); No goes on to the close question.
        {"save (close)", save,
         [&] {
             main->AlbumChanged = 1;
             chosen.clear();
             folders.clear();
         },
         [&] { closes = main->CloseQuery(); }, [&] { return !folders.empty(); }, quit},
        {"quit (close)", quit, [&] { main->AlbumChanged = 0; },
         [&] { closes = main->CloseQuery(); }, [&] { return closes; }, ""},
    };
    using testsupport::DialogUser;
    const auto question = [](const std::string& text, std::function<std::string(HWND)> act) {
        return DialogUser::Step{text,
                                [text](HWND box) { return testsupport::ReadMessageBox(box).text == text; },
                                std::move(act)};
    };
    for (const auto& c : cases) {
        for (int button : {IDNO, IDYES}) {
            SCOPED_TRACE(std::string(c.name) + (button == IDYES ? ", Yes" : ", No"));
            c.ready();
            boxes.clear();
            std::vector<DialogUser::Step> steps = {question(c.question, [button](HWND box) {
                const std::string wrong = testsupport::RequestCloseInVain(box);
                DialogUser::Press(box, button);
                return wrong;
            })};
            std::vector<std::string> asked = {c.question};
            if (button == IDNO && !c.thenAsked.empty()) {
                steps.push_back(question(c.thenAsked, [](HWND box) {
                    DialogUser::Press(box, IDNO);
                    return std::string();
                }));
                asked.push_back(c.thenAsked);
            }
            DialogUser user(steps);
            c.command();
            EXPECT_THAT(user.errors(), ::testing::IsEmpty());
            EXPECT_EQ(BoxTexts(), asked);
            EXPECT_EQ(c.worked(), button == IDYES);
        }
    }
}

} // namespace
