// The Image Format dialog, image save (one by one and unattended), the Auto
// Save Result dialog and Change Format under Wine. The dialogs are driven by
// scripts in the modal loop; the files written for the table of settings are
// listed in out\cases.txt and judged afterwards by ImageMagick, jpeginfo and
// exiftool (check-export).
#include "FileDialogUser.h"
#include "TestSupport.h"
#include "AlbumTestSupport.h"
#include "UiTestSupport.h"

#include "engine/Frames.h"
#include "engine/Image.h"
#include "engine/Lang.h"
#include "engine/Messages.h"
#include "engine/Profile.h"
#include "imaging/Imaging.h"
#include "ui/AutoSave.h"
#include "ui/Cspin.h"
#include "ui/ImgFmt.h"
#include "ui/PBar.h"
#include "ui/XqwMain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

using namespace forms;
using testsupport::ExeDir;
using testsupport::MediaPath;
using testsupport::TempDir;
using testsupport::WriteFileBytes;
using uitest::Box;
using uitest::FileExists;
using uitest::Files;
using uitest::SmallBmp;
using ::testing::ElementsAre;

namespace {

using uitest::Text;

// The size of a picture file as the imaging library reads it.
std::pair<int, int> SizeOf(const std::string& path) {
    ImgFileInfoRecord info{};
    if (!ImgFileInfo(path.c_str(), 0, &info))
        return {0, 0};
    return {static_cast<int>(info.width), static_cast<int>(info.height)};
}

// The progress window, stopped by the "user" once the gauge reaches a mark.
class TStopWait : public TfrmWait {
public:
    using TfrmWait::TfrmWait;
    int StopAtProgress = -1;
    std::vector<int> progress;

protected:
    void Dispatch(TMessage& m) override {
        TfrmWait::Dispatch(m);
        if (m.Msg == WM_WAITPROGRESS) {
            progress.push_back(static_cast<int>(m.WParam));
            if (StopAtProgress >= 0 && static_cast<int>(m.WParam) >= StopAtProgress)
                btnAbort->Click();
        }
    }
};

// ---------------------------------------------------------------------------
// The Image Format dialog on its own

class ImageFormat : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Seams().ModalLoop = [this](TForm& f) {
            auto& d = static_cast<TfrmImgFmt&>(f);
            if (script)
                script(d);
            if (ok)
                d.btnOk->Click();
        };
        fmt = new TfrmImgFmt(Application);
        fmt->FormCreate(fmt);
    }
    void TearDown() override { FreeAndNil(fmt); }
    // Shows the dialog for a picture of w x h after a reset.
    void Show(int w, int h) {
        fmt->ResetDefaults();
        fmt->OrigWidth = w;
        fmt->OrigHeight = h;
        fmt->ShowModal();
    }
    TSeamScope seams;
    TfrmImgFmt* fmt = nullptr;
    std::function<void(TfrmImgFmt&)> script;
    bool ok = true;
};

TEST_F(ImageFormat, ShowAfterResetKeepsTheSizeAndReArmsTheEnables) {
    EXPECT_EQ(g_ExportSettings, static_cast<ExportSettings*>(fmt));
    bool rotationEnabled = true, keepEnabled = false;
    script = [&](TfrmImgFmt& d) {
        rotationEnabled = d.rgRotate->Enabled();
        keepEnabled = d.rbOrg->Enabled();
    };
    Show(640, 480);
    EXPECT_TRUE(keepEnabled);
    EXPECT_TRUE(fmt->rbOrg->Checked());
    EXPECT_EQ(fmt->SizeMode, 0);
    EXPECT_EQ(fmt->csW->Value(), 640);
    EXPECT_EQ(fmt->csH->Value(), 480);
    EXPECT_EQ(fmt->Format, 0);
    EXPECT_EQ(fmt->Quality, 75);
    EXPECT_EQ(fmt->lblJpeg->Caption(), "75");
    EXPECT_EQ(fmt->Correction, 0);
    EXPECT_EQ(fmt->rgRevImage->ItemIndex(), 0);
    EXPECT_FALSE(rotationEnabled);
    EXPECT_FALSE(fmt->Cancelled);
    // Consumed by the show: all four are 1 again.
    EXPECT_TRUE(fmt->EnableRotation && fmt->EnableCorrection && fmt->EnableFormat &&
                fmt->EnableKeepSize);
    // A caller that offers rotation and forbids the format.
    fmt->ResetDefaults();
    fmt->EnableRotation = true;
    fmt->EnableFormat = false;
    bool formatEnabled = true;
    script = [&](TfrmImgFmt& d) {
        rotationEnabled = d.rgRotate->Enabled();
        formatEnabled = d.cbFmt->Enabled();
    };
    fmt->ShowModal();
    EXPECT_TRUE(rotationEnabled);
    EXPECT_FALSE(formatEnabled);
    EXPECT_TRUE(fmt->EnableFormat);
}

TEST_F(ImageFormat, LargeOriginalOpensInExpansionReduction) {
    bool keepEnabled = true;
    script = [&](TfrmImgFmt& d) { keepEnabled = d.rbOrg->Enabled(); };
    Show(4001, 3000);
    EXPECT_FALSE(keepEnabled);
    EXPECT_TRUE(fmt->rbExed->Checked());
    EXPECT_EQ(fmt->SizeMode, 1);
    // The caller's "no keep size" holds for one show only.
    fmt->ResetDefaults();
    fmt->EnableKeepSize = false;
    fmt->ShowModal();
    EXPECT_FALSE(keepEnabled);
    Show(640, 480);
    EXPECT_TRUE(keepEnabled);
}

