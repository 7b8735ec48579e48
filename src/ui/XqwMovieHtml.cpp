// The main window's Movie and HTML album commands: the settings dialog, the
// save dialog, the pictures written for the movie or the album under the
// progress window, then the writer and the offer to open the result.
#include "ui/XqwMain.h"

#include "engine/Boxes.h"
#include "engine/Frames.h"
#include "engine/Html.h"
#include "engine/Image.h"
#include "engine/Messages.h"
#include "engine/Profile.h"
#include "engine/Ssmovie.h"
#include "forms/SysUtils.h"
#include "imaging/Imaging.h"
#include "ui/HTMLdlg.h"
#include "ui/ImgFmt.h"
#include "ui/Movie.h"
#include "ui/PBar.h"
#include "ui/XqwProgress.h"

#include <windows.h>

using namespace forms;
using namespace xqw;

namespace {

// folder + "\" + pattern with the first free number from 1; empty when every
// number is taken.
std::string NextName(const std::string& folder, const std::string& pattern) {
    // The pattern is appended to the folder as it stands, so callers supply the separator: the
    // HTML patterns start with a backslash, while the movie frames use ProgramFolder directly.
    std::string path;
    FileName(folder + pattern).NextFreeName(1, path);
    return path;
}

} // namespace

// InstallMediaCommands calls this, so the Movie and HTML menu items get their handlers along with
// the other media commands.
void TfrmMain::InstallMovieHtmlCommands() {
    mnuMovie->OnClick = Bind(this, &TfrmMain::mnuMovieClick);
    mnuHTML->OnClick = Bind(this, &TfrmMain::mnuHTMLClick);
}

// ---------------------------------------------------------------------------
// Movie

void TfrmMain::mnuMovieClick(TObject*) {
    // frmImgFmt is dereferenced further down, so a missing format dialog ends the command before
    // anything is written.
    if (!EnsureSelection() || !frmMovie || !frmImgFmt)
        return;
    frmMovie->ShowModal();
    Application->ProcessMessages();
    if (frmMovie->Cancelled)
        return;
    std::string path, folder;
    // RunSaveDialog fills both path and folder; folder is stored in the profile only after the
    // movie has been written.
    if (!RunSaveDialog(ini::MOVIE, "MOVIE000.AVI", Msg("FD_MOVIE") + "|*.avi", "AVI", path,
                       folder) ||
        !ConfirmOverwrite(path))
        return;

    // Flags 3 are 1 (Stop) plus 2 (gauge), so this progress window has both a Stop button and a
    // gauge.
    OpenProgress(3);
    TfrmImgFmt& fmt = *frmImgFmt;
    fmt.ResetDefaults();
    fmt.SetFormat(1);
    fmt.TargetWidth = frmMovie->FrameWidth;
    fmt.TargetHeight = frmMovie->FrameHeight;
    g_ImageOpe->LetterboxColour = frmMovie->BackColor;
    // The movie frames carry no DCF block.
    g_ImageOpe->DcfInfo = nullptr;

    g_Flames->UpdateSelection();
    // Clamping to at least 1 keeps the division below away from zero; with 4 pictures selected,
    // the third frame reports 3 * 100 / 4 = 75.
    const int selected = std::max(g_Flames->selectedCount, 1);
    TStringList frames;
    bool ok = true;
    int k = 0;
    for (int i = 0; ok && i < g_Flames->count; ++i) {
        if (!Selected(i))
            continue;
        // Earlier frames still exist, so each pass gets the next free MVTMP number, and frames
        // keeps them in selection order.
        const std::string frame = NextName(ProgramFolder, "MVTMP000.BMP");
        ok = !frame.empty() && g_ImageOpe->ExportImage(g_Flames->Item(i)->albumFile, frame);
        // StopPressed also pumps messages, which lets the progress window repaint and the Stop
        // button be pressed during the export.
        if (StopPressed())
            ok = false;
        if (!ok)
            break;
        ++k;
        SendToWait(WM_WAITPROGRESS, static_cast<WPARAM>(k * 100 / selected), 0);
        frames.Add(frame);
    }
    // The movie replaces an existing file only once it is complete.
    if (ok)
        ok = WriteReplacing(path, [&](const std::string& out) {
            // Scale, Rate and Fourcc come from the movie dialog, and the frames are passed in the
            // order they were exported.
            return WriteAviFromBitmaps(frames, out, frmMovie->Scale, frmMovie->Rate,
                                       frmMovie->Fourcc);
        });
    // The frames go whichever way the command ends.
    g_ImageOpe->DeleteMatchingFiles(ProgramFolder + "MVTMP*.BMP");
    // The progress window closes before the error or the play question appears.
    SendToWait(WM_WAITCLOSE, 0, 0);
    if (!ok) {
        ShowError(Handle(), Msg("MSG_SAVE_ERR"));
        return;
    }
    g_Profile->WriteString(ini::INIT, ini::MOVIE, folder);
    // An empty verb leaves the choice of action to the shell's default for the file.
    if (AskYesNo(Handle(), Msg("MSG_PLAYMOVIE")))
        Seams().ShellExecute(Handle(), "", path, "", "", SW_SHOWNORMAL);
}

