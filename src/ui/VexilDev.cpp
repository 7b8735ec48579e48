/*
 * Lets the user pick the serial port, transfer rate, deck and capture device, scan for devices and
 * change a device ID. Edits go to g_DialogSettings and the device records in devices_, while
 * g_LiveSettings holds what is in use. FormShow loads the stored settings. Choosing a port runs
 * cbComChange, which reopens the port and calls RecheckDevices, then RebuildDeviceList, then
 * SelectRow, then ApplyRateRules. FormClose either saves the dialog copy, opens its port and
 * copies it into g_LiveSettings (after OK), or reopens the live port (after Cancel or any other
 * close).
 */
#include "ui/VexilDev.h"

#include "device/Sptpio.h"
#include "device/Vexilreg.h"
#include "engine/Image.h"
#include "engine/Lang.h"
#include "engine/Profile.h"
#include "ui/PBar.h"

#include <cstdio>

using namespace forms;

TfrmVexilDev* frmVexilDev = nullptr;
// The settings in use; changed only by FormClose after OK, and used there after Cancel to reopen
// the port that was open before.
LinkSettings g_LiveSettings;
// The copy the dialog edits; it becomes live only when the dialog closes through OK.
LinkSettings g_DialogSettings;

namespace {

// Baud rates in the order of the cbRate items, so an item index doubles as an index here.
const int RateTable[4] = {9600, 19200, 38400, 115200};
constexpr int RateEntry38400 = 2;
constexpr int RateEntry115200 = 3;

// Renders an ID with a leading zero, e.g. 5 as "05", so ID cells keep two digits.
std::string TwoDigits(int id) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", id);
    return b;
}

// A device ID typed into the grid: 1 to 99 in one or two digits; 0 otherwise.
int ParseID(const std::string& text) {
    if (text.empty() || text.size() > 2)
        return 0;
    int id = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        id = id * 10 + (c - '0');
    }
    return id;
}

// Restores the default cursor however the scan ends.
struct CursorBack {
    // Built before the hourglass is set, so every return from the scan, early or late, gets the
    // default cursor back.
    ~CursorBack() { Screen->SetCursor(crDefault); }
};

} // namespace

// The stored rate goes through TransferRateFor to get a baud, which is then looked up in
// RateTable. A baud not in the table selects the 38400 item.
int RateToIndex(int rate) {
    const int baud = TransferRateFor(rate).baud;
    for (int i = 0; i < 4; ++i)
        if (RateTable[i] == baud)
            return i;
    return RateEntry38400;
}

// An index outside 0..3, such as -1 when nothing is selected, gives the baud TransferRateFor
// reports for 0.
int IndexToRate(int index) {
    if (index >= 0 && index < 4)
        return RateTable[index];
    return TransferRateFor(0).baud;
}

// VCR, VDP, VCP and Capture show fixed text, while movie, printer and unknown categories come from
// the language file and are empty when no language is loaded.
std::string CategoryText(uint8_t category) {
    auto text = [](const char* key) { return g_Lang ? g_Lang->GetText(key) : std::string(); };
    switch (category) {
    case CategoryVCR:
        return "VCR";
    case CategoryVDP:
        return "VDP";
    case CategoryMovie:
        return text("SG_MOVIE");
    case CategoryVCP:
        return "VCP";
    case CategoryPrinter:
        return text("SG_PRINTER");
    case CategoryCapture:
        return "Capture";
    default:
        return text("SG_UNKNOWN");
    }
}

// Trims text typed into an ID cell: "4a" becomes "4", "a" becomes "", "123" becomes "12", and ""
// stays empty. ParseID then rejects anything that is still not one or two digits.
std::string FilterIDText(const std::string& text) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.empty())
        return text;
    if (text.size() <= 2)
        return digit(text.back()) ? text : text.substr(0, text.size() - 1);
    return text.substr(0, 2);
}

// ---------------------------------------------------------------------------