TEST_F(ImageFormat, AspectCouplingLimitsAndSizeChoices) {
    script = [](TfrmImgFmt& d) {
        d.rbExed->SetChecked(true);
        d.csW->SetValue(400);
    };
    Show(800, 600);
    EXPECT_EQ(fmt->SizeMode, 1);
    EXPECT_EQ(fmt->csH->Value(), 300);
    EXPECT_EQ(fmt->TargetWidth, 400);
    EXPECT_EQ(fmt->TargetHeight, 300);
    EXPECT_EQ(fmt->csW->MaxValue, 4000);
    EXPECT_EQ(fmt->csH->MaxValue, 3000);
    // The height leads as well.
    script = [](TfrmImgFmt& d) {
        d.rbExed->SetChecked(true);
        d.csH->SetValue(150);
    };
    Show(800, 600);
    EXPECT_EQ(fmt->TargetWidth, 200);
    EXPECT_EQ(fmt->TargetHeight, 150);
    // PDA: 160 x 160, aspect off.
    script = [](TfrmImgFmt& d) { d.rbPDA->SetChecked(true); };
    Show(800, 600);
    EXPECT_EQ(fmt->SizeMode, 3);
    EXPECT_FALSE(fmt->cbAsp->Checked());
    EXPECT_EQ(fmt->TargetWidth, 160);
    EXPECT_EQ(fmt->TargetHeight, 160);
    // Generic size item 5.
    script = [](TfrmImgFmt& d) {
        d.rbGen->SetChecked(true);
        d.cbSize->SetItemIndex(5);
        d.cbSizeChange(d.cbSize);
    };
    Show(800, 600);
    EXPECT_EQ(fmt->SizeMode, 2);
    EXPECT_EQ(fmt->GenericSizeIndex, 5);
    EXPECT_EQ(fmt->TargetWidth, 1024);
    EXPECT_EQ(fmt->TargetHeight, 768);
    fmt->SetGenericSize(8); // ignored
    EXPECT_EQ(fmt->GenericSizeIndex, 5);
}

TEST_F(ImageFormat, FormatQualityCorrectionAndRotationSettings) {
    fmt->SetFormat(1);
    EXPECT_FALSE(fmt->tbJpeg->Enabled());
    EXPECT_EQ(fmt->gbJpeg->Font()->Color(), clGrayText);
    EXPECT_EQ(fmt->cbFmt->ItemIndex(), 1);
    fmt->SetFormat(0);
    EXPECT_TRUE(fmt->tbJpeg->Enabled());
    EXPECT_EQ(fmt->gbJpeg->Font()->Color(), clWindowText);
    fmt->SetFormat(2); // DCF: only the setting
    EXPECT_EQ(fmt->Format, 2);
    EXPECT_EQ(fmt->cbFmt->ItemIndex(), 0);
    fmt->SetQuality(101);
    EXPECT_EQ(fmt->Quality, 75);
    fmt->SetQuality(90);
    EXPECT_EQ(fmt->tbJpeg->Position(), 90);
    EXPECT_EQ(fmt->lblJpeg->Caption(), "90");
    const int corrections[] = {0, 3, 1};
    for (int i = 0; i < 3; ++i) {
        fmt->rgRevImage->SetItemIndex(i);
        fmt->rgRevImageClick(fmt->rgRevImage);
        EXPECT_EQ(fmt->Correction, corrections[i]);
        fmt->rgRotate->SetItemIndex(i);
        fmt->rgRotateClick(fmt->rgRotate);
        EXPECT_EQ(fmt->Rotation, i);
    }
    // The track bar is a plain child window.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(fmt->tbJpeg->Handle(), GWL_STYLE)) &
                  ~(WS_DISABLED | WS_CLIPSIBLINGS),
              static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
}

TEST_F(ImageFormat, CancelAndCloseBoxLeaveCancelled) {
    ok = false;
    script = [](TfrmImgFmt& d) { d.btnCancel->Click(); };
    Show(640, 480);
    EXPECT_TRUE(fmt->Cancelled);
    script = [](TfrmImgFmt& d) { d.Close(); };
    Show(640, 480);
    EXPECT_TRUE(fmt->Cancelled);
}

TEST_F(ImageFormat, FirstShowHoldsTheOriginalToTheFieldLimitsThenRaisesThem) {
    Show(2400, 1800);
    EXPECT_EQ(fmt->csW->Value(), 2000);
    EXPECT_EQ(fmt->TargetWidth, 2000);
    EXPECT_EQ(fmt->csW->MaxValue, 4000);
    Show(2400, 1800);
    EXPECT_EQ(fmt->csW->Value(), 2400);
    EXPECT_EQ(fmt->TargetWidth, 2400);
}

