/*
 * Adds pictures and capture files to an album kept as numbered files in a program folder, and
 * converts and exports those files. AddImage picks a path by file extension. It imports packages,
 * adds DV or YUV captures (copy, convert to a temporary bitmap, thumbnail), adds titles, or calls
 * AddPicture, which copies or re-saves the source as "yxv1" plus three digits plus an extension
 * and writes a "TN.bmp" thumbnail fitted to 100x75. NewAlbumName picks the lowest free number and
 * keeps one folder scan per Prefetch list in numbers_. Results come back through LastError, Width,
 * Height, FormatCode and the file name members, and a successful add ends in Finish. The
 * conversion helpers hand back new handles that the caller frees, and ExportImage chains them
 * according to ExportSettings.
 */
#include "engine/Image.h"

#include "engine/ExifRead.h"
#include "engine/Frames.h"
#include "engine/Messages.h"
#include "engine/Profile.h"
#include "forms/Library.h"
#include "imaging/Imaging.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <vector>

// Holds the main window's handle and optional callbacks; AlbumFull compares notifyWindow_ with the
// handle, and Finish and AlbumFull call the callbacks only when they are set.
MainWindowLink g_MainWindowLink;
// While this is null, ExportImage uses a static default-constructed ExportSettings.
ExportSettings* g_ExportSettings = nullptr;

int AlbumItemCount();

namespace {

// One empty string, passed for every text argument of the Img* calls.
const char kEmpty[] = "";

std::string Lower(const std::string& s) {
    return forms::AnsiLowerCase(s);
}

// Clears attributes such as read-only, so that a later overwrite or delete of the file is not
// refused.
void SetNormal(const std::string& path) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The delete's result is ignored, so a missing file is not an error.
void DeleteNormal(const std::string& path) {
    SetNormal(path);
    DeleteFileA(path.c_str());
}

// A null handle gives false without calling ImgInfo.
bool ImageInfo(HGLOBAL image, ImgInfoRecord& info) {
    return image && ImgInfo(image, &info) != 0;
}

// Reading to the end sets eof and fail, so only bad() counts as failure; an empty file gives true
// with no bytes.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

// The part of a JPEG file from its first quantisation table on.
bool FromFirstDqt(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& part) {
    // The search starts at 2 to step over the start-of-image marker. For bytes FF D8 FF DB ..., i
    // is 2 and the part begins at FF DB. When no table is found, part is emptied.
    for (size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDB) {
            part.assign(jpeg.begin() + static_cast<std::ptrdiff_t>(i), jpeg.end());
            return true;
        }
    }
    part.clear();
    return false;
}

// For example 7 gives "007"; numbers of more than three digits come out longer, up to the 7
// characters the buffer holds.
std::string ThreeDigits(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", n);
    return buf;
}

// Frees a selection pair.
void FreeSelection(HGLOBAL (&s)[2]) {
    // Each slot is nulled, so a second call on the same pair frees nothing twice.
    for (HGLOBAL& h : s) {
        if (h)
            ImgFree(h);
        h = nullptr;
    }
}

// The size of an iw x ih picture fitted into w x h the way the saved copies
// and thumbnails are; false when the picture already fits exactly.
bool FittedSize(uint32_t iw, uint32_t ih, int w, int h, uint32_t& nw, uint32_t& nh) {
    // The wider-than-4:3 test is fixed and does not follow the box's own ratio. Example: 640x480
    // into 100x75 gives 1920 > 1920 false, so nh = 75 and nw = 640*75/480 = 100. Example: 1000x500
    // gives 3000 > 2000, so nw = 100 and nh = 50. A side that rounds to 0 becomes 1.
    nw = iw;
    nh = ih;
    const bool unchanged =
        (iw == uint32_t(w) && ih <= uint32_t(h)) || (iw <= uint32_t(w) && ih == uint32_t(h));
    if (unchanged)
        return false;
    if (uint64_t(iw) * 3 > uint64_t(ih) * 4) {
        nw = uint32_t(w);
        nh = static_cast<uint32_t>(uint64_t(ih) * uint32_t(w) / iw);
    } else {
        nh = uint32_t(h);
        nw = static_cast<uint32_t>(uint64_t(iw) * uint32_t(h) / ih);
    }
    if (nw == 0)
        nw = 1;
    if (nh == 0)
        nh = 1;
    return true;
}

// A width x height JPEG loaded for its thumbnail: at the smallest reduced
// scale that leaves twice the thumbnail's size (its resampling rows
// included) to average from. The thumbnail's size comes back, and whether
// the picture must be resized to it.
HGLOBAL LoadThumbnailSource(const std::string& path, uint32_t width, uint32_t height, uint32_t& nw,
                            uint32_t& nh, bool& resize) {
    // Example: a 4000x3000 JPEG gives a 100x75 thumbnail, so the load asks for at least 200 x
    // (75+1)*2 = 152.
    resize = FittedSize(width, height, 100, 75, nw, nh);
    return ImgLoadAtLeast(path.c_str(), int(nw) * 2, (int(nh) + 1) * 2);
}

// Shows the hourglass for the lifetime of the object, so ExportImage restores the default cursor
// on every return path.
struct CursorScope {
    CursorScope() { forms::Screen->SetCursor(forms::crHourGlass); }
    ~CursorScope() { forms::Screen->SetCursor(forms::crDefault); }
};

} // namespace

