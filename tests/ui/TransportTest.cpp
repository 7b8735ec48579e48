// The transport window and the Devices dialog in a program made of the main
// window, the progress window and the two device windows, against the device
// simulator: the rate rule, the ID cell and the hit regions; scanning,
// re-checking and storing the devices (read back with reg.exe); the deck's
// mode and time code as it plays, every button's command and the lamps, a
// capture into the album; no device, a silent deck, a missing or busy port;
// the boxes of an automatic capture.
#include "AlbumTestSupport.h"
#include "DialogUser.h"
#include "SimClient.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "WindowOrder.h"

#include "device/Defvtrcmd.h"
#include "device/Sptpio.h"
#include "device/Vexilcpt.h"
#include "device/Vexilreg.h"
#include "engine/Frames.h"
#include "engine/Image.h"
#include "engine/Lang.h"
#include "engine/Messages.h"
#include "engine/Profile.h"
#include "forms/Library.h"
#include "ui/AutoCpt.h"
#include "ui/AvCtl.h"
#include "ui/Cspin.h"
#include "ui/PBar.h"
#include "ui/VexilDev.h"
#include "ui/XqwMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

using namespace forms;
using testsupport::ExeDir;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

const char* const LinkKey = "Software\\WYQ\\VEXIL\\INIT";

// Serves the window messages until done() holds (generous limit).
template <class F> bool WaitFor(F done, DWORD ms = 40000) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms)
            return false;
        Application->ProcessMessages();
        Sleep(5);
    }
    return true;
}

void Pump(DWORD ms) {
    WaitFor([] { return false; }, ms);
}

void ClearLinkSettings() {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, LinkKey);
}

void Store(const std::map<std::string, int>& values) {
    CVexilReg reg;
    for (const auto& [name, value] : values)
        ASSERT_TRUE(reg.WriteDWord(CVexilReg::INIT, name, value)) << name;
}

// The link settings as "reg.exe query" lists them: name -> value.
std::map<std::string, long> RegQuery() {
    std::map<std::string, long> out;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    CreatePipe(&read, &write, &sa, 0);
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = write;
    PROCESS_INFORMATION pi{};
    std::string command = std::string("reg.exe query HKLM\\") + LinkKey;
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &si, &pi)) {
        CloseHandle(read);
        CloseHandle(write);
        return out;
    }
    CloseHandle(write);
    std::string text;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(read, buf, sizeof buf, &n, nullptr) && n > 0)
        text.append(buf, n);
    WaitForSingleObject(pi.hProcess, 30000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(read);
    std::istringstream in(text);
    std::string name, type, value;
    while (in >> name) {
        if (name.rfind("HKEY", 0) == 0)
            continue;
        if (!(in >> type >> value))
            break;
        if (type == "REG_DWORD")
            out[name] = std::stol(value, nullptr, 16);
    }
    return out;
}

// The frames the host sent to one device, as hex.
std::vector<std::string> FramesTo(SimClient& sim, int id) {
    std::vector<std::string> out;
    for (auto& e : sim.Received())
        if (e.bytes.size() == 11 && e.bytes[2] == id)
            out.push_back(ToHex(e.bytes));
    return out;
}

// How many set-ID commands the host sent to one device.
int SetIDFrames(SimClient& sim, int id) {
    const std::string setID = ToHex(DeckCommandTable[drSetID], 2);
    int n = 0;
    for (const std::string& f : FramesTo(sim, id))
        n += f.substr(9, 5) == setID;
    return n;
}

// The frame of a deck command row to device id, without its checksum.
std::string CommandFrame(int id, const uint8_t* row) {
    uint8_t f[10] = {0xFF, 0xFF, static_cast<uint8_t>(id)};
    std::memcpy(f + 3, row, CommandBytes);
    return ToHex(f, 10);
}

bool Sent(SimClient& sim, int id, const uint8_t* row) {
    const std::string want = CommandFrame(id, row);
    for (const std::string& f : FramesTo(sim, id))
        if (f.rfind(want, 0) == 0)
            return true;
    return false;
}

// Work for the thread that makes this (the main thread), run when another
// thread asks for it, in whatever loop the main thread runs then (a box's
// own loop too).
class WorkOnThisThread {
public:
    explicit WorkOnThisThread(std::function<void()> work) : work_(std::move(work)) {}

    // From another thread: asks for the work and waits until it has run;
    // false when it has not within ms.
    bool Run(DWORD ms) {
        asked_ = true;
        const DWORD start = GetTickCount();
        while (!done_) {
            if (GetTickCount() - start > ms)
                return false;
            Sleep(10);
        }
        return true;
    }

private:
    std::function<void()> work_;
    std::atomic<bool> asked_{false}, done_{false};
    testsupport::ThreadTicker ticker_{[this] {
        if (asked_.exchange(false)) {
            work_();
            done_ = true;
        }
    }};
};

// A press and a release at a point of the window's client area.
void Click(TForm* form, int x, int y, bool right = false) {
    const UINT down = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
    const UINT up = right ? WM_RBUTTONUP : WM_LBUTTONUP;
    SendMessageA(form->Handle(), down, right ? MK_RBUTTON : MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(form->Handle(), up, 0, MAKELPARAM(x, y));
}

// The centre of an image, in the window's client coordinates.
void ClickImage(TImage* image) {
    Click(frmAvCtl, image->Left() + image->Width() / 2, image->Top() + image->Height() / 2);
}

// The program's windows, made once as the program makes them.
class ProgramWindows : public ::testing::Environment {
public:
    void SetUp() override {
        DeleteFileA((ExeDir() + "\\xqw40.ini").c_str());
        ClearLinkSettings();
        Application->Initialize();
        Application->CreateForm(frmMain);
        Application->CreateForm(frmWait);
        Application->CreateForm(frmAvCtl);
        Application->CreateForm(frmVexilDev);
        auto& guarded = frmWait->GuardedWindows;
        guarded[TfrmWait::gwVexilDev] = [] { return static_cast<TForm*>(frmVexilDev); };
        guarded[TfrmWait::gwAvCtl] = [] { return static_cast<TForm*>(frmAvCtl); };
        guarded[TfrmWait::gwMain] = [] { return static_cast<TForm*>(frmMain); };
        frmMain->Show();
    }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ProgramWindows);

class DeviceWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Connected()) << "run this test under tests/sim/vexilsim.py";
        sim.Do("reset");
        com = SimClient::Com();
        ClearLinkSettings();
        Seams().MessageBox = [this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        };
        Seams().ModalLoop = [this](TForm& f) {
            ++modalRuns;
            if (modalScript)
                modalScript(f);
        };
    }
    void TearDown() override {
        if (frmAvCtl->Visible())
            frmAvCtl->Close();
        Pump(100);
        Seams().MessageBox = nullptr;
        Seams().ModalLoop = nullptr;
        Screen->SetCursor(crDefault);
    }

    // Shows the window as the Capture command does and waits for the deck.
    void ShowTransport() {
        frmMain->mnuCaptureClick(frmMain);
        ASSERT_TRUE(frmAvCtl->Visible());
        ASSERT_TRUE(WaitFor([] { return !frmAvCtl->TimerShow->Enabled(); }));
        Pump(100);
    }

    // Selects the simulator's port in the dialog's list.
    void SelectSimPort() {
        frmVexilDev->ProbePorts();
        const int k = frmVexilDev->PortItemIndex(com);
        ASSERT_GT(k, 0) << "COM" << com << " did not open";
        frmVexilDev->cbCom->SetItemIndex(k);
        frmVexilDev->cbComChange(frmVexilDev->cbCom);
    }

    std::vector<std::string> GridColumn(int c) {
        std::vector<std::string> out;
        for (int r = 2; r < frmVexilDev->SG1->RowCount(); ++r)
            out.push_back(frmVexilDev->SG1->Cells(c, r));
        return out;
    }

    SimClient sim;
    int com = 0;
    std::vector<std::string> boxes;
    int modalRuns = 0;
    std::function<void(TForm&)> modalScript;
};

