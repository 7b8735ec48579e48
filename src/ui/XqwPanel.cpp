// The main window's left icon panel (the Import and Export pages of icons and
// their tabs), the enabling of the Edit, Export and Window menus and of the
// thumbnails' popup menu, and the rubber-band selection on the thumbnails.
#include "ui/XqwMain.h"

#include "engine/Frames.h"
#include "engine/Lang.h"
#include "ui/Icon.h"
#include "ui/MltImg.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

using namespace forms;

namespace {

// These counts size the caption tables, the menu tables and the bars, so icon i, key i and menu
// item i all refer to the same command.
constexpr int ImportIcons = 3;
constexpr int ExportIcons = 8;
// The page tabs fill the panel's top 60 rows; the Import tab ends at x 75.
constexpr int TabStripBottom = 60;
// In the tab strip, X up to 75 selects the Import page (1) and anything to the right selects
// Export (0).
constexpr int ImportTabRight = 75;

} // namespace

void TfrmMain::BindPanelEvents() {
    auto down = Bind(this, &TfrmMain::imgTabMouseDown);
    auto move = Bind(this, &TfrmMain::imgTabMouseMove);
    auto up = Bind(this, &TfrmMain::imgTabMouseUp);
    auto click = Bind(this, &TfrmMain::pnlIcoClick);
    // The panel and the tab image share the same handlers, so a press on either one reaches
    // whichever bar is current.
    for (TControl* c : {static_cast<TControl*>(pnlIco), static_cast<TControl*>(imgTab)}) {
        c->OnMouseDown = down;
        c->OnMouseMove = move;
        c->OnMouseUp = up;
        c->OnClick = click;
    }
    // Both labels share one handler, which tells them apart by Tag.
    lblImp->OnClick = lblExp->OnClick = Bind(this, &TfrmMain::lblExpClick);
    mnuEdit->OnClick = Bind(this, &TfrmMain::mnuEditClick);
    mnuExport->OnClick = Bind(this, &TfrmMain::mnuExportClick);
    mnuWin->OnClick = Bind(this, &TfrmMain::mnuWinClick);
    pmMain->OnPopup = Bind(this, &TfrmMain::pmMainPopup);
    sbTN->OnMouseDown = Bind(this, &TfrmMain::sbTNMouseDown);
    sbTN->OnMouseMove = Bind(this, &TfrmMain::sbTNMouseMove);
    sbTN->OnMouseUp = Bind(this, &TfrmMain::sbTNMouseUp);
}

// Each bar sits on pnlIco, and icon i takes image i of its image list. This order has to match the
// key and menu tables.
void TfrmMain::CreateIconBars() {
    ImportBar = new CIcons(pnlIco);
    ExportBar = new CIcons(pnlIco);
    for (CIcons* bar : {ImportBar, ExportBar}) {
        bar->OnClick = Bind(this, &TfrmMain::pnlIcoClick);
        bar->OnMouseDown = Bind(this, &TfrmMain::imgTabMouseDown);
        bar->OnMouseUp = Bind(this, &TfrmMain::imgTabMouseUp);
    }
    for (int i = 0; i < ImportIcons; ++i)
        ImportBar->AddIcon(ilImp, i);
    for (int i = 0; i < ExportIcons; ++i)
        ExportBar->AddIcon(ilExp, i);
}

void TfrmMain::SetIconCaptions() {
    static const char* const importKeys[ImportIcons] = {"IC_ALBUM", "IC_IMG", "IC_CPT"};
    // The key order must match IconCommand: for example, export icon 2 is IC_MAIL and runs
    // mnuMail.
    static const char* const exportKeys[ExportIcons] = {
        "IC_ALBUM", "IC_IMG", "IC_MAIL", "IC_MULTI", "IC_HTML", "IC_MOVIE", "IC_FORMAT", "TI_TITLE"};
    for (int i = 0; i < ImportIcons; ++i)
        ImportBar->Icon(i)->SetCaption(Msg(importKeys[i]));
    for (int i = 0; i < ExportIcons; ++i)
        ExportBar->Icon(i)->SetCaption(Msg(exportKeys[i]));
}

