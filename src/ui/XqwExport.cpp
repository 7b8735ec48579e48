// The main window's commands that write pictures out of the album: Image save
// (one picture at a time with its own dialogs, or the rest unattended with
// the same settings) and Change Format (the album's own files rewritten in
// another format, size or turn). Every file is written beside its target and
// only a complete one replaces it (WriteReplacing).
#include "ui/XqwMain.h"

#include "engine/Boxes.h"
#include "engine/Frames.h"
#include "engine/Image.h"
#include "engine/Messages.h"
#include "engine/Profile.h"
#include "forms/SysUtils.h"
#include "imaging/Imaging.h"
#include "ui/AutoSave.h"
#include "ui/ImgFmt.h"
#include "ui/PBar.h"
#include "ui/XqwProgress.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

using namespace forms;
using namespace xqw;

namespace {

// The folder remembered under the key when it still exists, else the
// desktop.
std::string StartFolder(const char* key, const std::string& desktop) {
    std::string remembered;
    g_Profile->ReadString(ini::INIT, key, remembered);
    std::string folder = ExistingFolder(remembered);
    return folder.empty() ? desktop : folder;
}

// folder + "\" + pattern with the first free number from 1 ("IMAGE000.JPG"
// -> IMAGE001.JPG, ...); empty when every number is taken.
std::string NextName(const std::string& folder, const std::string& pattern) {
    std::string path;
    FileName(folder + "\\" + pattern).NextFreeName(1, path);
    return path;
}

std::string ImageExtension() {
    return frmImgFmt->Format == 1 ? "BMP" : "JPG";
}

// The picture export of the image engine into a file that replaces the
// destination only once it is complete.
bool ExportReplacing(const std::string& source, const std::string& destination) {
    g_ImageOpe->LetterboxColour = 0;
    g_ImageOpe->DcfInfo = nullptr;
    return WriteReplacing(destination, [&](const std::string& path) {
        return g_ImageOpe->ExportImage(source, path);
    });
}

void Copy(char (&field)[MAX_PATH], const std::string& text) {
    const size_t n = std::min(text.size(), static_cast<size_t>(MAX_PATH - 1));
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

} // namespace

// ---------------------------------------------------------------------------
// Image save

int TfrmMain::SaveOneImage(int index) {
    const AlbumItem* item = g_Flames->Item(index);
    if (!item)
        return 0;
    frmImgFmt->ResetDefaults();
    frmImgFmt->OrigWidth = item->width;
    frmImgFmt->OrigHeight = item->height;
    frmImgFmt->EnableCorrection = true;
    frmImgFmt->EnableRotation = true;
    frmImgFmt->ShowModal();
    Application->ProcessMessages();
    if (frmImgFmt->Cancelled)
        return 0;

    const std::string ext = ImageExtension();
    const std::string start = StartFolder(ini::SAVEIMAGE, DesktopFolder);
    std::string proposed = NextName(start, "IMAGE000." + ext);
    dlgSave->InitialDir = start;
    dlgSave->FileName = proposed.empty() ? start + "\\IMAGE000." + ext : proposed;
    dlgSave->Filter = frmImgFmt->Format == 1 ? "BITMAP(*.bmp)|*.bmp" : "JPEG/DCF(*.jpg)|*.jpg";
    dlgSave->FilterIndex = 1;
    dlgSave->DefaultExt = ext;
    Application->ProcessMessages();
    if (!dlgSave->Execute())
        return 0;
    const std::string folder = FileName(dlgSave->FileName).GetDir();
    // The lower-cased typed extension never equals the capital default one:
    // a saved picture always ends in ".JPG" or ".BMP".
    const std::string path = SavePath(dlgSave->FileName, ext);
    if (!ConfirmOverwrite(path))
        return 0;

    if (!ExportReplacing(item->albumFile, path)) {
        ShowError(Handle(), Msg("MSG_SAVE_ERR"));
        return 0;
    }
    g_Profile->WriteString(ini::INIT, ini::SAVEIMAGE, folder);
    return 1;
}

int TfrmMain::SaveRestUnattended(int from) {
    OpenProgress(3);
    const std::string folder = StartFolder(ini::SAVEIMAGE, DesktopFolder);
    const std::string ext = ImageExtension();
    frmAutoSave->memo->Lines()->Clear();
    const int selected = std::max(g_Flames->selectedCount, 1);
    int saved = 0;
    for (int i = from; i < g_Flames->count; ++i) {
        if (!Selected(i))
            continue;
        const std::string path = NextName(folder, "IMAGE000." + ext);
        bool ok = !path.empty() && ExportReplacing(g_Flames->Item(i)->albumFile, path);
        // A Stop ends the run; what was written before stays.
        if (StopPressed())
            ok = false;
        if (!ok) {
            SendToWait(WM_WAITCLOSE, 0, 0);
            ShowError(Handle(), Msg("MSG_SAVE_ERR"));
            return 0;
        }
        frmAutoSave->AddLine(i + 1, FileName(path).GetName());
        ++saved;
        SendToWait(WM_WAITPROGRESS, static_cast<WPARAM>(saved * 100 / selected), 0);
    }
    SendToWait(WM_WAITCLOSE, 0, 0);
    frmAutoSave->ShowModal();
    g_Profile->WriteString(ini::INIT, ini::SAVEIMAGE, folder);
    return 1;
}

void TfrmMain::mnuImgSaveClick(TObject*) {
    if (!EnsureSelection())
        return;
    g_Flames->UpdateSelection();
    for (int i = 0; i < g_Flames->count; ++i) {
        if (!Selected(i))
            continue;
        const int r = SaveOneImage(i);
        // The questions are about the pictures that follow: none after the
        // last one.
        if (g_Flames->selectedCount == 1 || i >= g_Flames->lastSelected)
            return;
        if (r == 1) {
            if (AskYesNo(Handle(), Msg("MSG_IMG_SAVE"))) {
                SaveRestUnattended(i + 1);
                return;
            }
        } else if (AskYesNo(Handle(), Msg("MSG_STOP_SAVE"))) {
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Change Format

void TfrmMain::mnuFmtClick(TObject*) {
    if (!EnsureSelection())
        return;
    const std::string stopText = Msg("MSG_STOP_SAVE");
    const std::string sameText = Msg("MSG_SAME_FMT");
    const std::string errorText = Msg("MSG_SAVE_ERR");
    TfrmImgFmt& fmt = *frmImgFmt;
    fmt.ResetDefaults();
    fmt.EnableCorrection = true;
    fmt.EnableRotation = true;
    fmt.SetSizeMode(0);
    g_Flames->UpdateSelection();
    const int selected = g_Flames->selectedCount;
    bool unattended = false;
    int converted = 0;
    // Ends the command: the progress window goes, and an album with a
    // converted picture counts as changed.
    auto finish = [&](bool changed) {
        SendToWait(WM_WAITCLOSE, 0, 0);
        if (changed || converted > 0)
            AlbumChanged = 1;
    };

    for (int i = 0; i < g_Flames->count; ++i) {
        if (!Selected(i))
            continue;
        AlbumItem* item = g_Flames->Item(i);
        fmt.OrigWidth = item->width;
        fmt.OrigHeight = item->height;
        if (unattended) {
            SendToWait(WM_WAITPROGRESS, static_cast<WPARAM>(converted * 100 / selected), 0);
            if (fmt.SizeMode == 0) {
                fmt.TargetWidth = item->width;
                fmt.TargetHeight = item->height;
            }
        } else {
            fmt.ShowModal();
            Application->ProcessMessages();
            if (fmt.Cancelled) {
                if (selected == 1)
                    return finish(false);
                if (!AskYesNo(Handle(), stopText))
                    continue;
                return finish(true);
            }
        }

        const int format = fmt.Format;
        fmt.SetFormat(format == 1 ? 1 : 0);
        const std::string target =
            FileName(item->albumFile).GetPathNoExt() + (format == 1 ? ".bmp" : ".jpg");
        // The item's own file stays whole until the new one is complete, also
        // when both have one name.
        const bool ok = ExportReplacing(item->albumFile, target);
        fmt.SetFormat(format);
        if (!ok) {
            finish(false);
            ShowError(Handle(), errorText);
            return;
        }
        Copy(item->albumFile, target);
        ++converted;

        g_ImageOpe->MakeResizedCopy(item->thumbnailFile, target, 100, 75);
        g_Flames->ReloadThumbnail(i, item->thumbnailFile);
        // The size of the picture written: with Keep Image Size the target
        // may have been held to the dialog's limits, never the picture.
        ImgFileInfoRecord info{};
        if (ImgFileInfo(target.c_str(), 0, &info)) {
            item->width = static_cast<uint16_t>(info.width);
            item->height = static_cast<uint16_t>(info.height);
        } else {
            const bool turned = fmt.Rotation != 0;
            item->width = static_cast<uint16_t>(turned ? fmt.TargetHeight : fmt.TargetWidth);
            item->height = static_cast<uint16_t>(turned ? fmt.TargetWidth : fmt.TargetHeight);
        }
        item->formatCode = format == 1 ? 1 : 4;
        uint32_t size = 0;
        FileName(target).GetSize(size);
        item->fileSize = size;

        if (unattended && StopPressed()) {
            finish(false);
            ShowError(Handle(), errorText);
            return;
        }
        if (selected == 1)
            return finish(true);
        if (unattended || i >= g_Flames->lastSelected)
            continue;
        if (AskYesNo(Handle(), sameText)) {
            unattended = true;
            OpenProgress(3);
        }
    }
    finish(true);
}
