// The selected album pictures as a shell file list (CF_HDROP): the block that
// the clipboard commands and the file drag hand to other programs.
#pragma once

#include <windows.h>

// 1 while the program's own drag of album pictures runs (the album window
// then refuses drops).
extern BYTE OwnDragActive;

// A DROPFILES block (movable global memory, 8-bit paths in album order, each
// ended by a zero byte, one more zero at the end) naming the album files of
// the selected items. Pictures in capture formats are listed as ".bmp" files
// converted beside their album files; one whose conversion fails is left out,
// so that every listed file exists. Null when nothing is selected, nothing
// could be listed or memory is short. The caller owns the block.
HGLOBAL BuildDropFiles();