TfrmVexilDev::TfrmVexilDev(TComponent* AOwner) : TForm(AOwner) {
    // The whole dialog is built in code, including layout, captions and event bindings. FormCreate
    // later swaps the captions for language text.
    Name = "frmVexilDev";
    SetCaption("Devices");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    Position = poMainFormCenter;
    Scaled = false;
    SetClientSize(274, 298);

    auto label = [this](const char* name, const char* caption, int x, int y, int w) {
        auto* l = new TLabel(this);
        l->Name = name;
        l->SetParent(this);
        l->SetBounds(x, y, w, 13);
        l->SetCaption(caption);
        return l;
    };
    auto button = [this](const char* name, const char* caption, int x, int y, int w) {
        auto* b = new TButton(this);
        b->Name = name;
        b->SetParent(this);
        b->SetBounds(x, y, w, 23);
        b->SetCaption(caption);
        return b;
    };
    auto combo = [this](const char* name, int x, int y) {
        auto* c = new TComboBox(this);
        c->Name = name;
        c->Style = csDropDownList;
        c->Font()->SetName("Arial");
        c->SetParent(this);
        c->SetBounds(x, y, 118, 21);
        return c;
    };
    auto edit = [this](const char* name, int y) {
        auto* e = new TEdit(this);
        e->Name = name;
        e->SetReadOnly(true);
        e->SetParent(this);
        // Right of the widest device label ("Capture" in the caption file's
        // fonts), up to the Select buttons.
        e->SetBounds(72, y, 132, 21);
        return e;
    };

    lblSerial = label("lblSerial", "Serial Port", 8, 8, 118);
    cbCom = combo("cbCom", 8, 24);
    lblRate = label("lblRate", "Picture Transfer Rate", 140, 8, 132);
    cbRate = combo("cbRate", 140, 24);
    // Leading spaces pad the four rates to equal width. The order must match RateTable.
    for (const char* r : {"  9600", " 19200", " 38400", "115200"})
        cbRate->Items()->Add(r);
    lblSDiv = label("lblSDiv", "Selected Device", 8, 56, 150);
    lblVsel = label("lblVsel", "VCR", 8, 78, 60);
    edSel = edit("edSel", 75);
    btnVsel = button("btnVsel", "Select", 210, 74, 56);
    lblCsel = label("lblCsel", "Capture", 8, 104, 60);
    edSelCap = edit("edSelCap", 101);
    btnCsel = button("btnCsel", "Select", 210, 100, 56);

    // Row 0 is the header and row 1 is the "not connected" choice. Devices start at row 2, so the
    // grid never has fewer than two rows.
    SG1 = new TStringGrid(this);
    SG1->Name = "SG1";
    SG1->SetColCount(4);
    SG1->SetRowCount(2);
    SG1->FixedCols = 0;
    SG1->FixedRows = 1;
    SG1->SetDefaultRowHeight(18);
    const int widths[4] = {27, 25, 73, 104};
    for (int c = 0; c < 4; ++c)
        SG1->SetColWidths(c, widths[c]);
    SG1->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing |
                    goRowSelect);
    SG1->SetParent(this);
    SG1->SetBounds(8, 130, 258, 128);
    SG1->SetCells(0, 0, "No.");
    SG1->SetCells(1, 0, "ID");

    btnScan = button("btnScan", "Scan", 8, 267, 70);
    btnOk = button("btnOk", "OK", 120, 267, 70);
    btnOk->SetDefault(true);
    btnCancel = button("btnCancel", "Cancel", 196, 267, 70);

    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->Name = "PopupMenu1";
    mnuScan = new TMenuItem(this);
    mnuScan->Name = "mnuScan";
    mnuScan->SetCaption("&Scan");
    PopupMenu1->Items()->Add(mnuScan);
    mnuChID = new TMenuItem(this);
    mnuChID->Name = "mnuChID";
    mnuChID->SetCaption("Change &ID");
    PopupMenu1->Items()->Add(mnuChID);
    SG1->PopupMenu = PopupMenu1;

    OnCreate = Bind(this, &TfrmVexilDev::FormCreate);
    OnShow = Bind(this, &TfrmVexilDev::FormShow);
    OnClose = Bind(this, &TfrmVexilDev::FormClose);
    cbCom->OnChange = Bind(this, &TfrmVexilDev::cbComChange);
    cbRate->OnChange = Bind(this, &TfrmVexilDev::cbRateChange);
    // Scan on the button and on the popup menu share one handler.
    btnScan->OnClick = mnuScan->OnClick = Bind(this, &TfrmVexilDev::btnScanClick);
    btnVsel->OnClick = Bind(this, &TfrmVexilDev::btnVselClick);
    btnCsel->OnClick = Bind(this, &TfrmVexilDev::btnCselClick);
    btnOk->OnClick = Bind(this, &TfrmVexilDev::btnOkClick);
    btnCancel->OnClick = Bind(this, &TfrmVexilDev::btnCancelClick);
    SG1->OnClick = Bind(this, &TfrmVexilDev::SG1Click);
    SG1->OnMouseDown = Bind(this, &TfrmVexilDev::SG1MouseDown);
    SG1->OnKeyDown = Bind(this, &TfrmVexilDev::SG1KeyDown);
    SG1->OnSetEditText = Bind(this, &TfrmVexilDev::SG1SetEditText);
    PopupMenu1->OnPopup = Bind(this, &TfrmVexilDev::PopupMenu1Popup);
    mnuChID->OnClick = Bind(this, &TfrmVexilDev::mnuChIDClick);

    // Both copies start out default-constructed, before any load.
    g_DialogSettings = LinkSettings{};
    g_LiveSettings = LinkSettings{};
}

