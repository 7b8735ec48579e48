/*
 * Fills the Image Properties dialog for one album item: FormShow looks the item up by AlbumIndex
 * in g_Flames and writes its width, height, format name, file size, DV time code and source file
 * time into six label rows built in the constructor. Three free helpers turn raw values into text:
 * a format code into a name, a byte count into B, KB or MB with one decimal, and a file time into
 * the user's local short date and time. FormCreate translates the form and keeps the caption that
 * each show extends.
 */
#include "ui/ImgProp.h"

#include "engine/Frames.h"
#include "engine/Image.h"
#include "engine/Lang.h"

#include <cstdio>
#include <cstring>

using namespace forms;

TfrmImgProp* frmImgProp = nullptr;

std::string ImageFormatName(int formatCode, const std::string& unknown) {
    // Codes are grouped by range; any code outside them and outside the two named constants yields
    // the caller's unknown text.
    if (formatCode >= 1 && formatCode <= 3)
        return "BMP";
    if (formatCode >= 4 && formatCode <= 5)
        return "JPEG";
    if (formatCode >= 6 && formatCode <= 7)
        return "GIF";
    if (formatCode >= 8 && formatCode <= 14)
        return "TIFF";
    if (formatCode == 15)
        return "PNG";
    if (formatCode >= 16 && formatCode <= 18)
        return "FPX";
    if (formatCode == 19)
        return "PCX";
    if (formatCode == FormatDvStill)
        return "DV";
    if (formatCode == FormatYuv)
        return "YUV";
    return unknown;
}

std::string FileSizeText(uint32_t n) {
    char text[32];
    // Up to 1024 bytes print as bytes. The digit after the point is the remainder in tenths,
    // truncated and capped at 9: 1536 gives 1.5KB, 2047 gives 1.9KB, and 1048576 prints as
    // 1024.0KB.
    if (n <= 1024) {
        std::snprintf(text, sizeof text, "%luB", static_cast<unsigned long>(n));
    } else if (n <= 1048576) {
        unsigned long d = (n % 1024) / 102;
        std::snprintf(text, sizeof text, "%lu.%luKB", static_cast<unsigned long>(n / 1024),
                      d > 9 ? 9 : d);
    } else {
        unsigned long d = (n % 1048576) / 104857;
        std::snprintf(text, sizeof text, "%lu.%luMB", static_cast<unsigned long>(n / 1048576),
                      d > 9 ? 9 : d);
    }
    return text;
}

std::string LocalFileTimeText(const FILETIME& time) {
    FILETIME local{};
    SYSTEMTIME st{};
    // If either conversion fails, the result is an empty string.
    if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &st))
        return std::string();
    // Zeroed buffers leave a part empty if its format call fails.
    char date[128] = {}, clock[128] = {};
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, sizeof date);
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, clock, sizeof clock);
    return std::string(date) + " " + clock;
}

TfrmImgProp::TfrmImgProp(TComponent* AOwner) : TForm(AOwner) {
    Name = "frmImgProp";
    SetCaption("Image Properties");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    Position = poMainFormCenter;
    HorzScrollBar()->SetVisible(false);
    VertScrollBar()->SetVisible(false);
    // The file date row is shown: the bevel and the button make room for it
    // below the time code.
    SetClientSize(278, 199);

    Bevel1 = new TBevel(this);
    Bevel1->Name = "Bevel1";
    Bevel1->SetBounds(5, 10, 266, 146);
    Bevel1->SetParent(this);

    // The rows: a caption right-aligned before its value.
    struct Row {
        TLabel** caption;
        const char* name;
        const char* text;
        TLabel** value;
        const char* valueName;
        int left, width;
    };
    // Rows stand 20 pixels apart from y 25, so the six end at 125 inside the bevel; the file date
    // value gets 150 pixels.
    const Row rows[] = {
        {&lblWidth, "lblWidth", "Width", &lblWidthV, "lblWidthV", 120, 140},
        {&lblHeight, "lblHeight", "Height", &lblHeightV, "lblHeightV", 120, 140},
        {&lblFormat, "lblFormat", "Original Format", &lblTypeV, "lblTypeV", 120, 140},
        {&lblFSize, "lblFSize", "File Size", &lblFSizeV, "lblFSizeV", 120, 140},
        {&lblTimecode, "lblTimecode", "Timecode", &lblTimecodeV, "lblTimecodeV", 120, 140},
        {&lblFileTime, "lblFileTime", "File Date/Time", &lblFileTimeV, "lblFileTimeV", 120, 150},
    };
    int top = 25;
    for (const Row& r : rows) {
        *r.caption = NewLabel(r.name, r.text, 10, top, 100, taRightJustify);
        *r.value = NewLabel(r.valueName, "000", r.left, top, r.width, taLeftJustify);
        top += 20;
    }

    btnOk = new TButton(this);
    btnOk->Name = "btnOk";
    btnOk->SetCaption("OK");
    btnOk->SetDefault(true);
    btnOk->SetBounds(101, 167, 71, 21);
    btnOk->SetParent(this);

    OnCreate = Bind(this, &TfrmImgProp::FormCreate);
    OnShow = Bind(this, &TfrmImgProp::FormShow);
    btnOk->OnClick = Bind(this, &TfrmImgProp::btnOkClick);
}

TLabel* TfrmImgProp::NewLabel(const char* name, const char* caption, int left, int top, int width,
                              TAlignment alignment) {
    auto* label = new TLabel(this);
    label->Name = name;
    // AutoSize off keeps the fixed width, so right-justified captions end at x 110 and values
    // start at 120.
    label->SetAutoSize(false);
    label->SetAlignment(alignment);
    label->SetCaption(caption);
    label->SetBounds(left, top, width, 13);
    label->SetParent(this);
    return label;
}

void TfrmImgProp::FormCreate(TObject*) {
    if (g_Lang) {
        g_Lang->ApplyToForm(this);
        SetCaption(g_Lang->GetText("TI_IMGPROP"));
        UnknownText = g_Lang->GetText("LBL_UN");
        NoneText = g_Lang->GetText("LBL_NONE");
    }
    // Taken after translation, so each show appends the image number to the translated title.
    BaseCaption = Caption();
}

void TfrmImgProp::FormShow(TObject*) {
    char number[16];
    // AlbumIndex counts from 0 and shows from 1 with three digits: index 6 gives 007.
    std::snprintf(number, sizeof number, "%03d ", AlbumIndex + 1);
    SetCaption(BaseCaption + " [ Image" + number + " ]");
    const AlbumItem* item = g_Flames ? g_Flames->Item(AlbumIndex) : nullptr;
    // Without an item, the labels keep their previous values.
    if (!item)
        return;
    lblWidthV->SetCaption(std::to_string(item->width));
    lblHeightV->SetCaption(std::to_string(item->height));
    lblTypeV->SetCaption(ImageFormatName(item->formatCode, UnknownText));
    lblFSizeV->SetCaption(FileSizeText(item->fileSize));
    // Only DV stills carry a time code; strnlen bounds it by the field size because it may fill
    // the field without a terminator.
    lblTimecodeV->SetCaption(item->formatCode == FormatDvStill
                                 ? std::string(item->timeCode,
                                               strnlen(item->timeCode, sizeof item->timeCode))
                                 : NoneText);
    lblFileTimeV->SetCaption(LocalFileTimeText(item->sourceTime));
}

void TfrmImgProp::btnOkClick(TObject*) {
    Close();
}
