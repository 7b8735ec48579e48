// The Auto Save Result dialog: the list of pictures an unattended run wrote.
#pragma once

#include "forms/Library.h"

#include <string>

class TfrmAutoSave : public forms::TForm {
public:
    explicit TfrmAutoSave(forms::TComponent* AOwner);

    forms::TButton* btnOk;
    forms::TMemo* memo;

    // The texts around the number and the name of a line.
    std::string Text1 = "Picture ";
    std::string Text2 = " was saved as ";
    std::string Text3 = ".";

    // One line: Text1 + number as three digits + Text2 + name + Text3. The
    // commands clear memo->Lines() before a run.
    void AddLine(int number, const std::string& name);

    void FormCreate(forms::TObject* Sender);
    void btnOkClick(forms::TObject* Sender);
};

extern TfrmAutoSave* frmAutoSave;