std::string Text(const char* key) {
    return g_Lang->GetText(key);
}

// ---------------------------------------------------------------------------
// Rules

TEST(DevicesRules, AStoredRateRunsAndShowsTheSameOnEveryPath) {
    struct Case {
        int stored, entry, rate;
    } cases[] = {
        {9600, 0, 9600},   {19200, 1, 19200}, {38400, 2, 38400}, {115200, 3, 115200},
        {57600, 2, 38400}, {0, 2, 38400},     {-1, 2, 38400},    {230400, 2, 38400},
    };
    CVexilReg reg;
    CProfile profile(ExeDir());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(RateToIndex(c.stored), c.entry);
        EXPECT_EQ(IndexToRate(c.entry), c.rate);
        EXPECT_EQ(TransferRateFor(c.stored).baud, c.rate);
        ASSERT_TRUE(reg.WriteDWord(CVexilReg::INIT, "BAUDRATE", c.stored));
        EXPECT_EQ(reg.ReadBaudRate(&profile), c.rate);
        frmVexilDev->LoadSettings();
        EXPECT_EQ(g_DialogSettings.BAUDRATE, c.rate);
        EXPECT_EQ(frmVexilDev->cbRate->ItemIndex(), c.entry);
    }
    // No entry chosen: the same rule.
    EXPECT_EQ(IndexToRate(-1), 38400);
    ClearLinkSettings();
}

TEST(DevicesRules, TheIdCellKeepsTwoDigitsAndCategoriesHaveTheirTexts) {
    const std::pair<const char*, const char*> ids[] = {
        {"", ""}, {"1", "1"}, {"12", "12"}, {"123", "12"}, {"1a", "1"}, {"a", ""}, {"99x", "99"}};
    for (auto [typed, kept] : ids)
        EXPECT_EQ(FilterIDText(typed), kept) << typed;
    const std::pair<int, std::string> categories[] = {{1, "VCR"},
                                                      {3, "VDP"},
                                                      {7, Text("SG_MOVIE")},
                                                      {9, "VCP"},
                                                      {34, Text("SG_PRINTER")},
                                                      {60, "Capture"},
                                                      {2, Text("SG_UNKNOWN")}};
    for (const auto& [category, text] : categories)
        EXPECT_EQ(CategoryText(static_cast<uint8_t>(category)), text) << category;
    EXPECT_FALSE(Text("SG_UNKNOWN").empty());
}

TEST(TransportRules, HitRegionsAndTheWindButtonsChoice) {
    struct Hit {
        const char* name;
        int w, h, x, y;
        bool in;
    } hits[] = {
        {"imgPlay", 53, 29, 26, 14, true}, {"imgPlay", 53, 29, 1, 14, true},
        {"imgPlay", 53, 29, 0, 14, false}, {"imgPlay", 53, 29, 2, 2, false},
        {"imgFF", 31, 25, 15, 12, true},   {"imgFF", 31, 25, 29, 12, true},
        {"imgFF", 31, 25, 30, 12, false},  {"imgClose", 31, 25, 0, 0, false},
        {"imgAuto", 50, 60, 1, 33, true},  {"imgAuto", 50, 60, 49, 5, false},
        {"imgCpt", 53, 60, 52, 33, true},  {"imgCpt", 53, 60, 0, 0, false},
        {"imgCpt", 53, 60, 3, 33, true},   {"imgMain", 312, 203, 10, 10, false},
    };
    for (const Hit& h : hits)
        EXPECT_EQ(InSkinButton(h.name, h.w, h.h, h.x, h.y), h.in)
            << h.name << " " << h.x << "," << h.y;
    // FF and REW: a search from play, pause, slow and search, else fast winding.
    const int forward[][2] = {{5, 38},  {6, 38}, {7, 38}, {22, 38},
                              {38, 38}, {1, 2},  {15, 2}, {2, 2}};
    for (auto [shown, mode] : forward)
        EXPECT_EQ(WindMode(true, shown), mode) << shown;
    EXPECT_EQ(WindMode(false, 39), 39);
    EXPECT_EQ(WindMode(false, 23), 39);
    EXPECT_EQ(WindMode(false, 0), 3);
}

// ---------------------------------------------------------------------------
// Devices dialog

TEST_F(DeviceWindows, SettingsFallBackToTheSettingsFile) {
    const std::string ini = ExeDir() + "\\xqw40.ini";
    ASSERT_TRUE(WriteFileBytes(ini, "[INIT]\r\nCOM=2\r\nPlayID=5\r\n"));
    frmVexilDev->LoadSettings();
    const LinkSettings& s = g_DialogSettings;
    EXPECT_EQ(s.COM, 2);
    EXPECT_EQ(s.CurID, 5);
    EXPECT_EQ(s.SecID, 0);
    EXPECT_EQ(s.DEVICES, 0);
    EXPECT_EQ(s.BAUDRATE, 115200);
    DeleteFileA(ini.c_str());
}

