/*
 * Builds a dialog entirely in code, covering menus, a popup menu, standard controls, a string
 * grid, a page control, glyph buttons, images, transparent labels, shapes, bevels, a timer and
 * common dialogs. Each event handler appends a text line to log, so the order and content of
 * handled events can be read back afterwards. timerTicks counts timer ticks, received holds the
 * last string sent with WM_DEMOTEXT, and wheel collects mouse-wheel parameters. throwInOk makes
 * the OK handler throw, and Dispatch answers two custom messages before passing everything else to
 * TForm.
 */
#include "DemoForm.h"

// Runs as a thread timer because no window is given, so id is the value SetTimer assigned. Killing
// the timer first makes it fire once, and EndMenu then closes whatever menu the thread is
// tracking.
static void CALLBACK EndMenuTimer(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    EndMenu();
}

// Each component is parented where it is shown. Controls parented to gbSize, Panel1, sbTN or
// TabSheet1 take bounds relative to that container rather than to the form.
TfrmDemo::TfrmDemo(TComponent* AOwner) : TForm(AOwner) {
    Name = "frmDemo";
    SetCaption("Demonstration");
    SetBorderStyle(bsDialog);
    Position = poScreenCenter;
    SetClientSize(560, 420);

    MainMenu1 = new TMainMenu(this);
    MainMenu1->Name = "MainMenu1";
    mnuEdit = new TMenuItem(this);
    mnuEdit->Name = "mnuEdit";
    mnuEdit->SetCaption("&Edit");
    mnuEdit->OnClick = Bind(this, &TfrmDemo::mnuEditClick);
    MainMenu1->Items()->Add(mnuEdit);
    mnuCut = new TMenuItem(this);
    mnuCut->Name = "mnuCut";
    mnuCut->SetCaption("Cu&t");
    // ShortCut('X', ssCtrl) makes Ctrl+X invoke Cut; Delete below has no modifier.
    mnuCut->SetShortCut(ShortCut('X', ssCtrl));
    mnuCut->OnClick = Bind(this, &TfrmDemo::mnuCutClick);
    mnuEdit->Add(mnuCut);
    N1 = new TMenuItem(this);
    N1->Name = "N1";
    N1->SetCaption("-");
    mnuEdit->Add(N1);
    mnuDelete = new TMenuItem(this);
    mnuDelete->Name = "mnuDelete";
    mnuDelete->SetCaption("&Delete");
    mnuDelete->SetShortCut(ShortCut(VK_DELETE, 0));
    mnuDelete->OnClick = Bind(this, &TfrmDemo::mnuDeleteClick);
    mnuEdit->Add(mnuDelete);
    mnuHidden = new TMenuItem(this);
    mnuHidden->Name = "mnuHidden";
    mnuHidden->SetCaption("&Hidden");
    // Stays in the Edit menu's item list but is not shown.
    mnuHidden->SetVisible(false);
    mnuEdit->Add(mnuHidden);
    mnuHelp = new TMenuItem(this);
    mnuHelp->Name = "mnuHelp";
    mnuHelp->SetCaption("&Help");
    MainMenu1->Items()->Add(mnuHelp);
    mnuAbout = new TMenuItem(this);
    mnuAbout->Name = "mnuAbout";
    mnuAbout->SetCaption("&About");
    mnuHelp->Add(mnuAbout);
    SetMenu(MainMenu1);

    pmMain = new TPopupMenu(this);
    pmMain->Name = "pmMain";
    pmMain->OnPopup = Bind(this, &TfrmDemo::pmMainPopup);
    pmProp = new TMenuItem(this);
    pmProp->Name = "pmProp";
    pmProp->SetCaption("&Properties");
    pmProp->SetShortCut(VK_F9);
    pmProp->OnClick = Bind(this, &TfrmDemo::pmPropClick);
    pmMain->Items()->Add(pmProp);
    // pmMain is the popup for the form, lblTitle and sbTN alike. pmMainPopup logs the component
    // that opened it, so a right-click on lblTitle logs "pmMainPopup lblTitle 1".
    PopupMenu = pmMain;

    lblTitle = new TLabel(this);
    lblTitle->Name = "lblTitle";
    lblTitle->SetParent(this);
    lblTitle->SetBounds(8, 8, 120, 16);
    lblTitle->SetCaption("Title:");
    lblTitle->Tag = 1;
    lblTitle->PopupMenu = pmMain;

    edName = new TEdit(this);
    edName->Name = "edName";
    edName->SetParent(this);
    edName->SetBounds(130, 6, 150, 21);
    edName->OnChange = Bind(this, &TfrmDemo::edNameChange);

    memo = new TMemo(this);
    memo->Name = "memo";
    memo->ScrollBars = ssVertical;
    memo->SetParent(this);
    memo->SetBounds(290, 6, 260, 60);
    memo->SetReadOnly(true);

    gbSize = new TGroupBox(this);
    gbSize->Name = "gbSize";
    gbSize->SetParent(this);
    gbSize->SetBounds(8, 34, 180, 90);
    gbSize->SetCaption("Size");
    gbSize->Font()->SetColor(clGrayText);

    rbOrg = new TRadioButton(this);
    rbOrg->Name = "rbOrg";
    rbOrg->SetParent(gbSize);
    rbOrg->SetBounds(10, 20, 150, 18);
    rbOrg->SetCaption("Original");
    // rbOrg and rbGen share rbOrgClick, which logs the sender's Tag: clicking General logs
    // "rbOrgClick 2", Original "rbOrgClick 0".
    rbOrg->Tag = 0;
    rbOrg->OnClick = Bind(this, &TfrmDemo::rbOrgClick);

    rbGen = new TRadioButton(this);
    rbGen->Name = "rbGen";
    rbGen->SetParent(gbSize);
    rbGen->SetBounds(10, 42, 150, 18);
    rbGen->SetCaption("General");
    rbGen->Tag = 2;
    rbGen->OnClick = Bind(this, &TfrmDemo::rbOrgClick);

    cbAsp = new TCheckBox(this);
    cbAsp->Name = "cbAsp";
    cbAsp->SetParent(gbSize);
    cbAsp->SetBounds(10, 64, 150, 18);
    cbAsp->SetCaption("Keep aspect");
    cbAsp->OnClick = Bind(this, &TfrmDemo::cbAspClick);

    rgRotate = new TRadioGroup(this);
    rgRotate->Name = "rgRotate";
    rgRotate->SetParent(this);
    rgRotate->SetBounds(196, 74, 130, 90);
    rgRotate->SetCaption("Rotate");
    rgRotate->Items()->Add("None");
    rgRotate->Items()->Add("Clockwise");
    rgRotate->Items()->Add("Counter-clockwise");
    // Starts on "None", so rgRotateClick logs indexes 0 to 2 in the order the items were added.
    rgRotate->SetItemIndex(0);
    rgRotate->OnClick = Bind(this, &TfrmDemo::rgRotateClick);

    cbFmt = new TComboBox(this);
    cbFmt->Name = "cbFmt";
    // csDropDownList allows only a choice from the list, so cbFmtChange logs index 0 for JPEG or 1
    // for Bitmap.
    cbFmt->Style = csDropDownList;
    cbFmt->SetParent(this);
    cbFmt->SetBounds(8, 132, 180, 21);
    cbFmt->Items()->Add("JPEG");
    cbFmt->Items()->Add("Bitmap");
    cbFmt->SetItemIndex(0);
    cbFmt->OnChange = Bind(this, &TfrmDemo::cbFmtChange);

    lbFiles = new TListBox(this);
    lbFiles->Name = "lbFiles";
    lbFiles->SetParent(this);
    lbFiles->SetBounds(334, 74, 216, 60);
    lbFiles->Items()->Add("first.bmp");

    tbJpeg = new TTrackBar(this);
    tbJpeg->Name = "tbJpeg";
    tbJpeg->SetParent(this);
    tbJpeg->SetBounds(8, 160, 180, 30);
    // The track bar runs from its minimum to 100 and starts at 75; each arrow or page step moves
    // it by 10, and ticks fall every 5.
    tbJpeg->SetMax(100);
    tbJpeg->SetFrequency(5);
    tbJpeg->SetLineSize(10);
    tbJpeg->SetPageSize(10);
    tbJpeg->SetPosition(75);
    tbJpeg->OnChange = Bind(this, &TfrmDemo::tbJpegChange);

    Panel1 = new TPanel(this);
    Panel1->Name = "Panel1";
    Panel1->SetParent(this);
    Panel1->SetBounds(196, 170, 130, 24);
    Panel1->SetBevelOuter(bvLowered);

    Gauge1 = new TGauge(this);
    Gauge1->Name = "Gauge1";
    Gauge1->SetParent(Panel1);
    Gauge1->SetBounds(2, 2, 126, 20);
    Gauge1->ShowText = false;
    Gauge1->ForeColor = clBlue;
    Gauge1->BackColor = clBtnFace;

    sbTN = new TScrollBox(this);
    sbTN->Name = "sbTN";
    sbTN->SetParent(this);
    sbTN->SetBorderStyle(bsNone);
    sbTN->SetColor(clWhite);
    sbTN->SetBounds(8, 200, 180, 100);
    sbTN->VertScrollBar()->Increment = 60;
    sbTN->PopupMenu = pmMain;

    // pnlCell has no Name and Tag 3. At 300 high it extends well below the 100-high scroll box,
    // and Increment 60 moves the view 60 pixels per scroll-bar step.
    pnlCell = new TPanel(this);
    pnlCell->SetParent(sbTN);
    pnlCell->SetBounds(10, 10, 115, 300);
    pnlCell->SetBevelOuter(bvNone);
    pnlCell->Tag = 3;

    SG1 = new TStringGrid(this);
    SG1->Name = "SG1";
    SG1->SetParent(this);
    SG1->SetBounds(196, 200, 250, 100);
    SG1->SetColCount(4);
    SG1->SetRowCount(8);
    SG1->SetDefaultRowHeight(18);
    // The four column widths total 27 + 25 + 73 + 104 = 229 of the grid's 250.
    SG1->SetColWidths(0, 27);
    SG1->SetColWidths(1, 25);
    SG1->SetColWidths(2, 73);
    SG1->SetColWidths(3, 104);
    SG1->SetOptions(SG1->Options() | goRowSelect | goColSizing);
    SG1->OnSetEditText = Bind(this, &TfrmDemo::SG1SetEditText);
    // Row 0 holds headers in columns 1 and 2; column 0 has none.
    SG1->SetCells(1, 0, "ID");
    SG1->SetCells(2, 0, "Name");

    PageControl1 = new TPageControl(this);
    PageControl1->Name = "PageControl1";
    PageControl1->SetParent(this);
    PageControl1->SetBounds(454, 140, 96, 160);
    TabSheet1 = new TTabSheet(this);
    TabSheet1->Name = "TabSheet1";
    TabSheet1->SetCaption("Page");
    // The sheet joins the page control through SetPageControl rather than SetParent.
    TabSheet1->SetPageControl(PageControl1);
    ToolButton1 = new TToolButton(this);
    ToolButton1->Name = "ToolButton1";
    ToolButton1->SetParent(TabSheet1);
    ToolButton1->SetCaption("Tool");

    btnGlyph = new TBitBtn(this);
    btnGlyph->Name = "btnGlyph";
    btnGlyph->SetParent(this);
    btnGlyph->SetBounds(8, 310, 100, 28);
    btnGlyph->SetCaption("Glyph");
    {
        // Two 16 x 16 glyphs side by side (normal, disabled) on olive, the
        // transparent colour.
        HDC screen = GetDC(nullptr);
        // 32 x 16 holds two 16-wide glyph cells: the red square spans 3 to 13 in the first cell
        // and the grey one 19 to 29, the same spot 16 pixels over.
        HBITMAP bmp = CreateCompatibleBitmap(screen, 32, 16);
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(dc, bmp);
        RECT all{0, 0, 32, 16}, normal{3, 3, 13, 13}, disabled{19, 3, 29, 13};
        HBRUSH olive = CreateSolidBrush(RGB(128, 128, 0));
        HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
        HBRUSH grey = CreateSolidBrush(RGB(160, 160, 160));
        FillRect(dc, &all, olive);
        FillRect(dc, &normal, red);
        FillRect(dc, &disabled, grey);
        DeleteObject(olive);
        DeleteObject(red);
        DeleteObject(grey);
        // The bitmap is selected out and the memory DC deleted before the handle goes to the
        // button, since a GDI bitmap can be selected into only one DC at a time.
        SelectObject(dc, old);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        btnGlyph->Glyph()->SetHandle(bmp);
        // NumGlyphs 2 tells the button to split the 32-wide bitmap into its normal and disabled
        // images.
        btnGlyph->SetNumGlyphs(2);
    }

    // A picture with a thumbnail, transparent labels over both, a dotted
    // rubber band and bevels.
    imgBack = new TImage(this);
    imgBack->Name = "imgBack";
    imgBack->SetParent(this);
    imgBack->SetBounds(120, 306, 170, 108);
    imgBack->SetStretch(true);
    {
        // ScanLine is written at 3 bytes a pixel, with blue first. Blue runs from 128 at the top
        // row to 128 + 63 * 2 = 254 at the bottom, green from 0 to 63 * 3 = 189 across, and red
        // stays at 40. Stretch fills the 170 x 108 image with this 64 x 64 bitmap.
        TBitmap* b = imgBack->Picture()->Bitmap();
        b->SetSize(64, 64);
        for (int y = 0; y < 64; ++y) {
            BYTE* row = b->ScanLine(y);
            for (int x = 0; x < 64; ++x) {
                row[x * 3] = static_cast<BYTE>(128 + y * 2); // blue
                row[x * 3 + 1] = static_cast<BYTE>(x * 3);
                row[x * 3 + 2] = static_cast<BYTE>(40);
            }
        }
    }
    imgThumb = new TImage(this);
    imgThumb->Name = "imgThumb";
    imgThumb->SetParent(this);
    imgThumb->SetBounds(132, 318, 60, 45);
    imgThumb->SetAutoSize(true);
    {
        // The thumbnail is drawn into a local bitmap that is destroyed at the end of this block,
        // after Assign has handed its image to imgThumb's picture. AutoSize then matches the 60 x
        // 45 bounds.
        TBitmap thumb;
        thumb.SetSize(60, 45);
        TCanvas* c = thumb.Canvas();
        c->Brush()->SetColor(clYellow);
        c->FillRect({0, 0, 60, 45});
        c->Brush()->SetColor(clRed);
        c->Pen()->SetColor(clMaroon);
        c->Ellipse(10, 5, 50, 40);
        imgThumb->Picture()->Assign(&thumb);
    }
    lblNum = new TLabel(this);
    lblNum->Name = "lblNum";
    lblNum->SetParent(this);
    // lblNum sits inside imgThumb's area and lblOver inside imgBack's, so both transparent
    // captions are drawn over pictures.
    lblNum->SetTransparent(true);
    lblNum->SetBounds(136, 320, 20, 14);
    lblNum->SetCaption("12");
    lblNum->Font()->SetColor(clBtnText);
    lblOver = new TLabel(this);
    lblOver->Name = "lblOver";
    lblOver->SetParent(this);
    lblOver->SetTransparent(true);
    lblOver->SetBounds(130, 390, 150, 16);
    lblOver->SetCaption("Transparent caption");
    lblOver->Font()->SetColor(clWhite);
    lblOver->Font()->SetStyle(fsBold);
    shRect = new TShape(this);
    shRect->Name = "shRect";
    shRect->SetParent(this);
    shRect->SetBounds(200, 316, 80, 60);
    shRect->Pen()->SetColor(clSilver);
    shRect->Pen()->SetStyle(psDot);
    shRect->Pen()->SetWidth(2);
    // A clear brush leaves the inside unpainted, so only the 2-pixel dotted silver outline shows.
    shRect->Brush()->SetStyle(bsClear);
    bvLow = new TBevel(this);
    bvLow->Name = "bvLow";
    bvLow->SetParent(this);
    bvLow->SetBounds(330, 306, 50, 50);
    bvHigh = new TBevel(this);
    bvHigh->Name = "bvHigh";
    bvHigh->SetParent(this);
    bvHigh->SetBounds(330, 362, 50, 50);
    bvHigh->SetStyle(bsRaised);
    bvFrame = new TBevel(this);
    bvFrame->Name = "bvFrame";
    bvFrame->SetParent(this);
    bvFrame->SetBounds(386, 306, 40, 40);
    bvFrame->SetShape(bsFrame);
    sbUp = new TSpeedButton(this);
    sbUp->Name = "sbUp";
    sbUp->SetParent(this);
    sbUp->SetBounds(432, 306, 25, 25);
    // sbUp reuses the same two-cell glyph and so needs the same NumGlyphs of 2.
    sbUp->Glyph()->Assign(btnGlyph->Glyph());
    sbUp->SetNumGlyphs(2);

    btnOk = new TButton(this);
    btnOk->Name = "btnOk";
    btnOk->SetParent(this);
    btnOk->SetBounds(390, 380, 75, 25);
    btnOk->SetCaption("OK");
    // Default makes Enter press OK, and Cancel below makes Esc press Cancel, both routing to
    // handlers that close the form.
    btnOk->SetDefault(true);
    btnOk->OnClick = Bind(this, &TfrmDemo::btnOkClick);

    btnCancel = new TButton(this);
    btnCancel->Name = "btnCancel";
    btnCancel->SetParent(this);
    btnCancel->SetBounds(475, 380, 75, 25);
    btnCancel->SetCaption("Cancel");
    btnCancel->Cancel = true;
    btnCancel->OnClick = Bind(this, &TfrmDemo::btnCancelClick);

    Timer1 = new TTimer(this);
    Timer1->Name = "Timer1";
    // Starts disabled; once enabled, each 10 ms tick only increments timerTicks.
    Timer1->SetEnabled(false);
    Timer1->SetInterval(10);
    Timer1->OnTimer = Bind(this, &TfrmDemo::Timer1Timer);

    dlgOpen = new TOpenDialog(this);
    dlgOpen->Name = "dlgOpen";
    dlgOpen->Options = ofHideReadOnly | ofAllowMultiSelect | ofEnableSizing;
    dlgSave = new TSaveDialog(this);
    dlgSave->Name = "dlgSave";
    dlgColor = new TColorDialog(this);
    dlgColor->Name = "dlgColor";

    // Form events are bound after every control exists. The constructor's own log entry is added
    // last, after all of them.
    OnCreate = Bind(this, &TfrmDemo::FormCreate);
    OnShow = Bind(this, &TfrmDemo::FormShow);
    OnHide = Bind(this, &TfrmDemo::FormHide);
    OnClose = Bind(this, &TfrmDemo::FormClose);
    OnKeyDown = Bind(this, &TfrmDemo::FormKeyDown);
    log.push_back("constructor");
}

