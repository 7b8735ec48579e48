// The Movie Settings and HTML Album dialogs under Wine, run modally with a
// script that works their controls: timing, frame size, colours, the
// compressor chooser, the width limit and the settings they keep.
#include "engine/Html.h"
#include "engine/Lang.h"
#include "engine/Profile.h"
#include "engine/Ssmovie.h"
#include "DialogUser.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "ui/Cspin.h"
#include "ui/HTMLdlg.h"
#include "ui/Movie.h"
#include "ui/PBar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace forms;
using testsupport::DialogUser;
using testsupport::TempDir;
using testsupport::WindowText;

namespace {

class ExportDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Application->Initialize();
        g_Lang = new MLang;
        g_Lang->SetLanguageCode(MLang::LangEnglish);
        const std::string dir = testsupport::ExeDir();
        ASSERT_TRUE(g_Lang->LoadStyles(dir + "\\xqw40.sty"));
        ASSERT_TRUE(g_Lang->LoadCaptions(dir + "\\xqw40.cpt"));
        Application->CreateForm(mainForm);
        Application->CreateForm(frmMovie);
        Application->CreateForm(frmHTML);
        Application->CreateForm(frmWait);
    }
    void SetUp() override {
        profile = new CProfile(tmp.Path());
        g_Profile = profile;
        Seams().ExecuteDialog = [this](TCommonDialog& d) {
            ++dialogs;
            if (auto* c = dynamic_cast<TColorDialog*>(&d)) {
                offered = c->Color;
                c->Color = chosen;
            }
            return chosenOk;
        };
    }
    void TearDown() override {
        g_Profile = nullptr;
        delete profile;
    }
    // Shows the form modally; the script works it while it shows.
    void Run(TForm* form, const std::function<void()>& script) {
        Seams().ModalLoop = [&](TForm&) { script(); };
        form->ShowModal();
    }
    std::string Ini(const char* key) {
        std::string v;
        profile->ReadString(ini::INIT, key, v);
        return v;
    }

    static inline TForm* mainForm = nullptr;
    TSeamScope seams;
    TempDir tmp;
    CProfile* profile = nullptr;
    int dialogs = 0;
    TColor offered = -1;
    TColor chosen = 0;
    bool chosenOk = true;
};

} // namespace