TEST_F(DeviceWindows, ScanFindsTheSimulatedDevicesAndOkStoresThem) {
    sim.Do("add 6 deck_b");
    sim.Do("add 12 deck");
    sim.Do("add 20 capture");
    const std::string ini = ExeDir() + "\\xqw40.ini";
    const std::string iniBefore = "[INIT]\r\nCOM=7\r\n";
    ASSERT_TRUE(WriteFileBytes(ini, iniBefore));
    frmVexilDev->FormShow(frmVexilDev);
    SelectSimPort();
    EXPECT_TRUE(frmVexilDev->btnScan->Enabled());
    frmVexilDev->btnScanClick(frmVexilDev->btnScan);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_FALSE(frmWait->Visible());

    EXPECT_EQ(GridColumn(0), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(GridColumn(1), (std::vector<std::string>{"06", "12", "20"}));
    EXPECT_EQ(GridColumn(2), (std::vector<std::string>{"VCR", "VCR", "Capture"}));
    EXPECT_EQ(GridColumn(3), (std::vector<std::string>{"DECK02NEWMOD", "VCR", "CAPT"}));
    // The first deck captures itself: no separate capture device, and 115200
    // is on offer.
    EXPECT_EQ(frmVexilDev->edSel->Text(), "ID:06 DECK02NEWMOD");
    EXPECT_EQ(g_DialogSettings.CurID, 6);
    EXPECT_EQ(g_DialogSettings.SecID, 0);
    EXPECT_FALSE(frmVexilDev->edSelCap->Enabled());
    frmVexilDev->cbRate->SetItemIndex(3);
    frmVexilDev->cbRateChange(frmVexilDev->cbRate);
    EXPECT_EQ(frmVexilDev->cbRate->ItemIndex(), 3);

    // A stored ID above the new count goes.
    Store({{"ID5", 44}});
    frmVexilDev->btnOkClick(frmVexilDev->btnOk);
    const auto reg = RegQuery();
    const std::map<std::string, long> want = {{"COM", com},   {"CurID", 6},         {"SecID", 0},
                                              {"DEVICES", 3}, {"BAUDRATE", 115200}, {"ID0", 6},
                                              {"ID1", 12},    {"ID2", 20}};
    EXPECT_EQ(reg, want);
    EXPECT_EQ(g_LiveSettings.COM, com);
    EXPECT_EQ(g_LiveSettings.CurID, 6);
    EXPECT_EQ(g_LiveSettings.DEVICES, 3);
    // The settings file is only read.
    std::string iniAfter;
    ASSERT_TRUE(ReadFileBytes(ini, iniAfter));
    EXPECT_EQ(iniAfter, iniBefore);
    DeleteFileA(ini.c_str());
}

// Tab goes round the enabled controls in their order, the device grid among
// them (before Scan), so that a keyboard user can pick a device row.
TEST_F(DeviceWindows, TabReachesTheDeviceGrid) {
    sim.Do("add 6 deck");
    Store({{"COM", com}, {"DEVICES", 1}, {"ID0", 6}, {"CurID", 6}});
    std::vector<std::string> expected, visited;
    modalScript = [&](TForm& f) {
        auto& d = dynamic_cast<TfrmVexilDev&>(f);
        SelectSimPort();
        for (TWinControl* c : std::initializer_list<TWinControl*>{
                 d.cbCom, d.cbRate, d.edSel, d.btnVsel, d.edSelCap, d.btnCsel, d.SG1, d.btnScan,
                 d.btnOk, d.btnCancel})
            if (c->Enabled())
                expected.push_back(c->Name);
        d.cbCom->SetFocus();
        for (int i = 0; i < 20; ++i) {
            const TWinControl* c = TWinControl::FindControl(GetFocus());
            visited.push_back(c ? c->Name : "?");
            uitest::PressKey(GetFocus(), VK_TAB);
            if (GetFocus() == d.cbCom->Handle())
                break;
        }
        d.btnCancel->Click();
    };
    frmVexilDev->ShowModal();
    EXPECT_EQ(modalRuns, 1);
    EXPECT_NE(std::find(expected.begin(), expected.end(), "SG1"), expected.end());
    EXPECT_EQ(visited, expected);
}

TEST_F(DeviceWindows, RecheckKeepsSilentDevicesOutOfTheGridAndCapsTheRate) {
    sim.Do("add 20 capture");
    sim.Do("add 12 deck");
    Store({{"COM", com},
           {"DEVICES", 3},
           {"ID0", 6},
           {"ID1", 20},
           {"ID2", 12},
           {"CurID", 6},
           {"BAUDRATE", 115200}});
    frmVexilDev->ProbePorts();
    frmVexilDev->FormShow(frmVexilDev);
    EXPECT_EQ(GridColumn(1), (std::vector<std::string>{"20", "12"}));
    EXPECT_EQ(GridColumn(2), (std::vector<std::string>{"Capture", "VCR"}));
    EXPECT_EQ(g_DialogSettings.CurID, 12);
    EXPECT_EQ(g_DialogSettings.SecID, 20);
    EXPECT_EQ(g_DialogSettings.DEVICES, 3);
    EXPECT_EQ(frmVexilDev->cbRate->ItemIndex(), 2);
    EXPECT_TRUE(frmVexilDev->edSelCap->Enabled());
    // Chosen again, 115200 still falls back for a separate capture device.
    frmVexilDev->cbRate->SetItemIndex(3);
    frmVexilDev->cbRateChange(frmVexilDev->cbRate);
    EXPECT_EQ(g_DialogSettings.BAUDRATE, 38400);
    // The silent device stays stored; Cancel stores nothing.
    frmVexilDev->btnCancelClick(frmVexilDev->btnCancel);
    EXPECT_EQ(RegQuery().at("CurID"), 6);
}

TEST_F(DeviceWindows, AnIdChangeIsSentOnlyForAFreeIdOf1To99) {
    sim.Do("add 6 deck");
    sim.Do("add 12 deck");
    Store({{"COM", com}, {"DEVICES", 2}, {"ID0", 6}, {"ID1", 12}, {"CurID", 6}});
    frmVexilDev->ProbePorts();
    frmVexilDev->FormShow(frmVexilDev);
    TStringGrid* grid = frmVexilDev->SG1;
    ASSERT_EQ(GridColumn(1), (std::vector<std::string>{"06", "12"}));
    auto change = [&](const std::string& typed) {
        grid->SetRow(3);
        frmVexilDev->mnuChIDClick(frmVexilDev->mnuChID);
        EXPECT_TRUE(grid->EditorMode());
        EXPECT_FALSE(frmVexilDev->btnOk->Enabled());
        grid->SetCells(1, 3, typed);
        WORD key = VK_RETURN;
        grid->KeyDown(key, 0);
        EXPECT_EQ(frmVexilDev->IDEditFlag, 0);
        EXPECT_TRUE(frmVexilDev->btnOk->Enabled());
        Pump(50);
    };
    sim.Do("clearlog");
    for (const char* refused : {"06", "", "0", "00"}) {
        change(refused);
        EXPECT_EQ(grid->Cells(1, 3), "12") << refused;
    }
    EXPECT_EQ(SetIDFrames(sim, 12), 0);
    change("15");
    EXPECT_EQ(SetIDFrames(sim, 12), 1);
    EXPECT_EQ(grid->Cells(1, 3), "15");
    EXPECT_EQ(frmVexilDev->Device(1)->ID, 15);
    EXPECT_EQ(RegQuery().at("ID1"), 15);
}

// The keys of the ID edit, typed into the cell editor's window: Left at the
// start of the text and Right at its end (or with the whole text selected,
// as when the editor opens) leave the editor and end the edit (the saved ID
// back, nothing sent, whole rows and the buttons back), as does Tab, which
// takes the typed number no more than Esc does; Left and Right inside the
// text move the caret and the edit goes on.
TEST_F(DeviceWindows, ArrowsAtTheEndsOfTheTextAndTabEndTheIdEdit) {
    sim.Do("add 6 deck");
    sim.Do("add 15 deck");
    Store({{"COM", com}, {"DEVICES", 2}, {"ID0", 6}, {"ID1", 15}, {"CurID", 6}});
    struct Case {
        const char* name;
        int selStart, selEnd; // the selection in the typed "16"
        WORD key;
        bool ends;
    };
    const Case cases[] = {{"Left at the start", 0, 0, VK_LEFT, true},
                          {"Right at the end", 2, 2, VK_RIGHT, true},
                          {"Right with the whole text selected", 0, 2, VK_RIGHT, true},
                          {"Left in the middle", 1, 1, VK_LEFT, false},
                          {"Right in the middle", 1, 1, VK_RIGHT, false},
                          {"Tab", 1, 1, VK_TAB, true}};
    modalScript = [&](TForm& f) {
        auto& d = dynamic_cast<TfrmVexilDev&>(f);
        TStringGrid* grid = d.SG1;
        SelectSimPort();
        ASSERT_EQ(GridColumn(1), (std::vector<std::string>{"06", "15"}));
        sim.Do("clearlog");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            grid->SetFocus();
            grid->SetRow(3);
            d.mnuChIDClick(d.mnuChID);
            const HWND editor = GetFocus();
            ASSERT_TRUE(grid->EditorMode());
            ASSERT_EQ(GetParent(editor), grid->Handle());
            SendMessageA(editor, EM_SETSEL, 0, -1);
            uitest::TypeKeys(editor, "16");
            SendMessageA(editor, EM_SETSEL, c.selStart, c.selEnd);
            uitest::PressKey(editor, c.key);
            Pump(50);
            EXPECT_EQ(!grid->EditorMode(), c.ends);
            EXPECT_EQ(d.IDEditFlag, c.ends ? 0 : 1);
            EXPECT_EQ(grid->Cells(1, 3), c.ends ? "15" : "16");
            EXPECT_EQ((grid->Options() & goRowSelect) != 0, c.ends);
            EXPECT_EQ(d.btnScan->Enabled(), c.ends);
            EXPECT_EQ(d.btnOk->Enabled(), c.ends);
            EXPECT_EQ(d.cbCom->Enabled(), c.ends);
            EXPECT_EQ(grid->Row(), 3);
            if (c.ends) {
                EXPECT_EQ(GetFocus(), grid->Handle());
            } else {
                EXPECT_EQ(GetFocus(), editor);
                DWORD start = 0, end = 0;
                SendMessageA(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                             reinterpret_cast<LPARAM>(&end));
                EXPECT_EQ(start, c.key == VK_LEFT ? 0u : 2u);
                uitest::PressKey(editor, VK_ESCAPE);
                Pump(50);
                ASSERT_EQ(d.IDEditFlag, 0);
            }
        }
        EXPECT_EQ(SetIDFrames(sim, 15), 0);
        EXPECT_EQ(d.Device(1)->ID, 15);
        d.btnCancel->Click();
    };
    frmVexilDev->ShowModal();
    EXPECT_EQ(modalRuns, 1);
}