std::string TfrmVexilDev::Text(const char* key) const {
    return g_Lang ? g_Lang->GetText(key) : std::string();
}

// Gives nullptr for an out-of-range index, so the -1 from IndexOfID can be passed straight in.
DeviceRecord* TfrmVexilDev::Device(int i) const {
    return i >= 0 && i < MaxDevices ? devices_[i].get() : nullptr;
}

void TfrmVexilDev::FreeDevices() {
    for (auto& d : devices_)
        d.reset();
}

DeviceRecord* TfrmVexilDev::NewDevice(int i) {
    // Replaces any record already at i. The old one is freed by unique_ptr.
    devices_[i] = std::make_unique<DeviceRecord>();
    return devices_[i].get();
}

int TfrmVexilDev::IndexOfID(int id) const {
    // ID 0 names no device (a record whose ID was never stored has it).
    if (id == 0)
        return -1;
    // Only the first DEVICES records count. Records beyond that are ignored even when they are
    // allocated.
    for (int i = 0; i < g_DialogSettings.DEVICES && i < MaxDevices; ++i)
        if (devices_[i] && devices_[i]->ID == id)
            return i;
    return -1;
}

int TfrmVexilDev::PortItemIndex(int port) const {
    // cbCom item 0 is the "not used" entry, so the k-th probed port sits at item k + 1. A port
    // that was not probed maps to item 0.
    for (int k = 0; k < portCount_; ++k)
        if (ports_[k] == port)
            return k + 1;
    return 0;
}

void TfrmVexilDev::FormCreate(TObject*) {
    if (g_Lang) {
        g_Lang->ApplyToForm(this);
        SetCaption(Text("TI_DEVSEL"));
        mnuScan->SetCaption(Text("MNU_SCAN"));
        mnuChID->SetCaption(Text("MNU_IDCH"));
    }
    cbCom->Items()->Clear();
    cbCom->Items()->Add(Text("CB_NOUSE"));
    SG1->SetCells(2, 0, Text("LB_CAT"));
    SG1->SetCells(3, 0, Text("LB_NAME"));
    SG1->SetCells(3, 1, Text("LB_NOTCONN"));
}

void TfrmVexilDev::FormShow(TObject*) {
    // Set on every show, so a close by any route other than OK counts as a cancel in FormClose.
    CancelFlag = 1;
    LoadSettings();
}

// ---------------------------------------------------------------------------
// Settings

