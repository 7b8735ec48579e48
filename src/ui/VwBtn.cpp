/*
 * Builds the viewer's button bar and turns its clicks and keys into viewer steps. The constructor
 * lays out six buttons in one row, each with a Tag that Navigate takes as the step, plus two
 * hidden pictures for the slide-show button. Every click goes through btnFirstClick, which passes
 * the button's Tag on. Only the first button gets the key handler.
 */
#include "ui/VwBtn.h"

#include "engine/Lang.h"
#include "ui/Viewer.h"

#include <windows.h>

using namespace forms;

// The destructor clears this only when it still points to this window.
TfrmViewBtn* frmViewBtn = nullptr;

namespace {

// A bitmap of the program's resources into a picture; a program built
// without its pictures keeps an empty one.
void LoadResourcePicture(TBitmap* bmp, const char* resource) {
    // A missing resource throws; the exception is dropped and the picture stays empty.
    try {
        bmp->LoadFromResourceName(GetModuleHandleA(nullptr), resource);
    } catch (const Exception&) {
    }
}

} // namespace

TfrmViewBtn::TfrmViewBtn(TComponent* AOwner) : TForm(AOwner) {
    Name = "frmViewBtn";
    SetCaption("");
    SetBorderStyle(bsToolWindow);
    SetBorderIcons(biSystemMenu);
    SetFormStyle(fsStayOnTop);
    HorzScrollBar()->SetVisible(false);
    VertScrollBar()->SetVisible(false);
    ShowHint = true;

    // Tag and position differ: Stop has tag 0 but sits third, and Slide Show has tag 5 but sits
    // fourth (left 3 * 25 = 75).
    btnFirst = NewButton("btnFirst", 1, 0, "VWFIRST", "First Image");
    btnPrev = NewButton("btnPrev", 2, 1, "VWPREV", "Previous Image");
    btnStop = NewButton("btnStop", 0, 2, "VWSTOP", "Stop Slide Show");
    btnSS = NewButton("btnSS", 5, 3, "VWSSSTOP", "Slide Show");
    btnNext = NewButton("btnNext", 3, 4, "VWNEXT", "Next Image");
    btnLast = NewButton("btnLast", 4, 5, "VWLAST", "Last Image");

    imgSSStop = NewPicture("imgSSStop", "VWSSSTOP");
    imgSSRun = NewPicture("imgSSRun", "VWSSRUN");

    btnFirst->OnKeyDown = Bind(this, &TfrmViewBtn::btnFirstKeyDown);
    OnCreate = Bind(this, &TfrmViewBtn::FormCreate);
}

TfrmViewBtn::~TfrmViewBtn() {
    if (frmViewBtn == this)
        frmViewBtn = nullptr;
}

TBitBtn* TfrmViewBtn::NewButton(const char* name, int tag, int left, const char* glyph,
                                const char* hint) {
    auto* b = new TBitBtn(this);
    b->Name = name;
    b->Tag = tag;
    b->SetCaption("");
    b->Hint = hint;
    b->ShowHint = true;
    LoadResourcePicture(b->Glyph(), glyph);
    b->SetNumGlyphs(2);
    b->SetBounds(left * ButtonSize, 0, ButtonSize, ButtonSize);
    b->SetParent(this);
    // All six buttons share this handler; the Tag set above picks the step.
    b->OnClick = Bind(this, &TfrmViewBtn::btnFirstClick);
    return b;
}

TImage* TfrmViewBtn::NewPicture(const char* name, const char* resource) {
    auto* image = new TImage(this);
    image->Name = name;
    image->SetVisible(false);
    image->SetParent(this);
    TBitmap bmp;
    LoadResourcePicture(&bmp, resource);
    image->Picture()->Assign(&bmp);
    return image;
}

void TfrmViewBtn::ShowSlideShowPicture(TImage* picture) {
    btnSS->Glyph()->Assign(picture->Picture()->Bitmap());
    // Repaints the button so the new glyph shows at once.
    btnSS->Invalidate();
}

void TfrmViewBtn::FormCreate(TObject*) {
    if (g_Lang)
        g_Lang->ApplyToForm(this);
    // Six buttons across and one high: 150 x 25 client pixels.
    SetClientSize(6 * ButtonSize, ButtonSize);
}

void TfrmViewBtn::btnFirstClick(TObject* Sender) {
    const auto* c = dynamic_cast<const TComponent*>(Sender);
    // A sender that is not a component, or no viewer, does nothing.
    if (c && frmView)
        frmView->Navigate(c->Tag);
}

void TfrmViewBtn::btnFirstKeyDown(TObject*, WORD& Key, TShiftState Shift) {
    if (!frmView)
        return;
    switch (Key) {
    case VK_RETURN:
    case VK_SPACE:
    case VK_RIGHT:
        frmView->Navigate(3);
        break;
    case VK_LEFT:
        frmView->Navigate(2);
        break;
    case VK_UP:
        frmView->Navigate(1);
        break;
    case VK_DOWN:
        frmView->Navigate(4);
        break;
    case 'S':
        // Only Ctrl alone counts: Ctrl+Shift+S or Ctrl+Alt+S is masked in and fails the
        // comparison.
        if ((Shift & (ssShift | ssAlt | ssCtrl)) == ssCtrl)
            frmView->Navigate(5);
        break;
    default:
        break;
    }
}