TEST_F(DeviceWindows, APortThatNoLongerOpensKeepsThePreviousChoice) {
    sim.Do("add 6 deck");
    SelectSimPort();
    const int k = frmVexilDev->cbCom->ItemIndex();
    ASSERT_GT(k, 0);
    // No port: no scan, and the VCR field says so.
    frmVexilDev->cbCom->SetItemIndex(0);
    frmVexilDev->cbComChange(frmVexilDev->cbCom);
    EXPECT_EQ(g_DialogSettings.COM, 0);
    EXPECT_EQ(frmVexilDev->edSel->Text(), Text("LB_CANTUSE"));
    EXPECT_FALSE(frmVexilDev->btnScan->Enabled());
    EXPECT_FALSE(frmVexilDev->cbRate->Enabled());
    // The port has gone (its adapter unplugged) when it is chosen again.
    sim.Do("unplug");
    frmVexilDev->cbCom->SetItemIndex(k);
    frmVexilDev->cbComChange(frmVexilDev->cbCom);
    EXPECT_EQ(frmVexilDev->cbCom->ItemIndex(), 0);
    EXPECT_EQ(g_DialogSettings.COM, 0);
    sim.Do("hangup");
}

// ---------------------------------------------------------------------------
// Transport window

class Transport : public DeviceWindows {
protected:
    void SetUp() override {
        DeviceWindows::SetUp();
        sim.Do("add 6 deck_b");
        sim.Do("set 6 mode=1 frames=0");
        Store({{"COM", com}, {"DEVICES", 1}, {"CurID", 6}, {"ID0", 6}, {"BAUDRATE", 38400}});
    }
    TImage* Lit() {
        for (TImage* i : {frmAvCtl->imgRev, frmAvCtl->imgPlay, frmAvCtl->imgFF, frmAvCtl->imgRSlow,
                          frmAvCtl->imgPause, frmAvCtl->imgFSlow, frmAvCtl->imgStop})
            if (i->Tag & ssLit)
                return i;
        return nullptr;
    }
    bool LitOnly(std::initializer_list<TImage*> lamps) {
        for (TImage* i : {frmAvCtl->imgRev, frmAvCtl->imgPlay, frmAvCtl->imgFF, frmAvCtl->imgRSlow,
                          frmAvCtl->imgPause, frmAvCtl->imgFSlow, frmAvCtl->imgStop}) {
            const bool want = std::find(lamps.begin(), lamps.end(), i) != lamps.end();
            if (((i->Tag & ssLit) != 0) != want)
                return false;
        }
        return true;
    }
    // The deck paused with a small YUV still ready, the capture button lit.
    void ReadyToCapture() {
        sim.Do("picture 6 yuv 16 8");
        ShowTransport();
        ASSERT_TRUE(WaitFor([&] { return LitOnly({frmAvCtl->imgStop}); }));
        ClickImage(frmAvCtl->imgPause);
        ASSERT_TRUE(WaitFor([&] { return frmAvCtl->imgCpt->Tag == ssNormal; }));
    }
    // The Automatic Capture dialog, when it shows, is set to 3 pictures every
    // 3 s and started with OK; then afterOk runs in it.
    void ScriptAnIntervalRun(std::function<void()> afterOk = nullptr) {
        modalScript = [afterOk](TForm& f) {
            auto& d = dynamic_cast<TfrmAuto&>(f);
            d.rbInterval->SetChecked(true);
            d.seM2->SetValue(0);
            d.seS2->SetValue(3);
            d.seNum->SetValue(3);
            d.btnExR->Click();
            if (afterOk)
                afterOk();
        };
    }
};

TEST_F(Transport, ShowsTheDecksModeAndTimeCodeAsItPlays) {
    ShowTransport();
    EXPECT_EQ(modalRuns, 0);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    // Power on: transport enabled, the counter lit, Stop lit.
    ASSERT_TRUE(WaitFor(
        [&] { return frmAvCtl->imgPlay->Tag != ssDisabled && LitOnly({frmAvCtl->imgStop}); }));
    EXPECT_EQ(frmAvCtl->lblCounter->Font()->Color(), static_cast<TColor>(RGB(0, 255, 255)));
    EXPECT_EQ(frmAvCtl->DeckGeneration, 0); // a newer deck
    EXPECT_EQ(frmAvCtl->imgCpt->Tag, ssNormal);
    EXPECT_EQ(frmAvCtl->imgAuto->Tag, ssDisabled);

    sim.Do("set 6 mode=6 frames=0");
    ASSERT_TRUE(WaitFor([&] { return LitOnly({frmAvCtl->imgPlay}); }));
    ASSERT_TRUE(WaitFor([&] { return frmAvCtl->lblCounter->Caption() >= " 00:00:01:00"; }));
    const std::string first = frmAvCtl->lblCounter->Caption();
    ASSERT_TRUE(WaitFor([&] { return frmAvCtl->lblCounter->Caption() > first; }));
    EXPECT_EQ(frmAvCtl->lblCounter->Caption().size(), 12u);
    // Capture comes 2 s after play settles.
    ASSERT_TRUE(WaitFor([&] { return frmAvCtl->imgAuto->Tag == ssNormal; }));
    EXPECT_EQ(frmAvCtl->imgCpt->Tag, ssNormal);
    // Automatic Capture from next to its left edge (the middle of the shared
    // ellipse): pause, then its dialog; a corner press only drags.
    int autoRuns = 0;
    frmAvCtl->RunAutoCaptureDialog = [&] {
        ++autoRuns;
        return false;
    };
    TImage* a = frmAvCtl->imgAuto;
    Click(frmAvCtl, a->Left() + a->Width() - 2, a->Top() + 2);
    EXPECT_EQ(autoRuns, 0);
    sim.Do("clearlog");
    Click(frmAvCtl, a->Left() + 1, a->Top() + 33);
    EXPECT_EQ(autoRuns, 1);
    EXPECT_TRUE(Sent(sim, 6, DeckCommandTable[drPause]));
    frmAvCtl->RunAutoCaptureDialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return LitOnly({frmAvCtl->imgPause}); }));

    // Closing stops the polling and disables the controls.
    frmAvCtl->Close();
    EXPECT_FALSE(frmAvCtl->Visible());
    EXPECT_EQ(frmAvCtl->imgPlay->Tag, ssDisabled);
    EXPECT_EQ(PollRunningFlag, 0);
}

