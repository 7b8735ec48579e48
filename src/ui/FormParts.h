// Small pieces shared by the dialogs that build their components in code.
#pragma once

#include "forms/Library.h"

namespace formparts {

// A component of the form, named and placed on its parent.
template <class T>
T* Make(forms::TForm* form, forms::TWinControl* parent, const char* name, int left, int top,
        int width, int height) {
    T* c = new T(form);
    c->Name = name;
    c->SetParent(parent);
    c->SetBounds(left, top, width, height);
    return c;
}

// The dialog's "OK" (default) and "Cancel" buttons, side by side from left.
inline void MakeOkCancel(forms::TForm* form, forms::TButton*& ok, forms::TButton*& cancel,
                         int left, int top) {
    ok = Make<forms::TButton>(form, form, "btnOk", left, top, 75, 25);
    ok->SetCaption("OK");
    ok->SetDefault(true);
    cancel = Make<forms::TButton>(form, form, "btnCancel", left + 84, top, 75, 25);
    cancel->SetCaption("Cancel");
    cancel->Cancel = true;
}

// Closes a dialog that was accepted: a modal run ends with mrOk.
inline void CloseAccepted(forms::TForm* form) {
    if (form->Modal())
        form->ModalResult = forms::mrOk;
    else
        form->Close();
}

} // namespace formparts