void TfrmVexilDev::LoadSettings() {
    LinkSettings& s = g_DialogSettings;
    s = LinkSettings{};
    auto read = [](const char* name, const char* iniKey) {
        int v = 0;
        if (g_VexilReg)
            g_VexilReg->ReadLinkSetting(name, iniKey, v, g_Profile);
        return v;
    };
    // Each value is read under two names, one for the registry and one for the ini file. SecID has
    // no ini key.
    s.COM = static_cast<uint8_t>(read(ini::COM, ini::COM));
    // The list holds 100 records; a larger stored count is cut to it.
    const int devices = read(ini::DEVICES, ini::DEVICES) & 0xFF;
    s.DEVICES = static_cast<uint8_t>(devices > MaxDevices ? MaxDevices : devices);
    s.CurID = static_cast<uint8_t>(read("CurID", ini::PlayID));
    s.SecID = static_cast<uint8_t>(read("SecID", nullptr));
    // The one rule for a rate outside the four: it runs at 38400.
    s.BAUDRATE = g_VexilReg ? g_VexilReg->ReadBaudRate(g_Profile) : ini::BaudRateDefault;

    // Records are rebuilt from the stored IDs and marked present only once a re-check finds them.
    FreeDevices();
    for (int i = 0; i < s.DEVICES; ++i) {
        const std::string name = "ID" + std::to_string(i);
        NewDevice(i)->ID = static_cast<uint8_t>(read(name.c_str(), name.c_str()));
    }
    // Closed so that cbComChange or the later re-check opens the chosen port afresh.
    if (g_VexilIO)
        g_VexilIO->Close();

    cbRate->SetItemIndex(RateToIndex(s.BAUDRATE));
    // With a port list, cbComChange opens the port and re-checks the loaded devices. Rebuilding
    // the list then picks the first deck and capture rows, which can replace the loaded CurID and
    // SecID.
    if (probed_) {
        cbCom->SetItemIndex(PortItemIndex(s.COM));
        cbComChange(cbCom);
    } else {
        // No port list yet (the transport window probes right after): the
        // stored port stays as it is, to be opened by the re-check.
        cbCom->SetItemIndex(0);
        btnScan->SetEnabled(false);
    }
    // Computed last, for whatever CurID and SecID hold after any rebuild.
    s.deckIndex = IndexOfID(s.CurID);
    s.captureIndex = IndexOfID(s.SecID);
}

void TfrmVexilDev::SaveSettings() {
    if (!g_VexilReg)
        return;
    const LinkSettings& s = g_DialogSettings;
    CVexilReg& reg = *g_VexilReg;
    reg.WriteDWord(CVexilReg::INIT, ini::COM, s.COM);
    reg.WriteDWord(CVexilReg::INIT, "CurID", s.CurID);
    reg.WriteDWord(CVexilReg::INIT, "SecID", s.SecID);
    reg.WriteDWord(CVexilReg::INIT, ini::DEVICES, s.DEVICES);
    reg.WriteDWord(CVexilReg::INIT, ini::BAUDRATE, s.BAUDRATE);
    for (int i = 0; i < s.DEVICES; ++i)
        reg.WriteDWord(CVexilReg::INIT, "ID" + std::to_string(i),
                       devices_[i] ? devices_[i]->ID : 0);
    // Removes IDn entries past the current count, so a list that got shorter leaves no old IDs to
    // be read back.
    for (int i = s.DEVICES; i < MaxDevices; ++i)
        reg.DeleteValue(CVexilReg::INIT, "ID" + std::to_string(i));
}

// Port 1, deck ID 6, 115200 baud. Returns true only when ID 6 answers; it then becomes the single
// listed device and the settings are saved.
bool TfrmVexilDev::SetDefaults() {
    LinkSettings& s = g_DialogSettings;
    s.COM = 1;
    s.CurID = 6;
    s.SecID = 0;
    s.DEVICES = 1;
    s.BAUDRATE = 115200;
    FreeDevices();
    DeviceRecord* record = NewDevice(0);
    if (g_VexilIO)
        g_VexilIO->Close();
    cbCom->SetItemIndex(PortItemIndex(1));
    cbRate->SetItemIndex(RateToIndex(115200));
    // Opens port 1 and re-checks the single fresh record before ID 6 is pinged.
    cbComChange(cbCom);
    if (!g_VexilSys)
        return false;
    g_VexilSys->Ping(6);
    if (g_VexilSys->IsPresent(6)) {
        s.CurID = 6;
        record->present = 1;
        record->ID = 6;
        s.DEVICES = 1;
        s.deckIndex = 0;
        g_VexilSys->FillDeviceRecord(*record);
        WaitWithMessages(100);
        SaveSettings();
        return true;
    }
    // No device answered, so the list is emptied and no deck is selected.
    s.DEVICES = 0;
    s.CurID = 0;
    return false;
}

// ---------------------------------------------------------------------------
// Ports and devices

void TfrmVexilDev::ProbePorts() {
    // Each port from 1 to Ports is opened and closed again. Only the ports that open are listed,
    // and ports_ keeps their numbers in item order.
    if (g_VexilIO)
        g_VexilIO->Close();
    portCount_ = 0;
    cbCom->Items()->Clear();
    cbCom->Items()->Add(Text("CB_NOUSE"));
    for (int n = 1; n <= Ports && g_VexilIO; ++n) {
        if (g_VexilIO->Open(n)) {
            ports_[portCount_++] = n;
            g_VexilIO->Close();
            cbCom->Items()->Add("COM" + std::to_string(n));
        }
    }
    // One row for each port plus the "not used" entry.
    cbCom->SetDropDownCount(portCount_ + 1);
    // From now on LoadSettings selects the stored port instead of leaving item 0.
    probed_ = true;
}

