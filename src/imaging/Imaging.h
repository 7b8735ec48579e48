// The imaging library of the album program: loading, identifying and saving
// picture files, and the picture operations (24-bit conversion, copy, new
// filled picture, selections, resampling, turned paste, paste on a background).
//
// An image handle is a movable global memory block (GlobalAlloc) holding a
// packed device-independent bitmap: a 40-byte BITMAPINFOHEADER, the colour
// table (1, 4 and 8 bits) or the three colour masks (16 and 32 bits), then the
// pixel rows, bottom row first, each padded to a multiple of 4 bytes. 0 means
// failure. Only ImgLoad of a BMP file keeps the file's own depth; every other
// operation that makes a picture makes a 24-bit one (blue, green, red bytes
// from byte 40 on). The caller frees every handle an operation returns with
// ImgFree; a handle passed in stays the caller's.
//
// The unused fixed arguments (0, 1, 255) and the three trailing text pointers
// are kept in every signature so that calls read the same everywhere.
#pragma once

#include <windows.h>

#include <cstdint>

// Information record of ImgInfo (36 bytes).
#pragma pack(push, 1)
struct ImgInfoRecord {
    uint16_t bitsPerPixel; // offset 0
    uint16_t reserved0;
    uint32_t rowBytes;   // offset 4: bytes per padded pixel row
    uint32_t imageBytes; // offset 8: bytes of all pixel rows
    uint32_t colours;    // offset 12: colour-table entries
    uint32_t width;      // offset 16
    uint32_t height;     // offset 20
    uint8_t reserved1[12];
};

// Information record of ImgFileInfo (1064 bytes).
struct ImgFileInfoRecord {
    uint16_t bitsPerPixel; // offset 0
    uint8_t reserved0[14];
    uint32_t width;  // offset 16
    uint32_t height; // offset 20
    uint8_t reserved1[4];
    uint16_t formatCode; // offset 28
    uint8_t reserved2[6];
    uint32_t fileSize; // offset 36
    uint8_t reserved3[1024];
};
#pragma pack(pop)
static_assert(sizeof(ImgInfoRecord) == 36);
static_assert(sizeof(ImgFileInfoRecord) == 1064);

// Picture format codes, by content.
enum ImgFormatCode : uint16_t {
    IMG_FMT_BMP = 1,
    IMG_FMT_BMP_RLE8 = 2,
    IMG_FMT_BMP_RLE4 = 3,
    IMG_FMT_JPEG = 4, // sequential
    IMG_FMT_JPEG_PROGRESSIVE = 5,
    IMG_FMT_GIF87 = 6, // identified, not loaded
    IMG_FMT_GIF89 = 7,
    IMG_FMT_TIFF = 8, // uncompressed
    IMG_FMT_TIFF_CCITT = 9,
    IMG_FMT_TIFF_PACKBITS = 10,
    IMG_FMT_TIFF_LZW = 11,
    IMG_FMT_TIFF_JPEG = 12,
    IMG_FMT_TIFF_DEFLATE = 13,
    IMG_FMT_TIFF_OTHER = 14,
    IMG_FMT_PNG = 15,
    IMG_FMT_FLASHPIX_FIRST = 16, // 16 RGB, 17 PhotoYCC, 18 monochrome
    IMG_FMT_FLASHPIX_LAST = 18,
    IMG_FMT_PCX = 19,
};

// Files.
HGLOBAL ImgLoad(const char* path, int reserved1, int reserved2, const char* s1, const char* s2,
                const char* s3);
// ImgLoad for a picture that will only be shown smaller: a JPEG is decoded
// at the smallest of libjpeg-turbo's reduced scales (1/8 to 8/8) that still
// leaves at least minWidth x minHeight pixels (at most its full size); every
// other format loads as with ImgLoad.
HGLOBAL ImgLoadAtLeast(const char* path, int minWidth, int minHeight);
int ImgFileInfo(const char* path, int reserved, void* fileInfo);
int ImgSaveBmp(const char* path, HGLOBAL image, int reserved1, int reserved2, const char* s1,
               const char* s2, const char* s3);
// Quality 0..100. Flag 0 writes a JFIF header segment after the start marker,
// flag 1 leaves it out; either way the quantisation tables follow the header
// segments.
int ImgSaveJpeg(const char* path, HGLOBAL image, int reserved1, int quality, int flag,
                const char* comment, int reserved2, const char* s1, const char* s2, const char* s3);

// Handles.
int ImgInfo(HGLOBAL image, void* info);
void ImgFree(HGLOBAL image);

// Operations.
HGLOBAL ImgToDepth(HGLOBAL image, int bits, int reserved1, int reserved2, int reserved3,
                   int reserved4, const char* s1, const char* s2, const char* s3);
HGLOBAL ImgCopy(HGLOBAL image, int reserved, const char* s1, const char* s2, const char* s3);
HGLOBAL ImgNew(int width, int height, int bits, int red, int green, int blue, int reserved,
               const char* s1, const char* s2, const char* s3);

// A selection is two handles side by side: selection[0] is a 24-bit picture
// handle, selection[1] the library's record of which pixels belong to it.
// Mode 1 (points null, count 0): the whole picture. Mode 2: the pixels whose
// centres lie inside the polygon of the points (x, y from the top-left
// corner); a rectangle (0, 1), (W, 1), (W, H + 1), (0, H + 1) gives rows 1 to
// H and columns 0 to W - 1, clipped to the picture. Non-zero on success.
int ImgSelect(HGLOBAL picture, HGLOBAL* selection, int mode, const POINT* points, int count,
              int reserved1, int reserved2, int reserved3, int reserved4, int reserved5,
              int reserved6, const char* s1, const char* s2, const char* s3);
// The selection resampled to exactly width x height (area averaging when
// shrinking, bilinear when enlarging). Non-zero on success.
int ImgResampleSelection(HGLOBAL* selection, HGLOBAL* output, int width, int height, int reserved1,
                         int reserved2, const char* s1, const char* s2, const char* s3);
// A new picture: the canvas with the selection's picture turned by the angle
// (hundredths of a degree, positive counterclockwise; multiples of 9000)
// laid on it, its centre at (x, y): the top-left corner goes to
// (x - width / 2, y - height / 2), moved inside the canvas when the turned
// picture fits the canvas but would stick out of it.
HGLOBAL ImgPasteSelection(HGLOBAL canvas, HGLOBAL* selection, int angle, int reserved1,
                          int reserved2, int reserved3, int reserved4, int reserved5, int reserved6,
                          int x, int y, int reserved7, int reserved8, const char* s1,
                          const char* s2, const char* s3);
// A new picture: the background with the image laid on it, top-left corner at
// (x, y); image pixels of the colour (red, green, blue) let the background
// show (the album passes 255, 255, 255: white).
HGLOBAL ImgPasteImage(HGLOBAL background, HGLOBAL image, int red, int green, int blue,
                      int reserved1, int reserved2, int reserved3, int reserved4, int x, int y,
                      int reserved5, int reserved6, const char* s1, const char* s2, const char* s3);
