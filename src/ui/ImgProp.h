// The Image Properties dialog: width, height, original format, file size,
// time code (DV stills) and source file time of one album picture. The main
// window sets the album index and shows it modally; nothing is changed.
#pragma once

#include "forms/Library.h"

#include <windows.h>

#include <cstdint>
#include <string>

// The format name of an album format code; the unknown text for codes that
// have none.
std::string ImageFormatName(int formatCode, const std::string& unknown);
// A file size as B (up to 1024), KB (up to 1 MB) or MB, with one truncated
// decimal of at most 9.
std::string FileSizeText(uint32_t size);
// The local date and time of a file time in the user's short date and time
// formats, joined by a blank.
std::string LocalFileTimeText(const FILETIME& time);

class TfrmImgProp : public forms::TForm {
public:
    explicit TfrmImgProp(forms::TComponent* AOwner);

    forms::TBevel* Bevel1;
    forms::TLabel* lblWidth;
    forms::TLabel* lblWidthV;
    forms::TLabel* lblHeight;
    forms::TLabel* lblHeightV;
    forms::TLabel* lblFormat;
    forms::TLabel* lblTypeV;
    forms::TLabel* lblFSize;
    forms::TLabel* lblFSizeV;
    forms::TLabel* lblTimecode;
    forms::TLabel* lblTimecodeV;
    forms::TLabel* lblFileTime;
    forms::TLabel* lblFileTimeV;
    forms::TButton* btnOk;

    std::string UnknownText;
    std::string NoneText;
    std::string BaseCaption;
    // The album index of the picture shown (0-based), set by the caller.
    int32_t AlbumIndex = 0;

    void FormCreate(forms::TObject* Sender);
    void FormShow(forms::TObject* Sender);
    void btnOkClick(forms::TObject* Sender);

private:
    forms::TLabel* NewLabel(const char* name, const char* caption, int left, int top, int width,
                            forms::TAlignment alignment);
};

extern TfrmImgProp* frmImgProp;