void TfrmVexilDev::ShowNoPort() {
    // Clears the grid back to the header and the "not connected" row, and disables the rate, since
    // no device can be reached.
    edSel->SetText(Text("LB_CANTUSE"));
    SG1->SetRowCount(2);
    for (int c = 0; c < 3; ++c)
        SG1->SetCells(c, 1, "");
    SG1->SetCells(3, 1, Text("LB_NOTCONN"));
    SG1->SetRow(1);
    cbRate->SetEnabled(false);
    lblRate->SetEnabled(false);
}

void TfrmVexilDev::cbComChange(TObject*) {
    if (g_VexilIO)
        g_VexilIO->Close();
    const int k = cbCom->ItemIndex();
    // Item 0 ("not used") or an index with no probed port means no port, and COM becomes 0.
    if (k <= 0 || k > portCount_) {
        btnScan->SetEnabled(false);
        ShowNoPort();
        g_DialogSettings.COM = 0;
        return;
    }
    const int port = ports_[k - 1];
    if (!g_VexilIO || !g_VexilIO->Open(port)) {
        // If the port will not open, the combo goes back to the port already chosen, or to "not
        // used" when that port is not listed.
        cbCom->SetItemIndex(PortItemIndex(g_DialogSettings.COM));
        return;
    }
    g_VexilIO->SetupControlLink();
    btnScan->SetEnabled(true);
    g_DialogSettings.COM = static_cast<uint8_t>(port);
    RecheckDevices(g_DialogSettings.DEVICES);
}

void TfrmVexilDev::RecheckDevices(int count) {
    // When the port cannot be opened, every listed record is still marked absent, so the rebuilt
    // list shows only the "not connected" row.
    const bool open = g_VexilIO && g_VexilSys && g_VexilIO->Open(g_DialogSettings.COM);
    if (open) {
        g_VexilIO->SetupControlLink();
        // A broadcast ping, then a purge of whatever it brought back, before each ID is asked for
        // on its own.
        g_VexilSys->Ping(BroadcastID);
        g_VexilIO->Purge();
        WaitWithMessages(100);
    }
    for (int i = 0; i < count && i < MaxDevices; ++i) {
        DeviceRecord* d = devices_[i].get();
        if (!d)
            continue;
        d->present = 0;
        if (!open)
            continue;
        g_VexilSys->Ping(d->ID);
        if (g_VexilSys->IsPresent(d->ID)) {
            d->present = 1;
            g_VexilSys->FillDeviceRecord(*d);
        }
        WaitWithMessages(100);
    }
    RebuildDeviceList();
}

void TfrmVexilDev::ShowDeviceRow(int n, const DeviceRecord& record) {
    // Device n goes in grid row n + 2, below the header and "not connected" rows. For example, n =
    // 0 with ID 5 fills row 2 with "1" and "05".
    const int row = n + 2;
    SG1->SetCells(0, row, std::to_string(n + 1));
    SG1->SetCells(1, row, TwoDigits(record.ID));
    SG1->SetCells(2, row, CategoryText(record.category[0]));
    SG1->SetCells(3, row, record.name);
}

void TfrmVexilDev::RebuildDeviceList() {
    const int count = g_DialogSettings.DEVICES;
    int present = 0;
    for (int i = 0; i < count; ++i)
        if (devices_[i] && devices_[i]->present)
            ++present;
    SG1->SetRowCount(present + 2);
    for (int c = 0; c < 3; ++c)
        SG1->SetCells(c, 1, "");
    SG1->SetCells(3, 1, Text("LB_NOTCONN"));
    // Row 1 stands for "no device". The first VCR or Movie row becomes the deck and the first
    // Capture row becomes the capture device; when there is none, row 1 stays.
    int row = 2, deckRow = 1, captureRow = 1;
    for (int i = 0; i < count; ++i) {
        const DeviceRecord* d = devices_[i].get();
        if (!d || !d->present)
            continue;
        ShowDeviceRow(row - 2, *d);
        const uint8_t category = d->category[0];
        if (deckRow == 1 && (category == CategoryVCR || category == CategoryMovie))
            deckRow = row;
        if (captureRow == 1 && category == CategoryCapture)
            captureRow = row;
        ++row;
    }
    SelectDeckRow(deckRow);
    SelectCaptureRow(captureRow);
    SG1->SetRow(deckRow);
}

