// The Exif (DCF) APP1 segment at the head of every DCF JPEG the program
// writes, with an optional maker note that carries one byte (the title slice
// level of a title image), and the two readers that find that byte again.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

// What a caller wants in the segment of a DCF JPEG export; all zero for none.
struct DCF_Info {
    char description[255];  // ImageDescription, up to its first NUL
    char make[255];         // Make
    char model[255];        // Model
    uint8_t writeMakerNote; // 1: write the maker note
    uint8_t makerValue;     // the byte the maker note carries
};

class C_DCF_Data {
public:
    static constexpr size_t BufferSize = 65536;
    // Bytes before the TIFF header in the buffer: marker, length, "Exif\0\0".
    static constexpr size_t TiffStart = 10;

    C_DCF_Data();
    ~C_DCF_Data();
    C_DCF_Data(const C_DCF_Data&) = delete;
    C_DCF_Data& operator=(const C_DCF_Data&) = delete;

    // Sets the first (which = 0: DateTime and DateTimeOriginal) or second
    // (DateTimeDigitized) date-time text from a local file time.
    void SetDateTime(int which, const FILETIME& localTime);

    // Writes the segment into the buffer, with the maker note when
    // writeMakerNote is 1. False (and nothing to write) when the segment and
    // the thumbnail after it would not fit the 16-bit segment length.
    bool Build(uint8_t writeMakerNote);

    // The segment: Buffer()[0 .. DataLength() + 9]; the thumbnail of
    // thumbnailLength bytes follows it in the file.
    const uint8_t* Buffer() const { return buffer_; }
    uint32_t DataLength() const { return dataLength_; }
    const char* DateTimeText(int which) const { return which == 0 ? dateTime1_ : dateTime2_; }

    // Offset of the maker note from the TIFF header of tiff[0 .. length), or 0
    // when there is none inside the data. The data is taken to be laid out as
    // Build writes it (little-endian, the Exif IFD right after IFD0's data).
    static uint32_t FindMakerNote(const uint8_t* tiff, size_t length);
    // The value field of tag 32 of the maker note note[0 .. length), or -1.
    static int32_t GetMakerValue(const uint8_t* note, size_t length);

    std::string description;
    std::string make;
    std::string model;
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t thumbnailLength = 0;
    uint8_t makerValue = 0;

private:
    char dateTime1_[20];
    char dateTime2_[20];
    uint8_t* buffer_;
    uint32_t dataLength_ = 0;
};
