// The main window's commands that make something new from the selected
// pictures: title images on a memory card, the multi-image sheet, and the
// hand-over of the pictures to the mail sender. (Movie and HTML album:
// XqwMovieHtml.cpp.)
#include "ui/XqwMain.h"

#include "engine/Boxes.h"
#include "engine/Dcfdata.h"
#include "engine/Frames.h"
#include "engine/Image.h"
#include "engine/Messages.h"
#include "engine/Profile.h"
#include "mailsend/SenderCount.h"
#include "ui/AutoSave.h"
#include "ui/ImgFmt.h"
#include "ui/MltImg.h"
#include "ui/PBar.h"
#include "ui/TiView.h"
#include "ui/XqwProgress.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <memory>

using namespace forms;
using namespace xqw;

namespace {

// The short form of an existing file's path; empty when there is none.
std::string ShortPath(const std::string& path) {
    char buffer[MAX_PATH] = {};
    const DWORD n = GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return {};
    return std::string(buffer, n);
}

} // namespace

void TfrmMain::InstallMediaCommands() {
    mnuTitleImage->OnClick = Bind(this, &TfrmMain::mnuTitleImageClick);
    mnuMulti->OnClick = Bind(this, &TfrmMain::mnuMultiClick);
    mnuMail->OnClick = Bind(this, &TfrmMain::mnuMailClick);
    InstallMovieHtmlCommands();
}

// ---------------------------------------------------------------------------
// Title Image

void TfrmMain::mnuTitleImageClick(TObject*) {
    if (!EnsureSelection() || !frmTiView || !frmImgFmt)
        return;
    frmTiView->ShowModal();
    Application->ProcessMessages();
    if (frmTiView->Cancelled)
        return;

    std::string caption = Application->Title();
    SendToWait(WM_WAITOPEN, reinterpret_cast<WPARAM>(&caption), 3);
    TfrmImgFmt& fmt = *frmImgFmt;
    fmt.ResetDefaults();
    fmt.SetSizeMode(1);
    fmt.SetFormat(2);
    fmt.SetQuality(75);
    const bool large = frmTiView->cbSize->ItemIndex() != 0;
    fmt.TargetWidth = large ? 1280 : 640;
    fmt.TargetHeight = large ? 960 : 480;
    if (frmAutoSave)
        frmAutoSave->memo->Lines()->Clear();

    // The DCF block lives for this command only; the engine never keeps a
    // pointer to it past the command, whichever way the command ends.
    auto info = std::make_unique<DCF_Info>();
    *info = DCF_Info{};
    info->writeMakerNote = 1;
    g_ImageOpe->LetterboxColour = 0xFFFFFF;
    g_ImageOpe->DcfInfo = info.get();
    struct Release {
        ~Release() { g_ImageOpe->DcfInfo = nullptr; }
    } release;

    g_Flames->UpdateSelection();
    const int selected = std::max(g_Flames->selectedCount, 1);
    const std::string folder = frmTiView->TitleFolder;
    int written = 0;
    for (int i = 0; i < g_Flames->count; ++i) {
        if (!Selected(i))
            continue;
        info->makerValue = static_cast<uint8_t>(frmTiView->SliceLevel[i] & 0xFF);
        std::string path;
        FileName(folder + "\\TITLE000.TTL").NextFreeName(1, path);
        const std::string source = g_Flames->Item(i)->albumFile;
        bool ok = !path.empty() && WriteReplacing(path, [&](const std::string& out) {
            return g_ImageOpe->ExportImage(source, out);
        });
        Application->ProcessMessages();
        if (frmWait && frmWait->StopFlag == 1)
            ok = false;
        if (!ok) {
            SendToWait(WM_WAITCLOSE, 0, 0);
            ShowError(Handle(), Msg("MSG_SAVE_ERR"));
            return;
        }
        ++written;
        SendToWait(WM_WAITPROGRESS, static_cast<WPARAM>(written * 100 / selected), 0);
        if (frmAutoSave)
            frmAutoSave->AddLine(i + 1, FileName(path).GetName());
    }
    SendToWait(WM_WAITCLOSE, 0, 0);
    if (frmAutoSave)
        frmAutoSave->ShowModal();
}

// ---------------------------------------------------------------------------
// Multi Image

void TfrmMain::mnuMultiClick(TObject*) {
    if (!EnsureSelection() || !frmMltImg)
        return;
    frmMltImg->Show();
}

// ---------------------------------------------------------------------------
// E-mail

uint32_t TfrmMain::ReadMailCount() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, mailsend::kCountKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD value = 0, type = 0, size = sizeof value;
    const LONG r = RegQueryValueExA(key, mailsend::kCountValue, nullptr, &type,
                                    reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
        return 0;
    return value;
}

void TfrmMain::mnuMailClick(TObject*) {
    if (!EnsureSelection())
        return;
    // A count that no running sender stands behind is stale (senders ended
    // without counting themselves out) and keeps no sender from starting.
    if (mailsend::RunningSenders(ReadMailCount()) >= 3) {
        ShowError(Handle(), Msg("MSG_MAILOVER"));
        return;
    }
    Screen->SetCursor(crHourGlass);
    const std::string listFile = ProgramFolder + "IMG_LIST.DAT";
    const std::string program = ProgramFolder + "WYQ_KIVU.EXE";
    g_Flames->UpdateSelection();
    std::string lines;
    bool skipped = false;
    for (int i = 0; i < g_Flames->count; ++i) {
        if (!Selected(i))
            continue;
        const AlbumItem* item = g_Flames->Item(i);
        std::string file = item->albumFile;
        // Captures go as bitmaps; one whose bitmap cannot be made is left out
        // and said so, never listed under a name that holds nothing.
        if (item->formatCode >= 20) {
            const std::string bmp = FileName(file).GetPathNoExt() + ".bmp";
            if (!g_ImageOpe->ConvertToBmp(file, bmp, 0)) {
                skipped = true;
                continue;
            }
            file = bmp;
        }
        const std::string shortPath = ShortPath(file);
        if (shortPath.empty()) {
            skipped = true;
            continue;
        }
        lines += shortPath + "\r\n";
    }
    bool listed = !lines.empty();
    if (listed) {
        std::ofstream out(listFile, std::ios::binary | std::ios::trunc);
        out << lines;
        out.close();
        listed = static_cast<bool>(out);
    }
    Screen->SetCursor(crDefault);
    if (skipped)
        ShowError(Handle(), Msg("MSG_MAILSKIP"));
    if (lines.empty())
        return;
    if (!listed) {
        ShowError(Handle(), Msg("MSG_SAVE_ERR"));
        return;
    }
    const std::string parameters = "-f " + ShortPath(listFile);
    const INT_PTR r = Seams().ShellExecute(Handle(), "open", program, parameters, "", SW_HIDE);
    if (r <= 32)
        ShowError(Handle(), Msg("MSG_MAILERR"));
}
