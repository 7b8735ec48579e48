/*
 * Shows the system open, save and colour dialogs and copies the user's choice back into the dialog
 * objects' properties. Execute hands the dialog to Seams().ExecuteDialog, and each ExecuteSystem
 * fills the system structure from the properties. TOpenDialog and TSaveDialog share Run, which
 * reads the file buffer through FileDialogPaths and keeps the results in files_ and FileName.
 * Properties change only when the system call succeeds.
 */
#include "forms/Dialogs.h"

#include "forms/DialogResult.h"

#include "forms/Forms.h"
#include "forms/Seams.h"

#include <commdlg.h>

#include <vector>

namespace forms {

bool TCommonDialog::Execute() {
    return Seams().ExecuteDialog(*this);
}

HWND TCommonDialog::OwnerWindow() const {
    return OwnerFor(this);
}

bool TOpenDialog::Run(bool save) {
    std::string filter = Filter;
    // Bars become zeros and two more zeros end the list, so "Text|*.txt" becomes
    // "Text\0*.txt\0\0".
    for (char& c : filter)
        if (c == '|')
            c = '\0';
    filter.push_back('\0');
    filter.push_back('\0');
    std::vector<char> buffer(64 * 1024, '\0');
    // The buffer starts all zeros and the copy leaves at least its last two bytes untouched, so a
    // proposed name always stays zero-ended.
    FileName.copy(buffer.data(), std::min(FileName.size(), buffer.size() - 2));
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = OwnerWindow();
    ofn.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(FilterIndex);
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = InitialDir.empty() ? nullptr : InitialDir.c_str();
    ofn.lpstrTitle = Title.empty() ? nullptr : Title.c_str();
    ofn.lpstrDefExt = DefaultExt.empty() ? nullptr : DefaultExt.c_str();
    // OFN_NOCHANGEDIR is set whatever Options hold, so the process's current folder is kept.
    ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
    if (Options & ofHideReadOnly)
        ofn.Flags |= OFN_HIDEREADONLY;
    if (Options & ofAllowMultiSelect)
        ofn.Flags |= OFN_ALLOWMULTISELECT;
    if (Options & ofOverwritePrompt)
        ofn.Flags |= OFN_OVERWRITEPROMPT;
    if (Options & ofPathMustExist)
        ofn.Flags |= OFN_PATHMUSTEXIST;
    if (Options & ofFileMustExist)
        ofn.Flags |= OFN_FILEMUSTEXIST;
    if (Options & ofEnableSizing)
        ofn.Flags |= OFN_ENABLESIZING;
    BOOL ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    if (!ok)
        return false;
    // FilterIndex is updated only after a success, so a cancelled dialog leaves it unchanged.
    FilterIndex = static_cast<int>(ofn.nFilterIndex);
    files_.Clear();
    // Only an open dialog asked for multi-selection is read as folder plus names; a save dialog is
    // always read as one path.
    for (const std::string& path :
         FileDialogPaths(buffer.data(), buffer.size(), ofn.nFileOffset,
                         !save && (ofn.Flags & OFN_ALLOWMULTISELECT) != 0))
        files_.Add(path);
    // A success that yields no readable path still counts as not chosen.
    if (files_.Count() == 0)
        return false;
    FileName = files_[0];
    return true;
}

bool TOpenDialog::ExecuteSystem() {
    return Run(false);
}

bool TSaveDialog::ExecuteSystem() {
    return Run(true);
}

bool TColorDialog::ExecuteSystem() {
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = OwnerWindow();
    cc.rgbResult = ColorToRGB(Color);
    // custom_ is a member, so the 16 custom colours persist between runs of the same TColorDialog.
    cc.lpCustColors = custom_;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColorA(&cc))
        return false;
    Color = static_cast<TColor>(cc.rgbResult);
    return true;
}

} // namespace forms
