// The spin edit under Wine, driven with real window messages: reading and
// cleaning the text, clamping, typing, the arrows and their auto-repeat,
// keys, paste, the change rule, layout and the arrow pictures.
#include "UiTestSupport.h"

#include "ui/Cspin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace forms;

namespace {

COLORREF Pixel(const TBitmap& b, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b.Handle());
    COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

class SpinEdit : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Seams().MessageBeep = [this](UINT) { ++beeps; };
        form = new TForm(Application);
        form->Name = "frmSpin";
        form->SetBounds(0, 0, 300, 200);
        spin = new TCSpinEdit(form);
        spin->Name = "csTime";
        spin->SetBounds(10, 10, 100, 25);
        spin->SetParent(form);
        other = new TEdit(form);
        other->SetBounds(10, 60, 100, 21);
        other->SetParent(form);
        spin->OnChange = [this](TObject*) {
            ++changes;
            // Change handlers read the value: this must not loop.
            seen.push_back(spin->Value());
        };
    }
    void TearDown() override { FreeAndNil(form); }
    void Type(const std::string& chars) {
        for (char c : chars)
            SendMessageA(spin->Handle(), WM_CHAR, static_cast<unsigned char>(c), 1);
    }
    void Key(WORD key) {
        PostMessageA(spin->Handle(), WM_KEYDOWN, key, 1);
        Application->ProcessMessages();
    }
    // The centre of an arrow in the arrow pair's window.
    LPARAM ArrowPoint(TTimerSpeedButton* b) {
        return MAKELPARAM(b->Left() + b->Width() / 2, b->Top() + b->Height() / 2);
    }

    TSeamScope seams;
    TForm* form = nullptr;
    TCSpinEdit* spin = nullptr;
    TEdit* other = nullptr;
    int beeps = 0;
    int changes = 0;
    std::vector<int> seen;
};

TEST_F(SpinEdit, DefaultsAndTheInterfaceOfTheDialogs) {
    EXPECT_EQ(spin->Text(), "0");
    EXPECT_EQ(spin->MinValue, 0);
    EXPECT_EQ(spin->MaxValue, 0);
    EXPECT_EQ(spin->Increment, 1);
    EXPECT_TRUE(spin->EditorEnabled);
    EXPECT_EQ(spin->Value(), 0);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(GetWindowLongA(spin->Handle(), GWL_STYLE) & ES_MULTILINE);
    EXPECT_TRUE(GetWindowLongA(spin->Handle(), GWL_STYLE) & WS_CLIPCHILDREN);
    EXPECT_EQ(spin->Button()->FocusControl, spin);
    EXPECT_TRUE(IsWindowVisible(spin->Button()->Handle()) || !form->Showing());
}

struct ReadCase {
    const char* text;
    int min, max;
    int value;
    const char* shown;
};

