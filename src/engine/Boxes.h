// The program's message boxes: the application title is their caption, and
// each belongs to the window given.
#pragma once

#include <windows.h>

#include <string>

// A question with Yes and No (question icon); true only when the user
// answered Yes. Whatever else comes back (No, or a box that could not be
// shown or was cancelled) is taken as No: the question's action is not done.
bool AskYesNo(HWND owner, const std::string& text);
// An error box with the error icon and OK.
void ShowError(HWND owner, const std::string& text);
