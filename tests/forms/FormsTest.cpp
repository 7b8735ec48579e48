// The library driven headless under Wine: a demonstration form with every
// control, real window messages, menus, modal runs, timers, threads, and the
// seams that replace boxes and dialogs.
#include "DemoForm.h"
#include "forms/DialogResult.h"
#include "FileDialogUser.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "WindowOrder.h"
#include "WindowPixels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <commctrl.h>

#include <atomic>
#include <functional>
#include <thread>

using ::testing::ElementsAre;

namespace {

struct BoxCall {
    HWND owner;
    std::string text, caption;
    UINT flags;
};

// Every test gets recording seams and a fresh demonstration form.
class FormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Application->SetTitle("Demo Title");
        Seams().MessageBox = [this](HWND owner, const std::string& text, const std::string& caption,
                                    UINT flags) {
            boxes.push_back({owner, text, caption, flags});
            return IDOK;
        };
        Application->CreateForm(main);
        Application->CreateForm(frm);
        ASSERT_NE(frm, nullptr);
    }
    void TearDown() override {
        FreeAndNil(frm);
        FreeAndNil(main);
        Screen->SetCursor(crDefault);
    }
    // Pumps until the condition holds (bounded so that a fault fails, not hangs).
    template <class F> bool PumpUntil(F cond) {
        for (int i = 0; i < 2000 && !cond(); ++i) {
            Application->ProcessMessages();
            Sleep(1);
        }
        return cond();
    }
    void Command(TWinControl* c, WORD code) {
        SendMessageA(GetParent(c->Handle()), WM_COMMAND,
                     MAKEWPARAM(GetDlgCtrlID(c->Handle()), code),
                     reinterpret_cast<LPARAM>(c->Handle()));
    }
    void PressKey(HWND target, WORD key, bool ctrl = false) {
        BYTE state[256];
        GetKeyboardState(state);
        state[VK_CONTROL] = ctrl ? 0x80 : 0;
        SetKeyboardState(state);
        PostMessageA(target, WM_KEYDOWN, key, 1);
        Application->ProcessMessages();
        state[VK_CONTROL] = 0;
        SetKeyboardState(state);
    }
    void ClearLog() { frm->log.clear(); }

    TSeamScope seams;
    std::vector<BoxCall> boxes;
    TForm* main = nullptr;
    TfrmDemo* frm = nullptr;
};

TEST_F(FormsTest, ComponentsKeepNamesOwnersOrderAndExactClassNames) {
    EXPECT_EQ(Application->MainForm(), main);
    EXPECT_EQ(frm->Owner(), Application);
    EXPECT_EQ(Application->Name, "");
    EXPECT_EQ(frm->ClassName(), "TfrmDemo");
    EXPECT_EQ(frm->Components(0), frm->MainMenu1);
    EXPECT_EQ(frm->FindComponent("btnOk"), frm->btnOk);
    EXPECT_EQ(frm->btnOk->Owner()->Owner(), Application);

    struct Case {
        TComponent* c;
        const char* name;
    } cases[] = {{frm->mnuCut, "TMenuItem"},
                 {frm->ToolButton1, "TToolButton"},
                 {frm->btnGlyph, "TBitBtn"},
                 {frm->btnOk, "TButton"},
                 {frm->lblTitle, "TLabel"},
                 {frm->rbOrg, "TRadioButton"},
                 {frm->rgRotate, "TRadioGroup"},
                 {frm->gbSize, "TGroupBox"},
                 {frm->TabSheet1, "TTabSheet"},
                 {frm->cbAsp, "TCheckBox"},
                 {frm->PageControl1, "TPageControl"},
                 {frm->lbFiles, "TListBox"},
                 {frm->cbFmt, "TComboBox"},
                 {frm->edName, "TEdit"},
                 {frm->SG1, "TStringGrid"},
                 {frm->memo, "TMemo"},
                 {frm->Panel1, "TPanel"},
                 {frm->Gauge1, "TGauge"},
                 {frm->sbTN, "TScrollBox"},
                 {frm->tbJpeg, "TTrackBar"},
                 {frm->Timer1, "TTimer"},
                 {frm->pmMain, "TPopupMenu"},
                 {frm->dlgOpen, "TOpenDialog"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.c->ClassName(), c.name);

    // Components are listed in creation order, unnamed run-time ones too.
    int cut = -1, del = -1, cell = -1;
    for (int i = 0; i < frm->ComponentCount(); ++i) {
        if (frm->Components(i) == frm->mnuCut)
            cut = i;
        if (frm->Components(i) == frm->mnuDelete)
            del = i;
        if (frm->Components(i) == frm->pnlCell)
            cell = i;
    }
    EXPECT_LT(cut, del);
    ASSERT_GE(cell, 0);
    EXPECT_EQ(frm->pnlCell->Name, "");
    EXPECT_EQ(frm->pnlCell->Parent(), frm->sbTN);
}

TEST_F(FormsTest, CreateFormRunsTheCreateHandlerAfterTheComponentsAndShowsErrors) {
    EXPECT_THAT(frm->log, ElementsAre("constructor", "FormCreate"));
    EXPECT_NE(frm->Handle(), nullptr);

    struct TfrmBad : TForm {
        explicit TfrmBad(TComponent* o) : TForm(o) {
            OnCreate = [](TObject*) { throw Exception("Cannot open file \"x.bmp\""); };
        }
    };
    TfrmBad* bad = nullptr;
    Application->CreateForm(bad);
    ASSERT_NE(bad, nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot open file \"x.bmp\".");
    EXPECT_EQ(boxes[0].caption, "Demo Title");
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(Application->MainForm(), main);
    bad->Free();
}

TEST_F(FormsTest, ShowRunsFormShowBeforeTheWindowIsVisibleAndCloseHides) {
    ClearLog();
    frm->Show();
    EXPECT_TRUE(IsWindowVisible(frm->Handle()));
    frm->Show();
    // Closing a modeless form that is not the main form hides it.
    struct TfrmOther : TForm {
        std::vector<std::string> log;
        explicit TfrmOther(TComponent* o) : TForm(o) {
            OnShow = [this](TObject*) { log.push_back(Showing() ? "shown" : "FormShow"); };
            OnClose = [this](TObject*, TCloseAction&) { log.push_back("FormClose"); };
            OnHide = [this](TObject*) { log.push_back("FormHide"); };
        }
    };
    TfrmOther* other = nullptr;
    Application->CreateForm(other);
    other->Show();
    HWND h = other->Handle();
    SendMessageA(h, WM_CLOSE, 0, 0); // the close box
    EXPECT_THAT(other->log, ElementsAre("FormShow", "FormClose", "FormHide"));
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_TRUE(IsWindow(h));
    EXPECT_THAT(frm->log, ElementsAre("FormShow"));
    other->Free();
}

TEST_F(FormsTest, DispatchGetsTheProgramMessagesAlsoFromAnotherThread) {
    EXPECT_EQ(SendMessageA(frm->Handle(), WM_DEMOPING, 7, 0), 42);
    EXPECT_THAT(frm->log, testing::Contains("WM_DEMOPING 7"));
    // Other messages reach the inherited handling.
    SendMessageA(frm->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("New caption"));
    EXPECT_EQ(frm->Caption(), "New caption");

    bool done = false;
    std::string caption = "Please wait";
    std::thread worker([&] {
        SendMessageA(frm->Handle(), WM_DEMOTEXT, reinterpret_cast<WPARAM>(&caption), 0);
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done; }));
    worker.join();
    EXPECT_EQ(frm->received, "Please wait");
}