// Names are appended straight onto programFolder_, so a given work folder must already end in a
// separator; an empty one becomes the executable's folder plus "\".
CImageOpe::CImageOpe(HWND notifyWindow, const std::string& workFolder)
    : notifyWindow_(notifyWindow),
      programFolder_(workFolder.empty() ? ExecutableDir() + "\\" : workFolder) {}

// Removes the conversion bitmap that LoadSource uses, in case one was left behind.
CImageOpe::~CImageOpe() {
    DeleteNormal(programFolder_ + "tmp.bmp");
}

// ---------------------------------------------------------------- adding

bool CImageOpe::AddImage(const std::string& path, int index) {
    // Resets the per-add state; TargetIndex is the slot the picture is meant for, and both
    // AlbumFull and Finish read it.
    SliceLevel = NoSliceLevel;
    LastError = ieNone;
    TargetIndex = index;
    if (!FileName(path).Exists()) {
        LastError = ieNoFile;
        return false;
    }
    // The comparison uses the lower-cased extension; any extension not listed is treated as an
    // ordinary picture file.
    const std::string ext = Lower(FileName(path).GetExt());
    if (ext == "qka")
        return ImportAlbumPackage(path);
    if (ext == "wta")
        return ImportOlderAlbum(path);
    if (ext == "dvf")
        return AddDvStill(path);
    if (ext == "yuv")
        return AddYuv(path);
    if (ext == "ttl")
        return AddTitle(path);
    return AddPicture(path);
}

bool CImageOpe::AlbumFull() {
    // A picture for a slot inside the list (one a paste or drop opened) does
    // not make the album grow: only an add at its end meets the limit.
    if (AlbumItemCount() < MaxAlbumItems || TargetIndex < AlbumItemCount() || !notifyWindow_ ||
        notifyWindow_ != g_MainWindowLink.handle)
        return false;
    if (g_MainWindowLink.ShowFrameLimitMessage)
        g_MainWindowLink.ShowFrameLimitMessage();
    LastError = ieAlbumFull;
    return true;
}

// Always returns true, so "ok && Finish()" yields ok and announces only successes; SendMessageA
// blocks until the window has handled WM_IMAGEADDED, whose WPARAM carries the target slot.
bool CImageOpe::Finish() {
    if (g_MainWindowLink.SetAlbumChanged)
        g_MainWindowLink.SetAlbumChanged();
    if (notifyWindow_)
        SendMessageA(notifyWindow_, WM_IMAGEADDED, static_cast<WPARAM>(TargetIndex), 0);
    return true;
}