TEST_F(SpinEdit, ReadingKeepsTheDigitsAndDoesNotClamp) {
    const ReadCase cases[] = {
        {"1a2", 1, 60, 12, "12"},
        {"", 16, 2000, 16, "16"},
        {"x-.", 16, 2000, 16, "16"},
        {"99999999999", 3, 9, 3, "3"},
        {"2147483648", 0, 0, 0, "0"},
        {"2147483647", 0, 0, 2147483647, "2147483647"},
        {"000123", 0, 0, 123, "000123"},
        {"75", 1, 60, 75, "75"},
        {"-5", 1, 60, 5, "5"},
        {"1 000", 0, 0, 1000, "1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        spin->MinValue = c.min;
        spin->MaxValue = c.max;
        spin->SetText(c.text);
        EXPECT_EQ(spin->Value(), c.value);
        EXPECT_EQ(spin->Text(), c.shown);
        EXPECT_EQ(spin->Checked(), spin->CheckValue(c.value));
    }
}

TEST_F(SpinEdit, WritingClamps) {
    struct {
        int min, max, v, shown;
    } cases[] = {{1, 60, 75, 60}, {1, 60, -3, 1}, {1, 60, 30, 30},
                 {0, 0, 123456, 123456}, {5, 5, 9, 9}};
    for (const auto& c : cases) {
        spin->MinValue = c.min;
        spin->MaxValue = c.max;
        spin->SetValue(c.v);
        EXPECT_EQ(spin->Text(), std::to_string(c.shown)) << c.v;
    }
}

TEST_F(SpinEdit, TypedValueIsClampedWhenTheFieldIsLeft) {
    spin->MinValue = 1;
    spin->MaxValue = 60;
    form->Show();
    spin->SetFocus();
    spin->SetValue(1);
    SendMessageA(spin->Handle(), EM_SETSEL, 0, -1);
    changes = 0;
    Type("75");
    EXPECT_EQ(spin->Text(), "75");
    EXPECT_EQ(changes, 2); // one per typed digit
    EXPECT_EQ(spin->Value(), 75);
    EXPECT_EQ(spin->Checked(), 60);
    // The focus moves on (sent directly: under a shared display another
    // program may hold the activation).
    SendMessageA(spin->Handle(), WM_KILLFOCUS, reinterpret_cast<WPARAM>(other->Handle()), 0);
    EXPECT_EQ(spin->Text(), "60");
    EXPECT_EQ(beeps, 0);
}

TEST_F(SpinEdit, RefusedCharactersBeepAndChangeNothing) {
    form->Show();
    spin->SetFocus();
    spin->SetValue(7);
    SendMessageA(spin->Handle(), EM_SETSEL, 1, 1);
    changes = 0;
    Type("-a.");
    EXPECT_EQ(beeps, 3);
    EXPECT_EQ(spin->Text(), "7");
    Type("\r"); // accepted without a beep, and no line break enters the text
    EXPECT_EQ(beeps, 3);
    EXPECT_EQ(spin->Text(), "7");
    Type("4\b");
    EXPECT_EQ(spin->Text(), "7");
    EXPECT_EQ(changes, 2);
    spin->EditorEnabled = false;
    Type("5\b");
    EXPECT_EQ(beeps, 5);
    EXPECT_EQ(spin->Text(), "7");
}

// The refusal's beep through the system's own MessageBeep.
TEST_F(SpinEdit, RefusedCharacterSoundsTheSystemBeep) {
    Seams().MessageBeep = [this](UINT type) {
        ++beeps;
        SystemSeams().MessageBeep(type);
    };
    form->Show();
    spin->SetValue(7);
    Type("a");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(spin->Text(), "7");
}

// Every way to paste or cut: the messages, the control characters and the
// keys that the edit control serves itself (Shift+Insert, Shift+Delete).
TEST_F(SpinEdit, PasteAndCutDoNothing) {
    form->Show();
    spin->SetFocus();
    const HWND h = spin->Handle();
    const struct {
        const char* how;
        std::function<void()> act;
    } ways[] = {
        {"WM_PASTE", [&] { SendMessageA(h, WM_PASTE, 0, 0); }},
        {"WM_CUT", [&] { SendMessageA(h, WM_CUT, 0, 0); }},
        {"Ctrl+V", [&] { Type("\x16"); }},
        {"Ctrl+X", [&] { Type("\x18"); }},
        {"Shift+Insert", [&] { uitest::PressKey(h, VK_INSERT, {VK_SHIFT, VK_LSHIFT}); }},
        {"Shift+Delete", [&] { uitest::PressKey(h, VK_DELETE, {VK_SHIFT, VK_LSHIFT}); }},
    };
    for (const auto& w : ways) {
        for (bool all : {true, false}) {
            SCOPED_TRACE(std::string(w.how) + (all ? " on the selected text" : " at the end"));
            spin->SetValue(7);
            ASSERT_TRUE(uitest::PutClipboardText(h, "42"));
            SendMessageA(h, EM_SETSEL, all ? 0 : 1, all ? -1 : 1);
            w.act();
            EXPECT_EQ(spin->Text(), "7");
        }
    }
}

TEST_F(SpinEdit, ArrowKeysStepThenTheKeyEventSeesTheKey) {
    spin->MinValue = 0;
    spin->MaxValue = 10;
    spin->Increment = 3;
    spin->SetValue(5);
    form->Show();
    spin->SetFocus();
    std::vector<std::string> log;
    spin->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
        log.push_back(std::to_string(key) + ":" + spin->Text());
    };
    int clicks = 0;
    spin->OnClick = [&](TObject*) { ++clicks; };
    Key(VK_UP);
    Key(VK_UP);
    Key(VK_DOWN);
    EXPECT_THAT(log, ::testing::ElementsAre(std::to_string(VK_UP) + ":8",
                                            std::to_string(VK_UP) + ":10",
                                            std::to_string(VK_DOWN) + ":7"));
    EXPECT_EQ(clicks, 3);
    // Stepping clamps a typed value out of the bounds too.
    spin->SetText("99");
    Key(VK_DOWN);
    EXPECT_EQ(spin->Text(), "10");
}

