// DV still files ("dvf"): one DV frame captured from a deck, stored as its
// DIF sequences without their header blocks behind a 32-byte header.
//
//   0  11  "DVF 1.00SD5" (525 lines, 10 sequences) or "DVF 1.00SD6" (625, 12)
//  11   1  0
//  12   4  file size, big-endian (119,232 or 143,072)
//  16   4  data size, big-endian (119,200 or 143,040)
//  20   4  data offset, big-endian (32)
//  24   8  0xFF
//  32      the sequences in order, 11,920 bytes each (blocks 1-149)
//
// DV_FILE turns such a file into a 24-bit bitmap with square pixels and
// reads the frame's own time code and 16:9 flag.
#pragma once

#include "engine/Imgdata.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

constexpr std::size_t DvfHeaderSize = 32;
constexpr std::size_t DvfSequenceBytes = 11920; // a DIF sequence without its header block
constexpr std::size_t DvSequenceBytes = 12000;

// The fixed header of a DV still file of 10 or 12 sequences.
void MakeDvfHeader(int sequences, std::uint8_t out[DvfHeaderSize]);

// The DIF sequences a DV still file's header announces: 10 for kind '5'
// (byte 10), 12 for any other; 0 when the bytes are no DV still header.
int DvfHeaderSequences(const std::uint8_t* header, std::size_t length);

// Places the sequences of a DV still file's data (the bytes after its header)
// into a frame at the full sequence stride, each behind its 80-byte header
// block. False, with nothing placed, when the data is shorter than the
// sequences or the frame cannot hold them.
bool PlaceDvStillSequences(const std::uint8_t* data, std::size_t length, int sequences,
                           std::uint8_t* frame, std::size_t frameSize);

// Writes a DV still file of the given number of sequences (10 or 12) from a
// frame laid out at the full sequence stride (frameSize at least sequences x
// 12,000 bytes), replacing any file. True when every byte was written.
bool WriteDvStill(const std::string& path, const std::uint8_t* frame, std::size_t frameSize,
                  int sequences);

// What the frame's subcode and VAUX data say.
struct DvInfo {
    std::int32_t Sequences = 0; // 10 (525 lines) or 12 (625 lines)
    char TimeCode[12] = {};     // "hh:mm:ss:ff", dashes for digits of an invalid time code
    std::int32_t Wide = 0;      // 1 = 16:9 picture
};

// Reads the 16:9 flag and the time code text of a frame laid out at the full
// sequence stride (frameSize bytes, at least sequences x 12,000).
void ParseDvSubcode(const std::uint8_t* frame, std::size_t frameSize, DvInfo& info);

// Square-pixel ratio for a 720-wide picture: every a source pixels give b
// output pixels, output width w. False for other line counts.
bool SquarePixelRatio(int lines, bool wide, int& a, int& b, int& w);

// Horizontal area resample of a stream of 24-bit pixels, group by group:
// every a source pixels (pixels a multiple of a) become b output pixels, each
// channel the truncated mean of the a samples that fall on it when every
// source sample is repeated b times.
// Uses SSSE3 where the processor has it.
void ResampleGroups(const std::uint8_t* src, std::size_t pixels, int a, int b, std::uint8_t* dst);
// The same, one sample at a time: the path of processors without SSSE3.
void ResampleGroupsPortable(const std::uint8_t* src, std::size_t pixels, int a, int b,
                            std::uint8_t* dst);

class DV_FILE {
public:
    static constexpr std::size_t FrameBufferSize = 145000;
    static constexpr std::size_t PictureBufferSize = 1300000;

    // The whole conversion of a DV still file to a bitmap file; correction is
    // 0 none, 1 field, 3 movement. On failure LastError says why.
    bool ConvertToBmp(const std::string& dvPath, const std::string& bmpPath, int correction);

    // The steps of ConvertToBmp, in this order.
    bool ReadStill(const std::string& path);
    bool ParseSubcode();
    bool Decode(const std::string& destination, int correction);
    bool ResampleSquare();

    // The facts of the last conversion.
    const DvInfo& Info() const { return info_; }
    std::string TimeCode() const { return info_.TimeCode; }
    bool IsWide() const { return info_.Wide == 1; }
    int LastError() const { return lastError_; }

private:
    bool Fail(ConvertError e);
    void Release();

    DvInfo info_;
    std::vector<std::uint8_t> frame_;
    // The pictures are written whole by each conversion: their buffers are
    // not cleared first.
    template <class T> struct Uncleared : std::allocator<T> {
        template <class U> struct rebind {
            using other = Uncleared<U>;
        };
        Uncleared() = default;
        template <class U> Uncleared(const Uncleared<U>&) {}
        template <class U> void construct(U* p) { ::new (static_cast<void*>(p)) U; }
        template <class U, class... A> void construct(U* p, A&&... a) {
            ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
        }
    };
    using PictureBuffer = std::vector<std::uint8_t, Uncleared<std::uint8_t>>;
    PictureBuffer picture_;
    PictureBuffer square_;
    std::string destination_;
    int lastError_ = cvOk;
};