namespace {

// The album number a program-folder file holds: its name is "yxv1", three
// digits and then "TN.bmp" (the thumbnail) or an extension (the album file).
// -1 for any other name.
int AlbumNumberOf(const std::string& fileName) {
    // Example: "YXV1007TN.BMP" lowers to digits "007" and rest "tn.bmp", giving 7; "yxv1007.jpg"
    // gives 7; "yxv1007x.bmp" gives -1. The size check makes sure rest is not empty.
    const std::string name = Lower(fileName);
    if (name.size() < 8 || name.compare(0, 4, "yxv1") != 0)
        return -1;
    for (size_t i = 4; i < 7; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return -1;
    const std::string rest = name.substr(7);
    if (rest != "tn.bmp" && rest[0] != '.')
        return -1;
    return std::stoi(name.substr(4, 3));
}

} // namespace

// For example 7 gives programFolder_ + "yxv1007".
std::string CImageOpe::AlbumBase(int n) const {
    return programFolder_ + "yxv1" + ThreeDigits(n);
}

bool CImageOpe::NumberTaken(int n) {
    // A number is free only when no file of its base exists at all: a
    // picture whose thumbnail is missing still owns its album file.
    bool taken = false;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((AlbumBase(n) + "*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        // The loop stops at the first matching name that parses to n. A file such as
        // "yxv1007old.txt" also matches the mask but does not count.
        do
            taken = AlbumNumberOf(fd.cFileName) == n;
        while (!taken && FindNextFileA(h, &fd));
        FindClose(h);
    }
    return taken;
}

std::string CImageOpe::NewAlbumName(int start) {
    // Without a list being loaded, numbers are tried one at a time from start, at one folder
    // search each. Start is clamped to 0, there are only three-digit numbers, and an empty result
    // means all 1000 are taken.
    if (!Prefetch) {
        for (int n = start < 0 ? 0 : start; n < 1000; ++n)
            if (!NumberTaken(n))
                return AlbumBase(n);
        return {};
    }
    const auto exists = [](const std::string& path) {
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    // numbers_ caches, for one Prefetch list, which numbers are taken and which number was given
    // out last; a new list forces a fresh scan.
    if (numbers_.list != Prefetch) {
        // One reading of the folder for the whole list.
        numbers_ = {Prefetch, std::vector<bool>(1000, false), -1};
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((programFolder_ + "yxv1*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                const int n = AlbumNumberOf(fd.cFileName);
                if (n >= 0)
                    numbers_.taken[static_cast<size_t>(n)] = true;
            } while (FindNextFileA(h, &fd));
            FindClose(h);
        }
    } else if (numbers_.given >= 0) {
        // The add that took the last number made its files, or failed first.
        const std::string base = AlbumBase(numbers_.given);
        // So a number whose add failed before writing any file is handed out again, while one that
        // left a thumbnail, its album file or any other file of its base stays marked.
        numbers_.taken[static_cast<size_t>(numbers_.given)] =
            exists(base + "TN.bmp") ||
            (AlbumFile.compare(0, base.size(), base) == 0 && exists(AlbumFile)) ||
            NumberTaken(numbers_.given);
    }
    // Cleared before the search, so a call that finds no free number leaves nothing to re-check
    // next time.
    numbers_.given = -1;
    // Album files made by others after the scan are not seen here; only a thumbnail is checked
    // live.
    for (int n = start < 0 ? 0 : start; n < 1000; ++n) {
        // A thumbnail made meanwhile by someone else still counts.
        if (numbers_.taken[static_cast<size_t>(n)] || exists(AlbumBase(n) + "TN.bmp"))
            continue;
        numbers_.given = n;
        return AlbumBase(n);
    }
    return {};
}

bool CImageOpe::AddPicture(const std::string& path) {
    if (AlbumFull())
        return false;
    ImgFileInfoRecord fileInfo{};
    // A file of the list being loaded was mostly read ahead already, its
    // thumbnail picture made.
    FILETIME readTime{};
    HGLOBAL image = nullptr;
    // Take supplies the file information, write time and possibly an already made thumbnail
    // picture. GIF pictures are refused whether or not they were read ahead.
    const bool readAhead = Prefetch && Prefetch->Take(path, fileInfo, readTime, image);
    if ((!readAhead && !ImgFileInfo(path.c_str(), 0, &fileInfo)) ||
        fileInfo.formatCode == IMG_FMT_GIF87 || fileInfo.formatCode == IMG_FMT_GIF89) {
        if (image)
            ImgFree(image);
        LastError = ieUnreadable;
        return false;
    }
    FormatCode = fileInfo.formatCode;
    FileSize = fileInfo.fileSize;
    if (readAhead)
        SourceTime = readTime;
    else
        GetFileWriteTime(path, SourceTime);

    // A JPEG's album copy is the file itself: only its thumbnail needs the
    // pixels, from a reduced-scale decode, or already made ahead for the list
    // being loaded.
    const int code = FormatCode;
    const bool jpeg = code == IMG_FMT_JPEG || code == IMG_FMT_JPEG_PROGRESSIVE;
    uint32_t thumbWidth = 0, thumbHeight = 0;
    bool resizeThumb = false;
    // A JPEG is decoded only at reduced scale for its thumbnail, and any other format is loaded
    // whole.
    if (!image && jpeg)
        image = LoadThumbnailSource(path, fileInfo.width, fileInfo.height, thumbWidth, thumbHeight,
                                    resizeThumb);
    else if (!image)
        image = ImgLoad(path.c_str(), 0, 0, kEmpty, kEmpty, kEmpty);
    ImgInfoRecord info{};
    if (!ImageInfo(image, info)) {
        if (image)
            ImgFree(image);
        LastError = ieUnreadable;
        return false;
    }
    // A JPEG's loaded picture is the reduced one, so its true size comes from the file information
    // instead.
    Width = static_cast<int>(jpeg ? fileInfo.width : info.width);
    Height = static_cast<int>(jpeg ? fileInfo.height : info.height);

    // The format code chooses the album file's extension; codes not listed here, such as 6 and 7,
    // are refused after the picture is freed.
    if (code == 1)
        Extension = ".bmp";
    else if (code == 2 || code == 3)
        Extension = ".rle";
    else if (code == 4 || code == 5)
        Extension = ".jpg";
    else if (code >= 8 && code <= 14)
        Extension = ".tif";
    else if (code == 15)
        Extension = ".png";
    else if (code >= 16 && code <= 18)
        Extension = ".fpx";
    else if (code == 19)
        Extension = ".pcx";
    else {
        ImgFree(image);
        LastError = ieUnreadable;
        return false;
    }

    // The search starts at the current item count, so new numbers tend to follow the list's
    // length.
    const std::string base = NewAlbumName(AlbumItemCount());
    if (base.empty()) {
        ImgFree(image);
        LastError = ieNoAlbumName;
        return false;
    }
    AlbumFile = base + Extension;
    ThumbnailFile = base + "TN.bmp";
    // Any old file of that name is removed and waited out before the copy, so the copy cannot mix
    // with a stale file.
    DeleteNormal(AlbumFile);
    WaitForFileGone(AlbumFile);

    bool ok = true;
    // Code-1 pictures of any depth but 24 bits are re-saved converted to 24 bits, and the
    // converted picture also feeds the thumbnail. Every other picture is copied byte for byte. If
    // the conversion fails, image is null and the later free is skipped.
    if (code == 1 && info.bitsPerPixel != 24) {
        HGLOBAL deep = ImgToDepth(image, 24, 0, 1, 0, 0, kEmpty, kEmpty, kEmpty);
        ImgFree(image);
        image = deep;
        if (!image || !ImgSaveBmp(AlbumFile.c_str(), image, 0, 0, kEmpty, kEmpty, kEmpty)) {
            LastError = ieBitmapSave;
            ok = false;
        }
    } else if (!CopyFileA(path.c_str(), AlbumFile.c_str(), FALSE)) {
        LastError = ieBitmapSave;
        ok = false;
    }
    if (ok) {
        WaitForFile(AlbumFile);
        SetNormal(AlbumFile);
        // A JPEG uses the size worked out from its file dimensions, since its decoded picture is
        // only the reduced one; other formats are fitted from their decoded size.
        const bool saved = jpeg ? SaveSized(ThumbnailFile, image, resizeThumb, int(thumbWidth),
                                            int(thumbHeight))
                                : SaveFitted(ThumbnailFile, image, 100, 75);
        if (!saved) {
            LastError = ieThumbnail;
            ok = false;
        }
    }
    if (image)
        ImgFree(image);
    // Lets the application handle waiting messages before the add is announced.
    forms::Application->ProcessMessages();
    return ok && Finish();
}

// Returns a thumbnail-sized handle that the caller owns, or null. When FittedSize says no resize
// is needed, the reduced load itself is returned.
HGLOBAL CImageOpe::JpegThumbnail(const std::string& path, uint32_t width, uint32_t height) {
    uint32_t nw = 0, nh = 0;
    bool resize = false;
    HGLOBAL image = LoadThumbnailSource(path, width, height, nw, nh, resize);
    if (!image || !resize)
        return image;
    HGLOBAL fitted = nullptr;
    Resize(image, fitted, int(nw), int(nh));
    ImgFree(image);
    return fitted;
}

// Copies a capture file unchanged to the album file and takes its time.
bool CImageOpe::CopyCapture(const std::string& path) {
    // Normal attributes first, so that a read-only leftover can be overwritten; FALSE lets
    // CopyFileA replace an existing file.
    SetNormal(AlbumFile);
    if (!CopyFileA(path.c_str(), AlbumFile.c_str(), FALSE)) {
        LastError = ieUnreadable;
        return false;
    }
    WaitForFile(AlbumFile);
    SetNormal(AlbumFile);
    GetFileWriteTime(path, SourceTime);
    return true;
}

// A capture of one field (under 300 lines) is stretched to the 4:3 height of
// its width and saved over its bitmap; the image becomes the taller one.
bool CImageOpe::RestoreFullHeight(HGLOBAL& image, const std::string& bitmap) {
    // Example: a 720x240 field becomes 720x540. If the resize succeeds but the save fails, image
    // is still swapped for the taller one; in every case the caller frees image.
    ImgInfoRecord info{};
    HGLOBAL tall = nullptr;
    bool ok = ImageInfo(image, info);
    if (ok) {
        const int w = static_cast<int>(info.width);
        ok = Resize(image, tall, w, w * 3 / 4) &&
             ImgSaveBmp(bitmap.c_str(), tall, 0, 0, kEmpty, kEmpty, kEmpty) != 0;
    }
    if (tall) {
        ImgFree(image);
        image = tall;
    }
    if (!ok) {
        LastError = ieBitmapSave;
        return false;
    }
    WaitForFile(bitmap);
    return true;
}

// The end of a capture add: the working picture and the temporary bitmap go;
// a successful add is announced.
bool CImageOpe::EndCaptureAdd(HGLOBAL image, const std::string& tempBitmap, bool ok) {
    // Runs on every outcome once a conversion has produced the temporary bitmap, so the bitmap
    // never outlives the add past this point.
    if (image)
        ImgFree(image);
    DeleteNormal(tempBitmap);
    return ok && Finish();
}

// Names of a capture add: album file, temporary bitmap and thumbnail.
bool CImageOpe::CaptureNames(const std::string& path, std::string& tempBitmap) {
    // The album file keeps the capture's extension in its original case, and the temporary bitmap
    // shares the album base.
    Extension = "." + FileName(path).GetExt();
    const std::string base = NewAlbumName(AlbumItemCount());
    if (base.empty()) {
        LastError = ieNoAlbumName;
        return false;
    }
    AlbumFile = base + Extension;
    tempBitmap = base + ".bmp";
    ThumbnailFile = base + "TN.bmp";
    return true;
}

bool CImageOpe::AddDvStill(const std::string& path) {
    if (AlbumFull())
        return false;
    uint32_t free = 0;
    // The capture is only added when the program folder's disk has more than this fixed number of
    // bytes free.
    if (!FileName(programFolder_).GetDiskFree(free) || free <= 1471115u) {
        LastError = ieNoDiskSpace;
        return false;
    }
    std::string tempBitmap;
    if (!CaptureNames(path, tempBitmap))
        return false;
    uint32_t size = 0;
    FileName(path).GetSize(size);
    FileSize = size;
    if (!CopyCapture(path))
        return false;
    // The conversion reads the album copy, not the source, so the copy must already exist.
    if (!dv_.ConvertToBmp(AlbumFile, tempBitmap, 0)) {
        LastError = ieUnreadable; // the converter keeps the reason (DvFile().LastError())
        return false;
    }
    WaitForFile(tempBitmap);
    TimeCode = dv_.TimeCode();

    bool ok = false;
    HGLOBAL image = ImgLoad(tempBitmap.c_str(), 0, 0, kEmpty, kEmpty, kEmpty);
    ImgInfoRecord info{};
    if (!image) {
        LastError = ieUnreadable;
    } else if (!SaveFitted(ThumbnailFile, image, 100, 75)) {
        LastError = ieThumbnail;
    } else if (!ImageInfo(image, info)) {
        LastError = ieUnreadable;
    } else {
        Width = static_cast<int>(info.width);
        Height = static_cast<int>(info.height);
        FormatCode = FormatDvStill;
        ok = true;
    }
    return EndCaptureAdd(image, tempBitmap, ok);
}

bool CImageOpe::AddYuv(const std::string& path) {
    if (AlbumFull())
        return false;
    uint32_t size = 0;
    FileName(path).GetSize(size);
    FileSize = size;
    uint32_t free = 0;
    // Needs at least 2.5 times the file's size free, computed in 64 bits: a 1,000,000-byte file
    // needs 2,500,000.
    if (!FileName(programFolder_).GetDiskFree(free) || free < uint64_t(size) * 5 / 2) {
        LastError = ieNoDiskSpace;
        return false;
    }
    std::string tempBitmap;
    if (!CaptureNames(path, tempBitmap))
        return false;
    if (!CopyCapture(path))
        return false;
    if (!yuv_.ConvertToBmp(AlbumFile, tempBitmap)) {
        LastError = ieUnreadable; // the converter keeps the reason (YuvFile().LastError())
        return false;
    }
    WaitForFile(tempBitmap);
    HGLOBAL image = ImgLoad(tempBitmap.c_str(), 0, 0, kEmpty, kEmpty, kEmpty);
    ImgInfoRecord info{};
    bool ok = false;
    if (!ImageInfo(image, info)) {
        LastError = ieUnreadable;
    } else {
        ok = true;
        // A field capture reports its 4:3 height. Example: 720x288 gives Height 720*3/4 = 540, and
        // the thumbnail is made from the stretched picture.
        if (info.height >= 300) {
            Height = static_cast<int>(info.height);
        } else {
            ok = RestoreFullHeight(image, tempBitmap);
            Height = static_cast<int>(info.width) * 3 / 4;
        }
        if (ok) {
            Width = static_cast<int>(info.width);
            WaitWithMessages(200);
            if (SaveFitted(ThumbnailFile, image, 100, 75)) {
                FormatCode = FormatYuv;
            } else {
                LastError = ieThumbnail;
                ok = false;
            }
        }
    }
    return EndCaptureAdd(image, tempBitmap, ok);
}

bool CImageOpe::AddTitle(const std::string& path) {
    if (AlbumFull())
        return false;
    // SliceLevel is set before AddPicture, which leaves it alone. A negative level from the header
    // keeps NoSliceLevel.
    SliceLevel = NoSliceLevel;
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    std::vector<uint8_t> head(exifread::kTitleHeadBytes);
    f.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // A file shorter than the header passes only the bytes it has, through gcount.
    const int32_t level = exifread::TitleSliceLevel(head.data(), static_cast<size_t>(f.gcount()));
    if (level >= 0)
        SliceLevel = level;
    f.close();
    return AddPicture(path);
}

int CImageOpe::CountImages(const std::string& path) {
    if (!FileName(path).Exists())
        return 0;
    const std::string ext = Lower(FileName(path).GetExt());
    if (ext == "qka" || ext == "wta") {
        // A "qka" header must be whole (16 bytes) and start with "QKA" and a zero byte. Its count
        // is little-endian in bytes 4 to 7, so 05 00 00 00 gives 5, and values above the int range
        // give 0.
        const size_t want = ext == "qka" ? 16 : 64;
        std::ifstream f(path, std::ios::binary);
        if (!f)
            return 0;
        std::vector<uint8_t> head(want);
        f.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(want));
        if (ext == "qka") {
            if (static_cast<size_t>(f.gcount()) != want)
                return 0;
            if (std::memcmp(head.data(), "QKA\0", 4) != 0)
                return 0;
            const uint32_t n =
                head[4] | (head[5] << 8) | (head[6] << 16) | (uint32_t(head[7]) << 24);
            return n > 0x7FFFFFFFu ? 0 : static_cast<int>(n);
        }
        // An older album's header need not be whole for its count to be read;
        // bytes the file lacks count as zero.
        return std::memcmp(head.data(), "WTA", 3) == 0 ? head[4] : 0;
    }
    // Capture files count as one picture without being read, while any other file counts as one
    // only if ImgFileInfo can read it.
    if (ext == "dvf" || ext == "yuv")
        return 1;
    ImgFileInfoRecord info{};
    return ImgFileInfo(path.c_str(), 0, &info) ? 1 : 0;
}

bool CImageOpe::DeleteMatchingFiles(const std::string& mask) {
    // A bare name mask means the program folder, never the current folder;
    // each file found goes from the folder it was found in.
    const std::string folder = FileName(mask).GetDir();
    // Example: "*.tmp" searches programFolder_ + "*.tmp", while a mask with a folder searches
    // there and deletes under that folder plus "\".
    const std::string where = folder.empty() ? programFolder_ : folder + "\\";
    const std::string full = folder.empty() ? programFolder_ + mask : mask;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(full.c_str(), &fd);
    // False only when nothing matches or the search fails; failed deletions still give true.
    if (h == INVALID_HANDLE_VALUE)
        return false;
    do {
        const std::string name = fd.cFileName;
        if (name == "." || name == ".." || (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        DeleteNormal(where + name);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return true;
}

bool CImageOpe::SaveFitted(const std::string& destination, HGLOBAL image, int w, int h) {
    ImgInfoRecord info{};
    if (!ImageInfo(image, info))
        return false;
    uint32_t nw, nh;
    // Example: a 640x480 picture in a 100x75 box is saved at 100x75, and one already 100 wide and
    // no taller than 75 is saved unchanged.
    const bool resize = FittedSize(info.width, info.height, w, h, nw, nh);
    return SaveSized(destination, image, resize, int(nw), int(nh));
}

bool CImageOpe::SaveSized(const std::string& destination, HGLOBAL image, bool resize, int nw,
                          int nh) {
    HGLOBAL fitted = nullptr;
    // Only a resized copy is freed here, so the caller still owns image.
    if (resize) {
        if (!Resize(image, fitted, nw, nh)) {
            LastError = ieBitmapSave;
            return false;
        }
    }
    HGLOBAL picture = fitted ? fitted : image;
    DeleteNormal(destination);
    WaitForFileGone(destination);
    // A "jpg" extension in any case gives a JPEG at quality 50; anything else gives a bitmap.
    const bool jpeg = forms::AnsiUpperCase(FileName(destination).GetExt()) == "JPG";
    const bool ok =
        jpeg ? ImgSaveJpeg(destination.c_str(), picture, 0, 50, 1, kEmpty, 0, kEmpty, kEmpty,
                           kEmpty) != 0
             : ImgSaveBmp(destination.c_str(), picture, 0, 0, kEmpty, kEmpty, kEmpty) != 0;
    if (ok) {
        WaitForFile(destination);
        SetNormal(destination);
    } else {
        LastError = ieBitmapSave;
    }
    if (fitted)
        ImgFree(fitted);
    return ok;
}

// ---------------------------------------------------------------- conversion

// Resamples to width x height through a selection one row taller, then cuts
// the polygon (0, 1), (cutWidth, 1), (cutWidth, cutHeight + 1), (0, cutHeight + 1).
bool CImageOpe::Resample(HGLOBAL image, HGLOBAL& out, int width, int height, int cutWidth,
                         int cutHeight) {
    out = nullptr;
    HGLOBAL a[2] = {nullptr, nullptr};
    HGLOBAL b[2] = {nullptr, nullptr};
    if (!ImgSelect(image, a, 1, nullptr, 0, 0, 1, 0, 0, 0, 0, kEmpty, kEmpty, kEmpty))
        return false;
    const int resampled =
        ImgResampleSelection(a, b, width, height + 1, 1, 0, kEmpty, kEmpty, kEmpty);
    // The source selection goes before the result is checked, and a failed resample's partial
    // output is freed too.
    FreeSelection(a);
    if (!resampled) {
        FreeSelection(b);
        return false;
    }
    // Only b[0] carries the resampled picture into the cut, so the second handle is dropped.
    if (b[1]) {
        ImgFree(b[1]);
        b[1] = nullptr;
    }
    const POINT corners[4] = {{0, 1}, {cutWidth, 1}, {cutWidth, cutHeight + 1}, {0, cutHeight + 1}};
    const int cut = ImgSelect(b[0], a, 2, corners, 4, 0, 1, 0, 0, 0, 0, kEmpty, kEmpty, kEmpty);
    FreeSelection(b);
    if (!cut) {
        FreeSelection(a);
        return false;
    }
    if (a[1])
        ImgFree(a[1]);
    // The caller owns out; the selection's other handle has already been freed.
    out = a[0];
    return out != nullptr;
}

bool CImageOpe::Resize(HGLOBAL image, HGLOBAL& out, int width, int height) {
    out = nullptr;
    ImgInfoRecord info{};
    if (!ImageInfo(image, info) || width <= 0 || height <= 0)
        return false;
    // An equal size gives a copy, so the caller always frees a handle separate from image. Sizes
    // of zero or less are refused.
    if (info.width == uint32_t(width) && info.height == uint32_t(height)) {
        out = ImgCopy(image, 0, kEmpty, kEmpty, kEmpty);
        return out != nullptr;
    }
    return Resample(image, out, width, height, width, height);
}

bool CImageOpe::Rotate90(HGLOBAL image, HGLOBAL& out, int direction) {
    // For any direction but 1 or 2, out is image itself, not a copy, so the caller must free only
    // one of them.
    if (direction != 1 && direction != 2) {
        out = image;
        return true;
    }
    out = nullptr;
    ImgInfoRecord info{};
    if (!ImageInfo(image, info))
        return false;
    const int w = static_cast<int>(info.width), h = static_cast<int>(info.height);
    // The canvas has swapped sides (h wide, w high) and is grey, and the turned selection is
    // pasted about its centre.
    HGLOBAL canvas = ImgNew(h, w, 24, 127, 127, 127, 0, kEmpty, kEmpty, kEmpty);
    HGLOBAL sel[2] = {nullptr, nullptr};
    if (canvas && ImgSelect(image, sel, 1, nullptr, 0, 0, 1, 0, 0, 0, 0, kEmpty, kEmpty, kEmpty))
        out = ImgPasteSelection(canvas, sel, direction == 1 ? -9000 : 9000, 0, 0, 255, 0, 0, 0,
                                h / 2, w / 2, 1, 0, kEmpty, kEmpty, kEmpty);
    FreeSelection(sel);
    if (canvas)
        ImgFree(canvas);
    return out != nullptr;
}

bool CImageOpe::FitIntoBox(HGLOBAL image, HGLOBAL& out, int bw, int bh, COLORREF colour) {
    out = nullptr;
    ImgInfoRecord info{};
    if (!ImageInfo(image, info) || bw <= 0 || bh <= 0)
        return false;
    const int64_t w = info.width, h = info.height;
    if (w == bw && h == bh) {
        out = ImgCopy(image, 0, kEmpty, kEmpty, kEmpty);
        return out != nullptr;
    }
    // Example: 640x480 into 160x120 has 76800 == 76800, so it takes the else branch with nh = 120
    // and nw = 160, and the resample is returned without a canvas. Example: 1000x500 gives 120000
    // > 80000, so nw = 160 and nh = 80, which are centred on a box-sized canvas of colour.
    const bool sameRatio = w * bh == int64_t(bw) * h;
    int nw, nh;
    if (w * bh > h * bw) {
        nw = bw;
        nh = static_cast<int>(int64_t(bw) * h / w);
    } else {
        nh = bh;
        nw = static_cast<int>(int64_t(bh) * w / h);
    }
    if (nw < 1)
        nw = 1;
    if (nh < 1)
        nh = 1;
    HGLOBAL resampled = nullptr;
    // The resample is asked to cut at the box size, not at the fitted size.
    if (!Resample(image, resampled, nw, nh, bw, bh))
        return false;
    if (sameRatio) {
        out = resampled;
        return true;
    }
    HGLOBAL canvas = ImgNew(bw, bh, 24, GetRValue(colour), GetGValue(colour), GetBValue(colour), 0,
                            kEmpty, kEmpty, kEmpty);
    HGLOBAL sel[2] = {nullptr, nullptr};
    if (canvas &&
        ImgSelect(resampled, sel, 1, nullptr, 0, 0, 1, 0, 0, 0, 0, kEmpty, kEmpty, kEmpty))
        out = ImgPasteSelection(canvas, sel, 0, 0, 0, 255, 0, 0, 0, bw / 2 - 1, bh / 2 - 1, 1, 0,
                                kEmpty, kEmpty, kEmpty);
    FreeSelection(sel);
    if (canvas)
        ImgFree(canvas);
    ImgFree(resampled);
    return out != nullptr;
}

bool CImageOpe::ConvertToBmp(const std::string& source, const std::string& destination,
                             int correction) {
    // Capture files go through their converters (a YUV field is stretched to full height), a file
    // already in bitmap format is copied, and any other readable format is loaded and saved as a
    // bitmap. The last two paths leave LastError unchanged on failure.
    const std::string ext = Lower(FileName(source).GetExt());
    if (ext == "dvf") {
        if (!dv_.ConvertToBmp(source, destination, correction)) {
            LastError = ieUnreadable;
            return false;
        }
        WaitForFile(destination);
        return true;
    }
    if (ext == "yuv") {
        if (!yuv_.ConvertToBmp(source, destination)) {
            LastError = ieUnreadable;
            return false;
        }
        WaitForFile(destination);
        HGLOBAL image = ImgLoad(destination.c_str(), 0, 0, kEmpty, kEmpty, kEmpty);
        ImgInfoRecord info{};
        if (!ImageInfo(image, info)) {
            if (image)
                ImgFree(image);
            LastError = ieUnreadable;
            return false;
        }
        const bool ok = info.height >= 300 || RestoreFullHeight(image, destination);
        ImgFree(image);
        return ok;
    }
    ImgFileInfoRecord fileInfo{};
    if (!ImgFileInfo(source.c_str(), 0, &fileInfo))
        return false;
    if (fileInfo.formatCode == IMG_FMT_BMP) {
        if (!CopyFileA(source.c_str(), destination.c_str(), FALSE))
            return false;
        WaitForFile(destination);
        return true;
    }
    HGLOBAL image = ImgLoad(source.c_str(), 0, 0, kEmpty, kEmpty, kEmpty);
    if (!image)
        return false;
    const bool ok = ImgSaveBmp(destination.c_str(), image, 0, 0, kEmpty, kEmpty, kEmpty) != 0;
    if (ok)
        WaitForFile(destination);
    ImgFree(image);
    return ok;
}

// Loads an album picture, converting a capture file through "tmp.bmp".
HGLOBAL CImageOpe::LoadSource(const std::string& source, int correction) {
    // The bitmap is deleted as soon as it is loaded; the caller owns the returned handle.
    const std::string ext = Lower(FileName(source).GetExt());
    if (ext != "dvf" && ext != "yuv")
        return ImgLoad(source.c_str(), 0, 0, kEmpty, kEmpty, kEmpty);
    const std::string tmp = programFolder_ + "tmp.bmp";
    if (!ConvertToBmp(source, tmp, correction))
        return nullptr;
    HGLOBAL image = ImgLoad(tmp.c_str(), 0, 0, kEmpty, kEmpty, kEmpty);
    DeleteNormal(tmp);
    return image;
}

bool CImageOpe::ExportImage(const std::string& source, const std::string& destination) {
    CursorScope cursor;
    static ExportSettings defaults;
    const ExportSettings& s = g_ExportSettings ? *g_ExportSettings : defaults;
    HGLOBAL image = LoadSource(source, s.Correction);
    if (!image) {
        LastError = ieUnreadable;
        return false;
    }
    // The picture is replaced by its fitted and turned forms; when either
    // cannot be made there is no picture left to write.
    if (s.SizeMode != 0) {
        HGLOBAL fitted = nullptr;
        FitIntoBox(image, fitted, s.TargetWidth, s.TargetHeight, LetterboxColour);
        ImgFree(image);
        image = fitted;
    }
    if (image && (s.Rotation == 1 || s.Rotation == 2)) {
        HGLOBAL turned = nullptr;
        Rotate90(image, turned, s.Rotation);
        ImgFree(image);
        image = turned;
    }
    SetNormal(destination);
    bool ok = false;
    // Format 0 writes a plain JPEG, 1 a bitmap and 2 a JPEG with a DCF header; any other value
    // writes nothing and fails.
    switch (image ? s.Format : -1) {
    case 0:
        ok = ImgSaveJpeg(destination.c_str(), image, 0, s.Quality, 0, kEmpty, 0, kEmpty, kEmpty,
                         kEmpty) != 0;
        break;
    case 1:
        ok = ImgSaveBmp(destination.c_str(), image, 0, 0, kEmpty, kEmpty, kEmpty) != 0;
        break;
    case 2:
        ok = WriteDcfJpeg(destination, image, DcfInfo, s.Quality);
        break;
    default:
        break;
    }
    if (ok)
        WaitForFile(destination);
    else
        LastError = ieExportWrite;
    if (image)
        ImgFree(image);
    return ok;
}

bool CImageOpe::WriteDcfJpeg(const std::string& destination, HGLOBAL image, const DCF_Info* info,
                             int quality) {
    // A null info gives an all-zero block, so the text fields are empty.
    DCF_Info block{};
    if (info)
        block = *info;
    HGLOBAL thumbnail = nullptr;
    if (!FitIntoBox(image, thumbnail, 160, 120, RGB(255, 255, 255)))
        return false;

    const std::string tn = programFolder_ + "tn.jpg";
    const std::string main = programFolder_ + "temp.jpg";
    bool ok = false;
    std::vector<uint8_t> bytes, thumbPart, mainPart;
    DeleteNormal(tn);
    WaitForFileGone(tn);
    const bool tnSaved =
        ImgSaveJpeg(tn.c_str(), thumbnail, 0, 50, 1, kEmpty, 0, kEmpty, kEmpty, kEmpty) != 0;
    ImgFree(thumbnail);
    ImgInfoRecord imageInfo{};
    FILETIME written{}, local{};
    // Each step runs only if the one before it succeeded; bytes is reused, first for the thumbnail
    // file and then for the main file. The thumbnail length must fit the 16-bit field together
    // with its 2-byte start marker.
    if (tnSaved && WaitForFile(tn) && ReadWhole(tn, bytes) && FromFirstDqt(bytes, thumbPart) &&
        ImgSaveJpeg(main.c_str(), image, 0, quality, 1, kEmpty, 0, kEmpty, kEmpty, kEmpty) &&
        WaitForFile(main) && ReadWhole(main, bytes) && FromFirstDqt(bytes, mainPart) &&
        thumbPart.size() + 2 <= 0xFFFF && ImageInfo(image, imageInfo) &&
        GetFileWriteTime(main, written) && FileTimeToLocalFileTime(&written, &local)) {
        C_DCF_Data dcf;
        dcf.thumbnailLength = static_cast<uint16_t>(thumbPart.size() + 2);
        // Each text field ends at its first zero byte or after 255 bytes, whichever comes first.
        dcf.description = std::string(block.description, strnlen(block.description, 255));
        dcf.make = std::string(block.make, strnlen(block.make, 255));
        dcf.model = std::string(block.model, strnlen(block.model, 255));
        dcf.width = imageInfo.width;
        dcf.height = imageInfo.height;
        // Both stored times are the local write time of the temporary main JPEG.
        dcf.SetDateTime(0, local);
        dcf.SetDateTime(1, local);
        dcf.makerValue = block.makerValue;
        if (dcf.Build(block.writeMakerNote)) {
            std::ofstream out(destination, std::ios::binary | std::ios::trunc);
            // The file is built as start marker, DCF block (DataLength + 10 bytes), start marker,
            // thumbnail from its first table on, and then main picture from its first table on.
            static const char soi[2] = {'\xFF', '\xD8'};
            out.write(soi, 2);
            out.write(reinterpret_cast<const char*>(dcf.Buffer()), dcf.DataLength() + 10);
            out.write(soi, 2);
            out.write(reinterpret_cast<const char*>(thumbPart.data()),
                      static_cast<std::streamsize>(thumbPart.size()));
            out.write(reinterpret_cast<const char*>(mainPart.data()),
                      static_cast<std::streamsize>(mainPart.size()));
            out.close();
            ok = static_cast<bool>(out);
        }
    }
    // The temporary files always go, and a failed write also removes the destination.
    DeleteNormal(main);
    DeleteNormal(tn);
    if (ok)
        WaitForFile(destination);
    else
        DeleteNormal(destination);
    return ok;
}

bool CImageOpe::MakeResizedCopy(const std::string& destination, const std::string& source,
                                int boxWidth, int boxHeight) {
    // The source is awaited first, and capture files are converted by LoadSource. The destination
    // is awaited even when the save failed.
    WaitForFile(source);
    HGLOBAL image = LoadSource(source, 0);
    if (!image)
        return false;
    const bool ok = SaveFitted(destination, image, boxWidth, boxHeight);
    WaitForFile(destination);
    ImgFree(image);
    return ok;
}

// Pictures in the album list (none before the main window made it).
int AlbumItemCount() {
    // Zero while g_Flames is null.
    return g_Flames ? g_Flames->count : 0;
}
