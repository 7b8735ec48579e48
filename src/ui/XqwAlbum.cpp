// The main window's album save: the save dialog, the album package of every
// picture under the progress window, and the offer to open album files with
// this program. Also what the engine's album-file readers need of the window.
#include "ui/XqwMain.h"

#include "engine/Asct.h"
#include "engine/Boxes.h"
#include "engine/Frames.h"
#include "engine/Image.h"
#include "engine/ImageAlbum.h"
#include "engine/Messages.h"
#include "engine/Profile.h"
#include "forms/SysUtils.h"
#include "ui/PBar.h"

#include <windows.h>

using namespace forms;

void TfrmMain::InstallAlbumFiles() {
    mnuAlbumSave->OnClick = Bind(this, &TfrmMain::mnuAlbumSaveClick);
    // Through the program-wide pointers: they are cleared when the windows go.
    g_AlbumFileLink.WaitWindow = []() -> HWND { return frmWait ? frmWait->Handle() : nullptr; };
    g_AlbumFileLink.StopRequested = [] { return frmWait && frmWait->StopFlag == 1; };
    g_AlbumFileLink.NewAlbum = [] {
        if (!frmMain)
            return false;
        frmMain->mnuNewClick(frmMain);
        return frmMain->AlbumCount() == 0;
    };
    g_AlbumFileLink.SetAlbumChanged = [](uint8_t value) {
        if (frmMain)
            frmMain->AlbumChanged = value;
    };
}

bool TfrmMain::RunSaveDialog(const char* key, const std::string& pattern,
                             const std::string& filter, const std::string& defaultExt,
                             std::string& path, std::string& folder) {
    std::string remembered;
    g_Profile->ReadString(ini::INIT, key, remembered);
    std::string start = ExistingFolder(remembered);
    if (start.empty())
        start = DesktopFolder;
    std::string proposed;
    if (!FileName(start + "\\" + pattern).NextFreeName(1, proposed))
        proposed = start + "\\" + pattern;
    dlgSave->InitialDir = start;
    dlgSave->FileName = proposed;
    dlgSave->Filter = filter;
    dlgSave->DefaultExt = defaultExt;
    if (!dlgSave->Execute())
        return false;
    folder = FileName(dlgSave->FileName).GetDir();
    // A typed extension other than the default one gives way to it.
    path = SavePath(dlgSave->FileName, defaultExt);
    return true;
}

void TfrmMain::mnuAlbumSaveClick(TObject*) {
    SaveAlbum();
}

bool TfrmMain::SaveAlbum() {
    if (AlbumCount() == 0 || !g_Flames)
        return false;
    std::string path, folder;
    if (!RunSaveDialog(ini::ALBUM, "ALBUM000.qka", Msg("FD_ALBUM") + "(*.qka)|*.qka", "qka", path,
                       folder) ||
        !ConfirmOverwrite(path))
        return false;
    std::string caption = Application->Title();
    HWND wait = frmWait ? frmWait->Handle() : nullptr;
    if (wait)
        SendMessageA(wait, WM_WAITOPEN, reinterpret_cast<WPARAM>(&caption), 1);
    // Every picture of the album, selected or not, in album order.
    std::vector<std::string> files;
    for (int i = 0; i < g_Flames->count; ++i)
        if (const AlbumItem* item = g_Flames->Item(i); item && !IFlames::IsVacant(*item))
            files.push_back(item->albumFile);
    const bool saved = g_ImageOpe->WriteAlbumPackage(path, &files);
    if (wait)
        SendMessageA(wait, WM_WAITCLOSE, 0, 0);
    if (saved) {
        g_Profile->WriteString(ini::INIT, ini::ALBUM, folder);
        AlbumChanged = 0;
    } else {
        // The album was not kept: it stays changed, so that closing or New
        // asks again.
        ShowError(Handle(), Msg("MSG_SAVE_ERR"));
    }

    // The offer to open album files with this program from the shell.
    ASSOCIATE association;
    association.Extensions = {".qka", ".wta"};
    association.ProgramId = Msg("ALBUM_NAME");
    // Without a program id there is no key to write.
    if (!association.ProgramId.empty() && !association.IsRegistered() &&
        AskYesNo(Handle(), Msg("MSG_ASSOCIATE1") + "\n" + Msg("MSG_ASSOCIATE2")))
        association.Register();
    return saved;
}
