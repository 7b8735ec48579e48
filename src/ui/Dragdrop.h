// Files dropped on the album window or pasted from the clipboard: the names of
// the latest file list read, shared by the Paste command and the drop target.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

// The names of the latest file list read, in the list's order.
extern std::vector<std::string> DroppedNames;

// Clears DroppedNames, then appends each name of the file-list handle in its
// order; returns the number of names (0 for a null handle or an empty list).
int ReadDroppedFiles(HDROP drop);