void TfrmDemo::FormCreate(TObject*) {
    log.push_back("FormCreate");
}
void TfrmDemo::FormShow(TObject*) {
    // Records whether the form already counts as showing when OnShow runs.
    log.push_back(Showing() ? "FormShow visible" : "FormShow");
}
void TfrmDemo::FormHide(TObject*) {
    log.push_back("FormHide");
}
void TfrmDemo::FormClose(TObject*, TCloseAction&) {
    log.push_back("FormClose");
}
void TfrmDemo::FormKeyDown(TObject* Sender, WORD& Key, TShiftState) {
    if (Key == VK_F5) {
        log.push_back("FormKeyDown F5 " + static_cast<TComponent*>(Sender)->Name);
        // Setting Key to 0 consumes F5 so it goes no further; every other key passes through
        // untouched and unlogged.
        Key = 0;
    }
}
void TfrmDemo::btnOkClick(TObject*) {
    log.push_back("btnOkClick");
    // Throwing skips Close, so a failing OK leaves the form open with "btnOkClick" already logged.
    if (throwInOk)
        throw Exception("Handler failed");
    Close();
}
void TfrmDemo::btnCancelClick(TObject*) {
    log.push_back("btnCancelClick");
    Close();
}
void TfrmDemo::cbAspClick(TObject*) {
    log.push_back(std::string("cbAspClick ") + (cbAsp->Checked() ? "1" : "0"));
}
void TfrmDemo::rbOrgClick(TObject* Sender) {
    log.push_back("rbOrgClick " + std::to_string(static_cast<TComponent*>(Sender)->Tag));
}
void TfrmDemo::rgRotateClick(TObject*) {
    log.push_back("rgRotateClick " + std::to_string(rgRotate->ItemIndex()));
}
void TfrmDemo::cbFmtChange(TObject*) {
    log.push_back("cbFmtChange " + std::to_string(cbFmt->ItemIndex()));
}
void TfrmDemo::edNameChange(TObject*) {
    log.push_back("edNameChange " + edName->Text());
}
void TfrmDemo::tbJpegChange(TObject*) {
    log.push_back("tbJpegChange " + std::to_string(tbJpeg->Position()));
}
void TfrmDemo::mnuEditClick(TObject*) {
    log.push_back("mnuEditClick");
    // Clicking the Edit item disables Delete while edName is empty, so its enabled state follows
    // the text at the moment the menu opens.
    mnuDelete->SetEnabled(!edName->Text().empty());
}
void TfrmDemo::mnuCutClick(TObject*) {
    log.push_back("mnuCutClick");
}
void TfrmDemo::mnuDeleteClick(TObject*) {
    log.push_back("mnuDeleteClick");
}
void TfrmDemo::pmMainPopup(TObject*) {
    auto* opener = pmMain->PopupComponent;
    log.push_back("pmMainPopup " +
                  (opener ? opener->Name + " " + std::to_string(opener->Tag) : ""));
    // Close the menu as soon as its loop runs.
    SetTimer(nullptr, 0, 1, EndMenuTimer);
}
void TfrmDemo::pmPropClick(TObject*) {
    log.push_back("pmPropClick");
}
void TfrmDemo::Timer1Timer(TObject*) {
    ++timerTicks;
}
// The raw value is logged before filtering. "1a2" is logged as typed and then written back as
// "12", while an all-digit value is left as it is.
void TfrmDemo::SG1SetEditText(TObject*, int ACol, int ARow, const std::string& Value) {
    log.push_back("SG1SetEditText " + std::to_string(ACol) + "," + std::to_string(ARow) + " " +
                  Value);
    // Only digits are kept.
    std::string digits;
    for (char c : Value)
        if (c >= '0' && c <= '9')
            digits += c;
    if (digits != Value)
        SG1->SetCells(ACol, ARow, digits);
}

// WM_DEMOPING logs its wParam and answers 42. WM_DEMOTEXT reads wParam as a pointer to a
// std::string, which must stay valid until the handler returns; its text is copied into received.
// CM_MOUSEWHEEL parameters are collected in wheel without the base handling, and all other
// messages go on to TForm::Dispatch.
void TfrmDemo::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_DEMOPING:
        log.push_back("WM_DEMOPING " + std::to_string(m.WParam));
        m.Result = 42;
        break;
    case WM_DEMOTEXT:
        received = *reinterpret_cast<std::string*>(m.WParam);
        break;
    case CM_MOUSEWHEEL:
        wheel.push_back(m.WParam);
        break;
    default:
        TForm::Dispatch(m);
    }
}
