// The image engine: turns files into album pictures (numbered working copies
// with 100 x 75 thumbnails in the program folder), converts capture files to
// bitmaps, and scales, turns, letterboxes and writes pictures for export.
// Beside it, the program-wide waits and small file helpers of the same unit;
// the device layer uses the waits too, also on its worker threads.
#pragma once

#include "engine/Dcfdata.h"
#include "engine/Dv_file.h"
#include "engine/Frames.h"
#include "engine/ThumbPrefetch.h"
#include "engine/Yuv_file.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Processes the calling thread's pending window messages (through the
// application object) and sleeps in 10 ms steps until at least ms have passed
// on the program's clock; returns the milliseconds that passed.
DWORD WaitWithMessages(DWORD ms);

// How long WaitForFile and WaitForFileGone keep trying (10 s).
extern DWORD g_FileWaitLimitMs;
// True as soon as the path exists; false once the limit has passed. Tries
// every 20 ms, processing window messages meanwhile.
bool WaitForFile(const std::string& path);
// True as soon as the path no longer exists; false once the limit has passed.
bool WaitForFileGone(const std::string& path);

// Writes a file in place of another without putting the old one at risk: the
// writer gets a fresh name in the target's folder with the target's extension,
// and only what it wrote completely replaces the target. False (the target
// untouched, the partial file removed) when the writer or the replacement
// failed.
bool WriteReplacing(const std::string& target,
                    const std::function<bool(const std::string& path)>& write);

// The path when it names an existing folder, else the empty text.
std::string ExistingFolder(const std::string& path);

// The path a save command writes for the name chosen in its dialog: when the
// lower-cased extension differs from the default one (compared as they
// stand), the path without extension (cut at the name's first dot) + "." +
// the default extension; else the chosen path. "C:\a\my.trip.txt" with
// "qka" gives C:\a\my.qka; "photo.jpg" with "JPG" gives photo.JPG.
std::string SavePath(const std::string& chosen, const std::string& defaultExt);

// The file's last-write time. False when the file cannot be opened (time left
// as it was) or its information cannot be read (time zeroed).
bool GetFileWriteTime(const std::string& path, FILETIME& time);

// Album format codes beyond the imaging library's: capture formats.
constexpr int FormatDvStill = 257;
constexpr int FormatYuv = 273;

// What the image engine asks of the main window, which sets it up when it is
// created: its handle (an engine notifying it is the program-wide engine, the
// one held to the album's limit), the limit message, and the album's changed
// flag.
struct MainWindowLink {
    HWND handle = nullptr;
    std::function<void()> ShowFrameLimitMessage;
    std::function<void()> SetAlbumChanged;
};
extern MainWindowLink g_MainWindowLink;

// The export settings of the image format dialog, read by ExportImage.
struct ExportSettings {
    int Format = 0;   // 0 JPEG, 1 BMP, 2 DCF JPEG
    int Quality = 75; // JPEG quality 0..100
    int SizeMode = 0; // 0 keep the size, else fit into TargetWidth x TargetHeight
    int TargetWidth = 640;
    int TargetHeight = 480;
    int Rotation = 0;   // 0 none, 1 90 degrees clockwise, 2 counterclockwise
    int Correction = 0; // DV correction: 0 none, 1 field, 3 movement
};
// The settings in force (the image format dialog's); defaults when none.
extern ExportSettings* g_ExportSettings;

// Last-error codes of the engine.
enum ImageError : int {
    ieNone = 0,
    ieNoFile = 1,      // the file does not exist (or is a folder)
    ieUnreadable = 2,  // the picture can't be read or converted
    ieNoDiskSpace = 3, // too little free space for a capture's work files
    ieBitmapSave = 5,  // a bitmap could not be scaled or saved
    ieNoAlbumName = 6, // no free working name
    ieExportWrite = 7, // the export destination could not be written
    ieThumbnail = 8,   // the thumbnail could not be made
    ieAlbumFull = 9,   // the album holds 200 pictures
};

class CImageOpe {
public:
    // Working files go to the program folder, or to workFolder (ending with a
    // backslash) when one is given.
    explicit CImageOpe(HWND notifyWindow, const std::string& workFolder = {});
    ~CImageOpe();
    CImageOpe(const CImageOpe&) = delete;
    CImageOpe& operator=(const CImageOpe&) = delete;