TEST_F(Transport, EachButtonSendsItsCommandAndTheLampsFollow) {
    ShowTransport();
    ASSERT_TRUE(WaitFor([&] { return LitOnly({frmAvCtl->imgStop}); }));
    TfrmAvCtl* w = frmAvCtl;
    struct Step {
        TImage* image;
        int row;
        std::initializer_list<TImage*> lit;
    };
    const Step steps[] = {
        {w->imgPlay, drPlay, {w->imgPlay}},
        {w->imgFF, drSearchForward, {w->imgPlay, w->imgFF}}, // from play: search
        {w->imgRev, drSearchReverse, {w->imgPlay, w->imgRev}},
        {w->imgFSlow, drSlowForward, {w->imgPlay, w->imgFSlow}},
        {w->imgRSlow, drSlowReverse, {w->imgPlay, w->imgRSlow}},
        {w->imgPause, drPause, {w->imgPause}},
        {w->imgStop, drStop, {w->imgStop}},
        {w->imgFF, drFastForward, {w->imgFF}}, // from stop: winding
        {w->imgRev, drRewind, {w->imgRev}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.image->Name);
        sim.Do("clearlog");
        ClickImage(s.image);
        EXPECT_TRUE(Sent(sim, 6, DeckCommandTable[s.row]));
        EXPECT_TRUE(WaitFor([&] { return LitOnly(s.lit); }));
        EXPECT_EQ(s.image->Tag & ssPressed, 0);
    }
    // Frame steps only once pause has lasted a second.
    ClickImage(w->imgPause);
    sim.Do("clearlog");
    ClickImage(w->imgFFrame);
    EXPECT_FALSE(Sent(sim, 6, DeckCommandTable[drFrameForward]));
    ASSERT_TRUE(WaitFor([&] { return w->PauseSettled == 1; }));
    ClickImage(w->imgFFrame);
    EXPECT_TRUE(Sent(sim, 6, DeckCommandTable[drFrameForward]));
    ClickImage(w->imgRFrame);
    EXPECT_TRUE(Sent(sim, 6, DeckCommandTable[drFrameBack]));
    // A press beside a button (inside its picture) sends nothing and drags.
    sim.Do("clearlog");
    const int left = w->Left();
    SendMessageA(w->Handle(), WM_LBUTTONDOWN, MK_LBUTTON,
                 MAKELPARAM(w->imgPlay->Left() + 1, w->imgPlay->Top() + 1));
    SendMessageA(w->Handle(), WM_MOUSEMOVE, MK_LBUTTON,
                 MAKELPARAM(w->imgPlay->Left() + 11, w->imgPlay->Top() + 1));
    SendMessageA(w->Handle(), WM_LBUTTONUP, 0,
                 MAKELPARAM(w->imgPlay->Left() + 11, w->imgPlay->Top() + 1));
    EXPECT_TRUE(FramesTo(sim, 6).empty() || !Sent(sim, 6, DeckCommandTable[drPlay]));
    EXPECT_EQ(w->Left(), left + 10);
    // A right press inside acts like the left.
    sim.Do("clearlog");
    Click(w, w->imgPlay->Left() + 26, w->imgPlay->Top() + 14, true);
    EXPECT_TRUE(Sent(sim, 6, DeckCommandTable[drPlay]));
    // A command from another thread (the automatic capture's) changes the
    // lamps on the window's own thread only.
    ClickImage(w->imgStop);
    ASSERT_TRUE(WaitFor([&] { return LitOnly({w->imgStop}); }));
    bool sent = false;
    std::thread other([&] { sent = w->SendDeckCommand(dmPause); });
    other.join();
    EXPECT_TRUE(sent);
    EXPECT_TRUE(LitOnly({w->imgStop}));
    EXPECT_TRUE(WaitFor([&] { return LitOnly({w->imgPause}); }));
}

// A search started with FF or REW returns to play when its glyph button is
// released (mouse or key) more than 2 s after the search started; released
// sooner, or after fast winding, the deck keeps its mode.
TEST_F(Transport, ASearchReleasedAfterTwoSecondsReturnsToPlay) {
    ShowTransport();
    ASSERT_TRUE(WaitFor([&] { return LitOnly({frmAvCtl->imgStop}); }));
    TfrmAvCtl* w = frmAvCtl;
    const auto mouseUp = [](TBitBtn* b) { SendMessageA(b->Handle(), WM_LBUTTONUP, 0, 0); };
    const auto keyUp = [](TBitBtn* b) { SendMessageA(b->Handle(), WM_KEYUP, VK_SPACE, 0); };
    const struct {
        const char* what;
        TImage* start;  // the mode the deck is put in first
        TImage* wind;   // FF or REW
        TBitBtn* button;
        std::function<void(TBitBtn*)> release;
        int row;        // the command the wind button sends
        bool toPlay;    // a late release returns to play
    } cases[] = {
        {"FF from play", w->imgPlay, w->imgFF, w->btnFF, mouseUp, drSearchForward, true},
        {"REW from pause", w->imgPause, w->imgRev, w->btnRev, keyUp, drSearchReverse, true},
        {"FF from stop", w->imgStop, w->imgFF, w->btnFF, mouseUp, drFastForward, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClickImage(c.start);
        ASSERT_TRUE(WaitFor([&] { return LitOnly({c.start}); }));
        sim.Do("clearlog");
        ClickImage(c.wind);
        ASSERT_TRUE(Sent(sim, 6, DeckCommandTable[c.row]));
        // A second after the search started: it goes on.
        Pump(1000);
        c.release(c.button);
        Pump(100);
        EXPECT_FALSE(Sent(sim, 6, DeckCommandTable[drPlay]));
        // More than 2 s after it started.
        Pump(1200);
        c.release(c.button);
        Pump(300);
        EXPECT_EQ(Sent(sim, 6, DeckCommandTable[drPlay]), c.toPlay);
        if (c.toPlay)
            EXPECT_TRUE(WaitFor([&] { return LitOnly({w->imgPlay}); }));
        else
            EXPECT_TRUE(LitOnly({c.wind}));
    }
}

TEST_F(Transport, CaptureFromTheWindowAddsAPictureToTheAlbum) {
    ASSERT_NO_FATAL_FAILURE(ReadyToCapture());
    const int before = g_Flames->count;
    // A full album: the limit box, and no still is asked for.
    sim.Do("clearlog");
    g_Flames->count = MaxAlbumItems;
    frmAvCtl->btnCaptClick(frmAvCtl);
    g_Flames->count = before;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(Text("MSG_FRMOVER1")), std::string::npos);
    EXPECT_FALSE(Sent(sim, 6, CaptureCommandTable[crTakeStill]));
    boxes.clear();
    // The deck has no picture: the warning, nothing added, the link back.
    sim.Do("set 6 abandon=1");
    frmAvCtl->btnCaptClick(frmAvCtl);
    EXPECT_EQ(boxes, std::vector<std::string>{Text("MSG_NOSIG")});
    EXPECT_EQ(g_Flames->count, before);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    ASSERT_TRUE(WaitFor([&] { return PollRunningFlag != 0 && frmAvCtl->imgCpt->Tag == ssNormal; }));
    boxes.clear();
    sim.Do("set 6 abandon=0");
    // Press and release inside the left half of the capture ellipse.
    Click(frmAvCtl, frmAvCtl->imgCpt->Left() + 40, frmAvCtl->imgCpt->Top() + 33);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_TRUE(WaitFor([&] { return g_Flames->count == before + 1; }));
    EXPECT_EQ(g_Flames->Item(before)->formatCode, FormatYuv);
    // The link comes back: polling again and the deck shown on.
    ASSERT_TRUE(
        WaitFor([&] { return PollRunningFlag != 0 && frmAvCtl->imgPlay->Tag != ssDisabled; }));
}

