// Common dialogs (open, save, colour); Execute goes through the dialog seam.
#pragma once

#include "forms/Classes.h"
#include "forms/Graphics.h"

#include <string>

namespace forms {

class TCommonDialog : public TComponent {
public:
    explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}
    // Shows the dialog (through Seams().ExecuteDialog); true when chosen.
    bool Execute();
    // The real system dialog (what the production seam calls).
    virtual bool ExecuteSystem() = 0;
    // The window the system dialog belongs to: the form the dialog lies on
    // (OwnerFor), never whichever window is active.
    HWND OwnerWindow() const;
};

enum TOpenOption : unsigned {
    ofReadOnly = 1,
    ofOverwritePrompt = 2,
    ofHideReadOnly = 4,
    ofNoChangeDir = 8,
    ofAllowMultiSelect = 16,
    ofPathMustExist = 32,
    ofFileMustExist = 64,
    ofEnableSizing = 128,
    ofNoValidate = 256
};
using TOpenOptions = unsigned;

class TOpenDialog : public TCommonDialog {
public:
    explicit TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
    bool ExecuteSystem() override;

    std::string Title;
    std::string InitialDir; // empty: the dialog's own default folder
    std::string FileName;
    // "Text|pattern|Text|pattern".
    std::string Filter;
    int FilterIndex = 1;
    std::string DefaultExt;
    TOpenOptions Options = ofHideReadOnly | ofEnableSizing;
    // The chosen files (full paths); one entry unless multi-select chose more.
    TStringList* Files() { return &files_; }

protected:
    bool Run(bool save);

private:
    TStringList files_;
};

class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}
    bool ExecuteSystem() override;
};

class TColorDialog : public TCommonDialog {
public:
    explicit TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
    bool ExecuteSystem() override;
    TColor Color = clBlack;

private:
    COLORREF custom_[16] = {};
};

} // namespace forms