// ---------------------------------------------------------------------------
// HTML album

void TfrmMain::mnuHTMLClick(TObject*) {
    if (!EnsureSelection() || !frmHTML || !frmImgFmt)
        return;
    frmHTML->ShowModal();
    Application->ProcessMessages();
    if (frmHTML->Cancelled)
        return;
    std::string path, folder;
    // No overwrite question is asked here; it waits until the index page name is known, below.
    if (!RunSaveDialog(ini::HTML, "page000.HTM", "HTML|*.htm;*.html", "htm", path, folder))
        return;

    HTML writer;
    // The trailing backslash lets Name + ".htm" and the subfolder path join straight onto
    // OutputFolder.
    writer.OutputFolder = folder + "\\";
    writer.Name = FileName(path).GetName();
    // The pages take the name up to its first dot (my.trip.htm writes my.htm
    // and the folder my): the question is about the index page written.
    if (!ConfirmOverwrite(writer.OutputFolder + writer.Name + ".htm"))
        return;
    // All thumbnails and full-size images go into a folder named after the pages. If it cannot be
    // checked, the command stops before the progress window opens.
    const std::string sub = writer.OutputFolder + writer.Name;
    if (!FileName(sub + "\\").CheckDir(true)) {
        ShowError(Handle(), Msg("MSG_SAVE_ERR"));
        return;
    }
    // Flag 1 alone shows Stop without a gauge, and this command never sends WM_WAITPROGRESS.
    OpenProgress(1);
    TfrmImgFmt& fmt = *frmImgFmt;
    fmt.ResetDefaults();
    g_ImageOpe->LetterboxColour = frmHTML->BackColor;
    g_ImageOpe->DcfInfo = nullptr;
    writer.LoadLinkTexts();
    writer.SetColors(frmHTML->BackColor, frmHTML->TextColor);
    writer.Title = frmHTML->edTitle->Text();

    // fail closes the progress window and reports the save error. Any images already written stay
    // where they are.
    auto fail = [&] {
        SendToWait(WM_WAITCLOSE, 0, 0);
        ShowError(Handle(), Msg("MSG_SAVE_ERR"));
    };
    g_Flames->UpdateSelection();
    for (int i = 0; i < g_Flames->count; ++i) {
        if (!Selected(i))
            continue;
        // Thumbnails are 80 by 60 with lowercased names. The first pass writes all of them, then
        // the second pass writes the full-size images.
        const std::string thumb = AnsiLowerCase(NextName(sub, "\\tn000.jpg"));
        if (thumb.empty() ||
            !g_ImageOpe->MakeResizedCopy(thumb, g_Flames->Item(i)->albumFile, 80, 60) ||
            StopPressed())
            return fail();
        // GetName evidently has no extension here, since .jpg is appended. Thumbnails and Images
        // both follow selection order, so entry k of each belongs to the same picture.
        writer.Thumbnails.Add(FileName(thumb).GetName() + ".jpg");
    }
    for (int i = 0; i < g_Flames->count; ++i) {
        if (!Selected(i))
            continue;
        const AlbumItem* item = g_Flames->Item(i);
        const std::string full = AnsiLowerCase(NextName(sub, "\\fs000.jpg"));
        // Only pictures wider than MaxWidth are scaled, keeping their aspect. For example,
        // 1600x1200 with MaxWidth 640 becomes 640x480. The width > 0 test guards the division.
        if (static_cast<int>(frmHTML->MaxWidth) < item->width && item->width > 0) {
            fmt.SetSizeMode(1);
            fmt.TargetWidth = static_cast<int>(frmHTML->MaxWidth);
            fmt.TargetHeight = static_cast<int>(frmHTML->MaxWidth) * item->height / item->width;
        } else {
            fmt.SetSizeMode(0);
        }
        if (full.empty() || !g_ImageOpe->ExportImage(item->albumFile, full) || StopPressed())
            return fail();
        writer.Images.Add(FileName(full).GetName() + ".jpg");
    }
    const bool written = writer.Write();
    SendToWait(WM_WAITCLOSE, 0, 0);
    // A page that was not written is never offered.
    if (!written) {
        ShowError(Handle(), Msg("MSG_SAVE_ERR"));
        return;
    }
    // The folder is remembered only after the pages have been written.
    g_Profile->WriteString(ini::INIT, ini::HTML, folder);
    // The index path is lowercased, like the image names written above.
    if (AskYesNo(Handle(), Msg("MSG_HTMDISP")))
        Seams().ShellExecute(Handle(), "open",
                             AnsiLowerCase(writer.OutputFolder + writer.Name + ".htm"), "", "",
                             SW_SHOWNORMAL);
}