void TfrmVexilDev::SelectRow(int row, bool deck) {
    TEdit* field = deck ? edSel : edSelCap;
    uint8_t& id = deck ? g_DialogSettings.CurID : g_DialogSettings.SecID;
    int& index = deck ? g_DialogSettings.deckIndex : g_DialogSettings.captureIndex;
    // A row above 1 and inside the grid names a device; its ID cell, e.g. "05", gives both the ID
    // and the record index. Any other row selects no device (ID 0, index -1).
    if (row > 1 && row < SG1->RowCount()) {
        const std::string cell = SG1->Cells(1, row);
        const int value = std::atoi(cell.c_str());
        field->SetText("ID:" + cell + " " + SG1->Cells(3, row));
        id = static_cast<uint8_t>(value);
        index = IndexOfID(value);
    } else {
        field->SetText(Text("TX_NODEV"));
        id = 0;
        index = -1;
    }
    // Run after every selection, because the allowed rate depends on the chosen deck and capture
    // device.
    ApplyRateRules();
}

void TfrmVexilDev::SelectDeckRow(int row) {
    SelectRow(row, true);
}

void TfrmVexilDev::SelectCaptureRow(int row) {
    SelectRow(row, false);
}

void TfrmVexilDev::btnVselClick(TObject*) {
    SelectDeckRow(SG1->Row());
}

void TfrmVexilDev::btnCselClick(TObject*) {
    SelectCaptureRow(SG1->Row());
}

void TfrmVexilDev::SG1Click(TObject*) {
    const int row = SG1->Row();
    // Row 0 or 1 enables both buttons, so "not connected" can be picked to clear either choice.
    if (row <= 1) {
        btnVsel->SetEnabled(true);
        btnCsel->SetEnabled(true);
        return;
    }
    const DeviceRecord* d = Device(IndexOfID(std::atoi(SG1->Cells(1, row).c_str())));
    // A device already chosen for a role cannot be chosen for it again. A row whose ID matches no
    // record enables neither button.
    btnVsel->SetEnabled(d && VexilSys::IsDeckCategory(*d) && d->ID != g_DialogSettings.CurID);
    btnCsel->SetEnabled(d && d->category[0] == CategoryCapture && d->ID != g_DialogSettings.SecID);
}

// ---------------------------------------------------------------------------
// Transfer rate

void TfrmVexilDev::ApplyRateRules() {
    // Only the combo and the enabled states change here. BAUDRATE follows in cbRateChange, and
    // FormClose reads the combo again after OK.
    LinkSettings& s = g_DialogSettings;
    const DeviceRecord* deck = Device(IndexOfID(s.CurID));
    const int c = IndexOfID(s.SecID);
    // A capture-capable deck: type A is capped at 38400, any separate capture device is dropped,
    // and the capture fields are disabled.
    if (deck && VexilSys::IsCaptureCapable(*deck)) {
        if (VexilSys::IsModelTypeA(*deck) && cbRate->ItemIndex() == RateEntry115200)
            cbRate->SetItemIndex(RateEntry38400);
        s.SecID = 0; // the deck captures itself
        cbRate->SetEnabled(true);
        lblRate->SetEnabled(true);
        edSelCap->SetEnabled(false);
        lblCsel->SetEnabled(false);
    } else if (c >= 0) {
        if (cbRate->ItemIndex() == RateEntry115200)
            cbRate->SetItemIndex(RateEntry38400);
        cbRate->SetEnabled(true);
        lblRate->SetEnabled(true);
        edSelCap->SetEnabled(true);
        lblCsel->SetEnabled(true);
    } else {
        cbRate->SetEnabled(false);
        lblRate->SetEnabled(false);
        edSelCap->SetEnabled(false);
        lblCsel->SetEnabled(false);
    }
}

