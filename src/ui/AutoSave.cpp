/*
 * Builds the Auto Save Result dialog in code: a read-only scrolling memo above a single OK button.
 * When a language table is loaded, FormCreate swaps in its caption and the three texts around each
 * line. AddLine then appends one sentence per saved picture.
 */
#include "ui/AutoSave.h"

#include "engine/Lang.h"

#include <cstdio>

using namespace forms;

TfrmAutoSave* frmAutoSave = nullptr;

TfrmAutoSave::TfrmAutoSave(TComponent* AOwner) : TForm(AOwner) {
    Name = "frmAutoSave";
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    Position = poMainFormCenter;
    SetClientSize(320, 214);
    SetCaption("Auto Save Result");

    memo = new TMemo(this);
    memo->Name = "memo";
    memo->ScrollBars = ssVertical;
    memo->AutoSelect = false;
    memo->SetReadOnly(true);
    memo->SetParent(this);
    memo->SetBounds(8, 8, 304, 160);

    btnOk = new TButton(this);
    btnOk->Name = "btnOk";
    btnOk->SetParent(this);
    btnOk->SetBounds(122, 180, 75, 25);
    btnOk->SetCaption("OK");
    btnOk->SetDefault(true);
    btnOk->Cancel = true;

    SetActiveControl(btnOk);
    btnOk->OnClick = Bind(this, &TfrmAutoSave::btnOkClick);
    OnCreate = Bind(this, &TfrmAutoSave::FormCreate);
}

void TfrmAutoSave::FormCreate(TObject*) {
    // Without a language table, the English defaults from the header stay.
    if (!g_Lang)
        return;
    g_Lang->ApplyToForm(this);
    SetCaption(g_Lang->GetText("TI_AUTOSAVE"));
    Text1 = g_Lang->GetText("MSG_AUTOSAVE1");
    Text2 = g_Lang->GetText("MSG_AUTOSAVE2");
    Text3 = g_Lang->GetText("MSG_AUTOSAVE3");
}

void TfrmAutoSave::AddLine(int number, const std::string& name) {
    char digits[16];
    // The number is zero-padded to at least three digits: 7 becomes 007 and 1234 stays 1234.
    // Sixteen bytes hold any int.
    std::snprintf(digits, sizeof digits, "%03d", number);
    memo->Lines()->Add(Text1 + digits + Text2 + name + Text3);
}

void TfrmAutoSave::btnOkClick(TObject*) {
    Close();
}
