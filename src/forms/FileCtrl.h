// The drive combo box.
#pragma once

#include "forms/StdCtrls.h"

namespace forms {

// A drop-down list of the drives ("a:", "c: [SYSTEM]"); Drive is the chosen
// drive's letter in lower case.
class TDriveComboBox : public TComboBox {
public:
    explicit TDriveComboBox(TComponent* AOwner);
    char Drive() const;
    // Selects the drive of that letter (either case) when it is in the list.
    void SetDrive(char letter);
    // Builds the list again from the drives present now.
    void BuildList();
};

} // namespace forms