    // Adds the file as the picture at the album index; the notify window gets
    // WM_IMAGEADDED (sent) and reads the facts below while handling it.
    bool AddImage(const std::string& path, int index);
    // How many pictures the file would add (0 when none or unreadable).
    int CountImages(const std::string& path);
    bool AddPicture(const std::string& path);
    bool AddDvStill(const std::string& path);
    bool AddYuv(const std::string& path);
    bool AddTitle(const std::string& path);
    // The first free working base (program folder + "yxv1" + three digits)
    // from start on; empty when none is free.
    std::string NewAlbumName(int start);
    // Writes the picture fitted into w x h (JPEG at quality 50 when the
    // destination's extension is "jpg", else BMP).
    bool SaveFitted(const std::string& destination, HGLOBAL image, int w, int h);
    // Writes the picture as SaveFitted does, resized to nw x nh when resize.
    bool SaveSized(const std::string& destination, HGLOBAL image, bool resize, int nw, int nh);
    // Deletes the plain files that match the mask (a full path whose name
    // may hold wildcards; a name alone means the program folder).
    bool DeleteMatchingFiles(const std::string& mask);

    // Conversion and export.
    bool ExportImage(const std::string& source, const std::string& destination);
    bool WriteDcfJpeg(const std::string& destination, HGLOBAL image, const DCF_Info* info,
                      int quality);
    bool MakeResizedCopy(const std::string& destination, const std::string& source, int boxWidth,
                         int boxHeight);
    bool ConvertToBmp(const std::string& source, const std::string& destination, int correction);
    static bool Resize(HGLOBAL image, HGLOBAL& out, int width, int height);
    // The thumbnail picture of a width x height JPEG file: decoded at the
    // smallest reduced scale that leaves twice the thumbnail's size, fitted
    // into 100 x 75. Null when it cannot be made. Safe on any thread.
    static HGLOBAL JpegThumbnail(const std::string& path, uint32_t width, uint32_t height);
    bool Rotate90(HGLOBAL image, HGLOBAL& out, int direction);
    bool FitIntoBox(HGLOBAL image, HGLOBAL& out, int boxWidth, int boxHeight, COLORREF colour);

    // Album files (ImageAlbum.cpp). The package of the album files in the
    // list's order (a null list fails); the album's changed flag is cleared
    // after a successful write.
    bool WriteAlbumPackage(const std::string& destination, const std::vector<std::string>* list);
    // Every picture of a package or an older album added at the album's end
    // (after the question whether to start a new album, when it holds
    // pictures).
    bool ImportAlbumPackage(const std::string& path);
    bool ImportOlderAlbum(const std::string& path);

    // Folder of the program file, with a trailing backslash.
    const std::string& ProgramFolder() const { return programFolder_; }
    HWND NotifyWindow() const { return notifyWindow_; }
    DV_FILE& DvFile() { return dv_; }
    YUV_FILE& YuvFile() { return yuv_; }

    // Facts of the last add, read by the notify window in WM_IMAGEADDED.
    int LastError = ieNone;
    int Width = 0;
    int Height = 0;
    int FormatCode = 0;
    int SliceLevel = NoSliceLevel;
    std::string AlbumFile;
    std::string Extension;
    std::string ThumbnailFile;
    FILETIME SourceTime{};
    uint32_t FileSize = 0;
    std::string TimeCode;
    // Export: border colour of FitIntoBox (red in the low byte) and the DCF
    // information of a DCF export (none: null).
    COLORREF LetterboxColour = 0;
    const DCF_Info* DcfInfo = nullptr;
    int TargetIndex = 0;
    // Thumbnails made ahead for the list being loaded (none: null).
    ThumbnailPrefetch* Prefetch = nullptr;
    // A list load begins or ends, or New empties the album during one: the
    // album numbers noted for it go (the next add of a load reads the program
    // folder anew).
    void ForgetAlbumNumbers() { numbers_ = {}; }

private:
    bool AlbumFull();
    bool Finish();
    // The album working name of a number, without extension:
    // program folder + "yxv1" + three digits.
    std::string AlbumBase(int n) const;
    // Whether an album number is taken: no file of its base may exist.
    bool NumberTaken(int n);
    // While a list is loaded (a prefetch is in force) the program folder is
    // read for the taken album numbers once, not at every add: the numbers
    // the adds then take are noted (the files of the number last given out
    // are looked for by name).
    struct AlbumNumbers {
        const ThumbnailPrefetch* list = nullptr; // the load the numbers are for
        std::vector<bool> taken;
        int given = -1; // the number last given out, its files not yet looked for
    };
    AlbumNumbers numbers_;
    bool CaptureNames(const std::string& path, std::string& tempBitmap);
    bool CopyCapture(const std::string& path);
    bool EndCaptureAdd(HGLOBAL image, const std::string& tempBitmap, bool ok);
    bool RestoreFullHeight(HGLOBAL& image, const std::string& bitmap);
    HGLOBAL LoadSource(const std::string& source, int correction);
    static bool Resample(HGLOBAL image, HGLOBAL& out, int width, int height, int cutWidth,
                         int cutHeight);

    HWND notifyWindow_;
    std::string programFolder_;
    DV_FILE dv_;
    YUV_FILE yuv_;
};