TEST_F(SpinEdit, ReadOnlyArrowBeepsAndStillClicks) {
    spin->SetValue(5);
    spin->SetReadOnly(true);
    int clicks = 0;
    spin->OnClick = [&](TObject*) { ++clicks; };
    spin->UpClick(spin);
    spin->DownClick(spin);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(spin->Text(), "5");
}

TEST_F(SpinEdit, HoldingAnArrowRepeatsAfter400ThenEvery100AndOnRelease) {
    spin->SetValue(5);
    form->Show();
    TCSpinButton* pair = spin->Button();
    TTimerSpeedButton* up = pair->UpButton();
    EXPECT_TRUE(up->TimeBtnState & TTimerSpeedButton::tbAllowTimer);
    EXPECT_EQ(up->RepeatTimer(), nullptr);
    SendMessageA(pair->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, ArrowPoint(up));
    // The press starts the timer.
    ASSERT_NE(up->RepeatTimer(), nullptr);
    EXPECT_EQ(up->RepeatTimer()->Interval(), 400u);
    EXPECT_TRUE(up->RepeatTimer()->Enabled());
    EXPECT_EQ(spin->Text(), "5");
    // One second held: ticks at 400, 500, ..., 1000 ms.
    for (int t = 400; t <= 1000; t += 100) {
        up->TimerExpired(up->RepeatTimer());
        EXPECT_EQ(up->RepeatTimer()->Interval(), 100u);
    }
    EXPECT_EQ(spin->Text(), "12");
    SendMessageA(pair->Handle(), WM_LBUTTONUP, 0, ArrowPoint(up));
    EXPECT_EQ(spin->Text(), "13");
    EXPECT_FALSE(up->RepeatTimer()->Enabled());
    // A late tick after the release clicks nothing.
    up->TimerExpired(up->RepeatTimer());
    EXPECT_EQ(spin->Text(), "13");
    // A short press of the down arrow steps once, on release.
    TTimerSpeedButton* down = pair->DownButton();
    SendMessageA(pair->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, ArrowPoint(down));
    EXPECT_EQ(spin->Text(), "13");
    SendMessageA(pair->Handle(), WM_LBUTTONUP, 0, ArrowPoint(down));
    EXPECT_EQ(spin->Text(), "12");
}

TEST_F(SpinEdit, ChangeOnlyOnARealChangeOfTheText) {
    spin->SetValue(5);
    EXPECT_EQ(changes, 1);
    spin->SetValue(5);
    spin->SetText("5");
    EXPECT_EQ(spin->Value(), 5);
    EXPECT_EQ(changes, 1);
    // The program's text "1a2" is one change; the handler's read cleans it
    // to "12", a second one, whose read changes nothing.
    seen.clear();
    spin->SetText("1a2");
    EXPECT_EQ(changes, 3);
    EXPECT_THAT(seen, ::testing::ElementsAre(12, 12));
    EXPECT_EQ(spin->Text(), "12");
}

