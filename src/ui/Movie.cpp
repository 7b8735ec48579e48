/*
 * Runs the Movie Settings dialog: interval mode and frame count, frame size, background colour and
 * video compressor, left in Mode, Scale, Rate, FrameWidth, FrameHeight, BackColor, CompVars and
 * Fourcc. FormShow sets Cancelled, and only OK clears it. The compressor is chosen through
 * g_CompressorChooser into CompVars, which the dialog frees before each new choice and on
 * destruction.
 */
#include "ui/Movie.h"

#include "engine/Lang.h"
#include "ui/Cspin.h"
#include "ui/FormParts.h"

using namespace forms;
using formparts::Make;

TfrmMovie* frmMovie = nullptr;

// The chooser runs as the library's boxes and dialogs run (RunTaskModal): the
// program's other windows are held disabled and its stay-on-top ones lowered
// under it while it shows, and it is topmost.
TCompressorChooser g_CompressorChooser = [](HWND parent, UINT flags, void* input, void* data,
                                            COMPVARS* compVars, const char* title) {
    // RunTaskModal hands back what the lambda returns, so any non-zero value means a compressor
    // was chosen.
    const int chosen = RunTaskModal(
        [&] {
            return ICCompressorChoose(parent, flags, input, data, compVars,
                                      const_cast<LPSTR>(title))
                       ? 1
                       : 0;
        },
        0);
    return chosen != 0;
};

TfrmMovie::TfrmMovie(TComponent* AOwner) : TForm(AOwner) {
    Name = "frmMovie";
    SetBorderStyle(bsDialog);
    Position = poMainFormCenter;
    SetCaption("Movie Settings");
    SetClientSize(385, 264);

    gbInt = Make<TGroupBox>(this, this, "gbInt", 8, 8, 177, 116);
    gbInt->SetCaption("Interval");
    rbSS = Make<TRadioButton>(this, gbInt, "rbSS", 14, 22, 150, 17);
    rbSS->SetCaption("Slide Show");
    rbSS->SetChecked(true);
    rbAnime = Make<TRadioButton>(this, gbInt, "rbAnime", 14, 44, 150, 17);
    rbAnime->SetCaption("Animation");
    csFrame = Make<TCSpinEdit>(this, gbInt, "csFrame", 14, 76, 50, 22);
    csFrame->MinValue = 1;
    csFrame->MaxValue = 30;
    csFrame->SetValue(2);
    lblFrame = Make<TLabel>(this, gbInt, "lblFrame", 70, 80, 100, 13);
    lblFrame->SetCaption(SlideShowUnit);

    gbSize = Make<TGroupBox>(this, this, "gbSize", 193, 8, 184, 56);
    gbSize->SetCaption("ImageSize");
    cbSize = Make<TComboBox>(this, gbSize, "cbSize", 14, 22, 156, 21);
    cbSize->Style = csDropDownList;
    // Items map by index in btnOkClick: 0 is 80 x 60, 1 is 160 x 120, and any other is 320 x 240.
    for (const char* item : {"  80x  60", " 160x 120", " 320x 240"})
        cbSize->Items()->Add(item);
    cbSize->SetItemIndex(2);

    gbColor = Make<TGroupBox>(this, this, "gbColor", 193, 70, 184, 54);
    gbColor->SetCaption("Back Color");
    pnlColor = Make<TPanel>(this, gbColor, "pnlColor", 14, 21, 80, 23);
    pnlColor->SetBevelOuter(bvLowered);
    pnlColor->SetCaption("");
    btnColor = Make<TButton>(this, gbColor, "btnColor", 104, 20, 66, 25);
    btnColor->SetCaption("Change");
    dlgColor = new TColorDialog(this);
    dlgColor->Name = "dlgColor";

    gbComp = Make<TGroupBox>(this, this, "gbComp", 8, 132, 369, 88);
    gbComp->SetCaption("Compressor");
    lblComp = Make<TLabel>(this, gbComp, "lblComp", 14, 24, 262, 52);
    lblComp->SetAutoSize(false);
    lblComp->SetWordWrap(true);
    lblComp->SetCaption("");
    btnComp = Make<TButton>(this, gbComp, "btnComp", 289, 20, 66, 25);
    btnComp->SetCaption("Change");

    formparts::MakeOkCancel(this, btnOk, btnCancel, 218, 231);

    // Default compressor state: a video compressor with handler code 'cvid' at default quality,
    // marked valid so the chooser starts on it.
    ZeroMemory(&CompVars, sizeof CompVars);
    CompVars.cbSize = sizeof CompVars;
    CompVars.dwFlags = ICMF_COMPVARS_VALID;
    CompVars.fccType = ICTYPE_VIDEO;
    CompVars.fccHandler = mmioFOURCC('c', 'v', 'i', 'd');
    CompVars.lQ = ICQUALITY_DEFAULT;
    ZeroMemory(&InputFormat, sizeof InputFormat);
    // The input format offered to compressors is 24-bit 320 x 240, so biSizeImage is 320 * 240 * 3
    // = 230400 bytes.
    InputFormat.biSize = sizeof InputFormat;
    InputFormat.biWidth = 320;
    InputFormat.biHeight = 240;
    InputFormat.biPlanes = 1;
    InputFormat.biBitCount = 24;
    InputFormat.biSizeImage = 320 * 240 * 3;
    SetBackColor(0);

    rbSS->OnClick = Bind(this, &TfrmMovie::rbSSClick);
    rbAnime->OnClick = Bind(this, &TfrmMovie::rbAnimeClick);
    btnColor->OnClick = Bind(this, &TfrmMovie::btnColorClick);
    btnComp->OnClick = Bind(this, &TfrmMovie::btnCompClick);
    btnOk->OnClick = Bind(this, &TfrmMovie::btnOkClick);
    btnCancel->OnClick = Bind(this, &TfrmMovie::btnCancelClick);
    OnCreate = Bind(this, &TfrmMovie::FormCreate);
    OnShow = Bind(this, &TfrmMovie::FormShow);
}