// A close request from another program to the transport window while a
// capture runs (a close message, posted once the progress window shows): the
// window is disabled then and refuses it; the capture brings its picture and
// the window stays. Afterwards a close message closes it as before.
TEST_F(Transport, ACloseRequestFromOutsideWaitsForTheCapture) {
    ASSERT_NO_FATAL_FAILURE(ReadyToCapture());
    const int before = g_Flames->count;
    // The picture's first packet comes late, so that the requests arrive
    // while the capture waits for it.
    sim.Do("set 6 first_packet_delay=1500");
    const HWND window = frmAvCtl->Handle(), wait = frmWait->Handle();
    std::vector<bool> duringCapture;
    uitest::CloseCounter closes(window, [&] {
        duringCapture.push_back(IsWindowVisible(wait) && !IsWindowEnabled(window));
    });
    std::thread other([&] {
        const DWORD start = GetTickCount();
        while (!IsWindowVisible(wait) && GetTickCount() - start < 20000)
            Sleep(5);
        PostMessageA(window, WM_CLOSE, 0, 0);
    });
    frmAvCtl->btnCaptClick(frmAvCtl);
    other.join();
    sim.Do("set 6 first_packet_delay=0");
    Pump(100);
    EXPECT_EQ(closes.Count() + closes.Commands(), 1);
    EXPECT_EQ(duringCapture, (std::vector<bool>{true}));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(frmAvCtl->Visible());
    EXPECT_TRUE(IsWindowVisible(window));
    ASSERT_TRUE(WaitFor([&] { return g_Flames->count == before + 1; }));
    EXPECT_TRUE(IsWindowEnabled(window));
    // The capture is over: a close message closes the window.
    PostMessageA(window, WM_CLOSE, 0, 0);
    Pump(100);
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(Transport, NoDeviceOrAMissingPortOpensTheDevicesDialogAndRestoresTheCursor) {
    sim.Do("reset"); // nothing answers
    modalScript = [](TForm& f) {
        EXPECT_EQ(&f, frmVexilDev);
        EXPECT_EQ(Screen->Cursor(), crDefault);
    };
    ShowTransport();
    EXPECT_EQ(modalRuns, 1);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(frmAvCtl->imgPlay->Tag, ssDisabled);
    EXPECT_EQ(frmAvCtl->imgCpt->Tag, ssDisabled);
    frmAvCtl->Close();

    // A port that leads nowhere.
    Store({{"COM", 8}});
    modalRuns = 0;
    ShowTransport();
    EXPECT_EQ(modalRuns, 1);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(frmAvCtl->imgPlay->Tag, ssDisabled);
}

TEST_F(Transport, ADeckThatStopsAnsweringShowsAsOff) {
    ShowTransport();
    ASSERT_TRUE(WaitFor([&] { return LitOnly({frmAvCtl->imgStop}); }));
    sim.Do("fault 6 silence 100000");
    ASSERT_TRUE(WaitFor([&] { return frmAvCtl->imgPlay->Tag == ssDisabled; }));
    EXPECT_EQ(frmAvCtl->lblCounter->Font()->Color(), static_cast<TColor>(RGB(128, 128, 128)));
    // A button pressed meanwhile cannot be (disabled); closing does not hang.
    frmAvCtl->Close();
    EXPECT_FALSE(frmAvCtl->Visible());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Transport, ACaptureDeviceWithoutADeckKeepsOnlyCaptureEnabled) {
    sim.Do("reset");
    sim.Do("add 20 capture");
    sim.Do("picture 20 yuv 16 8");
    ClearLinkSettings();
    Store({{"COM", com}, {"DEVICES", 1}, {"ID0", 20}, {"SecID", 20}, {"CurID", 0}});
    // Without a deck the automatic check fails; the dialog finds the device
    // and the user takes it.
    modalScript = [](TForm&) {
        EXPECT_EQ(g_DialogSettings.SecID, 20);
        EXPECT_EQ(g_DialogSettings.CurID, 0);
        frmVexilDev->btnOkClick(frmVexilDev->btnOk);
    };
    ShowTransport();
    EXPECT_EQ(modalRuns, 1);
    EXPECT_EQ(PollRunningFlag, 0);
    EXPECT_EQ(frmAvCtl->imgPlay->Tag, ssDisabled);
    EXPECT_EQ(frmAvCtl->imgCpt->Tag, ssNormal);
    EXPECT_EQ(frmAvCtl->imgAuto->Tag, ssDisabled);
    const int before = g_Flames->count;
    ClickImage(frmAvCtl->imgCpt);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_TRUE(WaitFor([&] { return g_Flames->count == before + 1; }));
    EXPECT_TRUE(Sent(sim, 20, CaptureCommandTable[crPreCapture]));
    ASSERT_TRUE(WaitFor([&] { return frmAvCtl->imgCpt->Tag == ssNormal; }));
    EXPECT_EQ(frmAvCtl->imgAuto->Tag, ssDisabled);
}

// The lamp table, the capture timers and the window's messages, driven
// directly (no deck needed).
TEST_F(DeviceWindows, LampsFollowTheModeAndCaptureComesTwoSecondsAfterItSettles) {
    TfrmAvCtl* w = frmAvCtl;
    auto tags = [&] { return std::make_pair(w->imgCpt->Tag, w->imgAuto->Tag); };
    const auto off = std::make_pair(int(ssDisabled), int(ssDisabled));
    const auto on = std::make_pair(int(ssNormal), int(ssNormal));
    const auto captureOnly = std::make_pair(int(ssNormal), int(ssDisabled));
    g_LiveSettings = LinkSettings{};
    g_LiveSettings.CurID = 6;
    w->DeckGeneration = 1;
    // Power on: Stop lit until a mode arrives.
    w->Perform(WM_DECKSTATUS, dmPlay, dsPowerChanged | dsModeChanged | dsPowerOn);
    EXPECT_EQ(w->imgStop->Tag, ssLit);
    EXPECT_EQ(w->imgPlay->Tag, ssNormal);
    EXPECT_EQ(tags(), off);
    w->ShowDeckMode(dmPause);
    EXPECT_EQ(w->imgPause->Tag, ssLit);
    EXPECT_TRUE(w->TimerCpt->Enabled());
    w->ShowDeckMode(dmPlay);
    EXPECT_EQ(tags(), off);
    ASSERT_TRUE(WaitFor([&] { return tags() == on; }));
    // Searches light Play with the direction and take capture away at once.
    w->ShowDeckMode(dmSearchReverse);
    EXPECT_EQ(w->imgPlay->Tag, ssLit);
    EXPECT_EQ(w->imgRev->Tag, ssLit);
    EXPECT_EQ(tags(), off);
    // A newer deck in stop: Capture at once, Automatic Capture when the timer
    // armed by slow play fires.
    w->DeckGeneration = 0;
    w->ShowDeckMode(dmSlowForward);
    EXPECT_EQ(w->imgFSlow->Tag, ssLit);
    w->ShowDeckMode(dmStop);
    EXPECT_EQ(tags(), captureOnly);
    EXPECT_TRUE(w->TimerCpt->Enabled());
    ASSERT_TRUE(WaitFor([&] { return tags() == on; }));
    // The same mode again, or an unknown one, changes nothing.
    w->ShowDeckMode(dmStop);
    w->ShowModeLamps(99);
    EXPECT_EQ(w->imgStop->Tag, ssLit);
    EXPECT_EQ(tags(), on);
    // Controls off: everything disabled, the counter grey.
    w->Perform(WM_CTLENABLE, 0, 0);
    EXPECT_EQ(w->imgStop->Tag, ssDisabled);
    EXPECT_EQ(tags(), off);
    EXPECT_EQ(w->lblCounter->Font()->Color(), static_cast<TColor>(RGB(128, 128, 128)));
    // The end of an automatic capture on an error, and any other end.
    w->Perform(WM_AUTOCAPTUREEND, 0, 1);
    w->Perform(WM_AUTOCAPTUREEND, 0, 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{Text("MSG_AUTOERRSTOP"), ""}));
    g_LiveSettings = LinkSettings{};
}