void TfrmVexilDev::cbRateChange(TObject*) {
    LinkSettings& s = g_DialogSettings;
    // Applies the same caps as ApplyRateRules to the user's own choice. For example, picking
    // 115200 with a type A deck leaves the combo at 38400.
    if (cbRate->ItemIndex() == RateEntry115200) {
        const DeviceRecord* deck = Device(IndexOfID(s.CurID));
        const bool typeA = deck && VexilSys::IsModelTypeA(*deck);
        const bool deckCaptures = deck && VexilSys::IsCaptureCapable(*deck);
        if (typeA || (!deckCaptures && IndexOfID(s.SecID) >= 0))
            cbRate->SetItemIndex(RateEntry38400);
    }
    s.BAUDRATE = IndexToRate(cbRate->ItemIndex());
}

// ---------------------------------------------------------------------------
// Scan

void TfrmVexilDev::btnScanClick(TObject*) {
    // Ignored during an ID edit, which also disables the Scan button.
    if (IDEditFlag || !g_VexilSys)
        return;
    CursorBack cursorBack;
    Screen->SetCursor(crHourGlass);
    if (frmWait) {
        frmWait->Gauge1->SetProgress(0);
        frmWait->btnAbort->SetEnabled(true);
        frmWait->ShowProgress(Text("MB_TI_SCAN"), true, true);
    }
    // Old records are dropped. Found devices are stored compactly at indexes 0..found-1, in ID
    // order.
    FreeDevices();
    g_VexilSys->Ping(1);
    int found = 0;
    for (int id = 1; id <= MaxScanID; ++id) {
        // Keeps the dialog and the wait window's Abort button responsive during the long loop.
        Application->ProcessMessages();
        if (g_VexilSys->IsPresent(id)) {
            DeviceRecord* d = NewDevice(found);
            d->present = 1;
            d->ID = static_cast<uint8_t>(id);
            g_VexilSys->FillDeviceRecord(*d);
            ++found;
            SG1->SetRowCount(found + 2);
            ShowDeviceRow(found - 1, *d);
            WaitWithMessages(100);
        }
        // The gauge moves every ten IDs: ID 9 sets 10 and ID 19 sets 20.
        if ((id + 1) % 10 == 0 && frmWait)
            frmWait->Gauge1->SetProgress(id + 1);
        // After an abort, the devices found so far are kept as the new list.
        if (frmWait && frmWait->StopFlag == 1)
            break;
    }
    g_DialogSettings.DEVICES = static_cast<uint8_t>(found);
    if (frmWait)
        frmWait->CloseIfVisible();
    RebuildDeviceList();
}

// ---------------------------------------------------------------------------
// Change of a device ID

void TfrmVexilDev::PopupMenu1Popup(TObject*) {
    // Change ID is offered only on a device row and not while an edit is already running.
    mnuChID->SetEnabled(SG1->Row() > 1 && IDEditFlag == 0);
}

void TfrmVexilDev::SG1MouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    // Any press during an edit ends it, using the press's y so the clicked row gets selected.
    if (IDEditFlag) {
        EndIDEdit(Y);
        return;
    }
    if (Button == mbRight) {
        int c = -1, r = -1;
        SG1->MouseToCell(X, Y, c, r);
        // A right press selects the row under the mouse, so the popup menu works on that row.
        if (r >= 1)
            SG1->SetRow(r);
    }
}

void TfrmVexilDev::mnuChIDClick(TObject*) {
    if (SG1->Row() <= 1)
        return;
    // Whole-row selection is swapped for cell editing of the ID column. Scan, OK and the port are
    // locked so the list cannot change under the edit.
    SG1->SetOptions((SG1->Options() | goEditing) & ~goRowSelect);
    SG1->SetCol(1);
    IDEditFlag = 1;
    SavedIDText = SG1->Cells(1, SG1->Row());
    EditedRow = SG1->Row();
    SG1->SetEditorMode(true);
    btnScan->SetEnabled(false);
    btnOk->SetEnabled(false);
    cbCom->SetEnabled(false);
}

void TfrmVexilDev::SG1SetEditText(TObject*, int ACol, int ARow, const std::string& Value) {
    const std::string kept = FilterIDText(Value);
    // Rewrites the cell only when the filter changed the text.
    if (kept != Value)
        SG1->SetCells(ACol, ARow, kept);
}

