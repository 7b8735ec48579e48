#include "imaging/JpegEighth.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>

namespace imaging {

namespace {

// Natural position of each zigzag index; corrupt data can run a block past
// its 64th term, which then lands on the last one (as in libjpeg).
const uint8_t kNatural[64 + 16] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
                                   63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

constexpr int kLook = 9;      // bits of the one-code lookahead
constexpr int kSkipLook = 11; // bits of the several-codes skip table

// A Huffman table in libjpeg's canonical form, with a lookahead of kLook
// bits and, for AC tables, a table that skips whole runs of terms.
struct HuffTable {
    int32_t MaxCode[18];
    int32_t ValOffset[18];
    uint8_t Values[256];
    uint16_t Look[1 << kLook]; // length << 8 | symbol; 0: a longer code
    // Skip entries: bits used (bits 0 to 4), terms advanced (bits 5 to 15),
    // bit 16 when the run ends with the block's end code; 0: the first code
    // and its extra bits do not fit in kSkipLook bits.
    uint32_t Skip[1 << kSkipLook];

    // The checks of libjpeg's table derivation: false for a table it refuses.
    bool Build(const JHUFF_TBL& t, bool dc) {
        uint8_t size[257];
        uint32_t code[257];
        int p = 0;
        for (int l = 1; l <= 16; ++l) {
            const int n = t.bits[l];
            if (p + n > 256)
                return false;
            for (int i = 0; i < n; ++i)
                size[p++] = static_cast<uint8_t>(l);
        }
        size[p] = 0;
        const int count = p;
        uint32_t c = 0;
        int si = size[0];
        p = 0;
        while (size[p]) {
            while (size[p] == si)
                code[p++] = c++;
            if (c >= (uint32_t{1} << si))
                return false;
            c <<= 1;
            ++si;
        }
        p = 0;
        for (int l = 1; l <= 16; ++l) {
            if (t.bits[l]) {
                ValOffset[l] = p - static_cast<int32_t>(code[p]);
                p += t.bits[l];
                MaxCode[l] = static_cast<int32_t>(code[p - 1]);
            } else {
                MaxCode[l] = -1;
            }
        }
        ValOffset[17] = 0;
        MaxCode[17] = 0xFFFFF;
        std::memcpy(Values, t.huffval, sizeof Values);
        if (dc)
            for (int i = 0; i < count; ++i)
                if (Values[i] > 15)
                    return false;
        std::memset(Look, 0, sizeof Look);
        for (int i = 0; i < count; ++i)
            if (size[i] <= kLook) {
                const int spare = kLook - size[i];
                const uint32_t first = code[i] << spare;
                for (uint32_t k = 0; k < (uint32_t{1} << spare); ++k)
                    Look[first + k] = static_cast<uint16_t>(size[i] << 8 | Values[i]);
            }
        if (!dc)
            BuildSkip();
        return true;
    }

    // The symbol of the code at the top of bits (at least 16 valid bits);
    // -1 for no code.
    int Decode(uint32_t bits, int& length) const {
        const uint16_t e = Look[bits >> (32 - kLook)];
        if (e) {
            length = e >> 8;
            return e & 0xFF;
        }
        int l = kLook + 1;
        int32_t c = static_cast<int32_t>(bits >> (32 - l));
        while (l <= 16 && c > MaxCode[l]) {
            ++l;
            c = static_cast<int32_t>(bits >> (32 - l));
        }
        if (l > 16)
            return -1;
        length = l;
        return Values[(c + ValOffset[l]) & 0xFF];
    }