// A mode message queued before the deck changed again shows the deck's
// present mode: the polling thread does not post the newer change once the
// window has cleared the flag for the older message.
TEST_F(DeviceWindows, AModeMessageQueuedBeforeTheLatestChangeShowsThePresentMode) {
    TfrmAvCtl* w = frmAvCtl;
    g_LiveSettings = LinkSettings{};
    g_LiveSettings.CurID = 6;
    w->Perform(WM_DECKSTATUS, 0, dsPowerChanged | dsPowerOn);
    w->ShowDeckMode(dmSearchForward);
    ASSERT_EQ(w->imgFF->Tag & ssLit, ssLit);
    // The deck went on to search backwards after the message was posted.
    g_VexilVtr->SetDeckMode(dmSearchReverse);
    g_VexilVtr->ModeChanged = 1;
    w->Perform(WM_DECKSTATUS, dmSearchForward, dsModeChanged);
    EXPECT_EQ(w->imgRev->Tag & ssLit, ssLit);
    EXPECT_EQ(w->imgPlay->Tag & ssLit, ssLit);
    EXPECT_EQ(w->imgFF->Tag & ssLit, 0);
    EXPECT_EQ(g_VexilVtr->ModeChanged, 0);
    w->Perform(WM_CTLENABLE, 0, 0);
    g_VexilVtr->SetDeckMode(dmUnknown);
    g_LiveSettings = LinkSettings{};
}

void CALLBACK EndMenuSoon(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    EndMenu();
}

TEST_F(Transport, DeviceSettingFromTheBackgroundsMenuStopsAndRestartsTheLink) {
    ShowTransport();
    ASSERT_TRUE(WaitFor([&] { return LitOnly({frmAvCtl->imgStop}); }));
    // A right click on the background (or the counter) opens the menu.
    std::vector<TComponent*> openers;
    frmAvCtl->pmCtl->OnPopup = [&](TObject*) {
        openers.push_back(frmAvCtl->pmCtl->PopupComponent);
        SetTimer(nullptr, 0, 1, EndMenuSoon);
    };
    Click(frmAvCtl, 40, 100, true);
    Click(frmAvCtl, frmAvCtl->lblCounter->Left() + 5, frmAvCtl->lblCounter->Top() + 5, true);
    EXPECT_EQ(openers, (std::vector<TComponent*>{frmAvCtl->imgMain, frmAvCtl->lblCounter}));
    frmAvCtl->pmCtl->OnPopup = nullptr;
    // Device Setting: polling stops while the dialog shows, and comes back.
    modalScript = [](TForm& f) {
        EXPECT_EQ(&f, frmVexilDev);
        EXPECT_EQ(PollRunningFlag, 0);
        EXPECT_EQ(frmAvCtl->imgPlay->Tag, ssDisabled);
        frmVexilDev->btnOkClick(frmVexilDev->btnOk);
    };
    frmAvCtl->pmDevice->Click();
    EXPECT_EQ(modalRuns, 1);
    ASSERT_TRUE(WaitFor([&] { return PollRunningFlag != 0 && LitOnly({frmAvCtl->imgStop}); }));
}


// The transport window stays on top of the program's windows, but Device
// Setting (no device answers), Automatic Capture and the capture's error box
// (owned by the application window, the real box) come above it and take the
// keys; after each the transport window is on top again and active.
TEST_F(Transport, DialogsAndBoxesComeAboveTheTransportWindow) {
    using testsupport::Above;
    const std::vector<testsupport::NamedWindow> below = {
        {frmAvCtl->Handle(), "the transport window"}, {frmMain->Handle(), "the main window"}};
    std::vector<std::string> wrong;
    modalScript = [&](TForm& f) {
        if (std::string w = testsupport::OrderAbove(f.Handle(), below); !w.empty())
            wrong.push_back(f.Name + ": " + w);
    };
    const auto onTopAgain = [&] {
        EXPECT_TRUE(testsupport::TopMost(frmAvCtl->Handle()));
        EXPECT_TRUE(Above(frmAvCtl->Handle(), frmMain->Handle()));
        EXPECT_EQ(GetActiveWindow(), frmAvCtl->Handle());
        EXPECT_EQ(wrong, std::vector<std::string>());
        wrong.clear();
    };
    // Device Setting, from the window's own check of the link.
    sim.Do("reset");
    ShowTransport();
    EXPECT_EQ(modalRuns, 1);
    onTopAgain();
    frmAvCtl->Close();

    // Automatic Capture, cancelled.
    sim.Do("add 6 deck_b");
    sim.Do("set 6 mode=1 frames=0");
    Application->CreateForm(frmAuto);
    frmAvCtl->RunAutoCaptureDialog = [] { return frmAuto->RunDialog(); };
    ShowTransport();
    ASSERT_TRUE(WaitFor([&] { return LitOnly({frmAvCtl->imgStop}); }));
    modalRuns = 0;
    SetActiveWindow(frmAvCtl->Handle());
    frmAvCtl->btnAutoClick(frmAvCtl);
    EXPECT_EQ(modalRuns, 1);
    onTopAgain();
    frmAvCtl->RunAutoCaptureDialog = nullptr;
    FreeAndNil(frmAuto);
    frmAvCtl->Close();

    // The deck has no picture: the capture's error box.
    Seams().MessageBox = SystemSeams().MessageBox;
    ASSERT_NO_FATAL_FAILURE(ReadyToCapture());
    sim.Do("set 6 abandon=1");
    SetActiveWindow(frmAvCtl->Handle());
    {
        testsupport::DialogUser user({{"error box", [](HWND) { return true; }, [&](HWND box) {
                                           wrong.push_back(testsupport::AwaitOrderAbove(box, below));
                                           testsupport::DialogUser::Press(box, IDOK);
                                           return std::string();
                                       }}});
        frmAvCtl->btnCaptClick(frmAvCtl);
        EXPECT_EQ(user.errors(), std::vector<std::string>());
    }
    EXPECT_EQ(wrong, std::vector<std::string>{""});
    wrong.clear();
    onTopAgain();
    sim.Do("set 6 abandon=0");
}