void TfrmVexilDev::SG1KeyDown(TObject*, WORD& Key, TShiftState) {
    if (!IDEditFlag)
        return;
    if (Key == VK_RETURN) {
        const int oldID = std::atoi(SavedIDText.c_str());
        const int newID = ParseID(SG1->Cells(1, EditedRow));
        // Only 1..99 names a device, and no two listed devices share an ID.
        bool taken = newID == 0;
        for (int i = 0; i < g_DialogSettings.DEVICES && !taken; ++i)
            taken = devices_[i] && devices_[i]->ID == newID;
        // On a refusal or a failed device call the cell shows the old ID again. Otherwise the
        // record, the saved text and the stored IDn value take the new ID.
        if (taken || !g_VexilSys || !g_VexilSys->SetDeviceID(oldID, newID)) {
            SG1->SetCells(1, EditedRow, TwoDigits(oldID));
        } else {
            SG1->SetCells(1, EditedRow, TwoDigits(newID));
            const int index = IndexOfID(oldID);
            if (index >= 0)
                devices_[index]->ID = static_cast<uint8_t>(newID);
            SavedIDText = std::to_string(newID);
            // The renamed row becomes the selected deck.
            SelectDeckRow(EditedRow);
            if (index >= 0 && g_VexilReg)
                g_VexilReg->WriteDWord(CVexilReg::INIT, "ID" + std::to_string(index), newID);
        }
    }
    // Tab ends the edit as Esc does: the typed number is not taken.
    if (Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_TAB ||
        (Key >= VK_LEFT && Key <= VK_DOWN)) {
        // Ends the edit at the middle of the current row and clears Key so the grid does not act
        // on it.
        const RECT r = SG1->CellRect(0, SG1->Row());
        EndIDEdit((r.top + r.bottom) / 2);
        Key = 0;
    }
}

// Ends the ID edit: the cell shows the saved text, whole rows are selected
// again (a press at the left of row y selects it) and the buttons return.
void TfrmVexilDev::EndIDEdit(int y) {
    // The cell is rewritten from SavedIDText, which holds the new ID after a success and the old
    // one after anything else.
    SG1->SetEditorMode(false);
    SG1->SetCells(1, EditedRow, SavedIDText);
    IDEditFlag = 0;
    SG1->SetOptions((SG1->Options() | goRowSelect) & ~goEditing);
    // The press and release are queued, so the click lands after this handler returns and the grid
    // is back in row-select mode.
    PostMessageA(SG1->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, y));
    PostMessageA(SG1->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(0, y));
    btnScan->SetEnabled(true);
    btnOk->SetEnabled(true);
    cbCom->SetEnabled(true);
}

// ---------------------------------------------------------------------------
// Closing

void TfrmVexilDev::btnOkClick(TObject*) {
    // Cleared before closing, so FormClose saves the settings.
    CancelFlag = 0;
    // Sets ModalResult when shown modally, and closes the window otherwise.
    if (Modal())
        ModalResult = mrOk;
    else
        Close();
}

void TfrmVexilDev::btnCancelClick(TObject*) {
    CancelFlag = 1;
    if (Modal())
        ModalResult = mrCancel;
    else
        Close();
}

void TfrmVexilDev::FormClose(TObject*, TCloseAction&) {
    // Closing during an edit drops the typed text and restores the grid and buttons, just as
    // ending the edit does.
    if (IDEditFlag) {
        SG1->SetEditorMode(false);
        SG1->SetCells(1, EditedRow, SavedIDText);
        IDEditFlag = 0;
    }
    btnScan->SetEnabled(true);
    btnOk->SetEnabled(true);
    cbCom->SetEnabled(true);
    SG1->SetOptions((SG1->Options() | goRowSelect) & ~goEditing);
    if (CancelFlag) {
        if (g_VexilIO) {
            g_VexilIO->Close();
            // Cancel discards the dialog's changes and reopens the live port, when it is one of
            // the numbers 1..Ports.
            if (g_LiveSettings.COM >= 1 && g_LiveSettings.COM <= Ports)
                g_VexilIO->Open(g_LiveSettings.COM);
        }
        return;
    }
    // The rate is read from the combo, which ApplyRateRules may have moved without updating
    // BAUDRATE.
    g_DialogSettings.BAUDRATE = IndexToRate(cbRate->ItemIndex());
    SaveSettings();
    if (g_DialogSettings.COM > 0 && g_VexilIO)
        g_VexilIO->Open(g_DialogSettings.COM);
    // The live copy is replaced only after the settings have been saved and the port opened.
    g_LiveSettings = g_DialogSettings;
}