// Frees whatever the last chooser call allocated in CompVars.
TfrmMovie::~TfrmMovie() {
    ReleaseCompressor();
}

void TfrmMovie::FormCreate(TObject*) {
    if (g_Lang) {
        g_Lang->ApplyToForm(this);
        SetCaption(g_Lang->GetText("TI_MOVIE"));
        // A text missing from the caption file keeps the built-in one.
        if (std::string t = g_Lang->GetText("LBL_USS"); !t.empty())
            SlideShowUnit = t;
        if (std::string t = g_Lang->GetText("LBL_UANIME"); !t.empty())
            AnimationUnit = t;
    }
    // Starts in slide-show mode, which also puts the language's unit text on lblFrame.
    SetMode(1);
    cbSize->SetItemIndex(2);
}

void TfrmMovie::FormShow(TObject*) {
    ShowCompressor();
    // Cancelled stays true unless OK is pressed, so closing by Cancel or the title bar leaves it
    // set. Frame size resets to 320 x 240 until OK reads the combo.
    Cancelled = true;
    FrameWidth = 320;
    FrameHeight = 240;
}

uint32_t TfrmMovie::FrameValue() {
    return static_cast<uint32_t>(csFrame->Checked());
}

void TfrmMovie::SetMode(uint8_t mode) {
    // Mode 1 is slide show: Scale is the frame value and Rate 1. Any other mode is animation:
    // Scale 1 and Rate the frame value. Each radio button is set only when it is not already
    // checked.
    Mode = mode;
    if (mode == 1) {
        if (!rbSS->Checked())
            rbSS->SetChecked(true);
        Scale = FrameValue();
        Rate = 1;
        lblFrame->SetCaption(SlideShowUnit);
    } else {
        if (!rbAnime->Checked())
            rbAnime->SetChecked(true);
        Scale = 1;
        Rate = FrameValue();
        lblFrame->SetCaption(AnimationUnit);
    }
}

void TfrmMovie::rbSSClick(TObject*) {
    SetMode(1);
}

void TfrmMovie::rbAnimeClick(TObject*) {
    SetMode(0);
}

void TfrmMovie::SetBackColor(uint32_t colour) {
    pnlColor->SetColor(static_cast<TColor>(colour));
    BackColor = colour;
}

void TfrmMovie::btnColorClick(TObject*) {
    dlgColor->Color = static_cast<TColor>(BackColor);
    if (dlgColor->Execute())
        SetBackColor(ColorToRGB(dlgColor->Color));
}

void TfrmMovie::ReleaseCompressor() {
    if (!CompVars.hic && !CompVars.lpbiIn && !CompVars.lpbiOut && !CompVars.lpBitsOut &&
        !CompVars.lpBitsPrev && !CompVars.lpState)
        return;
    // Type, handler, key frame rate, data rate and quality are set aside and put back after
    // ICCompressorFree and the reset, so the next chooser call starts on the previous choice.
    const COMPVARS choice = CompVars;
    ICCompressorFree(&CompVars);
    ZeroMemory(&CompVars, sizeof CompVars);
    CompVars.cbSize = sizeof CompVars;
    CompVars.dwFlags = ICMF_COMPVARS_VALID;
    CompVars.fccType = choice.fccType;
    CompVars.fccHandler = choice.fccHandler;
    CompVars.lKey = choice.lKey;
    CompVars.lDataRate = choice.lDataRate;
    CompVars.lQ = choice.lQ;
}

void TfrmMovie::btnCompClick(TObject*) {
    // A second choice would leave the first one's compressor open.
    ReleaseCompressor();
    // The label is updated only when a compressor is chosen.
    if (g_CompressorChooser(Handle(), ICMF_CHOOSE_DATARATE | ICMF_CHOOSE_KEYFRAME, &InputFormat,
                            nullptr, &CompVars, nullptr))
        ShowCompressor();
}

void TfrmMovie::ShowCompressor() {
    ICINFO info;
    ZeroMemory(&info, sizeof info);
    // Opened in query mode only to read the description and handler; if it cannot be opened, info
    // stays zeroed, so the label is empty and Fourcc is 0.
    if (HIC hic = ICOpen(CompVars.fccType, CompVars.fccHandler, ICMODE_QUERY)) {
        ICGetInfo(hic, &info, sizeof info);
        ICClose(hic);
    }
    char text[sizeof info.szDescription] = {};
    // Converts the wide description to the ANSI code page; passing one byte less than the buffer
    // keeps its final zero.
    WideCharToMultiByte(CP_ACP, 0, info.szDescription, -1, text, sizeof text - 1, nullptr,
                        nullptr);
    lblComp->SetCaption(text);
    Fourcc = info.fccHandler;
}

void TfrmMovie::btnOkClick(TObject*) {
    // Scale and Rate are recomputed from the radio buttons and spin value as they stand at OK.
    SetMode(rbSS->Checked() ? 1 : 0);
    switch (cbSize->ItemIndex()) {
    case 0:
        FrameWidth = 80;
        FrameHeight = 60;
        break;
    case 1:
        FrameWidth = 160;
        FrameHeight = 120;
        break;
    default:
        FrameWidth = 320;
        FrameHeight = 240;
    }
    Cancelled = false;
    formparts::CloseAccepted(this);
}

void TfrmMovie::btnCancelClick(TObject*) {
    Close();
}