// The boxes of an automatic capture come from the deck's polling thread: the
// capture's error box (a transfer fault once the first picture is in) and the
// album-full box. Each is the real box, worked from a thread of its own, and
// shows on the main thread as every box does: above the transport window and
// the main window, with the album window disabled, so that a drop, a Paste
// and a file list bring nothing in. After OK the run has ended (the progress
// window closed, the deck stopped and polled, the transport window's controls
// back), the windows are enabled and the transport window is on top again and
// has the keys.
TEST_F(Transport, TheAutomaticCapturesBoxesShowOnTheMainThreadOverTheProgram) {
    const DWORD mainThread = GetCurrentThreadId();
    const std::vector<testsupport::NamedWindow> below = {
        {frmAvCtl->Handle(), "the transport window"}, {frmMain->Handle(), "the main window"}};
    TempDir dir;
    std::vector<std::string> others;
    for (int width : {3, 5}) {
        others.push_back(dir / ("other" + std::to_string(width) + ".bmp"));
        ASSERT_TRUE(WriteFileBytes(others.back(), uitest::SmallBmp(width, 2)));
    }
    const std::vector<uitest::FileInAttempt> attempts = uitest::FileInAttempts(frmMain, others);
    Application->CreateForm(frmAuto);
    frmAvCtl->RunAutoCaptureDialog = [] { return frmAuto->RunDialog(); };
    // The dialog goes with the test, once the polling has stopped (the run's
    // host is the dialog).
    struct DialogGoes {
        ~DialogGoes() {
            if (frmAvCtl->Visible())
                frmAvCtl->Close();
            g_VexilVtr->AutoHost = nullptr;
            frmAvCtl->RunAutoCaptureDialog = nullptr;
            FreeAndNil(frmAuto);
        }
    } dialogGoes;
    Seams().MessageBox = SystemSeams().MessageBox;

    int before = 0; // the album's pictures when the run starts
    const struct {
        const char* name;
        std::string text;
        std::function<void()> afterOk;   // in the dialog, once OK has taken the settings
        std::function<void()> duringRun; // on the main thread, once the run has started
        std::function<void()> atTheBox;  // on the main thread when the box shows
        int added;                       // pictures the run brings
    } cases[] = {
        {"a transfer fault", CaptureMessage(ccReceiveFailed), nullptr,
         [&] {
             // The first picture is in, and the run's progress window shows.
             ASSERT_TRUE(WaitFor([&] {
                 return g_Flames->count == before + 1 && frmWait->IsShowing() &&
                        frmWait->Caption() == Text("MB_TI_AUTO");
             }));
             sim.Do("pfault 6 garbage 4");
         },
         nullptr, 1},
        // The album fills up after OK; when the box shows there is room again
        // (the first case's picture stays, for the drag to list), so that only
        // the disabled window can refuse the files.
        {"the album full", Text("MSG_FRMOVER1") + "200" + Text("MSG_FRMOVER2"),
         [] { uitest::FillAlbumTo(MaxAlbumItems); }, nullptr,
         [&] {
             while (g_Flames->count > before)
                 g_Flames->RemoveLast();
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Far enough into the tape for the run to seek back before its next
        // picture.
        sim.Do("set 6 frames=9000");
        ASSERT_NO_FATAL_FAILURE(ReadyToCapture());
        before = g_Flames->count;
        modalRuns = 0;
        ScriptAnIntervalRun(c.afterOk);
        WorkOnThisThread tries([&] {
            if (c.atTheBox)
                c.atTheBox();
            const int count = g_Flames->count;
            ASSERT_GT(count, 0) << "no picture for the drag to list";
            for (const uitest::FileInAttempt& a : attempts) {
                SCOPED_TRACE(a.name);
                a.run();
                Application->ProcessMessages(); // what it posted would run here
                EXPECT_EQ(g_Flames->count, count);
            }
        });
        testsupport::DialogUser user(
            {{c.name, [&](HWND box) { return testsupport::ReadMessageBox(box).text == c.text; },
              [&](HWND box) {
                  std::string wrong;
                  if (GetWindowThreadProcessId(box, nullptr) != mainThread)
                      wrong += "not on the main thread; ";
                  wrong += testsupport::AwaitOrderAbove(box, below);
                  if (IsWindowEnabled(frmMain->Handle()))
                      wrong += "the album window enabled; ";
                  if (!tries.Run(30000))
                      wrong += "the files were not tried; ";
                  testsupport::DialogUser::Press(box, IDOK);
                  return wrong;
              }}},
            60000);
        SetActiveWindow(frmAvCtl->Handle());
        frmAvCtl->btnAutoClick(frmAvCtl);
        EXPECT_EQ(modalRuns, 1);
        if (c.duringRun)
            c.duringRun();
        // The box ends the run.
        EXPECT_TRUE(WaitFor(
            [&] {
                return !frmAuto->Running() && !frmWait->IsShowing() &&
                       LitOnly({frmAvCtl->imgStop}) && frmAvCtl->imgCpt->Tag == ssNormal;
            },
            90000));
        EXPECT_EQ(user.errors(), std::vector<std::string>());
        Pump(200);
        EXPECT_FALSE(g_VexilVtr->AutoCaptureRunning());
        EXPECT_NE(PollRunningFlag, 0);
        EXPECT_NE(frmAvCtl->imgPlay->Tag, ssDisabled);
        EXPECT_TRUE(IsWindowEnabled(frmMain->Handle()));
        EXPECT_TRUE(IsWindowEnabled(frmAvCtl->Handle()));
        EXPECT_TRUE(testsupport::TopMost(frmAvCtl->Handle()));
        EXPECT_EQ(GetActiveWindow(), frmAvCtl->Handle());
        EXPECT_EQ(g_Flames->count, before + c.added);
        EXPECT_EQ(testsupport::ProcessDialogs(), std::vector<HWND>());
        frmAvCtl->Close();
    }
}

// The session's end, forced while the automatic capture's transfer-fault box
// shows (the polling thread waits for its answer): the end's close steps
// stop the polling and end the program within seconds, the box ends as its
// OK, and no work file is left. It runs alone (transport_session_end): the
// program has ended after it.
TEST_F(Transport, AForcedSessionEndWhileTheCapturesBoxShowsEndsTheProgram) {
    Application->CreateForm(frmAuto);
    frmAvCtl->RunAutoCaptureDialog = [] { return frmAuto->RunDialog(); };
    Seams().MessageBox = SystemSeams().MessageBox;
    sim.Do("set 6 frames=9000");
    ASSERT_NO_FATAL_FAILURE(ReadyToCapture());
    const int before = g_Flames->count;
    ScriptAnIntervalRun();
    bool answered = false;
    DWORD answeredInMs = 0;
    testsupport::DialogUser user(
        {{"the transfer fault",
          [&](HWND box) {
              return testsupport::ReadMessageBox(box).text == CaptureMessage(ccReceiveFailed);
          },
          [&](HWND) {
              // As the system ends the session when the user ends it anyway.
              const DWORD start = GetTickCount();
              DWORD_PTR result = 0;
              answered = SendMessageTimeoutA(frmMain->Handle(), WM_ENDSESSION, TRUE, 0,
                                             SMTO_NORMAL, 8000, &result) != 0;
              answeredInMs = GetTickCount() - start;
              if (!answered) {
                  // The program's thread hangs and would never report.
                  std::fprintf(stderr, "FAILED: the end of the session was not answered "
                                       "within 8 s: the program hangs\n");
                  std::fflush(stderr);
                  TerminateProcess(GetCurrentProcess(), 3);
              }
              return std::string(); // the box ends by itself
          }}},
        60000);
    SetActiveWindow(frmAvCtl->Handle());
    frmAvCtl->btnAutoClick(frmAvCtl);
    ASSERT_TRUE(WaitFor([&] { return g_Flames->count == before + 1 && frmWait->IsShowing(); }));
    sim.Do("pfault 6 garbage 4");
    EXPECT_TRUE(WaitFor([] { return Application->Terminated(); }, 60000));
    EXPECT_EQ(user.errors(), std::vector<std::string>());
    EXPECT_TRUE(answered) << "the end of the session was not answered within 8 s";
    EXPECT_LT(answeredInMs, 8000u);
    EXPECT_EQ(PollRunningFlag, 0);
    EXPECT_TRUE(WaitFor([] { return testsupport::ProcessDialogs().empty(); }, 5000))
        << "a box is left";
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((ExeDir() + "\\yxv*.*").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "a work file is left: " << found.cFileName;
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

} // namespace