TEST_F(FormsTest, EventsFromRealMessagesAndFromProgrammaticChanges) {
    ClearLog();
    SendMessageA(frm->cbAsp->Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(frm->cbAsp->Checked());
    frm->cbAsp->SetChecked(false); // programmatic change runs OnClick
    frm->cbAsp->SetChecked(false); // no change, no event
    frm->rbGen->SetChecked(true);
    SendMessageA(frm->rbOrg->Handle(), BM_CLICK, 0, 0);
    EXPECT_FALSE(frm->rbGen->Checked());
    EXPECT_EQ(SendMessageA(frm->rbGen->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    frm->cbFmt->SetItemIndex(1); // no OnChange
    SendMessageA(frm->cbFmt->Handle(), CB_SETCURSEL, 0, 0);
    Command(frm->cbFmt, CBN_SELCHANGE);
    frm->edName->SetText("abc");
    frm->edName->SetText("abc"); // same text: no OnChange
    SendMessageA(frm->tbJpeg->Handle(), TBM_SETPOS, TRUE, 40);
    SendMessageA(frm->Handle(), WM_HSCROLL, SB_THUMBPOSITION,
                 reinterpret_cast<LPARAM>(frm->tbJpeg->Handle()));
    EXPECT_THAT(frm->log,
                ElementsAre("cbAspClick 1", "cbAspClick 0", "rbOrgClick 2", "rbOrgClick 0",
                            "cbFmtChange 0", "edNameChange abc", "tbJpegChange 40"));

    ClearLog();
    HWND second = FindWindowExA(frm->rgRotate->Handle(), nullptr, "BUTTON", "Clockwise");
    ASSERT_NE(second, nullptr);
    SendMessageA(second, BM_CLICK, 0, 0);
    EXPECT_EQ(frm->rgRotate->ItemIndex(), 1);
    EXPECT_THAT(frm->log, ElementsAre("rgRotateClick 1"));
}

TEST_F(FormsTest, LabelClicksArePaintedAndHitTestedByTheParent) {
    frm->Show();
    int clicks = 0;
    frm->lblTitle->OnClick = [&](TObject*) { ++clicks; };
    LPARAM at = MAKELPARAM(10, 10);
    EXPECT_EQ(frm->ControlAtPos({10, 10}), frm->lblTitle);
    int downs = 0;
    frm->lblTitle->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
    SendMessageA(frm->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_TRUE(frm->lblTitle->MouseCapture());
    SendMessageA(frm->Handle(), WM_LBUTTONUP, 0, at);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(clicks, 1);
    int doubles = 0;
    frm->lblTitle->OnDblClick = [&](TObject*) { ++doubles; };
    SendMessageA(frm->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageA(frm->Handle(), WM_LBUTTONUP, 0, at);
    EXPECT_EQ(doubles, 1);
    // A press on the form's own surface is the form's.
    std::vector<std::string> formDowns;
    frm->OnMouseDown = [&](TObject* s, TMouseButton b, TShiftState, int x, int y) {
        formDowns.push_back(static_cast<TComponent*>(s)->Name + " " + std::to_string(b) + " " +
                            std::to_string(x) + "," + std::to_string(y));
    };
    SendMessageA(frm->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(300, 360));
    EXPECT_THAT(formDowns, ElementsAre("frmDemo 1 300,360"));
    clicks = 0;
    frm->lblTitle->SetEnabled(false); // a disabled label takes no clicks
    SendMessageA(frm->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(frm->Handle(), WM_LBUTTONUP, 0, at);
    EXPECT_EQ(clicks, 0);
}

TEST_F(FormsTest, MenusOpenWithTheirClickHandlerAndShortcutsSeeItFirst) {
    frm->Show();
    ClearLog();
    SendMessageA(frm->Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(frm->mnuEdit->Handle()),
                 0);
    EXPECT_THAT(frm->log, ElementsAre("mnuEditClick"));
    EXPECT_EQ(GetMenuState(frm->mnuEdit->Handle(), frm->mnuDelete->Command(), MF_BYCOMMAND) &
                  MF_GRAYED,
              static_cast<UINT>(MF_GRAYED));
    // The hidden item is left out of the native menu.
    EXPECT_EQ(GetMenuItemCount(frm->mnuEdit->Handle()), 3);
    SendMessageA(frm->Handle(), WM_COMMAND, frm->mnuCut->Command(), 0);

    ClearLog();
    frm->edName->SetFocus();
    PressKey(frm->edName->Handle(), 'X', true);
    PressKey(frm->edName->Handle(), VK_DELETE); // disabled by the rule: nothing
    frm->edName->SetText("x");
    ClearLog();
    PressKey(frm->edName->Handle(), VK_DELETE);
    PressKey(frm->edName->Handle(), VK_F9); // the form's popup menu shortcut
    EXPECT_THAT(frm->log, ElementsAre("mnuEditClick", "mnuDeleteClick", "pmPropClick"));
}

TEST_F(FormsTest, PopupMenuOpensOnRightClickWithItsOpener) {
    frm->Show();
    ClearLog();
    POINT p = frm->ClientToScreen({12, 12});
    SendMessageA(frm->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(frm->Handle()),
                 MAKELPARAM(p.x, p.y));
    POINT q = frm->sbTN->ClientToScreen({5, 5});
    SendMessageA(frm->sbTN->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(frm->sbTN->Handle()),
                 MAKELPARAM(q.x, q.y));
    EXPECT_THAT(frm->log, ElementsAre("pmMainPopup lblTitle 1", "pmMainPopup sbTN 0"));
}

TEST_F(FormsTest, DialogKeysKeyPreviewAndWheel) {
    frm->Show();
    frm->edName->SetFocus();
    ClearLog();
    PressKey(frm->edName->Handle(), VK_RETURN);
    frm->Show();
    frm->edName->SetFocus();
    PressKey(frm->edName->Handle(), VK_ESCAPE);
    frm->Show();
    frm->edName->SetFocus();
    frm->KeyPreview = true;
    PressKey(frm->edName->Handle(), VK_F5);
    EXPECT_THAT(frm->log,
                ElementsAre("btnOkClick", "FormClose", "FormHide", "FormShow", "btnCancelClick",
                            "FormClose", "FormHide", "FormShow", "FormKeyDown F5 frmDemo"));

    // Arrows move between radio buttons; Alt + an underlined letter clicks.
    frm->KeyPreview = false;
    ClearLog();
    frm->rbOrg->SetFocus();
    PressKey(frm->rbOrg->Handle(), VK_DOWN);
    EXPECT_TRUE(frm->rbGen->Checked());
    EXPECT_EQ(GetFocus(), frm->rbGen->Handle());
    frm->btnOk->SetCaption("&OK");
    PostMessageA(frm->rbGen->Handle(), WM_SYSKEYDOWN, 'O', 1 << 29);
    Application->ProcessMessages();
    EXPECT_THAT(frm->log, ElementsAre("rbOrgClick 2", "btnOkClick", "FormClose", "FormHide"));

    SendMessageA(frm->edName->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
    ASSERT_EQ(frm->wheel.size(), 1u);
    EXPECT_LT(static_cast<int>(frm->wheel[0]), 0);
}

// A control with the focus that is disabled or hidden (or whose parent is)
// hands the focus to its form, which keeps the keys: the key preview sees
// them, Esc reaches the cancel button, Tab goes on to a tab stop.
TEST_F(FormsTest, AFocusedControlDisabledOrHiddenLeavesTheFocusWithTheForm) {
    struct Case {
        const char* what;
        TWinControl* focused;
        TWinControl* changed;
        bool hide;
    } cases[] = {{"OK disabled", frm->btnOk, frm->btnOk, false},
                 {"OK hidden", frm->btnOk, frm->btnOk, true},
                 {"group of the check box disabled", frm->cbAsp, frm->gbSize, false},
                 {"group of the check box hidden", frm->cbAsp, frm->gbSize, true}};
    frm->KeyPreview = true;
    for (const Case& c : cases) {
        for (WORD key : {VK_ESCAPE, VK_TAB}) {
            SCOPED_TRACE(std::string(c.what) + (key == VK_TAB ? ", Tab" : ", Esc"));
            frm->Show();
            c.focused->SetFocus();
            ASSERT_EQ(GetFocus(), c.focused->Handle());
            ClearLog();
            if (c.hide)
                c.changed->Hide();
            else
                c.changed->SetEnabled(false);
            EXPECT_EQ(GetFocus(), frm->Handle());
            EXPECT_EQ(frm->ActiveControl(), nullptr);
            testsupport::PostKeyToFocus(VK_F5);
            testsupport::PostKeyToFocus(key);
            Application->ProcessMessages();
            if (key == VK_ESCAPE) {
                EXPECT_THAT(frm->log, ElementsAre("FormKeyDown F5 frmDemo", "btnCancelClick",
                                                  "FormClose", "FormHide"));
            } else {
                EXPECT_THAT(frm->log, ElementsAre("FormKeyDown F5 frmDemo"));
                HWND now = GetFocus();
                EXPECT_TRUE(now && IsChild(frm->Handle(), now) && IsWindowVisible(now) &&
                            IsWindowEnabled(now));
            }
            if (c.hide)
                c.changed->Show();
            else
                c.changed->SetEnabled(true);
        }
    }
    frm->KeyPreview = false;
}

TEST_F(FormsTest, ModalRunThroughTheSeamAndForReal) {
    std::vector<std::string> script;
    Seams().ModalLoop = [&](TForm& f) {
        script.push_back(f.Name + (f.Showing() ? " shown" : " hidden"));
        static_cast<TfrmDemo&>(f).btnOk->Click();
    };
    ClearLog();
    TModalResult r = frm->ShowModal();
    EXPECT_EQ(r, mrCancel);
    EXPECT_THAT(script, ElementsAre("frmDemo shown"));
    EXPECT_THAT(frm->log, ElementsAre("FormShow", "btnOkClick", "FormClose", "FormHide"));
    EXPECT_FALSE(frm->Visible());

    // The real loop, ended by a timer of the form; the screen cursor holds
    // over every window of the modal form.
    Seams().ModalLoop = nullptr;
    Screen->SetCursor(crHourGlass);
    HCURSOR seen = nullptr;
    frm->Timer1->OnTimer = [&](TObject*) {
        frm->Timer1->SetEnabled(false);
        SendMessageA(frm->btnCancel->Handle(), WM_SETCURSOR,
                     reinterpret_cast<WPARAM>(frm->btnCancel->Handle()),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        seen = GetCursor();
        frm->ModalResult = mrOk;
    };
    frm->Timer1->SetEnabled(true);
    r = frm->ShowModal();
    EXPECT_EQ(r, mrOk);
    EXPECT_EQ(seen, LoadCursorA(nullptr, IDC_WAIT));
    EXPECT_FALSE(frm->Visible());
}

TEST_F(FormsTest, ExceptionInAHandlerIsShownAndTheProgramGoesOn) {
    frm->Show();
    frm->throwInOk = true;
    SendMessageA(frm->btnOk->Handle(), BM_CLICK, 0, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Handler failed.");
    EXPECT_EQ(boxes[0].caption, "Demo Title");
    frm->throwInOk = false;
    ClearLog();
    SendMessageA(frm->btnCancel->Handle(), BM_CLICK, 0, 0);
    EXPECT_THAT(frm->log, ElementsAre("btnCancelClick", "FormClose", "FormHide"));
}

TEST_F(FormsTest, HintsShowForTheControlUnderTheRestingMouse) {
    // The real pointer rests away from the form, so only the test moves it.
    SetCursorPos(Screen->Width() - 1, Screen->Height() - 1);
    frm->Show();
    frm->btnOk->Hint = "Accept the settings|long help";
    frm->lblTitle->Hint = "Album title";
    SendMessageA(frm->btnCancel->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(Application->HintControl(), frm->btnCancel); // no hint text: nothing shows
    SendMessageA(frm->btnOk->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    Application->ActivateHint();
    EXPECT_FALSE(Application->HintShowing()); // ShowHint is off for the form
    frm->ShowHint = true;
    SendMessageA(frm->lblTitle->Parent()->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    SendMessageA(frm->btnOk->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    Application->HintPause = 1;
    EXPECT_TRUE(PumpUntil([] { return Application->HintShowing(); }));
    EXPECT_EQ(Application->HintText(), "Accept the settings");
    SendMessageA(frm->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 10)); // onto the label
    EXPECT_FALSE(Application->HintShowing());
    EXPECT_EQ(Application->HintControl(), frm->lblTitle);
    Application->ActivateHint();
    EXPECT_EQ(Application->HintText(), "Album title");
    Application->CancelHint();
    Application->HintPause = 500;
}

TEST_F(FormsTest, TimersFireWhileMessagesArePumped) {
    frm->Timer1->SetEnabled(true);
    EXPECT_TRUE(PumpUntil([&] { return frm->timerTicks >= 2; }));
    frm->Timer1->SetEnabled(false);
}

TEST_F(FormsTest, ScrollBoxClampsPositionAndMovesChildren) {
    TControlScrollBar* bar = frm->sbTN->VertScrollBar();
    EXPECT_EQ(bar->Range(), 310);
    EXPECT_TRUE(bar->IsScrollBarVisible());
    bar->SetPosition(bar->Range());
    EXPECT_EQ(bar->Position(), 310 - frm->sbTN->ClientHeight());
    EXPECT_EQ(frm->pnlCell->Top(), 10 - bar->Position());
    EXPECT_EQ(frm->pnlCell->ScreenToClient(frm->pnlCell->ClientToScreen({3, 4})).y, 4);
    bar->SetPosition(-5);
    EXPECT_EQ(frm->pnlCell->Top(), 10);
    SendMessageA(frm->sbTN->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(bar->Position(), 60);
}

// The scroll bar's values follow every change at once, though the bar is
// drawn at most ten times a second; a hidden window shown at a place stands
// there at once.
TEST_F(FormsTest, ScrollBarValuesFollowAtOnceAndShowAtPlacesAndShows) {
    frm->Show();
    TScrollBox* box = frm->sbTN;
    TControlScrollBar* bar = box->VertScrollBar();
    for (int p : {40, 80, 20, 0}) {
        bar->SetPosition(p);
        EXPECT_EQ(GetScrollPos(box->Handle(), SB_VERT), p);
        EXPECT_EQ(frm->pnlCell->Top(), 10 - p);
    }
    // The drawing that waited comes and changes none of the values.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 250) {
        Application->ProcessMessages();
        Sleep(5);
    }
    EXPECT_EQ(GetScrollPos(box->Handle(), SB_VERT), 0);
    EXPECT_EQ(bar->Position(), 0);

    auto* panel = new TPanel(box);
    panel->SetVisible(false);
    panel->SetBounds(0, 0, 30, 20);
    panel->SetParent(box);
    ASSERT_FALSE(IsWindowVisible(panel->Handle()));
    for (const POINT at : {POINT{7, 9}, POINT{50, 60}}) {
        panel->ShowAt(at.x, at.y);
        EXPECT_TRUE(panel->Visible());
        EXPECT_TRUE(IsWindowVisible(panel->Handle()));
        EXPECT_EQ(panel->Left(), at.x);
        EXPECT_EQ(panel->Top(), at.y);
        EXPECT_EQ(panel->Width(), 30);
        RECT r;
        GetWindowRect(panel->Handle(), &r);
        MapWindowPoints(HWND_DESKTOP, box->Handle(), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, at.x);
        EXPECT_EQ(r.top, at.y);
    }
    panel->Free();
}

// Scrolls that follow each other faster than the window is painted (queued
// wheel turns, a dragged thumb, a held arrow): whatever way they come, once
// the painting is done the box shows exactly what a full repaint of it shows.
// A strip that one scroll uncovered and the next moved on before it was
// painted must not stay behind with other pixels in it.
TEST_F(FormsTest, ScrollsWithoutAPaintBetweenShowWhatAFullRepaintShows) {
    TScrollBox* box = frm->sbTN;
    frm->pnlCell->SetVisible(false);
    std::vector<TPanel*> panels;
    for (int i = 0; i < 16; ++i) {
        auto* p = new TPanel(box);
        p->SetParent(box);
        p->SetBevelOuter(bvNone);
        p->SetColor(static_cast<TColor>(RGB(40 + i * 12, 200 - i * 11, (i * 67) % 256)));
        p->SetBounds(6 + (i % 2) * 70, 5 + (i / 2) * 37, 60, 31);
        panels.push_back(p);
    }
    frm->Show();
    TControlScrollBar* bar = box->VertScrollBar();
    bar->Increment = 23;
    const auto settle = [box] {
        Application->ProcessMessages();
        UpdateWindow(box->Handle());
    };
    settle();
    using testsupport::WindowPixels;
    // The box shows its panels: a picture that can tell a fault.
    ASSERT_GE(WindowPixels::Repainted(box->Handle()).Colours(), 5u);

    struct Way {
        const char* name;
        int from;
        std::function<void()> scroll;
    };
    const HWND h = box->Handle();
    const std::vector<Way> ways = {
        {"SetPosition down", 10, [&] { bar->SetPosition(bar->Position() + 17); }},
        {"SetPosition up", 150, [&] { bar->SetPosition(bar->Position() - 29); }},
        {"line down", 10, [&] { SendMessageA(h, WM_VSCROLL, SB_LINEDOWN, 0); }},
        {"line up", 150, [&] { SendMessageA(h, WM_VSCROLL, SB_LINEUP, 0); }},
    };
    for (const Way& way : ways) {
        for (int n : {2, 3, 5}) {
            bar->SetPosition(way.from);
            settle();
            for (int i = 0; i < n; ++i)
                way.scroll(); // no painting between them
            settle();
            const WindowPixels shown = WindowPixels::Of(h);
            const WindowPixels full = WindowPixels::Repainted(h);
            EXPECT_EQ(shown.DifferencesFrom(full), "")
                << way.name << " " << n << " times, to " << bar->Position();
        }
    }
    for (TPanel* p : panels)
        p->Free();
}

// A long column of child windows: the ones scrolled past stay out of sight
// until needed, yet every child reports its scrolled place and every window
// in sight stands where its control says, after scrolls and a resize.
TEST_F(FormsTest, ScrollBoxKeepsEveryChildInPlaceThroughLongScrolls) {
    TScrollBox* box = frm->sbTN;
    std::vector<TPanel*> panels;
    for (int i = 0; i < 30; ++i) {
        auto* p = new TPanel(box);
        p->SetParent(box);
        p->SetBounds(0, 320 + i * 50, 40, 40);
        panels.push_back(p);
    }
    TControlScrollBar* bar = box->VertScrollBar();
    const auto windowTop = [box](TPanel* p) {
        RECT r;
        GetWindowRect(p->Handle(), &r);
        MapWindowPoints(HWND_DESKTOP, box->Handle(), reinterpret_cast<POINT*>(&r), 2);
        return int(r.top);
    };
    const auto check = [&](const char* when) {
        const int client = box->ClientHeight();
        for (int i = 0; i < 30; ++i) {
            TPanel* p = panels[size_t(i)];
            EXPECT_EQ(p->Top(), 320 + i * 50 - bar->Position()) << when << " " << i;
            if (p->Top() + p->Height() > 0 && p->Top() < client) {
                EXPECT_EQ(windowTop(p), p->Top()) << when << " " << i;
                // The pointer's way into the control agrees with its place.
                const POINT at = p->ClientToScreen({1, 2});
                EXPECT_EQ(box->ScreenToClient(at).y, p->Top() + 2) << when << " " << i;
            } else {
                const int top = windowTop(p); // out of sight, wherever it waits
                EXPECT_TRUE(top + 40 <= 0 || top >= client) << when << " " << i << " at " << top;
            }
        }
    };
    for (int step = 0; step < 40; ++step)
        bar->SetPosition(bar->Position() + 45);
    Application->ProcessMessages();
    check("scrolled down");
    bar->SetPosition(700);
    check("back up");
    // A taller box shows more children: those come to their places.
    box->SetBounds(box->Left(), box->Top(), box->Width(), box->Height() + 200);
    Application->ProcessMessages();
    check("resized");
    bar->SetPosition(0);
    check("at the top");
    // A child given its bounds while out of sight stands there when shown.
    panels[29]->SetBounds(0, 100, 40, 40);
    EXPECT_EQ(windowTop(panels[29]), 100);
    for (TPanel* p : panels)
        p->Free();
}

TEST_F(FormsTest, StringGridSelectsRowsAndEditsInPlace) {
    frm->Show();
    int clicks = 0;
    frm->SG1->OnClick = [&](TObject*) { ++clicks; };
    int c, r;
    frm->SG1->MouseToCell(30, 18 * 3 + 2, c, r);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(r, 3);
    PostMessageA(frm->SG1->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 18 * 3 + 2));
    PostMessageA(frm->SG1->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(30, 18 * 3 + 2));
    Application->ProcessMessages();
    EXPECT_EQ(frm->SG1->Row(), 3);
    EXPECT_EQ(clicks, 1);

    frm->SG1->SetOptions((frm->SG1->Options() & ~goRowSelect) | goEditing);
    frm->SG1->SetCol(2);
    frm->SG1->SetEditorMode(true);
    ASSERT_TRUE(frm->SG1->EditorMode());
    ClearLog();
    HWND editor = FindWindowExA(frm->SG1->Handle(), nullptr, "EDIT", nullptr);
    ASSERT_NE(editor, nullptr);
    SetWindowTextA(editor, "1a2");
    EXPECT_EQ(frm->SG1->Cells(2, 3), "12");
    char text[16] = {};
    GetWindowTextA(editor, text, sizeof text);
    EXPECT_STREQ(text, "12");
    EXPECT_THAT(frm->log, testing::Contains("SG1SetEditText 2,3 1a2"));

    // Keys typed in the cell editor reach the grid's OnKeyDown while editing;
    // the handler ends the editing by switching whole-row selection back on.
    std::vector<std::string> keys;
    frm->SG1->OnKeyDown = [&](TObject*, WORD& Key, TShiftState) {
        keys.push_back(std::to_string(Key) + (frm->SG1->EditorMode() ? " editing" : ""));
        if (Key == VK_RETURN)
            frm->SG1->SetOptions(frm->SG1->Options() | goRowSelect);
    };
    SetFocus(editor);
    PressKey(editor, VK_RETURN);
    EXPECT_THAT(keys, ElementsAre("13 editing"));
    EXPECT_FALSE(frm->SG1->EditorMode());
    EXPECT_EQ(GetFocus(), frm->SG1->Handle());
}

TEST_F(FormsTest, DialogsHelpShellAndBeepGoThroughTheSeams) {
    std::vector<std::string> calls;
    Seams().ExecuteDialog = [&](TCommonDialog& d) {
        calls.push_back(d.ClassName());
        if (auto* o = dynamic_cast<TOpenDialog*>(&d)) {
            o->Files()->Clear();
            o->Files()->Add("C:\\a.bmp");
            o->Files()->Add("C:\\b.bmp");
            o->FileName = "C:\\a.bmp";
        }
        if (auto* c = dynamic_cast<TColorDialog*>(&d))
            c->Color = clRed;
        return true;
    };
    Seams().WinHelp = [&](HWND, const std::string& file, UINT cmd, ULONG_PTR) {
        calls.push_back(file + " " + std::to_string(cmd));
        return true;
    };
    EXPECT_TRUE(frm->dlgOpen->Execute());
    EXPECT_EQ(frm->dlgOpen->Files()->Count(), 2);
    EXPECT_TRUE(frm->dlgColor->Execute());
    EXPECT_EQ(frm->dlgColor->Color, clRed);
    Application->HelpFile = "C:\\qln10e3.hlp";
    EXPECT_TRUE(Application->HelpCommand(HELP_KEY, reinterpret_cast<ULONG_PTR>("")));
    EXPECT_THAT(calls, ElementsAre("TOpenDialog", "TColorDialog", "C:\\qln10e3.hlp 257"));

}

// The dialog's buffer as the system leaves it: what it returned, and after it
// the rest of whatever was there before (here the tail of a longer proposal).
TEST(FileDialogPaths, ReadAsTheDialogReturnedThem) {
    struct Case {
        const char* label;
        std::string buffer;
        std::size_t offset;
        bool multi;
        std::vector<std::string> paths;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"short name over a longer proposal", "Z:\\w\\a.qka\0p\\ALBUM001.qka\0"s, 5, false,
         {"Z:\\w\\a.qka"}},
        {"save: never a list", "C:\\d\0a.jpg\0\0"s, 5, false, {"C:\\d"}},
        {"one path from a multi-selection", "C:\\pics\\one.jpg\0old\0"s, 8, true,
         {"C:\\pics\\one.jpg"}},
        {"folder and names", "C:\\pics\0one.jpg\0b c.jpg\0\0rest\0"s, 8, true,
         {"C:\\pics\\one.jpg", "C:\\pics\\b c.jpg"}},
        {"root folder and names", "c:\\\0a.jpg\0b.jpg\0\0"s, 4, true, {"c:\\a.jpg", "c:\\b.jpg"}},
        {"offset past the path's zero", "C:\\d\\a\0b\0\0"s, 9, true, {"C:\\d\\a"}},
        {"no zero in the buffer", "C:\\a"s, 3, false, {}},
        {"list without its end", "c:\\\0a\0b"s, 4, true, {}},
        {"empty", "\0"s, 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(FileDialogPaths(c.buffer.data(), c.buffer.size(), c.offset, c.multi), c.paths);
    }
}

// The real system dialogs, answered by a user thread that types into them:
// the name the program then holds is the one typed, whatever was proposed.
TEST_F(FormsTest, RealFileDialogsGiveTheTypedPaths) {
    Seams().ExecuteDialog = SystemSeams().ExecuteDialog;
    testsupport::TempDir dir;
    ASSERT_TRUE(CreateDirectoryA((dir / "trip.2024").c_str(), nullptr));
    const std::string longName = "a rather long proposed name of the album ALBUM001.qka";
    struct Case {
        const char* label;
        std::string proposed, typed, expected;
    };
    const Case cases[] = {
        {"full path shorter than the proposal", dir / longName, dir / "a.qka", dir / "a.qka"},
        {"full path longer than the proposal", dir / "A.qka", dir / longName, dir / longName},
        {"bare name", dir / longName, "b.qka", dir / "b.qka"},
        {"name with two dots", dir / "ALBUM001.qka", "my.trip.qka", dir / "my.trip.qka"},
        {"no extension: the default is added", dir / "ALBUM001.qka", dir / "plain",
         dir / "plain.qka"},
        {"folder whose name has a dot", dir / "ALBUM001.qka", dir / "trip.2024\\c",
         dir / "trip.2024\\c.qka"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TSaveDialog save(nullptr);
        save.InitialDir = dir.Path();
        save.FileName = c.proposed;
        save.Filter = "Album(*.qka)|*.qka";
        save.DefaultExt = "qka";
        testsupport::FileDialogUser user({c.typed});
        ASSERT_TRUE(save.Execute());
        EXPECT_TRUE(user.errors().empty()) << user.errors().front();
        EXPECT_EQ(save.FileName, c.expected);
        ASSERT_EQ(save.Files()->Count(), 1);
        EXPECT_EQ(save.Files()->Get(0), c.expected);
    }

    // Three names picked in one folder, and one full path, in the open dialog
    // that allows several; then Cancel.
    for (const char* name : {"one.jpg", "two.jpg", "three.jpg"})
        ASSERT_TRUE(testsupport::WriteFileBytes(dir / "trip.2024\\" + name, "x"));
    TOpenDialog open(nullptr);
    open.Options = ofHideReadOnly | ofAllowMultiSelect | ofEnableSizing;
    open.Filter = "JPEG(*.jpg)|*.jpg";
    open.InitialDir = dir.Path();
    {
        testsupport::FileDialogUser user(
            {dir / "trip.2024", "\"one.jpg\" \"two.jpg\" \"three.jpg\""});
        const bool chosen = open.Execute();
        EXPECT_EQ(user.errors(), std::vector<std::string>());
        ASSERT_TRUE(chosen);
    }
    std::vector<std::string> picked;
    for (int i = 0; i < open.Files()->Count(); ++i)
        picked.push_back(open.Files()->Get(i));
    std::sort(picked.begin(), picked.end());
    EXPECT_THAT(picked, ElementsAre(dir / "trip.2024\\one.jpg", dir / "trip.2024\\three.jpg",
                                    dir / "trip.2024\\two.jpg"));
    {
        testsupport::FileDialogUser user({dir / "trip.2024\\two.jpg"});
        ASSERT_TRUE(open.Execute());
        EXPECT_TRUE(user.errors().empty());
    }
    EXPECT_EQ(open.FileName, dir / "trip.2024\\two.jpg");
    EXPECT_EQ(open.Files()->Count(), 1);
    {
        testsupport::FileDialogUser user({testsupport::FileDialogUser::kCancel});
        EXPECT_FALSE(open.Execute());
        EXPECT_TRUE(user.errors().empty());
    }
}

// The real box and dialogs run as the modal forms do: while one shows, every
// other window of the program is disabled (its owner too), and each gets its
// state back afterwards; one that was disabled before stays so. Each belongs
// to the window that asked for it: a dialog to the form it lies on, else to
// the main form, and the application's box to the main form; never to
// whichever window is active (the other one here). A user thread ends each
// with Cancel.
TEST_F(FormsTest, SystemBoxesAndDialogsDisableTheProgramsOtherWindows) {
    Seams().MessageBox = SystemSeams().MessageBox;
    Seams().ExecuteDialog = SystemSeams().ExecuteDialog;
    TForm* off = nullptr;
    Application->CreateForm(off);
    off->Show();
    off->SetEnabled(false);
    main->Show();
    frm->Show();
    ASSERT_EQ(Application->MainForm(), main);
    TOpenDialog open(frm);
    TSaveDialog save(nullptr);
    TColorDialog colour(frm->Panel1);
    const struct {
        const char* name;
        std::function<void()> show;
        HWND owner;
    } cases[] = {
        {"message box", [] { Application->MessageBox("Text"); }, main->Handle()},
        {"message box of the program's window",
         [] { Seams().MessageBox(Application->Handle(), "Text", "Demo Title", MB_OKCANCEL); },
         Application->Handle()},
        {"open dialog of a form", [&] { open.Execute(); }, frm->Handle()},
        {"save dialog of no form", [&] { save.Execute(); }, main->Handle()},
        {"colour dialog of a control on a form", [&] { colour.Execute(); }, frm->Handle()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<bool> during; // main, frm, off
        HWND owner = nullptr;
        testsupport::DialogUser user({{c.name, [](HWND) { return true; }, [&](HWND d) {
                                           for (TForm* f : {main, static_cast<TForm*>(frm), off})
                                               during.push_back(IsWindowEnabled(f->Handle()));
                                           owner = GetWindow(d, GW_OWNER);
                                           PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
                                           return std::string();
                                       }}});
        // The other form is active, as a window manager may leave it.
        SetActiveWindow(c.owner == frm->Handle() ? main->Handle() : frm->Handle());
        c.show();
        EXPECT_TRUE(user.errors().empty()) << user.errors().front();
        EXPECT_EQ(during, (std::vector<bool>{false, false, false}));
        EXPECT_EQ(owner, c.owner);
        EXPECT_TRUE(IsWindowEnabled(main->Handle()));
        EXPECT_TRUE(IsWindowEnabled(frm->Handle()));
        EXPECT_FALSE(IsWindowEnabled(off->Handle()));
    }
    off->Free();
}

// A modal form and the real boxes come above the program's stay-on-top
// windows, an enabled one and one that is disabled, and take the keys; each
// is topmost itself while it runs (a window manager then keeps it above the
// program's other windows wherever it opens it, and a click on one of those
// does not raise that over it), and a modal form is not afterwards; when
// they close, the stay-on-top windows are on top again in their order and the
// window that was active before is active again. A box over a modal form
// leaves the stay-on-top windows under that form until the form closes; a
// stay-on-top form shown modally stays on top itself.
// A form without a frame that covers the screen is full screen for a window
// manager, which keeps it above every other window while it has the focus.
// While a modal form runs, and a real box over that form, it is not full
// screen; it is again, maximised where it was, once the outer run has ended,
// and not before.
TEST_F(FormsTest, AFullScreenFormIsNotFullScreenWhileModalRunsShow) {
    Seams().MessageBox = SystemSeams().MessageBox;
    main->Show();
    main->SetWindowState(wsMaximized);
    main->SetBorderStyle(bsNone);
    ASSERT_TRUE(FullScreenWindow(main->Handle()));
    RECT before;
    GetWindowRect(main->Handle(), &before);
    std::vector<std::string> wrong;
    const auto check = [&](const char* when) {
        if (FullScreenWindow(main->Handle()))
            wrong.push_back(std::string("full screen ") + when);
    };
    Seams().ModalLoop = [&](TForm&) {
        check("while the modal form runs");
        testsupport::DialogUser user({{"box", [](HWND) { return true; },
                                       [&](HWND b) {
                                           check("while the box shows");
                                           PostMessageA(b, WM_COMMAND, IDCANCEL, 0);
                                           return std::string();
                                       }}});
        Seams().MessageBox(frm->Handle(), "Text", "Demo Title", MB_OK);
        for (const std::string& e : user.errors())
            wrong.push_back(e);
        check("after the box, under the modal form");
    };
    frm->ShowModal();
    EXPECT_EQ(wrong, std::vector<std::string>());
    RECT after;
    GetWindowRect(main->Handle(), &after);
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_TRUE(FullScreenWindow(main->Handle()));
    EXPECT_EQ(main->WindowState(), wsMaximized);
}

TEST_F(FormsTest, ModalFormsAndSystemBoxesComeAboveTheStayOnTopWindows) {
    using testsupport::Above;
    using testsupport::NamedWindow;
    using testsupport::TopMost;
    Seams().MessageBox = SystemSeams().MessageBox;
    TForm* top = nullptr;
    TForm* topOff = nullptr;
    Application->CreateForm(top);
    Application->CreateForm(topOff);
    for (TForm* f : {top, topOff}) {
        f->SetFormStyle(fsStayOnTop);
        f->Show();
    }
    topOff->SetEnabled(false);
    main->Show();
    const std::vector<NamedWindow> onTop = {{top->Handle(), "the stay-on-top form"},
                                            {topOff->Handle(), "the disabled one"}};
    std::vector<std::string> wrong; // what went wrong while a dialog showed
    // The real box of owner (null: of the active form, as the program's boxes
    // are), with a user who checks the order while it shows and closes it.
    const auto box = [&](HWND owner, const std::vector<NamedWindow>& below) {
        testsupport::DialogUser user({{"box", [](HWND) { return true; }, [&](HWND b) {
                                           if (std::string w = testsupport::AwaitOrderAbove(b, below);
                                               !w.empty())
                                               wrong.push_back("box: " + w);
                                           if (!TopMost(b))
                                               wrong.push_back("box: not on top");
                                           PostMessageA(b, WM_COMMAND, IDCANCEL, 0);
                                           return std::string();
                                       }}});
        if (owner)
            Seams().MessageBox(owner, "Text", "Demo Title", MB_OK);
        else
            Application->MessageBox("Text");
        for (const std::string& e : user.errors())
            wrong.push_back(e);
    };
    // frm shown modally (on top itself or not); inside runs while it shows.
    const auto modal = [&](TFormStyle style, std::function<void()> inside) {
        frm->SetFormStyle(style);
        Seams().ModalLoop = [&](TForm& f) {
            if (std::string w = testsupport::OrderAbove(f.Handle(), onTop); !w.empty())
                wrong.push_back("form: " + w);
            if (!TopMost(f.Handle()))
                wrong.push_back("form: not on top while it runs");
            if (inside)
                inside();
        };
        frm->ShowModal();
        Seams().ModalLoop = nullptr;
        if (TopMost(frm->Handle()) != (style == fsStayOnTop))
            wrong.push_back("form: its own place on top changed");
        frm->SetFormStyle(fsNormal);
    };
    const struct {
        const char* name;
        TForm* active; // before, and again after
        std::function<void()> show;
    } cases[] = {
        {"modal form", top, [&] { modal(fsNormal, nullptr); }},
        {"stay-on-top modal form", main, [&] { modal(fsStayOnTop, nullptr); }},
        {"box of the application window", top, [&] { box(Application->Handle(), onTop); }},
        {"box of the active form", main, [&] { box(nullptr, onTop); }},
        {"box of the stay-on-top form", top, [&] { box(top->Handle(), onTop); }},
        {"box over a modal form", main,
         [&] {
             modal(fsNormal, [&] {
                 std::vector<NamedWindow> below = onTop;
                 below.push_back({frm->Handle(), "the modal form"});
                 box(frm->Handle(), below);
                 if (std::string w = testsupport::OrderAbove(frm->Handle(), onTop); !w.empty())
                     wrong.push_back("form after the box: " + w);
             });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wrong.clear();
        SetActiveWindow(c.active->Handle());
        ASSERT_TRUE(Above(top->Handle(), main->Handle()));
        ASSERT_TRUE(Above(topOff->Handle(), main->Handle()));
        const bool topFirst = Above(top->Handle(), topOff->Handle());
        c.show();
        EXPECT_EQ(wrong, std::vector<std::string>());
        for (TForm* f : {top, topOff}) {
            EXPECT_TRUE(TopMost(f->Handle()));
            EXPECT_TRUE(Above(f->Handle(), main->Handle()));
        }
        EXPECT_EQ(Above(top->Handle(), topOff->Handle()), topFirst);
        EXPECT_EQ(GetActiveWindow(), c.active->Handle());
        EXPECT_TRUE(IsWindowEnabled(top->Handle()));
        EXPECT_FALSE(IsWindowEnabled(topOff->Handle()));
    }
    top->Free();
    topOff->Free();
}

// Another program with a window of its own (Wine's notepad), ended with the
// test.
struct OtherProgram {
    PROCESS_INFORMATION pi{};
    HWND window = nullptr;
    OtherProgram() {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        char command[] = "notepad.exe";
        if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                            &pi))
            return;
        WaitForInputIdle(pi.hProcess, 10000);
        for (int i = 0; i < 500 && !window; ++i) {
            for (HWND w : testsupport::TopLevelWindows(pi.dwProcessId))
                if (IsWindowVisible(w) && !GetWindow(w, GW_OWNER))
                    window = w;
            if (!window)
                Sleep(20);
        }
    }
    ~OtherProgram() {
        if (!pi.hProcess)
            return;
        TerminateProcess(pi.hProcess, 0);
        WaitForSingleObject(pi.hProcess, 10000);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
};

// The windows of this program that are topmost, by caption.
std::string TopMostWindowsOfTheProgram() {
    std::string list;
    for (HWND w : testsupport::TopLevelWindows(GetCurrentProcessId()))
        if (testsupport::TopMost(w))
            list += "\"" + testsupport::WindowText(w) + "\" ";
    return list;
}

// Waits (on a thread other than the program's) until the condition holds;
// false after 5 s.
bool AwaitOnUserThread(const std::function<bool()>& cond) {
    for (int i = 0; i < 250; ++i) {
        if (cond())
            return true;
        Sleep(20);
    }
    return cond();
}

// The program's windows are topmost only while it is the one in use: with
// another program activated none is, and the other program's window lies
// above them; when the program is activated again, its stay-on-top windows
// are topmost again in the order they had, and a box that runs is above them
// and has the keys. A box that the program shows while the other program is
// in use does not make it the one in use: it is not on top until the user
// comes back (a key typed in the program).
TEST_F(FormsTest, TheProgramsWindowsAreOnTopOnlyWhileItIsInUse) {
    using testsupport::Above;
    using testsupport::TopMost;
    Seams().MessageBox = SystemSeams().MessageBox;
    TForm* lower = nullptr;
    TForm* upper = nullptr;
    Application->CreateForm(lower);
    Application->CreateForm(upper);
    lower->SetCaption("Lower");
    upper->SetCaption("Upper");
    main->SetCaption("Main");
    main->Show();
    for (TForm* f : {lower, upper}) {
        f->SetFormStyle(fsStayOnTop);
        f->Show();
    }
    ASSERT_TRUE(Above(upper->Handle(), lower->Handle()));
    OtherProgram other;
    ASSERT_NE(other.window, nullptr) << "notepad did not start";
    const HWND np = other.window;
    const auto activate = [](HWND h) { SetForegroundWindow(h); };
    // What is wrong with the order while the other program is in use.
    const auto otherInFront = [&](std::vector<HWND> ours) {
        std::string wrong;
        if (std::string t = TopMostWindowsOfTheProgram(); !t.empty())
            wrong += "on top: " + t + "; ";
        for (HWND h : ours)
            if (!Above(np, h))
                wrong += "\"" + testsupport::WindowText(h) + "\" over the other program; ";
        return wrong;
    };
    const auto stayOnTopBack = [&] {
        return TopMost(lower->Handle()) && TopMost(upper->Handle()) &&
               Above(upper->Handle(), lower->Handle()) && Above(lower->Handle(), main->Handle());
    };

    // No box: away and back.
    activate(np);
    EXPECT_TRUE(PumpUntil([&] { return !TopMost(lower->Handle()) && !TopMost(upper->Handle()); }));
    EXPECT_EQ(otherInFront({lower->Handle(), upper->Handle()}), "");
    activate(main->Handle());
    EXPECT_TRUE(PumpUntil(stayOnTopBack)) << "after coming back: " << TopMostWindowsOfTheProgram();

    // The real box with the text, worked by act on the user's thread (what it
    // returns is what went wrong) and then closed; the stay-on-top windows are
    // back on top afterwards.
    const auto boxCase = [&](const char* text, const std::function<std::string(HWND)>& act,
                             bool userBack = true) {
        std::string wrong;
        testsupport::DialogUser user({{"box", [](HWND) { return true; }, [&](HWND box) {
                                           wrong += act(box);
                                           testsupport::DialogUser::Press(box, IDOK);
                                           return std::string();
                                       }}});
        Application->MessageBox(text, "Demo Title", MB_OK);
        for (const std::string& e : user.errors())
            wrong += e;
        EXPECT_EQ(wrong, "") << text;
        if (userBack) {
            EXPECT_TRUE(PumpUntil(stayOnTopBack))
                << text << ": after the box: " << TopMostWindowsOfTheProgram();
        } else {
            // The keys go back to the window that had them: no coming back.
            PumpUntil([] { return false; });
            EXPECT_EQ(otherInFront({lower->Handle(), upper->Handle()}), "") << text;
        }
    };

    // A modal form that ends while the other program is in use (closed by
    // the program) gives the keys back to the window that had them: that is
    // no coming back of the user's.
    Seams().ModalLoop = [&](TForm&) {
        activate(np);
        EXPECT_TRUE(PumpUntil([] { return !TTopMostOrder::ProgramInUse(); }));
    };
    SetActiveWindow(main->Handle());
    frm->ShowModal();
    Seams().ModalLoop = nullptr;
    PumpUntil([] { return false; });
    EXPECT_EQ(otherInFront({lower->Handle(), upper->Handle()}), "") << "after the modal form";
    activate(main->Handle());
    EXPECT_TRUE(PumpUntil(stayOnTopBack)) << "after coming back: " << TopMostWindowsOfTheProgram();

    // A box that runs while the user goes to the other program and comes back.
    boxCase("While you are away", [&](HWND box) {
        std::string wrong;
        if (!AwaitOnUserThread([&] { return TopMost(box); }))
            wrong += "the box not on top at first; ";
        activate(np);
        if (!AwaitOnUserThread([&] { return otherInFront({}).empty(); }))
            wrong += "away: " + otherInFront({box}) + "; ";
        activate(main->Handle());
        if (!AwaitOnUserThread([&] {
                return TopMost(box) && Above(box, upper->Handle()) &&
                       Above(box, lower->Handle()) && GetForegroundWindow() == box;
            }))
            wrong += "back: the box not on top with the keys; ";
        return wrong;
    });

    // Boxes that open while the other program is in use: one that ends
    // without the user (answered from elsewhere), one that the user comes
    // back to.
    activate(np);
    ASSERT_TRUE(PumpUntil([&] { return !TopMost(upper->Handle()); }));
    boxCase(
        "Ended while you are away",
        [&](HWND box) {
            Sleep(300); // the box settled
            return TopMost(box) ? "on top while the other program is in use; " : "";
        },
        false);
    boxCase("The work is done", [&](HWND box) {
        std::string wrong;
        Sleep(300); // the box settled
        if (TopMost(box) || TopMost(upper->Handle()))
            wrong += "on top while the other program is in use: " + TopMostWindowsOfTheProgram() +
                     "; ";
        // The user comes back: a key typed in the box.
        testsupport::SendUserInput(testsupport::KeyStroke(VK_SHIFT));
        if (!AwaitOnUserThread([&] { return TopMost(box) && Above(box, upper->Handle()); }))
            wrong += "back: the box not on top; ";
        return wrong;
    });
    lower->Free();
    upper->Free();
}

// A stay-on-top form that belongs to another form lies just above it (as
// the viewer's bar lies on the viewer); it too goes under another program,
// belonging to its form still, and comes back on top with the program.
TEST_F(FormsTest, AStayOnTopFormOnItsOwnerGoesUnderAnotherProgramToo) {
    using testsupport::TopMost;
    TForm* bar = nullptr;
    Application->CreateForm(bar);
    bar->SetCaption("Bar");
    main->Show();
    bar->SetOwnerForm(main);
    bar->SetFormStyle(fsStayOnTop);
    bar->Show();
    ASSERT_EQ(GetWindow(bar->Handle(), GW_OWNER), main->Handle());
    ASSERT_TRUE(TopMost(bar->Handle()));
    OtherProgram other;
    ASSERT_NE(other.window, nullptr) << "notepad did not start";
    SetForegroundWindow(other.window);
    // The form just under the bar, as when the other program's window is one
    // that Wine does not manage (another program of the display).
    SetWindowPos(main->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_EQ(GetWindow(bar->Handle(), GW_HWNDNEXT), main->Handle());
    EXPECT_TRUE(PumpUntil([&] { return !TopMost(bar->Handle()); }))
        << "on top: " << TopMostWindowsOfTheProgram();
    EXPECT_EQ(GetWindow(bar->Handle(), GW_OWNER), main->Handle());
    SetForegroundWindow(main->Handle());
    EXPECT_TRUE(PumpUntil([&] { return TopMost(bar->Handle()); }));
    EXPECT_TRUE(testsupport::Above(bar->Handle(), main->Handle()));
    bar->Free();
}

// A box whose run fails, on the main thread or handed over by another
// thread, leaves nothing behind: the other windows are enabled, the
// stay-on-top window is on top again, and a dialog made afterwards outside
// any modal run is not made topmost (the run's hook is gone). On the main
// thread the failure reaches the caller; from another thread the exception
// is shown and the caller gets the safe answer.
TEST_F(FormsTest, ABoxRunThatFailsLeavesNothingBehindAndAnswersItsSafeAnswer) {
    TForm* top = nullptr;
    Application->CreateForm(top);
    top->SetFormStyle(fsStayOnTop);
    top->Show();
    main->Show();
    const auto failing = [] () -> int { throw Exception("The run failed"); };
    const struct {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"on the main thread",
         [&] { EXPECT_THROW(RunTaskModal(failing, IDNO), Exception); }},
        {"handed over by another thread",
         [&] {
             std::atomic<int> answer{-100};
             std::thread asker([&] { answer = RunTaskModal(failing, IDNO); });
             EXPECT_TRUE(PumpUntil([&] { return answer != -100; }));
             asker.join();
             EXPECT_EQ(answer, IDNO);
             EXPECT_THAT(boxes, ::testing::Contains(::testing::Field(
                                    &BoxCall::text, ::testing::HasSubstr("The run failed"))));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        c.run();
        EXPECT_TRUE(IsWindowEnabled(main->Handle()));
        EXPECT_TRUE(IsWindowEnabled(top->Handle()));
        EXPECT_TRUE(testsupport::TopMost(top->Handle()));
        bool boxOnTop = true;
        testsupport::DialogUser user({{"a later box", [](HWND) { return true; }, [&](HWND box) {
                                           Sleep(100);
                                           boxOnTop = testsupport::TopMost(box);
                                           testsupport::DialogUser::Press(box, IDOK);
                                           return std::string();
                                       }}});
        ::MessageBoxA(main->Handle(), "Outside any run", "Demo Title", MB_OK);
        EXPECT_THAT(user.errors(), ::testing::IsEmpty());
        EXPECT_FALSE(boxOnTop) << "the run's hook outlived it";
    }
    top->Free();
}

// The system's question box (Yes and No, no Cancel) answers Yes or No only:
// Esc and Alt+F4 typed, a close message and the system's close command leave
// it showing with its close item greyed, and the button pressed then is the
// answer; a Cancel that comes through all the same counts as No. Boxes with
// a Cancel button, and OK alone, still end on Esc or a close.
TEST_F(FormsTest, TheSystemsQuestionBoxAnswersOnlyYesOrNo) {
    Seams().MessageBox = SystemSeams().MessageBox;
    main->Show();
    using testsupport::DialogUser;
    const auto requestsThen = [](int button) {
        return [button](HWND box) {
            const std::string wrong = testsupport::RequestCloseInVain(box);
            DialogUser::Press(box, button);
            return wrong;
        };
    };
    const auto request = [](size_t which) {
        return [which](HWND box) {
            const testsupport::CloseRequest r = testsupport::CloseRequests().at(which);
            const int outcome = testsupport::CloseRequestOutcome(box, r);
            return outcome ? r.name + std::string(outcome > 0 ? " left the box" : " failed")
                           : std::string();
        };
    };
    const struct {
        const char* name;
        UINT type;
        std::function<std::string(HWND)> act;
        int answer; // 0: any
    } cases[] = {
        {"Yes/No: the close requests, then No", MB_YESNO, requestsThen(IDNO), IDNO},
        {"Yes/No: the close requests, then Yes", MB_YESNO, requestsThen(IDYES), IDYES},
        // A box that could not be watched (its window procedure the class's
        // own again) ends on a close with Cancel, which counts as No.
        {"Yes/No unwatched: a close message", MB_YESNO,
         [](HWND box) {
             SetWindowLongPtrW(box, GWLP_WNDPROC, GetClassLongPtrW(box, GCLP_WNDPROC));
             PostMessageA(box, WM_CLOSE, 0, 0);
             return std::string();
         },
         IDNO},
        {"Yes/No/Cancel: Esc", MB_YESNOCANCEL, request(0), IDCANCEL},
        {"OK/Cancel: a close message", MB_OKCANCEL, request(2), IDCANCEL},
        // Its one answer (Wine gives IDCANCEL, Windows IDOK).
        {"OK: Alt+F4", MB_OK, request(1), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DialogUser user({{c.name, [](HWND) { return true; }, c.act}});
        const int answer = Seams().MessageBox(main->Handle(), "Question?", "Demo Title",
                                              c.type | MB_ICONQUESTION);
        EXPECT_THAT(user.errors(), ::testing::IsEmpty());
        if (c.answer) {
            EXPECT_EQ(answer, c.answer);
        }
        EXPECT_NE(answer, 0);
        EXPECT_TRUE(IsWindowEnabled(main->Handle()));
    }
    // A question that cannot show (its owner is no window) fails, which is
    // no Yes: the callers that take anything but No for Yes get No.
    EXPECT_EQ(Seams().MessageBox(reinterpret_cast<HWND>(0x7ff0), "Question?", "Demo Title",
                                 MB_YESNO | MB_ICONQUESTION),
              IDNO);
}

// A box that opens while a menu of a form is open (a timer the menu's loop
// runs asks for it, as the session's end or a box of another thread does)
// takes the clicks: the menu ends first, and a click of the pointer on Yes
// answers.
namespace menubox {
int answer = 0;
bool inMenu = false;
void CALLBACK Ask(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    GUITHREADINFO info{sizeof info};
    GetGUIThreadInfo(GetCurrentThreadId(), &info);
    inMenu = (info.flags & GUI_INMENUMODE) != 0;
    answer = Seams().MessageBox(GetActiveWindow(), "Question?", "Demo Title",
                                MB_YESNO | MB_ICONQUESTION);
}
} // namespace menubox

TEST_F(FormsTest, ABoxOverAnOpenMenuTakesTheClicks) {
    Seams().MessageBox = SystemSeams().MessageBox;
    frm->Show();
    SetForegroundWindow(frm->Handle());
    SetActiveWindow(frm->Handle());
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == frm->Handle(); }));
    menubox::answer = 0;
    menubox::inMenu = false;
    // Inside the box's loop, Yes is clicked with the pointer (a box left
    // open is cancelled, which answers No).
    testsupport::InsideBoxUser user("the question", [](HWND box) {
        RECT r;
        GetWindowRect(GetDlgItem(box, IDYES), &r);
        const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        testsupport::SendUserInput({testsupport::PointerInput(at),
                                    testsupport::PointerInput(at, MOUSEEVENTF_LEFTDOWN),
                                    testsupport::PointerInput(at, MOUSEEVENTF_LEFTUP)});
    });
    // The Edit menu opens (as Alt+E does) and its loop runs the timer.
    SetTimer(nullptr, 0, 100, menubox::Ask);
    PostMessageA(frm->Handle(), WM_SYSCOMMAND, SC_KEYMENU, 'e');
    EXPECT_TRUE(PumpUntil([] { return menubox::answer != 0; }));
    EXPECT_TRUE(menubox::inMenu);
    EXPECT_EQ(user.error(), "");
    EXPECT_EQ(menubox::answer, IDYES);
    GUITHREADINFO info{sizeof info};
    GetGUIThreadInfo(GetCurrentThreadId(), &info);
    EXPECT_EQ(info.flags & GUI_INMENUMODE, 0u);
    EXPECT_EQ(GetCapture(), nullptr);
}

// A close request that reaches a disabled form as a message (a close message,
// the session's end) is refused; enabled, the form closes on a close message
// and on the system's close command, and lets the session end. (The system
// drops its close command to a disabled window before it becomes a close
// message, so that request never reaches the refusal.)
TEST_F(FormsTest, ACloseRequestToADisabledFormIsRefused) {
    int closes = 0;
    frm->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
    const HWND h = frm->Handle();
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        closes = 0;
        frm->Show();
        frm->SetEnabled(enabled);
        SendMessageA(h, WM_CLOSE, 0, 0);
        frm->Show();
        SendMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_EQ(closes, enabled ? 2 : 0);
        EXPECT_EQ(SendMessageA(h, WM_QUERYENDSESSION, 0, 0) != FALSE, enabled);
        EXPECT_EQ(IsWindowVisible(h) != FALSE, !enabled);
    }
}

// The session's end, asked of every top-level window of the program side by
// side (as Wine's wineboot asks it): the main form's close query answers, and
// only it asks. The application window and another form agree without
// asking, also while the question shows (it disables them), and a second
// query of the main form meanwhile is refused. Disabled, the main form
// refuses without asking. When the session ends, the main form's close steps
// have run when the message is answered, and the program ends.
TEST_F(FormsTest, TheSessionsEndIsAskedOnceByTheMainForm) {
    ASSERT_EQ(Application->MainForm(), main);
    Seams().MessageBox = SystemSeams().MessageBox;
    main->Show();
    frm->Show();
    int asked = 0, closed = 0;
    main->OnCloseQuery = [&](TObject*, bool& can) {
        ++asked;
        can = Seams().MessageBox(main->Handle(), "Quit?", "Demo Title",
                                 MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    main->OnClose = [&](TObject*, TCloseAction&) { ++closed; };
    const HWND app = Application->Handle(), form = frm->Handle(), mainWindow = main->Handle();
    const auto query = [](HWND h) {
        DWORD_PTR r = 0;
        SendMessageTimeoutA(h, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 20000, &r);
        return r != FALSE;
    };
    for (int button : {IDNO, IDYES}) {
        SCOPED_TRACE(button == IDYES ? "Yes" : "No");
        asked = 0;
        std::vector<bool> meanwhile; // the application window, the form, the main form
        testsupport::DialogUser user({{"question", [](HWND) { return true; }, [&](HWND box) {
                                           for (HWND h : {app, form, mainWindow})
                                               meanwhile.push_back(query(h));
                                           testsupport::DialogUser::Press(box, button);
                                           return std::string();
                                       }}});
        EXPECT_EQ(query(mainWindow), button == IDYES);
        EXPECT_THAT(user.errors(), ::testing::IsEmpty());
        EXPECT_EQ(meanwhile, (std::vector<bool>{true, true, false}));
        EXPECT_TRUE(query(app));
        EXPECT_TRUE(query(form));
        EXPECT_EQ(asked, 1);
    }
    main->SetEnabled(false);
    EXPECT_FALSE(query(mainWindow));
    EXPECT_FALSE(query(app));
    EXPECT_EQ(asked, 1);
    main->SetEnabled(true);

    // Only the main form's end of the session closes, and only a real end.
    for (HWND h : {app, form})
        SendMessageA(h, WM_ENDSESSION, TRUE, 0);
    SendMessageA(mainWindow, WM_ENDSESSION, FALSE, 0);
    MSG quit;
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    SendMessageA(mainWindow, WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(FormsTest, BorderStyleChangesKeepTheWindowAndFormsCentre) {
    HWND h = frm->Handle();
    frm->SetBorderStyle(bsNone);
    EXPECT_EQ(frm->Handle(), h);
    EXPECT_EQ(GetWindowLongA(h, GWL_STYLE) & WS_CAPTION, 0);
    frm->SetBorderStyle(bsSizeable);
    EXPECT_NE(GetWindowLongA(h, GWL_STYLE) & WS_THICKFRAME, 0);
    frm->SetFormStyle(fsStayOnTop);
    EXPECT_NE(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    main->SetBorderStyle(bsNone);
    main->SetClientSize(312, 203);
    EXPECT_EQ(main->ClientWidth(), 312);
    EXPECT_EQ(main->ClientHeight(), 203);
    frm->Show();
    EXPECT_EQ(frm->Left(), (Screen->Width() - frm->Width()) / 2);
}

TEST_F(FormsTest, FontsColoursAndGlyphTransparency) {
    TFont* f = frm->lblTitle->Font();
    f->PixelsPerInch = 96;
    f->SetSize(9);
    EXPECT_EQ(f->Height(), -12);
    f->SetHeight(-16);
    EXPECT_EQ(f->Size(), 12);
    f->SetStyle(f->Style() | fsBold);
    f->SetCharset(SHIFTJIS_CHARSET);
    LOGFONTA lf{};
    GetObjectA(f->Handle(), sizeof lf, &lf);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_FALSE(frm->lblTitle->ParentFont());
    EXPECT_EQ(ColorToRGB(clHighlight), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(ColorToRGB(clAqua), RGB(0, 255, 255));

    // Glyph: 2x2, olive bottom-left pixel is transparent.
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 2, 2);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bmp);
    SetPixel(dc, 0, 0, RGB(0, 0, 0));
    SetPixel(dc, 1, 0, RGB(128, 128, 0));
    SetPixel(dc, 0, 1, RGB(128, 128, 0));
    SetPixel(dc, 1, 1, RGB(0, 0, 0));
    SelectObject(dc, old);
    TBitmap glyph;
    glyph.SetHandle(bmp);
    EXPECT_EQ(glyph.BottomLeftColor(), RGB(128, 128, 0));
    HBITMAP target = CreateCompatibleBitmap(screen, 2, 2);
    old = SelectObject(dc, target);
    RECT all{0, 0, 2, 2};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawTransparent(dc, 0, 0, glyph, 0, 0, 2, 2, glyph.BottomLeftColor());
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

TEST_F(FormsTest, ThreadWaitForLetsTheWorkerSendToTheMainThread) {
    struct TWorker : TThread {
        HWND target;
        explicit TWorker(HWND t) : TThread(true), target(t) {}
        void Execute() override { SendMessageA(target, WM_DEMOPING, 9, 0); }
    };
    TWorker w(frm->Handle());
    w.SetPriority(tpLowest);
    EXPECT_EQ(w.Priority(), tpLowest);
    w.Resume();
    w.WaitFor();
    EXPECT_THAT(frm->log, testing::Contains("WM_DEMOPING 9"));
}

TEST_F(FormsTest, MainFormCloseAsksAndEndsTheRun) {
    int asked = 0;
    std::vector<std::string> log;
    main->OnCloseQuery = [&](TObject*, bool& can) {
        log.push_back("FormCloseQuery");
        can = ++asked > 1;
    };
    main->OnClose = [&](TObject*, TCloseAction&) { log.push_back("FormClose"); };
    main->OnShow = [&](TObject*) { log.push_back("FormShow"); };
    frm->Timer1->OnTimer = [&](TObject*) { main->Close(); };
    frm->Timer1->SetEnabled(true);
    Application->Run(); // the first close is refused, the second ends the loop
    frm->Timer1->SetEnabled(false);
    EXPECT_THAT(log, ElementsAre("FormShow", "FormCloseQuery", "FormCloseQuery", "FormClose"));
}

} // namespace

namespace {

TEST(StringLists, SortedInsertTextAndFiles) {
    TStringList l;
    l.Sorted = true;
    for (const char* s : {"b.jpg", "A.bmp", "c.png", "a.tif"})
        l.Add(s);
    EXPECT_EQ(l.CommaText(), "A.bmp,a.tif,b.jpg,c.png");
    EXPECT_EQ(l.IndexOf("B.JPG"), 2);
    l.Sorted = false;
    l.Insert(0, "first");
    l.Delete(1);
    EXPECT_EQ(l.Text(), "first\r\na.tif\r\nb.jpg\r\nc.png\r\n");
    EXPECT_THROW(l.Get(9), Exception);

    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string path = std::string(temp) + "forms-list.txt";
    l.SaveToFile(path);
    TStringList back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.CommaText(), l.CommaText());
    DeleteFileA(path.c_str());
    EXPECT_THROW(back.LoadFromFile(path), Exception);

    back.SetText("one\ntwo\r\nthree");
    EXPECT_EQ(back.Count(), 3);
}

TEST(ClassNames, ADerivedClassReportsItsOwnName) {
    struct TCSpinEdit : TCustomEdit {
        using TCustomEdit::TCustomEdit;
    };
    struct TMyButton : TButton {
        using TButton::TButton;
    };
    TCSpinEdit spin(nullptr);
    TMyButton button(nullptr);
    EXPECT_EQ(spin.ClassName(), "TCSpinEdit");
    EXPECT_EQ(button.ClassName(), "TMyButton");
}

} // namespace

TEST_F(FormsTest, ControlsKeepStateBeforeTheirWindowAndShowColours) {
    auto* combo = new TComboBox(frm);
    combo->Style = csDropDownList;
    combo->Items()->Add("COM1");
    combo->Items()->Add("COM2");
    combo->SetItemIndex(1);
    combo->SetDropDownCount(4);
    combo->SetParent(frm);
    EXPECT_EQ(SendMessageA(combo->Handle(), CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Text(), "COM2");

    auto* drives = new TDriveComboBox(frm);
    drives->SetParent(frm);
    drives->SetBounds(80, 300, 111, 18);
    drives->SetDrive('Z'); // Wine maps z: to the root folder
    EXPECT_EQ(drives->Drive(), 'z');
    EXPECT_EQ(drives->ClassName(), "TDriveComboBox");

    frm->memo->Lines()->Clear();
    frm->memo->Lines()->Add("one");
    frm->memo->Lines()->Add("two");
    EXPECT_EQ(frm->memo->Text(), "one\r\ntwo");
    EXPECT_EQ(frm->memo->Lines()->Count(), 2);

    // Edit text and background colours come from Font->Color and Color.
    frm->edName->Font()->SetColor(clRed);
    frm->edName->SetColor(clYellow);
    HDC dc = GetDC(frm->edName->Handle());
    LRESULT brush = SendMessageA(frm->Handle(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                 reinterpret_cast<LPARAM>(frm->edName->Handle()));
    EXPECT_NE(brush, 0);
    EXPECT_EQ(GetTextColor(dc), RGB(255, 0, 0));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 0));
    ReleaseDC(frm->edName->Handle(), dc);

    // A window disabled from outside reads as disabled.
    EnableWindow(frm->btnOk->Handle(), FALSE);
    EXPECT_FALSE(frm->btnOk->Enabled());
    frm->btnOk->SetEnabled(true);
    EXPECT_TRUE(IsWindowEnabled(frm->btnOk->Handle()));
}

TEST_F(FormsTest, ScreenCursorOverridesAndIsReset) {
    frm->Show();
    Screen->SetCursor(crHourGlass);
    SendMessageA(frm->edName->Handle(), WM_SETCURSOR,
                 reinterpret_cast<WPARAM>(frm->edName->Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
    Screen->SetCursor(crDefault);
    frm->SetCursor(crHourGlass); // the form's own cursor
    SendMessageA(frm->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(frm->Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
    SendMessageA(frm->edName->Handle(), WM_SETCURSOR,
                 reinterpret_cast<WPARAM>(frm->edName->Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_IBEAM));
    // A window of another class (a system box) gets the override back too.
    Screen->SetCursor(crHourGlass);
    HWND foreign = CreateWindowExA(0, "STATIC", "box", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                   nullptr, nullptr, nullptr);
    SendMessageA(foreign, WM_SETCURSOR, reinterpret_cast<WPARAM>(foreign),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
    DestroyWindow(foreign);
    Screen->SetCursor(crDefault);
    EXPECT_GT(Screen->PixelsPerInch(), 0);
    EXPECT_GT(Screen->Width(), 0);
}

TEST_F(FormsTest, WorkerThreadPumpsOnlyItsOwnQueue) {
    // A message posted to the main thread's form stays queued while a worker
    // pumps; the worker's own thread message is handled by its pump.
    PostMessageA(frm->Handle(), WM_DEMOPING, 5, 0);
    bool workerSawQuit = false;
    std::thread worker([&] {
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); // make the queue
        PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, 0);
        Application->ProcessMessages();
        // The quit is handed back to the worker's own loop.
        workerSawQuit = PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
    });
    worker.join();
    EXPECT_TRUE(workerSawQuit);
    EXPECT_FALSE(Application->Terminated());
    EXPECT_THAT(frm->log, testing::Not(testing::Contains("WM_DEMOPING 5")));
    Application->ProcessMessages();
    EXPECT_THAT(frm->log, testing::Contains("WM_DEMOPING 5"));
}

TEST_F(FormsTest, ExceptionsFromTimersAndThreadsAreKept) {
    frm->Timer1->OnTimer = [&](TObject*) {
        frm->Timer1->SetEnabled(false);
        throw Exception("Timer failed");
    };
    frm->Timer1->SetEnabled(true);
    EXPECT_TRUE(PumpUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes[0].text, "Timer failed.");

    struct TFailing : TThread {
        TFailing() : TThread(false) {}
        void Execute() override { throw Exception("Port error"); }
    };
    TFailing t;
    t.WaitFor();
    EXPECT_EQ(t.FatalException, "Port error");
}

TEST_F(FormsTest, FormEventsDestroyResizeDeactivateAndPlacement) {
    std::vector<std::string> log;
    struct TfrmSub : TForm {
        explicit TfrmSub(TComponent* o) : TForm(o) {}
    };
    TfrmSub* sub = nullptr;
    Application->CreateForm(sub);
    sub->Name = "frmSub";
    sub->OnDestroy = [&](TObject* s) {
        log.push_back("FormDestroy " + static_cast<TForm*>(s)->Name);
    };
    sub->OnDeactivate = [&](TObject*) { log.push_back("FormDeactivate"); };
    sub->SetBorderStyle(bsSingle);
    sub->SetBorderIcons(biSystemMenu | biMinimize);
    LONG style = GetWindowLongA(sub->Handle(), GWL_STYLE);
    EXPECT_NE(style & WS_MINIMIZEBOX, 0);
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
    EXPECT_EQ(style & WS_THICKFRAME, 0);
    sub->OnResize = [&](TObject*) { log.push_back("FormResize"); };
    sub->SetBounds(0, 0, 200, 100);
    main->SetBounds(100, 100, 600, 450);
    main->Show();
    sub->Position = poMainFormCenter;
    sub->Show();
    EXPECT_EQ(sub->Left(), 100 + (600 - 200) / 2);
    EXPECT_EQ(sub->Top(), 100 + (450 - 100) / 2);
    SetActiveWindow(sub->Handle());
    SetActiveWindow(main->Handle());
    sub->Free();
    EXPECT_THAT(log, ElementsAre("FormResize", "FormDeactivate", "FormDestroy frmSub"));
}