// Icons are only ever switched off here, never back on. IconAvailable takes page 1 for Import and
// 0 for Export. Before the bars exist, this does nothing.
void TfrmMain::ApplyIconModel() {
    if (!ImportBar || !ExportBar)
        return;
    for (int i = 0; i < ImportIcons; ++i)
        if (!IconAvailable(1, i))
            ImportBar->Icon(i)->available = 0;
    for (int i = 0; i < ExportIcons; ++i)
        if (!IconAvailable(0, i))
            ExportBar->Icon(i)->available = 0;
}

bool TfrmMain::MultiImageShowing() const {
    return frmMltImg && frmMltImg->Showing();
}

TMenuItem* TfrmMain::IconCommand(int page, int index) const {
    TMenuItem* const importItems[ImportIcons] = {mnuAlbumOpen, mnuImgOpen, mnuCapture};
    TMenuItem* const exportItems[ExportIcons] = {mnuAlbumSave, mnuImgSave, mnuMail, mnuMulti,
                                                 mnuHTML,      mnuMovie,   mnuFmt,  mnuTitleImage};
    // Page 1 means Import and any other value means Export. An index outside the table gives null.
    if (page == 1)
        return index >= 0 && index < ImportIcons ? importItems[index] : nullptr;
    return index >= 0 && index < ExportIcons ? exportItems[index] : nullptr;
}

// ---------------------------------------------------------------------------
// Pages and icons

void TfrmMain::SetPageBars(int page) {
    if (!ImportBar || !ExportBar)
        return;
    // The page that goes keeps no lit frame over the icons of the other.
    CIcons* hidden = page == 1 ? ExportBar : ImportBar;
    // If Icon returns an icon for the hidden bar's hot index, that icon is set back to state 0.
    // Then hot becomes -1.
    if (CIcon* icon = hidden->Icon(hidden->hot))
        icon->SetState(0);
    hidden->hot = -1;
    // Page 1 shows only the Import bar; any other page shows only the Export bar.
    ImportBar->ShowBar(page == 1);
    ExportBar->ShowBar(page != 1);
}

void TfrmMain::imgTabMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
    // While the multi-image window is showing, the panel ignores the mouse.
    if (MultiImageShowing())
        return;
    if (Y <= TabStripBottom) {
        // A press at Y 30, X 40 selects Import, while one at X 100 selects Export. Presses below
        // the strip go to the current bar.
        SetPage(X <= ImportTabRight ? 1 : 0);
        return;
    }
    (PageFlag == 1 ? ImportBar : ExportBar)->Press(X, Y);
}

void TfrmMain::imgTabMouseMove(TObject*, TShiftState, int X, int Y) {
    if (MultiImageShowing())
        return;
    (PageFlag == 1 ? ImportBar : ExportBar)->Hover(X, Y);
}

void TfrmMain::imgTabMouseUp(TObject*, TMouseButton, TShiftState, int X, int Y) {
    if (MultiImageShowing())
        return;
    (PageFlag == 1 ? ImportBar : ExportBar)->Release(X, Y);
}

void TfrmMain::lblExpClick(TObject* Sender) {
    if (MultiImageShowing())
        return;
    const auto* c = dynamic_cast<TComponent*>(Sender);
    // A label with Tag 1 switches to Export (0); anything else, including a sender that is not a
    // component, switches to Import.
    SetPage(c && c->Tag == 1 ? 0 : 1);
}

void TfrmMain::pnlIcoClick(TObject*) {
    if (MultiImageShowing())
        return;
    // OnClick carries no coordinates, so the cursor is read and converted to pnlIco's client area.
    // Clicks on imgTab are measured against pnlIco as well.
    POINT p;
    GetCursorPos(&p);
    p = pnlIco->ScreenToClient(p);
    if (p.y < TabStripBottom)
        return;
    const int i = (PageFlag == 1 ? ImportBar : ExportBar)->IconAt(p.x, p.y);
    TMenuItem* item = IconCommand(PageFlag == 1 ? 1 : 0, i);
    if (!item)
        return;
    // Capture and Title Image run only while the model offers them.
    if ((item == mnuCapture || item == mnuTitleImage) && !item->Visible())
        return;
    // The icon runs the menu item's own handler; for example, the Mail icon runs mnuMailClick.
    if (item->OnClick)
        item->OnClick(item);
}