TEST_F(ImageFormat, OutOfRangeSideTurnsRedAndHoldsOk) {
    std::vector<bool> okEnabled;
    std::vector<TColor> colours;
    int targetWhileRed = 0;
    script = [&](TfrmImgFmt& d) {
        d.rbExed->SetChecked(true);
        d.cbAsp->SetChecked(false);
        d.csW->SetText("5000"); // typed: not clamped before the field is left
        okEnabled.push_back(d.btnOk->Enabled());
        colours.push_back(d.csW->Font()->Color());
        targetWhileRed = d.TargetWidth;
        d.btnOk->Click(); // a disabled default button: nothing
        d.csW->SetText("12");
        okEnabled.push_back(d.btnOk->Enabled());
        d.csW->SetText("300");
        okEnabled.push_back(d.btnOk->Enabled());
        colours.push_back(d.csW->Font()->Color());
        // A red height keeps OK disabled whatever the width does.
        d.csH->SetText("9");
        d.csW->SetText("310");
        okEnabled.push_back(d.btnOk->Enabled());
        d.csH->SetText("200");
        okEnabled.push_back(d.btnOk->Enabled());
    };
    Show(640, 480);
    EXPECT_THAT(okEnabled, ElementsAre(false, false, true, false, true));
    EXPECT_THAT(colours, ElementsAre(clRed, clBlack));
    EXPECT_EQ(targetWhileRed, 640);
    EXPECT_EQ(fmt->TargetWidth, 310);
    EXPECT_EQ(fmt->TargetHeight, 200);
}

// Enter typed in a side presses OK for a valid number; while the number is
// red and OK greyed, Enter does nothing and the number stays as typed.
TEST_F(ImageFormat, EnterInASidePressesOkOnlyWhileOkIsOffered) {
    ok = false;
    const struct {
        const char* typed;
        bool valid;
    } cases[] = {{"99999", false}, {"5", false}, {"800", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        bool okOffered = !c.valid, closedByEnter = !c.valid;
        std::string shown;
        script = [&](TfrmImgFmt& d) {
            d.rbExed->SetChecked(true);
            d.cbAsp->SetChecked(false);
            d.csW->SetFocus();
            SendMessageA(d.csW->Handle(), EM_SETSEL, 0, -1);
            uitest::TypeKeys(d.csW->Handle(), c.typed);
            okOffered = d.btnOk->Enabled();
            uitest::PressKey(d.csW->Handle(), VK_RETURN);
            shown = d.csW->Text();
            closedByEnter = d.ModalResult != mrNone;
            if (!closedByEnter)
                d.btnCancel->Click();
        };
        Show(640, 480);
        EXPECT_EQ(okOffered, c.valid);
        EXPECT_EQ(closedByEnter, c.valid);
        EXPECT_EQ(fmt->Cancelled, !c.valid);
        EXPECT_EQ(shown, c.typed);
        if (c.valid) {
            EXPECT_EQ(fmt->TargetWidth, 800);
        }
    }
}

TEST_F(ImageFormat, ZeroSidedOriginalNeitherDividesNorCouples) {
    script = [](TfrmImgFmt& d) {
        d.rbExed->SetChecked(true);
        d.csW->SetValue(500);
    };
    for (auto [w, h] : {std::pair{0, 480}, std::pair{640, 0}, std::pair{0, 0}}) {
        Show(w, h);
        EXPECT_EQ(fmt->csW->MaxValue, 4000);
        EXPECT_EQ(fmt->csH->MaxValue, 4000);
        EXPECT_EQ(fmt->TargetWidth, 500);
    }
}

// ---------------------------------------------------------------------------
// The export commands of the main window


class ExportCommands : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteFileA((ExeDir() + "\\xqw40.ini").c_str());
        Application->Initialize();
        uitest::ScriptBoxes(boxes, answers, {IDNO});
        Seams().ExecuteDialog = [this](TCommonDialog& d) {
            return uitest::AnswerSaveDialog(dynamic_cast<TOpenDialog&>(d), chosen, proposed,
                                            folders, filters);
        };
        Seams().ModalLoop = [this](TForm& f) {
            if (auto* d = dynamic_cast<TfrmImgFmt*>(&f)) {
                ++formatShows;
                if (fmtScripts.empty()) {
                    d->btnOk->Click();
                    return;
                }
                auto s = fmtScripts.front();
                fmtScripts.erase(fmtScripts.begin());
                if (s(*d))
                    d->btnOk->Click();
            } else if (auto* a = dynamic_cast<TfrmAutoSave*>(&f)) {
                resultLines.clear();
                for (int i = 0; i < a->memo->Lines()->Count(); ++i)
                    resultLines.push_back(a->memo->Lines()->Get(i));
                ++resultShows;
                a->btnOk->Click();
            }
        };
        Application->CreateForm(main);
        Application->CreateForm(wait);
        frmWait = wait;
        Application->CreateForm(frmImgFmt);
        Application->CreateForm(frmAutoSave);
        main->Show();
    }
    void TearDown() override {
        FreeAndNil(frmAutoSave);
        FreeAndNil(frmImgFmt);
        uitest::EndAlbumWindow(main);
    }
    void Add(const std::string& path) {
        ASSERT_TRUE(main->LoadFile(path, g_Flames->count)) << path;
    }
    // n small pictures, each w wide.
    void AddSmall(int n, int w = 48, int h = 32) {
        const std::string path = dir / "small.bmp";
        ASSERT_TRUE(WriteFileBytes(path, SmallBmp(w, h)));
        for (int i = 0; i < n; ++i)
            Add(path);
    }
    void Select(std::initializer_list<int> indexes) { uitest::SelectOnly(indexes); }
    void SelectAll() { uitest::SelectAll(); }
    std::string Remembered() { return uitest::IniValue(ini::SAVEIMAGE); }
    std::vector<std::string> BoxTexts() const { return uitest::BoxTexts(boxes); }

    TSeamScope seams;
    TempDir dir;
    std::vector<Box> boxes;
    std::vector<int> answers;
    std::vector<std::string> chosen, proposed, folders, filters, resultLines;
    // Each runs in one Image Format dialog; true clicks OK.
    std::vector<std::function<bool(TfrmImgFmt&)>> fmtScripts;
    int formatShows = 0, resultShows = 0;
    TfrmMain* main = nullptr;
    TStopWait* wait = nullptr;
};

