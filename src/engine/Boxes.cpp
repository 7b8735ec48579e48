/*
 * Shows the program's message boxes through forms::Seams(), captioned with the application's
 * title, or an empty caption when there is no application object.
 */
#include "engine/Boxes.h"

#include "forms/Library.h"

namespace {
std::string Title() {
    return forms::Application ? forms::Application->Title() : std::string();
}
} // namespace

bool AskYesNo(HWND owner, const std::string& text) {
    return forms::Seams().MessageBox(owner, text, Title(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void ShowError(HWND owner, const std::string& text) {
    forms::Seams().MessageBox(owner, text, Title(), MB_OK | MB_ICONERROR);
}
