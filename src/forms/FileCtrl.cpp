/*
 * Lists every drive letter the system reports as present, in lower case with a colon, and appends
 * the volume label in brackets for fixed, network and RAM drives. BuildList reads the chosen
 * letter before the items are replaced and selects it again afterwards, so a rebuild keeps the
 * choice while that drive is still listed. Drive and SetDrive both match on the first character of
 * an item.
 */
#include "forms/FileCtrl.h"

#include <cctype>

namespace forms {

TDriveComboBox::TDriveComboBox(TComponent* AOwner) : TComboBox(AOwner) {
    Style = csDropDownList;
    BuildList();
}

void TDriveComboBox::BuildList() {
    char current = Drive();
    // No "insert a disk" box for empty removable drives.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    DWORD drives = GetLogicalDrives();
    TStringList list;
    // Bit i of the mask stands for letter 'a' + i; a mask of 0x5 gives "a:" and "c:".
    for (int i = 0; i < 26; ++i) {
        if (!(drives & (1u << i)))
            continue;
        std::string item(1, static_cast<char>('a' + i));
        item += ':';
        std::string root = item + "\\";
        UINT type = GetDriveTypeA(root.c_str());
        // Only these drive types are asked for a label; removable and optical drives stay as bare
        // letters.
        if (type == DRIVE_FIXED || type == DRIVE_REMOTE || type == DRIVE_RAMDISK) {
            char label[MAX_PATH + 1] = {};
            if (GetVolumeInformationA(root.c_str(), label, sizeof label, nullptr, nullptr, nullptr,
                                      nullptr, 0) &&
                label[0])
                item += std::string(" [") + label + "]";
        }
        list.Add(item);
    }
    SetErrorMode(oldMode);
    Items()->Assign(list);
    // If the earlier drive is gone, SetDrive finds no item and changes nothing; with no earlier
    // choice, the first item is picked.
    if (current)
        SetDrive(current);
    else if (Items()->Count() > 0)
        SetItemIndex(0);
}

char TDriveComboBox::Drive() const {
    int i = ItemIndex();
    auto* self = const_cast<TDriveComboBox*>(this);
    if (i < 0 || i >= self->Items()->Count())
        return '\0';
    return self->Items()->Get(i)[0];
}

void TDriveComboBox::SetDrive(char letter) {
    // Items are built in lower case, so 'C' becomes 'c' to match "c: [..]".
    char l = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    for (int i = 0; i < Items()->Count(); ++i)
        if (Items()->Get(i)[0] == l) {
            SetItemIndex(i);
            return;
        }
}

} // namespace forms