std::string Source() {
    return MediaPath("export\\src.jpg");
}

// How one file of the table is made and how the checker judges it. The
// engine centres a fitted picture on the point (box / 2 - 1) of each side, so
// the reference pads at that place (a 400 x 300 picture in a 400 x 400 box
// starts at row 49).
struct SettingsCase {
    const char* name;                        // file name in out\ (upper-case extension)
    std::function<bool(TfrmImgFmt&)> dialog; // the user's choices
    const char* type;                        // identify's format
    int width, height;
    const char* reference; // ImageMagick operations on the source, "-" for none
    double tolerance;      // normalised RMSE
};

bool Choose(TfrmImgFmt& d, int format, int quality, int rotation) {
    d.cbFmt->SetItemIndex(format);
    d.cbFmtChange(d.cbFmt);
    d.tbJpeg->SetPosition(quality);
    d.tbJpegChange(d.tbJpeg);
    d.rgRotate->SetItemIndex(rotation);
    d.rgRotateClick(d.rgRotate);
    return true;
}

bool FitBox(TfrmImgFmt& d, int w, int h, bool aspect) {
    d.rbExed->SetChecked(true);
    d.cbAsp->SetChecked(aspect);
    d.csW->SetValue(w);
    d.csH->SetValue(h);
    return true;
}

TEST_F(ExportCommands, TableOfSettingsWritesFilesForTheChecker) {
    const std::string out = ExeDir() + "\\out";
    CreateDirectoryA(out.c_str(), nullptr);
    for (auto& f : Files(out))
        DeleteFileA((out + "\\" + f).c_str());
    const SettingsCase cases[] = {
        {"KEEP.JPG", [](TfrmImgFmt& d) { return Choose(d, 0, 75, 0); }, "JPEG", 640, 480,
         "", 0.03},
        {"EXACT.JPG",
         [](TfrmImgFmt& d) { return Choose(d, 0, 90, 0) && FitBox(d, 320, 240, true); }, "JPEG",
         320, 240, "-resize 320x240!", 0.03},
        {"BOX.JPG", [](TfrmImgFmt& d) { return Choose(d, 0, 75, 0) && FitBox(d, 400, 400, false); },
         "JPEG", 400, 400, "-resize 400x400 -background black -extent 400x400+0-49", 0.03},
        {"LOW.JPG", [](TfrmImgFmt& d) { return Choose(d, 0, 10, 0) && FitBox(d, 800, 600, true); },
         "JPEG", 800, 600, "-resize 800x600!", 0.06},
        {"GENERIC.BMP",
         [](TfrmImgFmt& d) {
             Choose(d, 1, 75, 0);
             d.rbGen->SetChecked(true);
             d.cbSize->SetItemIndex(5);
             d.cbSizeChange(d.cbSize);
             return true;
         },
         "BMP3", 1024, 768, "-resize 1024x768!", 0.03},
        {"CLOCK.BMP", [](TfrmImgFmt& d) { return Choose(d, 1, 75, 1); }, "BMP3", 480, 640,
         "-rotate 90", 0.02},
        {"COUNTER.JPG",
         [](TfrmImgFmt& d) {
             Choose(d, 0, 85, 2);
             d.rbPDA->SetChecked(true);
             return true;
         },
         "JPEG", 160, 160,
         "-resize 160x160 -background black -extent 160x160+0-19 -rotate -90", 0.03},
        {"BOXCLOCK.JPG",
         [](TfrmImgFmt& d) { return Choose(d, 0, 95, 1) && FitBox(d, 300, 300, false); }, "JPEG",
         300, 300, "-resize 300x300 -background black -extent 300x300+0-37 -rotate 90", 0.03},
    };
    Add(Source());
    Select({0});
    std::ofstream list(out + "\\cases.txt", std::ios::binary);
    std::string hostSource = Source().substr(2);
    std::replace(hostSource.begin(), hostSource.end(), '\\', '/');
    list << "src|" << hostSource << "\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fmtScripts = {c.dialog};
        chosen = {out + "\\" + c.name};
        ASSERT_EQ(main->SaveOneImage(0), 1);
        const std::string path = out + "\\" + c.name;
        ASSERT_TRUE(FileExists(path));
        EXPECT_EQ(SizeOf(path), std::make_pair(c.width, c.height));
        list << c.name << "|" << c.type << "|" << c.width << "|" << c.height << "|"
             << c.reference << "|" << c.tolerance << "\n";
    }
    EXPECT_TRUE(boxes.empty());

    // A DCF export as the title image writes it (set in code, not offered by
    // the dialog), with its maker note.
    frmImgFmt->ResetDefaults();
    frmImgFmt->SetSizeMode(1);
    frmImgFmt->SetFormat(2);
    frmImgFmt->SetQuality(75);
    frmImgFmt->TargetWidth = 1280;
    frmImgFmt->TargetHeight = 960;
    DCF_Info info{};
    std::strcpy(info.description, "Quillon");
    info.writeMakerNote = 1;
    info.makerValue = 77;
    g_ImageOpe->LetterboxColour = RGB(255, 255, 255);
    g_ImageOpe->DcfInfo = &info;
    ASSERT_TRUE(WriteReplacing(out + "\\TITLE001.TTL", [&](const std::string& p) {
        return g_ImageOpe->ExportImage(g_Flames->Item(0)->albumFile, p);
    }));
    g_ImageOpe->DcfInfo = nullptr;
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[16];
    std::snprintf(date, sizeof date, "%04d:%02d:%02d", now.wYear, now.wMonth, now.wDay);
    list << "TITLE001.TTL|JPEG|1280|960|-resize 1280x960!|0.03|dcf|77|" << date << "\n";

    // A DV still with field correction, kept at its square-pixel size.
    frmImgFmt->ResetDefaults();
    frmImgFmt->SetSizeMode(0);
    frmImgFmt->Correction = 1;
    g_ImageOpe->LetterboxColour = 0;
    std::string frame;
    ASSERT_TRUE(testsupport::ReadFileBytes(MediaPath("dv-ntsc-43.dv"), frame));
    ASSERT_TRUE(WriteDvStill(dir / "still.dvf", reinterpret_cast<const uint8_t*>(frame.data()),
                             frame.size(), 10));
    Add(dir / "still.dvf");
    ASSERT_EQ(g_Flames->count, 2);
    ASSERT_TRUE(WriteReplacing(out + "\\DV.JPG", [&](const std::string& p) {
        return g_ImageOpe->ExportImage(g_Flames->Item(1)->albumFile, p);
    }));
    list << "DV.JPG|JPEG|640|480|-|0\n";
    // Nothing half-written is left beside the files.
    EXPECT_TRUE(Files(out, "~*").empty());
}