// OK takes the timing from the radio and the number (held to 1..30), and the
// frame size from the list.
TEST_F(ExportDialogs, MovieTimingAndFrameSize) {
    TfrmMovie* m = frmMovie;
    EXPECT_EQ(m->Caption(), "Movie Settings");
    EXPECT_EQ(m->ClientWidth(), 385);
    EXPECT_EQ(m->ClientHeight(), 264);
    EXPECT_EQ(m->rbSS->Caption(), "Slide Show");
    const struct {
        const char* what;
        bool animation;
        const char* number; // typed, taken by Enter (no focus change)
        int sizeItem;
        uint32_t scale, rate;
        int width, height;
        const char* unit;
    } cases[] = {
        {"first use, 160 x 120", false, nullptr, 1, 2, 1, 160, 120, "seconds/frame"},
        {"animation at 15", true, "15", 2, 1, 15, 320, 240, "frames/second"},
        {"slide show of 3 s", false, "3", 0, 3, 1, 80, 60, "seconds/frame"},
        {"99 typed: 30", false, "99", -1, 30, 1, 320, 240, "seconds/frame"},
        {"0 typed: 1", true, "0", 1, 1, 1, 160, 120, "frames/second"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Run(m, [&] {
            EXPECT_TRUE(m->Cancelled);
            (c.animation ? m->rbAnime : m->rbSS)->SetChecked(true);
            if (c.number)
                m->csFrame->SetText(c.number);
            m->cbSize->SetItemIndex(c.sizeItem);
            EXPECT_EQ(m->lblFrame->Caption(), c.unit);
            m->btnOk->Click();
        });
        EXPECT_FALSE(m->Cancelled);
        EXPECT_EQ(m->Mode, c.animation ? 0 : 1);
        EXPECT_EQ(m->Scale, c.scale);
        EXPECT_EQ(m->Rate, c.rate);
        EXPECT_EQ(m->FrameWidth, c.width);
        EXPECT_EQ(m->FrameHeight, c.height);
    }
    // A number changed without a radio click still counts.
    Run(m, [&] {
        m->csFrame->SetValue(7);
        m->btnOk->Click();
    });
    EXPECT_EQ(m->Scale, 1u);
    EXPECT_EQ(m->Rate, 7u);
}

// Cancel leaves Cancelled set; the colour chosen before stays in the object.
TEST_F(ExportDialogs, MovieBackColorSurvivesCancel) {
    TfrmMovie* m = frmMovie;
    chosen = RGB(10, 20, 30);
    Run(m, [&] {
        m->btnColor->Click();
        m->btnCancel->Click();
    });
    EXPECT_TRUE(m->Cancelled);
    EXPECT_EQ(m->BackColor, static_cast<uint32_t>(RGB(10, 20, 30)));
    EXPECT_EQ(m->pnlColor->Color(), static_cast<TColor>(RGB(10, 20, 30)));
    chosenOk = false;
    chosen = RGB(99, 99, 99);
    Run(m, [&] { m->btnColor->Click(); });
    EXPECT_EQ(offered, RGB(10, 20, 30));
    EXPECT_EQ(m->BackColor, static_cast<uint32_t>(RGB(10, 20, 30)));
    m->SetBackColor(0);
}

// The chooser gets the compressor state; what it chose is described, and a
// compressor the platform cannot open leaves no description and code 0. A
// second choice first closes what the first one opened.
TEST_F(ExportDialogs, MovieCompressor) {
    TfrmMovie* m = frmMovie;
    const COMPVARS saved = m->CompVars;
    EXPECT_EQ(saved.fccType, ICTYPE_VIDEO);
    EXPECT_EQ(saved.fccHandler, mmioFOURCC('c', 'v', 'i', 'd'));
    EXPECT_EQ(saved.lQ, ICQUALITY_DEFAULT);
    EXPECT_EQ(m->InputFormat.biWidth, 320);
    EXPECT_EQ(m->InputFormat.biBitCount, 24);
    int calls = 0;
    HIC openBefore = reinterpret_cast<HIC>(1);
    DWORD handlerBefore = 0;
    DWORD next = mmioFOURCC('M', 'S', 'V', 'C');
    const TCompressorChooser system = g_CompressorChooser;
    g_CompressorChooser = [&](HWND parent, UINT flags, void* input, void*, COMPVARS* cv,
                              const char*) {
        ++calls;
        EXPECT_EQ(parent, m->Handle());
        EXPECT_EQ(flags, 3u);
        EXPECT_EQ(input, &m->InputFormat);
        openBefore = cv->hic;
        handlerBefore = cv->fccHandler;
        cv->fccHandler = next;
        cv->hic = ICOpen(ICTYPE_VIDEO, next, ICMODE_QUERY);
        return true;
    };
    Run(m, [&] {
        m->btnComp->Click();
        // The driver's own code (Wine's Video 1 answers "CRAM").
        EXPECT_NE(m->Fourcc, 0u);
        EXPECT_NE(m->lblComp->Caption(), "");
        next = mmioFOURCC('N', 'O', 'N', 'E');
        m->btnComp->Click();
        m->btnOk->Click();
    });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(openBefore, nullptr);
    EXPECT_EQ(handlerBefore, mmioFOURCC('M', 'S', 'V', 'C'));
    EXPECT_EQ(m->Fourcc, 0u);
    EXPECT_EQ(m->lblComp->Caption(), "");
    g_CompressorChooser = system;
    m->CompVars.fccHandler = saved.fccHandler;
}

// The system's colour dialog as a user meets it: it offers the colour the
// movie has, OK takes the red, green and blue typed into it, Cancel keeps it.
TEST_F(ExportDialogs, RealColourDialogTakesTheTypedColour) {
    Seams().ExecuteDialog = SystemSeams().ExecuteDialog;
    TfrmMovie* m = frmMovie;
    m->SetBackColor(RGB(10, 20, 30));
    enum { Red = 706, Green = 707, Blue = 708 }; // the dialog's colour fields
    const auto colourDialog = [](HWND w) { return GetDlgItem(w, Blue) != nullptr; };
    const auto type = [](HWND d, const char* r, const char* g, const char* b) {
        for (auto [id, text] : {std::pair{Red, r}, {Green, g}, {Blue, b}})
            SendMessageTimeoutA(GetDlgItem(d, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text),
                                SMTO_NORMAL, 5000, nullptr);
    };
    std::vector<std::string> offered;
    const auto offer = [&](HWND d) {
        offered.push_back(WindowText(GetDlgItem(d, Red)) + " " + WindowText(GetDlgItem(d, Green)) +
                          " " + WindowText(GetDlgItem(d, Blue)));
    };
    DialogUser user({{"OK", colourDialog,
                      [&](HWND d) {
                          offer(d);
                          type(d, "200", "100", "50");
                          DialogUser::Press(d, IDOK);
                          return std::string();
                      }},
                     {"Cancel", colourDialog, [&](HWND d) {
                          offer(d);
                          type(d, "1", "2", "3");
                          DialogUser::Press(d, IDCANCEL);
                          return std::string();
                      }}});
    uint32_t afterOk = 0;
    Run(m, [&] {
        m->btnColor->Click();
        afterOk = m->BackColor;
        m->btnColor->Click();
        m->btnOk->Click();
    });
    EXPECT_THAT(user.errors(), ::testing::IsEmpty());
    EXPECT_THAT(offered, ::testing::ElementsAre("10 20 30", "200 100 50"));
    EXPECT_EQ(afterOk, static_cast<uint32_t>(RGB(200, 100, 50)));
    EXPECT_EQ(m->BackColor, static_cast<uint32_t>(RGB(200, 100, 50)));
    EXPECT_EQ(m->pnlColor->Color(), static_cast<TColor>(RGB(200, 100, 50)));
    m->SetBackColor(0);
}

// The library's own modal loop (no script) around forms of the program: it
// runs until the user's OK (movie settings) or the close box (HTML album),
// with the main window disabled meanwhile and enabled again after.
TEST_F(ExportDialogs, RealModalLoopEndsOnOkAndOnTheCloseBox) {
    Seams().ModalLoop = nullptr;
    const HWND movie = frmMovie->Handle(), ok = frmMovie->btnOk->Handle();
    const HWND html = frmHTML->Handle(), main = mainForm->Handle();
    mainForm->Show();
    std::vector<bool> mainEnabled;
    const auto step = [&](const char* label, HWND form, HWND target, UINT msg, WPARAM w) {
        return DialogUser::Step{label, [form](HWND found) { return found == form; },
                                [&mainEnabled, main, target, msg, w](HWND) {
                                    mainEnabled.push_back(IsWindowEnabled(main) != FALSE);
                                    PostMessageA(target, msg, w, 0);
                                    return std::string();
                                },
                                nullptr, nullptr};
    };
    DialogUser user({step("OK", movie, ok, BM_CLICK, 0),
                     step("close box", html, html, WM_SYSCOMMAND, SC_CLOSE)});
    EXPECT_EQ(frmMovie->ShowModal(), mrOk);
    EXPECT_FALSE(frmMovie->Cancelled);
    EXPECT_EQ(frmHTML->ShowModal(), mrCancel);
    EXPECT_TRUE(frmHTML->Cancelled);
    EXPECT_THAT(user.errors(), ::testing::IsEmpty());
    EXPECT_THAT(mainEnabled, ::testing::ElementsAre(false, false));
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_FALSE(IsWindowVisible(movie));
    EXPECT_FALSE(IsWindowVisible(html));
    mainForm->Hide();
}

// The system's compressor chooser (ICCompressorChoose) as a user meets it:
// Cancel keeps the compressor described; "Full Frames (Uncompressed)" and OK
// leave none.
TEST_F(ExportDialogs, RealCompressorChooserCancelAndFullFrames) {
    TfrmMovie* m = frmMovie;
    const DWORD savedHandler = m->CompVars.fccHandler;
    m->CompVars.fccHandler = mmioFOURCC('M', 'S', 'V', 'C');
    m->ShowCompressor();
    const std::string described = m->lblComp->Caption();
    const uint32_t code = m->Fourcc;
    ASSERT_NE(described, "");
    const auto list = [](HWND d) { return FindWindowExA(d, nullptr, "ComboBox", nullptr); };
    const auto chooser = [&](HWND w) { return list(w) != nullptr; };
    std::vector<std::string> items;
    DialogUser user(
        {{"Cancel", chooser,
          [](HWND d) {
              DialogUser::Press(d, IDCANCEL);
              return std::string();
          }},
         {"Full Frames", chooser, [&](HWND d) {
              HWND cb = list(d);
              const int n = static_cast<int>(SendMessageA(cb, CB_GETCOUNT, 0, 0));
              for (int i = 0; i < n; ++i) {
                  char text[256] = {};
                  if (SendMessageA(cb, CB_GETLBTEXTLEN, i, 0) < LRESULT(sizeof text))
                      SendMessageA(cb, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
                  items.push_back(text);
              }
              const LRESULT at = SendMessageA(cb, CB_FINDSTRINGEXACT, WPARAM(-1),
                                              reinterpret_cast<LPARAM>("Full Frames (Uncompressed)"));
              if (at == CB_ERR) {
                  DialogUser::Press(d, IDCANCEL);
                  return std::string("no Full Frames in the list");
              }
              SendMessageA(cb, CB_SETCURSEL, at, 0);
              SendMessageA(d, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(cb), CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(cb));
              DialogUser::Press(d, IDOK);
              return std::string();
          }}});
    std::string afterCancel;
    uint32_t codeAfterCancel = 1;
    Run(m, [&] {
        m->btnComp->Click();
        afterCancel = m->lblComp->Caption();
        codeAfterCancel = m->Fourcc;
        m->btnComp->Click();
        m->btnOk->Click();
    });
    EXPECT_THAT(user.errors(), ::testing::IsEmpty());
    EXPECT_THAT(items, ::testing::Contains("Full Frames (Uncompressed)"));
    EXPECT_EQ(afterCancel, described);
    EXPECT_EQ(codeAfterCancel, code);
    EXPECT_EQ(m->lblComp->Caption(), "");
    EXPECT_EQ(m->Fourcc, 0u);
    EXPECT_EQ(m->CompVars.hic, nullptr);
    m->CompVars.fccHandler = savedHandler;
}

// The real chooser runs as the library's system boxes and dialogs run: while
// it shows it belongs to the movie dialog, is topmost, and the program's
// other windows are held disabled (the main window too, which the chooser
// alone would leave enabled); afterwards both windows are enabled again.
TEST_F(ExportDialogs, RealCompressorChooserRunsAsTheSystemDialogsRun) {
    TfrmMovie* m = frmMovie;
    mainForm->Show();
    m->Show();
    const HWND main = mainForm->Handle(), movie = m->Handle();
    const auto chooser = [](HWND d) {
        return FindWindowExA(d, nullptr, "ComboBox", nullptr) != nullptr;
    };
    bool mainEnabled = true, movieEnabled = true, topmost = false;
    HWND owner = nullptr;
    DialogUser user({{"Cancel", chooser, [&](HWND d) {
                          owner = GetWindow(d, GW_OWNER);
                          topmost = (GetWindowLongA(d, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
                          mainEnabled = IsWindowEnabled(main) != FALSE;
                          movieEnabled = IsWindowEnabled(movie) != FALSE;
                          DialogUser::Press(d, IDCANCEL);
                          return std::string();
                      }}});
    m->btnComp->Click();
    EXPECT_THAT(user.errors(), ::testing::IsEmpty());
    EXPECT_EQ(owner, movie);
    EXPECT_TRUE(topmost);
    EXPECT_FALSE(mainEnabled);
    EXPECT_FALSE(movieEnabled);
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_TRUE(IsWindowEnabled(movie));
    m->Hide();
    mainForm->Hide();
}

// First run without settings: "My Pictures", black on white, limit on at
// 480; OK stores all four settings.
TEST_F(ExportDialogs, HtmlFirstRunDefaults) {
    TfrmHTML* h = frmHTML;
    EXPECT_EQ(h->Caption(), "HTML Album");
    EXPECT_EQ(h->ClientWidth(), 375);
    EXPECT_EQ(h->ClientHeight(), 242);
    EXPECT_EQ(h->cbImgSize->Caption(), "Limit horizontal size of the images");
    EXPECT_EQ(h->lblMax->Caption(), " Maximum pixels ");
    Run(h, [&] {
        EXPECT_TRUE(h->Cancelled);
        EXPECT_EQ(h->edTitle->Text(), "My Pictures");
        EXPECT_EQ(h->edTitle->Font()->Color(), clBlack);
        EXPECT_EQ(h->edTitle->Color(), clWhite);
        EXPECT_TRUE(h->cbImgSize->Checked());
        EXPECT_EQ(h->seMax->Value(), 480);
        EXPECT_EQ(h->MaxWidth, 480u);
        h->btnOk->Click();
    });
    EXPECT_FALSE(h->Cancelled);
    EXPECT_EQ(h->TextColor, 0u);
    EXPECT_EQ(h->BackColor, 0xFFFFFFu);
    EXPECT_EQ(Ini(ini::HTML_TX), "0");
    EXPECT_EQ(Ini(ini::HTML_BG), "16777215");
    EXPECT_EQ(Ini(ini::HTML_SIZE), "480");
    EXPECT_EQ(Ini(ini::HTML_TITLE), "My Pictures");
}

// The limit: off gives 4000 while the number is still stored; a number out of
// 100..3000 taken by Enter counts, shows and is stored clamped.
TEST_F(ExportDialogs, HtmlWidthLimit) {
    TfrmHTML* h = frmHTML;
    const struct {
        bool limited;
        const char* typed;
        uint32_t maxWidth;
        const char* stored;
    } cases[] = {{false, "640", 4000, "640"},
                 {true, "640", 640, "640"},
                 {true, "5", 100, "100"},
                 {true, "9999", 3000, "3000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.limited ? " limited" : " unlimited"));
        Run(h, [&] {
            h->cbImgSize->SetChecked(c.limited);
            EXPECT_EQ(h->seMax->Enabled(), c.limited);
            EXPECT_EQ(h->lblMax->Font()->Color(), c.limited ? clWindowText : clGrayText);
            h->seMax->SetText(c.typed);
            h->btnOk->Click();
        });
        EXPECT_EQ(h->MaxWidth, c.maxWidth);
        EXPECT_EQ(Ini(ini::HTML_SIZE), c.stored);
        EXPECT_EQ(h->seMax->Text(), c.stored);
    }
    h->cbImgSize->SetChecked(true);
}

// Enter typed in the limit field presses OK. The dialog never refuses a
// number: one out of 100..3000 is taken clamped.
TEST_F(ExportDialogs, HtmlEnterInTheLimitPressesOk) {
    TfrmHTML* h = frmHTML;
    for (auto [typed, stored] : {std::pair{"640", "640"}, std::pair{"9999", "3000"}}) {
        SCOPED_TRACE(typed);
        bool closedByEnter = false;
        Run(h, [&] {
            h->seMax->SetFocus();
            SendMessageA(h->seMax->Handle(), EM_SETSEL, 0, -1);
            uitest::TypeKeys(h->seMax->Handle(), typed);
            uitest::PressKey(h->seMax->Handle(), VK_RETURN);
            closedByEnter = h->ModalResult != mrNone;
            if (!closedByEnter)
                h->btnCancel->Click();
        });
        EXPECT_TRUE(closedByEnter);
        EXPECT_FALSE(h->Cancelled);
        EXPECT_EQ(Ini(ini::HTML_SIZE), stored);
        EXPECT_EQ(h->MaxWidth, static_cast<uint32_t>(std::stoi(stored)));
    }
}

// Colours from the colour dialog; Cancel stores nothing but the field keeps
// the colours until the next show reloads the stored ones; stored values
// that are no number or no colour count as missing.
TEST_F(ExportDialogs, HtmlColoursAndStoredSettings) {
    TfrmHTML* h = frmHTML;
    profile->WriteInt(ini::INIT, ini::HTML_BG, RGB(0xFF, 0xF8, 0xE0));
    profile->WriteInt(ini::INIT, ini::HTML_TX, RGB(0x20, 0x30, 0x80));
    profile->WriteInt(ini::INIT, ini::HTML_SIZE, 640);
    profile->WriteString(ini::INIT, ini::HTML_TITLE, "Trip & Co");
    chosen = RGB(1, 2, 3);
    Run(h, [&] {
        EXPECT_EQ(h->edTitle->Color(), RGB(0xFF, 0xF8, 0xE0));
        EXPECT_EQ(h->edTitle->Font()->Color(), RGB(0x20, 0x30, 0x80));
        EXPECT_EQ(h->seMax->Value(), 640);
        EXPECT_EQ(h->MaxWidth, 640u);
        EXPECT_EQ(h->edTitle->Text(), "Trip & Co");
        h->btnFColor->Click();
        EXPECT_EQ(offered, RGB(0x20, 0x30, 0x80));
        chosen = RGB(4, 5, 6);
        h->btnBColor->Click();
        EXPECT_EQ(offered, RGB(0xFF, 0xF8, 0xE0));
        h->btnCancel->Click();
    });
    EXPECT_TRUE(h->Cancelled);
    EXPECT_EQ(h->edTitle->Font()->Color(), RGB(1, 2, 3));
    EXPECT_EQ(h->edTitle->Color(), RGB(4, 5, 6));
    EXPECT_EQ(Ini(ini::HTML_TX), std::to_string(RGB(0x20, 0x30, 0x80)));
    EXPECT_EQ(Ini(ini::HTML_BG), std::to_string(RGB(0xFF, 0xF8, 0xE0)));

    profile->WriteString(ini::INIT, ini::HTML_BG, "white");
    profile->WriteString(ini::INIT, ini::HTML_TX, "-5");
    profile->WriteString(ini::INIT, ini::HTML_SIZE, "12x");
    Run(h, [&] {
        EXPECT_EQ(h->edTitle->Color(), RGB(4, 5, 6));
        EXPECT_EQ(h->edTitle->Font()->Color(), RGB(1, 2, 3));
        EXPECT_EQ(h->seMax->Value(), 640);
        h->btnOk->Click();
    });
    EXPECT_EQ(Ini(ini::HTML_BG), std::to_string(RGB(4, 5, 6)));
    EXPECT_EQ(Ini(ini::HTML_TX), std::to_string(RGB(1, 2, 3)));
    EXPECT_EQ(h->BackColor, static_cast<uint32_t>(RGB(4, 5, 6)));
    EXPECT_EQ(h->TextColor, static_cast<uint32_t>(RGB(1, 2, 3)));
    h->edTitle->SetColor(clWhite);
    h->edTitle->Font()->SetColor(clBlack);
    h->edTitle->SetText("My Pictures");
    h->seMax->SetValue(480);
}

// The movie writer stops on the progress window's Stop button.
TEST_F(ExportDialogs, MovieWriterHearsTheProgressWindowsStop) {
    forms::TStringList frames;
    for (int i = 0; i < 3; ++i) {
        frames.Add(tmp / ("f" + std::to_string(i) + ".bmp"));
        ASSERT_TRUE(testsupport::WriteFileBytes(frames[i], uitest::SmallBmp(4, 2)));
    }
    frmWait->StopFlag = 0;
    EXPECT_TRUE(WriteAviFromBitmaps(frames, tmp / "whole.avi", 1, 15, 0));
    frmWait->btnAbort->Click();
    EXPECT_FALSE(WriteAviFromBitmaps(frames, tmp / "stopped.avi", 1, 15, 0));
    EXPECT_TRUE(uitest::FileExists(tmp / "whole.avi"));
    EXPECT_FALSE(uitest::FileExists(tmp / "stopped.avi"));
    frmWait->StopFlag = 0;
}

// The album pages' link texts come from the shipped caption file.
TEST_F(ExportDialogs, HtmlWriterLinkTexts) {
    HTML h;
    EXPECT_EQ(h.PrevText, "Previous");
    EXPECT_EQ(h.IndexText, "Index");
    EXPECT_EQ(h.NextText, "Next");
}