    void BuildSkip() {
        for (uint32_t p = 0; p < (uint32_t{1} << kSkipLook); ++p) {
            int used = 0, advance = 0;
            bool end = false;
            for (;;) {
                // The pattern's bits after those used, at the top; the code
                // must end within them.
                if (used == kSkipLook)
                    break;
                int l;
                const int sym = Decode(p << (32 - kSkipLook + used), l);
                if (sym < 0 || l > kSkipLook - used)
                    break;
                const int r = sym >> 4, s = sym & 15;
                if (s == 0 && r != 15) {
                    used += l;
                    end = true;
                    break;
                }
                if (used + l + s > kSkipLook)
                    break;
                used += l + s;
                advance += s ? r + 1 : 16;
                if (advance >= 63)
                    break;
            }
            Skip[p] = used ? static_cast<uint32_t>(used | advance << 5 | (end ? 1 << 16 : 0)) : 0;
        }
    }
};

// The entropy-coded data of one restart interval with its stuffed bytes
// taken out, a window at a time; bits are read most significant first.
class BitWindow {
public:
    BitWindow(const uint8_t* data, size_t size) : raw_(data), end_(data + size) {}

    // Starts the next interval: the data after the marker that ended the
    // last one.
    void Restart() {
        pos_ = 0;
        have_ = 0;
        done_ = false;
        marker_ = 0;
    }

    // Keeps at least kMargin bytes ahead of the position while the interval
    // has them.
    void Top() {
        if (have_ - (pos_ >> 3) >= kMargin || done_)
            return;
        const size_t keep = pos_ >> 3;
        std::memmove(buf_.get(), buf_.get() + keep, have_ - keep);
        have_ -= keep;
        pos_ &= 7;
        Fill();
    }

    // The 32 bits from the position (the window is padded with zeros).
    uint32_t Peek() const {
        uint32_t v;
        std::memcpy(&v, buf_.get() + (pos_ >> 3), 4);
        return __builtin_bswap32(v) << (pos_ & 7);
    }
    void Skip(unsigned n) { pos_ += n; }

    // False once the reads went past the interval's data.
    bool Within() const { return pos_ <= size_t(have_) * 8; }

    // After the interval's last code: true when the interval's data ends in
    // this byte and the marker that follows is code.
    bool EndsWith(uint8_t code) {
        if (!Within() || (pos_ + 7) / 8 < have_)
            return false;
        if (!done_) {
            Top();
            if (!Within() || (pos_ + 7) / 8 < have_)
                return false;
        }
        return done_ && marker_ == code;
    }

    bool Ready() {
        if (!buf_)
            buf_.reset(new (std::nothrow) uint8_t[kCapacity + kPad]);
        return buf_ != nullptr;
    }

private:
    static constexpr size_t kCapacity = 64 * 1024;
    // More than the longest MCU: 10 blocks of 64 codes of 16 bits with 15
    // extra bits each.
    static constexpr size_t kMargin = 4096;
    static constexpr size_t kPad = kMargin + 8;

    // Copies data up to the next marker into the window, taking out the
    // zero after each stuffed 0xFF and the fill bytes before a marker.
    void Fill() {
        uint8_t* out = buf_.get();
        while (have_ < kCapacity && !done_) {
            if (raw_ >= end_) {
                done_ = true;
                break;
            }
            if (*raw_ != 0xFF) {
                const size_t room = std::min<size_t>(end_ - raw_, kCapacity - have_);
                const void* ff = std::memchr(raw_, 0xFF, room);
                const size_t n = ff ? static_cast<const uint8_t*>(ff) - raw_ : room;
                std::memcpy(out + have_, raw_, n);
                have_ += n;
                raw_ += n;
                continue;
            }
            const uint8_t* q = raw_ + 1;
            while (q < end_ && *q == 0xFF)
                ++q;
            if (q >= end_) {
                raw_ = end_;
                done_ = true;
            } else if (*q == 0) {
                out[have_++] = 0xFF;
                raw_ = q + 1;
            } else {
                marker_ = *q;
                raw_ = q + 1;
                done_ = true;
            }
        }
        std::memset(out + have_, 0, kPad);
    }