TEST_F(ExportCommands, SavedNamesExtensionsAndTheRememberedFolder) {
    TempDir target;
    Add(Source());
    Select({0});
    // A remembered folder that no longer exists: the desktop folder, with
    // the next free number.
    g_Profile->WriteString(ini::INIT, ini::SAVEIMAGE, target / "gone");
    WriteFileBytes(target / "IMAGE001.JPG", "x");
    struct NameCase {
        std::string typed;
        int format;
        std::string saved;
    } cases[] = {
        {target / "photo.jpg", 0, target / "photo.JPG"},
        {target / "a.bmp", 0, target / "a.JPG"},
        {target / "b", 1, target / "b.BMP"},
        {target / "c.jpeg", 0, target / "c.JPG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        fmtScripts = {[f = c.format](TfrmImgFmt& d) { return Choose(d, f, 75, 0); }};
        chosen = {c.typed};
        ASSERT_EQ(main->SaveOneImage(0), 1);
        EXPECT_TRUE(FileExists(c.saved));
        EXPECT_EQ(Remembered(), target.Path());
    }
    EXPECT_EQ(folders.front(), main->DesktopFolder);
    EXPECT_THAT(filters, ElementsAre("JPEG/DCF(*.jpg)|*.jpg JPG", "JPEG/DCF(*.jpg)|*.jpg JPG",
                                     "BITMAP(*.bmp)|*.bmp BMP", "JPEG/DCF(*.jpg)|*.jpg JPG"));
    // Then the remembered folder with its next free name.
    proposed.clear();
    fmtScripts = {[](TfrmImgFmt& d) { return Choose(d, 0, 75, 0); }};
    chosen = {""};
    EXPECT_EQ(main->SaveOneImage(0), 0);
    EXPECT_EQ(proposed.back(), target / "IMAGE002.JPG");
    EXPECT_EQ(folders.back(), target.Path());

    // A failed save: the error box, and the folder is not remembered.
    boxes.clear();
    fmtScripts = {[](TfrmImgFmt& d) { return Choose(d, 0, 75, 0); }};
    chosen = {dir / "missing\\x.jpg"};
    EXPECT_EQ(main->SaveOneImage(0), 0);
    EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_SAVE_ERR")));
    EXPECT_EQ(Remembered(), target.Path());

    // An existing file: No keeps it; Yes replaces it with the complete new one.
    const std::string old = target / "photo.JPG";
    WriteFileBytes(old, "old");
    boxes.clear();
    answers = {IDNO};
    fmtScripts = {[](TfrmImgFmt& d) { return Choose(d, 0, 75, 0); }};
    chosen = {old};
    EXPECT_EQ(main->SaveOneImage(0), 0);
    std::string bytes;
    testsupport::ReadFileBytes(old, bytes);
    EXPECT_EQ(bytes, "old");
    answers = {IDYES};
    fmtScripts = {[](TfrmImgFmt& d) { return Choose(d, 0, 75, 0); }};
    chosen = {old};
    EXPECT_EQ(main->SaveOneImage(0), 1);
    EXPECT_EQ(SizeOf(old), std::make_pair(640, 480));
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(Files(target.Path(), "~*").empty());
}

// Export > Image through the real save dialog, typed into as a user would:
// a full path shorter than the proposed one, then, in the same run, a bare
// name, which lands in the folder the first export remembered.
TEST_F(ExportCommands, RealSaveDialogExportsTwiceInOneRun) {
    Seams().ExecuteDialog = SystemSeams().ExecuteDialog;
    TempDir target;
    Add(Source());
    Select({0});
    const std::string typed = target / "1.jpg";
    ASSERT_LT(typed.size(), (main->DesktopFolder + "\\IMAGE001.JPG").size());
    for (const std::string& name : {typed, std::string("2.jpg")}) {
        SCOPED_TRACE(name);
        testsupport::FileDialogUser user({name});
        main->mnuImgSaveClick(main);
        EXPECT_EQ(user.errors(), std::vector<std::string>());
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_THAT(Files(target.Path()), ElementsAre("1.JPG", "2.JPG"));
    EXPECT_EQ(SizeOf(target / "1.JPG"), std::make_pair(640, 480));
    EXPECT_EQ(SizeOf(target / "2.JPG"), std::make_pair(640, 480));
    EXPECT_EQ(Remembered(), target.Path());
}

TEST_F(ExportCommands, ImageSaveQuestionsOnlyWhileMorePicturesFollow) {
    TempDir target;
    AddSmall(3);
    // One selected picture: one dialog pair, no question.
    Select({1});
    chosen = {target / "one.jpg"};
    main->mnuImgSaveClick(main);
    EXPECT_EQ(formatShows, 1);
    EXPECT_EQ(proposed.size(), 1u);
    EXPECT_TRUE(boxes.empty());

    // Cancel in the first dialog, No to stopping: the next picture's dialogs
    // follow; after the last one nothing is asked.
    formatShows = 0;
    Select({0, 2});
    fmtScripts = {[](TfrmImgFmt&) { return false; }};
    answers = {IDNO};
    chosen = {target / "two.jpg"};
    main->mnuImgSaveClick(main);
    EXPECT_EQ(formatShows, 2);
    EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_STOP_SAVE")));
    EXPECT_TRUE(FileExists(target / "two.JPG"));
}

TEST_F(ExportCommands, YesSavesTheRestUnattendedAndListsThem) {
    TempDir target;
    AddSmall(4);
    WriteFileBytes(target / "IMAGE001.JPG", "taken");
    Select({0, 1, 2});
    chosen = {target / "first.jpg"};
    answers = {IDYES};
    fmtScripts = {[](TfrmImgFmt& d) { return Choose(d, 0, 75, 0) && FitBox(d, 96, 64, true); }};
    main->mnuImgSaveClick(main);
    EXPECT_EQ(formatShows, 1);
    EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_IMG_SAVE")));
    EXPECT_EQ(resultShows, 1);
    EXPECT_THAT(resultLines,
                ElementsAre(Text("MSG_AUTOSAVE1") + "002" + Text("MSG_AUTOSAVE2") + "IMAGE002" +
                                Text("MSG_AUTOSAVE3"),
                            Text("MSG_AUTOSAVE1") + "003" + Text("MSG_AUTOSAVE2") + "IMAGE003" +
                                Text("MSG_AUTOSAVE3")));
    // The same settings for all: fitted into the first picture's box.
    EXPECT_EQ(SizeOf(target / "IMAGE002.JPG"), std::make_pair(96, 64));
    EXPECT_EQ(SizeOf(target / "IMAGE003.JPG"), std::make_pair(96, 64));
    EXPECT_FALSE(FileExists(target / "IMAGE004.JPG"));
    EXPECT_THAT(wait->progress, ElementsAre(33, 66));
    // Item 12 saved as IMAGE004 gives the line of the texts in order.
    frmAutoSave->memo->Lines()->Clear();
    frmAutoSave->AddLine(12, "IMAGE004");
    EXPECT_EQ(frmAutoSave->memo->Lines()->Get(0),
              Text("MSG_AUTOSAVE1") + "012" + Text("MSG_AUTOSAVE2") + "IMAGE004" +
                  Text("MSG_AUTOSAVE3"));
}

// The result list is read only: Tab and Shift+Tab move on from it to OK as
// from any other control. Enter stays the list's (a memo takes returns), so
// it neither closes the dialog nor changes the list.
TEST_F(ExportCommands, TabAndShiftTabLeaveTheResultList) {
    frmAutoSave->memo->Lines()->Clear();
    frmAutoSave->AddLine(2, "IMAGE002");
    const std::string text = frmAutoSave->memo->Text();
    struct Case {
        const char* name;
        WORD key;
        std::initializer_list<WORD> held;
        const char* focus; // where the focus is afterwards
    };
    const Case cases[] = {{"Tab", VK_TAB, {}, "btnOk"},
                          {"Shift+Tab", VK_TAB, {VK_SHIFT}, "btnOk"},
                          {"Enter", VK_RETURN, {}, "memo"}};
    int shows = 0;
    Seams().ModalLoop = [&](TForm& f) {
        ++shows;
        auto& a = dynamic_cast<TfrmAutoSave&>(f);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            a.btnOk->SetFocus();
            uitest::PressKey(GetFocus(), VK_TAB);
            ASSERT_EQ(GetFocus(), a.memo->Handle());
            uitest::PressKey(GetFocus(), c.key, c.held);
            const TWinControl* focused = TWinControl::FindControl(GetFocus());
            EXPECT_EQ(focused ? focused->Name : "?", c.focus);
            EXPECT_EQ(a.ModalResult, mrNone);
            EXPECT_EQ(a.memo->Text(), text);
        }
        a.btnOk->Click();
    };
    frmAutoSave->ShowModal();
    EXPECT_EQ(shows, 1);
}

TEST_F(ExportCommands, TwoHundredUnattendedAndStopKeepsWhatWasWritten) {
    TempDir target;
    AddSmall(200, 40, 30);
    ASSERT_EQ(g_Flames->count, 200);
    SelectAll();
    chosen = {target / "IMAGE001.jpg"};
    answers = {IDYES};
    main->mnuImgSaveClick(main);
    std::vector<std::string> written = Files(target.Path());
    ASSERT_EQ(written.size(), 200u);
    EXPECT_EQ(written.front(), "IMAGE001.JPG");
    EXPECT_EQ(written.back(), "IMAGE200.JPG");
    for (const auto& f : written)
        EXPECT_EQ(SizeOf(target / f), std::make_pair(40, 30)) << f;
    EXPECT_EQ(resultLines.size(), 199u);
    EXPECT_EQ(boxes.size(), 1u);

    // Stopped at half the run: the files before stay, whole; no partial
    // file, no result list, the error box.
    TempDir second;
    boxes.clear();
    resultShows = 0;
    wait->progress.clear();
    wait->StopAtProgress = 50;
    chosen = {second / "IMAGE001.jpg"};
    answers = {IDYES};
    main->mnuImgSaveClick(main);
    written = Files(second.Path());
    EXPECT_GE(written.size(), 100u);
    EXPECT_LT(written.size(), 200u);
    for (const auto& f : written) {
        EXPECT_EQ(f.substr(0, 5), "IMAGE") << f;
        EXPECT_EQ(SizeOf(second / f), std::make_pair(40, 30)) << f;
    }
    EXPECT_EQ(resultShows, 0);
    EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_IMG_SAVE"), Text("MSG_SAVE_ERR")));
    EXPECT_FALSE(wait->IsShowing());
}

TEST_F(ExportCommands, UnattendedWriteErrorStopsAndSaysSo) {
    TempDir target;
    AddSmall(4);
    SelectAll();
    // The third picture's file is gone: its export fails.
    DeleteFileA(g_Flames->Item(2)->albumFile);
    chosen = {target / "IMAGE001.jpg"};
    answers = {IDYES};
    main->mnuImgSaveClick(main);
    EXPECT_THAT(Files(target.Path()), ElementsAre("IMAGE001.JPG", "IMAGE002.JPG"));
    EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_IMG_SAVE"), Text("MSG_SAVE_ERR")));
    EXPECT_EQ(resultShows, 0);
}

TEST_F(ExportCommands, ChangeFormatRewritesTheAlbumPicture) {
    Add(Source());
    Select({0});
    AlbumItem* item = g_Flames->Item(0);
    const std::string before = item->albumFile;
    const std::string thumb = item->thumbnailFile;
    // JPEG to BITMAP, clockwise.
    fmtScripts = {[](TfrmImgFmt& d) { return Choose(d, 1, 75, 1); }};
    main->AlbumChanged = 0;
    main->mnuFmtClick(main);
    EXPECT_EQ(std::string(item->albumFile), FileName(before).GetPathNoExt() + ".bmp");
    EXPECT_EQ(item->width, 480);
    EXPECT_EQ(item->height, 640);
    EXPECT_EQ(item->formatCode, 1);
    uint32_t size = 0;
    FileName(item->albumFile).GetSize(size);
    EXPECT_EQ(item->fileSize, size);
    EXPECT_EQ(SizeOf(item->albumFile), std::make_pair(480, 640));
    // The thumbnail is rebuilt from the turned picture.
    EXPECT_EQ(SizeOf(thumb).second, 75);
    EXPECT_LT(SizeOf(thumb).first, 75);
    EXPECT_EQ(main->AlbumChanged, 1);

    // BITMAP to BITMAP at 320 x 240 (turned back): the same name, rewritten.
    const std::string bmp = item->albumFile;
    fmtScripts = {[](TfrmImgFmt& d) { return Choose(d, 1, 75, 2) && FitBox(d, 240, 320, true); }};
    main->mnuFmtClick(main);
    EXPECT_EQ(std::string(item->albumFile), bmp);
    EXPECT_EQ(SizeOf(bmp), std::make_pair(320, 240));
    EXPECT_EQ(item->width, 320);
    EXPECT_EQ(item->height, 240);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ExportCommands, ChangeFormatKeepsTheTrueSizeOfALargePicture) {
    // 2400 x 1800 at Keep Image Size: the dialog's first show holds its
    // fields to 2000, the picture keeps its size and so does the item.
    const std::string big = dir / "big.bmp";
    ASSERT_TRUE(WriteFileBytes(big, SmallBmp(2400, 1800)));
    Add(big);
    Select({0});
    fmtScripts = {[](TfrmImgFmt& d) { return Choose(d, 0, 75, 0); }};
    main->mnuFmtClick(main);
    AlbumItem* item = g_Flames->Item(0);
    EXPECT_EQ(SizeOf(item->albumFile), std::make_pair(2400, 1800));
    EXPECT_EQ(item->width, 2400);
    EXPECT_EQ(item->height, 1800);
    EXPECT_EQ(item->formatCode, 4);
}

// Cancel in Change Format's dialog: with one picture the command ends at
// once; with several it asks whether to stop: No skips the picture, Yes ends
// the command, and the album counts as changed.
TEST_F(ExportCommands, ChangeFormatCancelSkipsOrStops) {
    const auto cancel = [](TfrmImgFmt&) { return false; };
    const auto jpeg = [](TfrmImgFmt& d) { return Choose(d, 0, 75, 0); };
    struct Case {
        const char* what;
        std::vector<int> selected;
        std::vector<std::function<bool(TfrmImgFmt&)>> dialogs;
        std::vector<int> answers;
        std::vector<std::string> boxes;
        std::vector<int> formats;
        int changed;
    };
    const std::string stop = Text("MSG_STOP_SAVE"), same = Text("MSG_SAME_FMT");
    const Case cases[] = {
        {"one picture", {1}, {cancel}, {}, {}, {1, 1, 1}, 0},
        {"stop at the first", {0, 1, 2}, {cancel}, {IDYES}, {stop}, {1, 1, 1}, 1},
        {"skip, convert, stop",
         {0, 1, 2},
         {cancel, jpeg, cancel},
         {IDNO, IDNO, IDYES},
         {stop, same, stop},
         {1, 4, 1},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        main->AlbumChanged = 0;
        main->mnuNewClick(main);
        AddSmall(3, 64, 48);
        for (int i = 0; i < 3; ++i)
            g_Flames->Cell(i)->SetSelected(
                std::find(c.selected.begin(), c.selected.end(), i) != c.selected.end());
        g_Flames->UpdateSelection();
        std::vector<std::string> files;
        for (int i = 0; i < 3; ++i)
            files.push_back(g_Flames->Item(i)->albumFile);
        boxes.clear();
        formatShows = 0;
        fmtScripts = c.dialogs;
        answers = c.answers;
        main->AlbumChanged = 0;
        main->mnuFmtClick(main);
        EXPECT_EQ(formatShows, static_cast<int>(c.dialogs.size()));
        EXPECT_EQ(BoxTexts(), c.boxes);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(g_Flames->Item(i)->formatCode, c.formats[i]) << i;
            if (c.formats[i] == 1) {
                EXPECT_EQ(std::string(g_Flames->Item(i)->albumFile), files[i]) << i;
            }
        }
        EXPECT_EQ(main->AlbumChanged, c.changed);
        EXPECT_FALSE(wait->IsShowing());
    }
}

TEST_F(ExportCommands, ChangeFormatOfSeveralPictures) {
    AddSmall(3, 64, 48);
    SelectAll();
    // No to "same settings": a dialog for every picture.
    fmtScripts = {[](TfrmImgFmt& d) { return Choose(d, 1, 75, 0); },
                  [](TfrmImgFmt& d) { return Choose(d, 0, 75, 0); },
                  [](TfrmImgFmt& d) { return Choose(d, 1, 75, 0); }};
    answers = {IDNO, IDNO};
    main->mnuFmtClick(main);
    EXPECT_EQ(formatShows, 3);
    EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_SAME_FMT"), Text("MSG_SAME_FMT")));
    EXPECT_EQ(g_Flames->Item(0)->formatCode, 1);
    EXPECT_EQ(g_Flames->Item(1)->formatCode, 4);
    EXPECT_EQ(g_Flames->Item(2)->formatCode, 1);

    // Yes: the rest with the first one's settings, unattended.
    formatShows = 0;
    boxes.clear();
    fmtScripts = {[](TfrmImgFmt& d) { return Choose(d, 0, 75, 1); }};
    answers = {IDYES};
    main->mnuFmtClick(main);
    EXPECT_EQ(formatShows, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_Flames->Item(i)->formatCode, 4);
        EXPECT_EQ(g_Flames->Item(i)->width, 48) << i;
        EXPECT_EQ(g_Flames->Item(i)->height, 64) << i;
    }

    // A failing picture: the error box; the pictures before stay converted.
    boxes.clear();
    formatShows = 0;
    DeleteFileA(g_Flames->Item(1)->albumFile);
    fmtScripts = {[](TfrmImgFmt& d) { return Choose(d, 1, 75, 0); }};
    answers = {IDYES};
    main->AlbumChanged = 0;
    main->mnuFmtClick(main);
    EXPECT_THAT(BoxTexts(), ElementsAre(Text("MSG_SAME_FMT"), Text("MSG_SAVE_ERR")));
    EXPECT_EQ(g_Flames->Item(0)->formatCode, 1);
    EXPECT_EQ(g_Flames->Item(2)->formatCode, 4);
    EXPECT_EQ(main->AlbumChanged, 1);
}

} // namespace