TEST_F(SpinEdit, EnterReachesTheDefaultButtonFromTheField) {
    auto* ok = new TButton(form);
    ok->SetParent(form);
    ok->SetBounds(150, 10, 75, 25);
    ok->SetDefault(true);
    int okClicks = 0;
    std::vector<int> read;
    ok->OnClick = [&](TObject*) {
        ++okClicks;
        read.push_back(spin->Value());
    };
    std::vector<WORD> keys;
    spin->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { keys.push_back(key); };
    spin->MinValue = 1;
    spin->MaxValue = 60;
    form->Show();
    spin->SetFocus();
    Key(VK_RETURN);
    // A typed number out of the bounds, confirmed with Enter, is clamped
    // before the default button reads it.
    spin->SetText("75");
    Key(VK_RETURN);
    Type("\r");
    EXPECT_EQ(okClicks, 2);
    EXPECT_THAT(read, ::testing::ElementsAre(1, 60));
    EXPECT_THAT(keys, ::testing::ElementsAre(VK_RETURN, VK_RETURN));
    EXPECT_EQ(spin->Text(), "60");
    EXPECT_EQ(spin->Text().find('\n'), std::string::npos);
    // While the dialog refuses the number (its default button greyed), Enter
    // neither clamps it nor presses anything.
    ok->SetEnabled(false);
    spin->SetText("75");
    Key(VK_RETURN);
    EXPECT_EQ(okClicks, 2);
    EXPECT_EQ(spin->Text(), "75");
    EXPECT_EQ(keys.size(), 3u);
}

TEST_F(SpinEdit, LayoutKeepsTheTextOffTheArrows) {
    form->Show();
    spin->SetBounds(10, 10, 120, 30);
    TCSpinButton* pair = spin->Button();
    EXPECT_EQ(pair->Left(), 120 - pair->Width() - 5);
    EXPECT_EQ(pair->Top(), 0);
    EXPECT_EQ(pair->Width(), 15);
    EXPECT_EQ(pair->Height(), 30 - 5);
    TTimerSpeedButton* up = pair->UpButton();
    TTimerSpeedButton* down = pair->DownButton();
    EXPECT_EQ(up->Height(), 25 / 2);
    EXPECT_EQ(down->Top(), up->Height() - 1);
    EXPECT_EQ(down->Height(), 25 - up->Height() + 1);
    RECT r{};
    SendMessageA(spin->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    // The formatting rectangle (less the font's margins) ends before the arrows.
    EXPECT_LE(r.right, spin->ClientWidth() - 15 - 2);
    EXPECT_GT(r.right, spin->ClientWidth() - 15 - 2 - 10);
    // Too low: the field takes its minimum height.
    spin->SetHeight(4);
    EXPECT_EQ(spin->Height(), spin->GetMinHeight());
    EXPECT_GT(spin->GetMinHeight(), 4);
    // The pair alone is never narrower than 15.
    pair->SetBounds(0, 0, 8, 20);
    EXPECT_EQ(pair->Width(), 15);
}

TEST_F(SpinEdit, ArrowPicturesFromTheProgramResources) {
    struct {
        TBitmap* glyph;
        bool up;
    } glyphs[] = {{spin->Button()->UpGlyph(), true}, {spin->Button()->DownGlyph(), false}};
    for (auto& g : glyphs) {
        ASSERT_EQ(g.glyph->Width(), 9);
        ASSERT_EQ(g.glyph->Height(), 6);
        EXPECT_EQ(g.glyph->BottomLeftColor(), RGB(128, 128, 0));
        // Row widths 1, 3, 5, 7 (up) between blank top and bottom rows.
        for (int y = 0; y < 6; ++y) {
            int black = 0;
            for (int x = 0; x < 9; ++x)
                black += Pixel(*g.glyph, x, y) == RGB(0, 0, 0);
            int k = g.up ? y - 1 : 4 - y;
            EXPECT_EQ(black, y == 0 || y == 5 ? 0 : 2 * k + 1) << y;
        }
    }
    // A picture of the caller's replaces the arrow; none puts ours back.
    TBitmap mine;
    mine.SetSize(5, 5);
    spin->Button()->SetUpGlyph(&mine);
    EXPECT_EQ(spin->Button()->UpGlyph()->Width(), 5);
    spin->Button()->SetUpGlyph(nullptr);
    EXPECT_EQ(spin->Button()->UpGlyph()->Width(), 9);
}

} // namespace