// ---------------------------------------------------------------------------
// Menus

void TfrmMain::mnuEditClick(TObject*) {
    const int count = AlbumCount();
    // The comma operator refreshes the selection before reading the count. Without g_Flames,
    // selected is false.
    const bool selected = g_Flames && (g_Flames->UpdateSelection(), g_Flames->selectedCount > 0);
    mnuAllSel->SetEnabled(count > 0);
    for (TMenuItem* item : {mnuCut, mnuCopy, mnuDelete, mnuInv})
        item->SetEnabled(selected);
    // Paste is enabled only while the clipboard holds a dropped-file list (CF_HDROP).
    mnuPaste->SetEnabled(IsClipboardFormatAvailable(CF_HDROP) != 0);
}

void TfrmMain::mnuExportClick(TObject*) {
    const bool any = AlbumCount() > 0;
    // Every export command requires a non-empty album.
    for (TMenuItem* item :
         {mnuAlbumSave, mnuImgSave, mnuMail, mnuMulti, mnuHTML, mnuMovie, mnuFmt, mnuTitleImage})
        item->SetEnabled(any);
}

void TfrmMain::mnuWinClick(TObject*) {
    mnuView->SetEnabled(AlbumCount() > 0);
}

void TfrmMain::pmMainPopup(TObject*) {
    const TComponent* opener = pmMain->PopupComponent;
    // The opener's Tag is the 1-based album index: Tag 3 gives picture 2. Tag 0 or no opener gives
    // -1, which disables Properties and leaves PropertiesIndex unchanged.
    const int n = (opener ? static_cast<int>(opener->Tag) : 0) - 1;
    if (n >= 0 && n < AlbumCount()) {
        pmProp->SetEnabled(true);
        PropertiesIndex = n;
    } else {
        pmProp->SetEnabled(false);
    }
    // While the multi-image window is showing, the clipboard items are off.
    const bool free = !MultiImageShowing();
    const bool selected = g_Flames && (g_Flames->UpdateSelection(), g_Flames->selectedCount > 0);
    for (TMenuItem* item : {pmCut, pmCopy, pmDelete})
        item->SetEnabled(selected && free);
    pmPaste->SetEnabled(IsClipboardFormatAvailable(CF_HDROP) && free);
}

void TfrmMain::EnableMainMenus(bool on) {
    for (TMenuItem* item : {mnuFile, mnuEdit, mnuInport, mnuExport, mnuWin})
        item->SetEnabled(on);
}

// ---------------------------------------------------------------------------
// Rubber band

void TfrmMain::sbTNMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    // Any button clears every selection and disables Properties. Only the left button starts a
    // band.
    if (g_Flames) {
        for (int i = 0; i < g_Flames->count; ++i)
            g_Flames->Cell(i)->SetSelected(false);
        g_Flames->UpdateSelection();
    }
    pmProp->SetEnabled(false);
    if (Button != mbLeft)
        return;
    // The band starts at zero size, and RubberX/RubberY keep the anchor point for the later moves.
    shRect->SetBounds(X, Y, 0, 0);
    RubberX = X;
    RubberY = Y;
    shRect->Show();
}

void TfrmMain::sbTNMouseMove(TObject*, TShiftState, int X, int Y) {
    // Moves count only during a left-button band, and only inside sbTN's width and the form's
    // client height.
    if (!shRect->Visible() || X < 0 || X > sbTN->Width() || Y < 0 || Y > ClientHeight())
        return;
    // For an anchor of (100,50) and the point (40,80), left is 40, width 60, top 50 and height 30,
    // so SelectInRect gets 40,50,100,80.
    const int left = std::min(RubberX, X), width = std::abs(X - RubberX);
    const int top = std::min(RubberY, Y), height = std::abs(Y - RubberY);
    shRect->SetBounds(left, top, width, height);
    if (g_Flames)
        g_Flames->SelectInRect(left, top, left + width, top + height);
}

void TfrmMain::sbTNMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    shRect->Hide();
    // Releasing the button recounts the selection built during the drag.
    if (g_Flames)
        g_Flames->UpdateSelection();
}