    const uint8_t* raw_;
    const uint8_t* end_;
    std::unique_ptr<uint8_t[]> buf_;
    size_t have_ = 0;
    size_t pos_ = 0;
    bool done_ = false;
    uint8_t marker_ = 0;
};

// libjpeg-turbo's output range limit after an inverse DCT: clamps values
// near the range and wraps far ones the way its table does.
inline uint8_t IdctLimit(int v) {
    const int m = v & 1023;
    return static_cast<uint8_t>(m < 128 ? 128 + m : m < 512 ? 255 : m < 896 ? 0 : m - 896);
}

inline int Descale(int64_t v, int n) {
    return static_cast<int>((v + (int64_t{1} << (n - 1))) >> n);
}

// libjpeg-turbo's 2 x 2 reduced inverse DCT (terms 0, 1, 3, 5 and 7 of each
// direction); q: the dequantisation multipliers as its SIMD build keeps
// them (16-bit).
void Idct2x2(const int16_t* in, const int16_t* q, uint8_t* out0, uint8_t* out1) {
    constexpr int kConstBits = 13, kPass1Bits = 2;
    constexpr int64_t k0720 = 5906, k0850 = 6967, k1272 = 10426, k3624 = 29692;
    int ws[16];
    for (int col = 0; col < 8; ++col) {
        if (col == 2 || col == 4 || col == 6)
            continue;
        const int16_t* c = in + col;
        const int16_t* qc = q + col;
        if (c[8] == 0 && c[24] == 0 && c[40] == 0 && c[56] == 0) {
            const int dc = static_cast<int32_t>(static_cast<uint32_t>(c[0] * qc[0]) << kPass1Bits);
            ws[col] = ws[8 + col] = dc;
            continue;
        }
        const int64_t tmp10 = int64_t(c[0] * qc[0]) * (1 << (kConstBits + 2));
        const int64_t tmp0 = int64_t(c[56] * qc[56]) * -k0720 + int64_t(c[40] * qc[40]) * k0850 +
                             int64_t(c[24] * qc[24]) * -k1272 + int64_t(c[8] * qc[8]) * k3624;
        ws[col] = Descale(tmp10 + tmp0, kConstBits - kPass1Bits + 2);
        ws[8 + col] = Descale(tmp10 - tmp0, kConstBits - kPass1Bits + 2);
    }
    uint8_t* outs[2] = {out0, out1};
    for (int row = 0; row < 2; ++row) {
        const int* w = ws + 8 * row;
        uint8_t* o = outs[row];
        if (w[1] == 0 && w[3] == 0 && w[5] == 0 && w[7] == 0) {
            o[0] = o[1] = IdctLimit(Descale(w[0], kPass1Bits + 3));
            continue;
        }
        const int64_t tmp10 = int64_t(w[0]) * (1 << (kConstBits + 2));
        const int64_t tmp0 = int64_t(w[7]) * -k0720 + int64_t(w[5]) * k0850 +
                             int64_t(w[3]) * -k1272 + int64_t(w[1]) * k3624;
        o[0] = IdctLimit(Descale(tmp10 + tmp0, kConstBits + kPass1Bits + 3 + 2));
        o[1] = IdctLimit(Descale(tmp10 - tmp0, kConstBits + kPass1Bits + 3 + 2));
    }
}

struct Component {
    const HuffTable* Dc = nullptr;
    const HuffTable* Ac = nullptr;
    int16_t Quant[64] = {};
    int H = 1, V = 1;     // blocks of an MCU
    int Scale = 1;        // output samples across a block: 1 (DC only) or 2
    int BlocksAcross = 0; // of the stored grid
    int BlocksDown = 0;
    int ExpandX = 1, ExpandY = 1; // output pixels across and down a sample
    int32_t LastDc = 0;
    std::unique_ptr<uint8_t[]> Samples; // BlocksAcross * Scale across
    size_t Stride = 0;
};

// One block: the DC term always, the low terms too when the component keeps
// a 2 x 2 reconstruction. False for a code no table has.
// The value of s extra bits as JPEG extends them to a signed term.
inline int Extend(uint32_t bits, int s) {
    return static_cast<int>(bits) - (bits < (1u << (s - 1)) ? (1 << s) - 1 : 0);
}

// Reads one code of a block from the table and its extra bits (size bits,
// in extra). A term's code moves k over its run of zeros to the term; a run
// of sixteen zeros moves it by 15 (the caller's step adds the last). False
// for the block's end code or no code at all (bad).
inline bool ReadCode(BitWindow& w, const HuffTable& t, int& k, int& size, uint32_t& extra,
                     bool& bad) {
    int len;
    const int sym = t.Decode(w.Peek(), len);
    if (sym < 0) {
        bad = true;
        return false;
    }
    w.Skip(len);
    const int r = sym >> 4;
    size = sym & 15;
    if (size) {
        k += r;
        extra = w.Peek() >> (32 - size);
        w.Skip(size);
        return true;
    }
    if (r != 15)
        return false;
    k += 15;
    return true;
}

inline bool DecodeBlock(BitWindow& w, Component& comp, uint8_t* at) {
    int len;
    const int s = comp.Dc->Decode(w.Peek(), len);
    if (s < 0)
        return false;
    w.Skip(len);
    int diff = 0;
    if (s) {
        diff = Extend(w.Peek() >> (32 - s), s);
        w.Skip(s);
    }
    comp.LastDc =
        static_cast<int32_t>(static_cast<uint32_t>(comp.LastDc) + static_cast<uint32_t>(diff));
    const int16_t dc = static_cast<int16_t>(comp.LastDc);
    const HuffTable& ac = *comp.Ac;
    int size;
    uint32_t extra;
    bool bad = false;
    if (comp.Scale == 1) {
        for (int k = 1; k < 64; ++k) {
            // Whole runs of codes at a time where the skip table has them.
            const uint32_t e = ac.Skip[w.Peek() >> (32 - kSkipLook)];
            const int advance = static_cast<int>((e >> 5) & 0x7FF);
            const int end = static_cast<int>(e >> 16);
            if (e && k + advance + end <= 64) {
                w.Skip(e & 31);
                if (end)
                    break;
                k += advance - 1;
                continue;
            }
            if (!ReadCode(w, ac, k, size, extra, bad))
                break;
        }
        if (bad)
            return false;
        *at = IdctLimit(Descale(int64_t(dc * comp.Quant[0]), 3));
        return true;
    }
    int16_t block[64] = {};
    block[0] = dc;
    for (int k = 1; k < 64; ++k) {
        if (!ReadCode(w, ac, k, size, extra, bad))
            break;
        if (size)
            block[kNatural[k]] = static_cast<int16_t>(Extend(extra, size));
    }
    if (bad)
        return false;
    Idct2x2(block, comp.Quant, at, at + comp.Stride);
    return true;
}

// libjpeg-turbo's YCbCr to RGB tables.
struct ColourTables {
    int CrR[256], CbB[256];
    int32_t CrG[256], CbG[256];
    ColourTables() {
        constexpr int32_t kHalf = 1 << 15;
        for (int i = 0; i < 256; ++i) {
            const int32_t x = i - 128;
            CrR[i] = static_cast<int>((91881 * x + kHalf) >> 16);
            CbB[i] = static_cast<int>((116130 * x + kHalf) >> 16);
            CrG[i] = -46802 * x;
            CbG[i] = -22554 * x + kHalf;
        }
    }
};

inline uint8_t Clamp255(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

} // namespace

EighthResult DecodeJpegEighth(const jpeg_decompress_struct& c, const uint8_t* scan, size_t scanSize,
                              const PixelTarget& target, EighthChroma chroma) {
    const int n = c.num_components;
    const bool grey = n == 1 && c.jpeg_color_space == JCS_GRAYSCALE;
    const bool ycc = n == 3 && c.jpeg_color_space == JCS_YCbCr;
    if ((!grey && !ycc) || c.progressive_mode || c.arith_code || c.data_precision != 8 ||
        c.comps_in_scan != n || c.Ss != 0 || c.Se != 63 || c.Ah != 0 || c.Al != 0 ||
        c.scale_num != 1 || c.scale_denom != 8 || c.min_DCT_scaled_size != 1 ||
        c.max_h_samp_factor < 1 || c.max_v_samp_factor < 1 || !scan)
        return EighthResult::NotTaken;

    // DC tables 0-3, then AC tables 0-3.
    std::unique_ptr<HuffTable[]> tables(new (std::nothrow) HuffTable[8]);
    if (!tables)
        return EighthResult::NotTaken;
    bool built[8] = {};
    Component comps[3];   // in the frame's order: Y, Cb, Cr
    Component* inScan[3]; // in the scan's order
    int blocksInMcu = 0;
    unsigned seen = 0;
    for (int i = 0; i < n; ++i) {
        const jpeg_component_info& info = *c.cur_comp_info[i];
        const int ci = static_cast<int>(&info - c.comp_info);
        if (ci < 0 || ci >= n || info.dc_tbl_no < 0 || info.dc_tbl_no > 3 || info.ac_tbl_no < 0 ||
            info.ac_tbl_no > 3 || info.quant_tbl_no < 0 || info.quant_tbl_no > 3)
            return EighthResult::NotTaken;
        if (seen & (1u << ci))
            return EighthResult::NotTaken;
        seen |= 1u << ci;
        const JHUFF_TBL* dc = c.dc_huff_tbl_ptrs[info.dc_tbl_no];
        const JHUFF_TBL* ac = c.ac_huff_tbl_ptrs[info.ac_tbl_no];
        const JQUANT_TBL* q = c.quant_tbl_ptrs[info.quant_tbl_no];
        if (!dc || !ac || !q)
            return EighthResult::NotTaken;
        if (!built[info.dc_tbl_no] && !tables[info.dc_tbl_no].Build(*dc, true))
            return EighthResult::NotTaken;
        if (!built[4 + info.ac_tbl_no] && !tables[4 + info.ac_tbl_no].Build(*ac, false))
            return EighthResult::NotTaken;
        built[info.dc_tbl_no] = built[4 + info.ac_tbl_no] = true;
        Component& comp = comps[ci];
        inScan[i] = &comp;
        comp.Dc = &tables[info.dc_tbl_no];
        comp.Ac = &tables[4 + info.ac_tbl_no];
        for (int k = 0; k < 64; ++k)
            comp.Quant[k] = static_cast<int16_t>(q->quantval[k]);
        comp.H = info.h_samp_factor;
        comp.V = info.v_samp_factor;
        comp.Scale = info.DCT_scaled_size;
        if (comp.Scale != 1 && comp.Scale != 2)
            return EighthResult::NotTaken;
        if (chroma == EighthChroma::FromDcTerms)
            comp.Scale = 1;
        const int inX = comp.H * comp.Scale, inY = comp.V * comp.Scale;
        if (c.max_h_samp_factor % inX != 0 || c.max_v_samp_factor % inY != 0)
            return EighthResult::NotTaken;
        comp.ExpandX = c.max_h_samp_factor / inX;
        comp.ExpandY = c.max_v_samp_factor / inY;
        blocksInMcu += n == 1 ? 1 : comp.H * comp.V;
    }
    if (blocksInMcu > 10)
        return EighthResult::NotTaken;

    // The MCU grid, and each component's blocks over it.
    const uint32_t width = c.image_width, height = c.image_height;
    uint32_t mcusAcross, mcusDown;
    if (n == 1) {
        const jpeg_component_info& info = *c.cur_comp_info[0];
        mcusAcross = (width * uint32_t(info.h_samp_factor) + c.max_h_samp_factor * 8 - 1) /
                     (c.max_h_samp_factor * 8);
        mcusDown = (height * uint32_t(info.v_samp_factor) + c.max_v_samp_factor * 8 - 1) /
                   (c.max_v_samp_factor * 8);
        comps[0].H = comps[0].V = 1;
    } else {
        mcusAcross = (width + c.max_h_samp_factor * 8 - 1) / (c.max_h_samp_factor * 8);
        mcusDown = (height + c.max_v_samp_factor * 8 - 1) / (c.max_v_samp_factor * 8);
    }
    const uint32_t outW = c.output_width, outH = c.output_height;
    if (outW == 0 || outH == 0 || mcusAcross == 0 || mcusDown == 0)
        return EighthResult::NotTaken;
    for (int i = 0; i < n; ++i) {
        Component& comp = comps[i];
        comp.BlocksAcross = static_cast<int>(mcusAcross) * comp.H;
        comp.BlocksDown = static_cast<int>(mcusDown) * comp.V;
        comp.Stride = size_t(comp.BlocksAcross) * comp.Scale;
        const size_t rows = size_t(comp.BlocksDown) * comp.Scale;
        // Every output pixel must find its sample.
        if (size_t(outW - 1) / comp.ExpandX >= comp.Stride ||
            size_t(outH - 1) / comp.ExpandY >= rows)
            return EighthResult::NotTaken;
        comp.Samples.reset(new (std::nothrow) uint8_t[comp.Stride * rows]);
        if (!comp.Samples)
            return EighthResult::NotTaken;
    }

    BitWindow w(scan, scanSize);
    if (!w.Ready())
        return EighthResult::NotTaken;
    w.Restart();
    const unsigned interval = c.restart_interval;
    unsigned toGo = interval, nextMarker = 0;
    for (uint32_t my = 0; my < mcusDown; ++my)
        for (uint32_t mx = 0; mx < mcusAcross; ++mx) {
            if (interval && toGo == 0) {
                if (!w.EndsWith(static_cast<uint8_t>(0xD0 + nextMarker)))
                    return EighthResult::NotTaken;
                nextMarker = (nextMarker + 1) & 7;
                toGo = interval;
                w.Restart();
                for (int i = 0; i < n; ++i)
                    comps[i].LastDc = 0;
            }
            w.Top();
            for (int i = 0; i < n; ++i) {
                Component& comp = *inScan[i];
                for (int by = 0; by < comp.V; ++by)
                    for (int bx = 0; bx < comp.H; ++bx) {
                        const size_t x = (mx * comp.H + bx) * size_t(comp.Scale);
                        const size_t y = (my * comp.V + by) * size_t(comp.Scale);
                        if (!DecodeBlock(w, comp, comp.Samples.get() + y * comp.Stride + x))
                            return EighthResult::NotTaken;
                    }
            }
            if (!w.Within())
                return EighthResult::NotTaken;
            if (interval)
                --toGo;
        }

    uint8_t* const bits = target(static_cast<int>(outW), static_cast<int>(outH));
    if (!bits)
        return EighthResult::TargetFailed;
    const size_t stride = RowBytes(static_cast<int>(outW), 24);
    static const ColourTables t;
    for (uint32_t y = 0; y < outH; ++y) {
        uint8_t* o = bits + (outH - 1 - y) * stride;
        const Component& cy = comps[0];
        const uint8_t* ys = cy.Samples.get() + (y / cy.ExpandY) * cy.Stride;
        if (grey) {
            for (uint32_t x = 0; x < outW; ++x, o += 3)
                o[0] = o[1] = o[2] = ys[x / cy.ExpandX];
            continue;
        }
        const Component& cb = comps[1];
        const Component& cr = comps[2];
        const uint8_t* bs = cb.Samples.get() + (y / cb.ExpandY) * cb.Stride;
        const uint8_t* rs = cr.Samples.get() + (y / cr.ExpandY) * cr.Stride;
        for (uint32_t x = 0; x < outW; ++x, o += 3) {
            const int yy = ys[x / cy.ExpandX];
            const int b = bs[x / cb.ExpandX], r = rs[x / cr.ExpandX];
            o[0] = Clamp255(yy + t.CbB[b]);
            o[1] = Clamp255(yy + static_cast<int>((t.CbG[b] + t.CrG[r]) >> 16));
            o[2] = Clamp255(yy + t.CrR[r]);
        }
    }
    return EighthResult::Done;
}

} // namespace imaging
