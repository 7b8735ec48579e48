// The byte work of DV still files and frames: the file's header, the placing
// of its sequences in a frame, the frame's subcode and the square-pixel
// resample. No system calls: the same code serves the program and the fuzz
// tests.
#include "engine/Dv_file.h"

#include "dv/Simd.h"

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef QUILLON_HAVE_SSSE3_PATH
#include <tmmintrin.h>
#endif

namespace {

void PutBE32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

} // namespace

void MakeDvfHeader(int sequences, std::uint8_t out[DvfHeaderSize]) {
    const std::uint32_t data = static_cast<std::uint32_t>(sequences * DvfSequenceBytes);
    std::memcpy(out, sequences == 10 ? "DVF 1.00SD5" : "DVF 1.00SD6", 11);
    out[11] = 0;
    PutBE32(out + 12, data + DvfHeaderSize);
    PutBE32(out + 16, data);
    PutBE32(out + 20, DvfHeaderSize);
    std::memset(out + 24, 0xFF, 8);
}

int DvfHeaderSequences(const std::uint8_t* header, std::size_t length) {
    if (length < DvfHeaderSize || std::memcmp(header, "DVF", 3) != 0)
        return 0;
    return header[10] == '5' ? 10 : 12;
}

bool PlaceDvStillSequences(const std::uint8_t* data, std::size_t length, int sequences,
                           std::uint8_t* frame, std::size_t frameSize) {
    if ((sequences != 10 && sequences != 12) || length < sequences * DvfSequenceBytes ||
        frameSize < sequences * DvSequenceBytes)
        return false;
    for (int s = 0; s < sequences; ++s)
        std::memcpy(frame + s * DvSequenceBytes + 80, data + s * DvfSequenceBytes,
                    DvfSequenceBytes);
    return true;
}

void ParseDvSubcode(const std::uint8_t* frame, std::size_t frameSize, DvInfo& info) {
    // 16:9 flag: the first VAUX source-control pack (0x61) of the third VAUX
    // block of sequence 0.
    info.Wide = 0;
    for (std::size_t k = 0; k <= 15 && 403 + 5 * k + 5 <= frameSize; ++k) {
        const std::uint8_t* p = frame + 403 + 5 * k;
        if (p[0] != 0x61)
            continue;
        const int d = p[2] & 7, m = p[3] & 3;
        if ((d == 2 && m == 0) || (d == 7 && m == 1) || (d == 2 && m == 1))
            info.Wide = 1;
        break;
    }

    // Time code: the first time code pack (0x13) of the subcode blocks.
    std::uint8_t frames = 0, seconds = 0, minutes = 0, hours = 0;
    bool found = false;
    for (int i = 0; !found && i < info.Sequences && (i + 1) * DvSequenceBytes <= frameSize; ++i)
        for (int k = 0; k < 20; ++k) {
            const std::uint8_t* p = frame + i * DvSequenceBytes + 86 + 8 * k;
            if (p[0] == 0x13) {
                frames = p[1] & 0x3F;
                seconds = p[2] & 0x7F;
                minutes = p[3] & 0x7F;
                hours = p[4] & 0x3F;
                found = true;
                break;
            }
        }

    const std::uint8_t values[4] = {hours, minutes, seconds, frames};
    // Largest tens digit of hours, minutes, seconds, frames.
    const int maxTens[4] = {9, 6, 6, 2};
    bool valid = true;
    char* t = info.TimeCode;
    for (int v = 0; v < 4; ++v) {
        const int tens = values[v] >> 4, units = values[v] & 15;
        valid = valid && tens <= 9 && units <= 9 && tens <= maxTens[v];
        t[3 * v] = static_cast<char>('0' + tens);
        t[3 * v + 1] = static_cast<char>('0' + units);
        t[3 * v + 2] = v < 3 ? ':' : '\0';
    }
    t[11] = '\0';
    if (!valid)
        for (int v = 0; v < 4; ++v)
            t[3 * v] = t[3 * v + 1] = '-';
}

bool SquarePixelRatio(int lines, bool wide, int& a, int& b, int& w) {
    if (lines == 480) {
        a = wide ? 45 : 9;
        b = wide ? 53 : 8;
    } else if (lines == 576) {
        a = wide ? 45 : 15;
        b = wide ? 64 : 16;
    } else {
        return false;
    }
    w = 720 * b / a;
    return true;
}

namespace {

// The resample of one ratio as flat tables: output sample o of a group
// covers the repeated samples o*a .. o*a+a-1, and repeated sample t is source
// sample t/b; each output pixel lists its source pixels with their counts.
// The truncated mean comes from a table of quotients (a channel's weighted
// sum is at most 255 a).
struct ResamplePlan {
    struct Term {
        int Offset; // byte offset of the source pixel in its group
        int Weight;
    };
    int A = 0, B = 0;
    std::vector<Term> Terms;
    std::vector<int> First; // output pixel o's terms: First[o] .. First[o + 1] - 1
    bool Pairs = true;      // every output pixel from exactly two terms (a weight may be 0)
    std::vector<std::uint8_t> Mean;

    ResamplePlan(int a, int b) : A(a), B(b), First(static_cast<std::size_t>(b) + 1) {
        for (int o = 0; o < b; ++o) {
            First[static_cast<std::size_t>(o)] = static_cast<int>(Terms.size());
            for (int t = o * a; t < o * a + a; ++t) {
                const int j = t / b;
                if (static_cast<int>(Terms.size()) > First[static_cast<std::size_t>(o)] &&
                    Terms.back().Offset == j * 3)
                    ++Terms.back().Weight;
                else
                    Terms.push_back({j * 3, 1});
            }
            const int n = static_cast<int>(Terms.size()) - First[static_cast<std::size_t>(o)];
            if (n == 1)
                Terms.push_back({Terms.back().Offset, 0});
            else if (n > 2)
                Pairs = false;
        }
        First[static_cast<std::size_t>(b)] = static_cast<int>(Terms.size());
        Mean.resize(static_cast<std::size_t>(255 * a + 1));
        for (std::size_t sum = 0; sum < Mean.size(); ++sum)
            Mean[sum] = static_cast<std::uint8_t>(sum / static_cast<std::size_t>(a));
    }

    // Groups [from, to) of the stream, one sample at a time.
    void Run(const std::uint8_t* src, std::size_t from, std::size_t to, std::uint8_t* dst) const {
        const std::uint8_t* q = Mean.data();
        const Term* tt = Terms.data();
        dst += from * static_cast<std::size_t>(B) * 3;
        for (std::size_t g = from; g < to; ++g) {
            const std::uint8_t* in = src + g * static_cast<std::size_t>(A) * 3;
            if (Pairs) {
                for (int o = 0; o < B; ++o, dst += 3) {
                    const Term& t0 = tt[2 * o];
                    const Term& t1 = tt[2 * o + 1];
                    const std::uint8_t* p0 = in + t0.Offset;
                    const std::uint8_t* p1 = in + t1.Offset;
                    dst[0] = q[t0.Weight * p0[0] + t1.Weight * p1[0]];
                    dst[1] = q[t0.Weight * p0[1] + t1.Weight * p1[1]];
                    dst[2] = q[t0.Weight * p0[2] + t1.Weight * p1[2]];
                }
                continue;
            }
            for (int o = 0; o < B; ++o, dst += 3)
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int k = First[static_cast<std::size_t>(o)];
                         k < First[static_cast<std::size_t>(o) + 1]; ++k)
                        sum += tt[k].Weight * in[tt[k].Offset + c];
                    dst[c] = q[sum];
                }
        }
    }
};

#ifdef QUILLON_HAVE_SSSE3_PATH

// The same resample eight output samples at a time (SSSE3), for ratios whose
// output pixels each take at most two source pixels. The stream is cut into
// spans of whole groups whose output is a whole number of 16-byte blocks;
// each 8-sample chunk of a span picks its source bytes out of one 16-byte
// load (pshufb) as (sample, sample) pairs, weights them (pmaddubsw) and
// divides by a exactly with a multiply-high and a shift.
class ResampleSsse3 {
public:
    explicit ResampleSsse3(const ResamplePlan& plan) {
        const int a = plan.A, b = plan.B;
        if (!plan.Pairs || a < 2 || a > 127)
            return;
        if (!FindDivisor(a))
            return;
        int g = 1;
        while ((g * b * 3) % 16 != 0)
            ++g; // at most 16
        SpanGroups_ = g;
        SpanIn_ = static_cast<std::size_t>(g) * a * 3;
        SpanOut_ = static_cast<std::size_t>(g) * b * 3;
        if (SpanIn_ < 16)
            return;
        Chunks_.resize(SpanOut_ / 8);
        for (std::size_t j = 0; j < Chunks_.size(); ++j) {
            int s0[8], s1[8], w0[8], w1[8];
            int lo = 1 << 30, hi = -1;
            for (int k = 0; k < 8; ++k) {
                const int byte = static_cast<int>(j * 8) + k; // in the span's output
                const int pixel = byte / 3, c = byte % 3;
                const int group = pixel / b, o = pixel % b;
                const ResamplePlan::Term& t0 = plan.Terms[static_cast<std::size_t>(2 * o)];
                const ResamplePlan::Term& t1 = plan.Terms[static_cast<std::size_t>(2 * o + 1)];
                s0[k] = group * a * 3 + t0.Offset + c;
                s1[k] = group * a * 3 + t1.Offset + c;
                w0[k] = t0.Weight;
                w1[k] = t1.Weight;
                lo = std::min(lo, std::min(s0[k], s1[k]));
                hi = std::max(hi, std::max(s0[k], s1[k]));
            }
            // The load must stay inside the span: the last span ends the stream.
            const int base = std::min(lo, static_cast<int>(SpanIn_) - 16);
            if (hi - base >= 16)
                return;
            Chunk& ch = Chunks_[j];
            ch.Base = base;
            for (int k = 0; k < 8; ++k) {
                ch.Pick[2 * k] = static_cast<std::uint8_t>(s0[k] - base);
                ch.Pick[2 * k + 1] = static_cast<std::uint8_t>(s1[k] - base);
                ch.Weight[2 * k] = static_cast<std::int8_t>(w0[k]);
                ch.Weight[2 * k + 1] = static_cast<std::int8_t>(w1[k]);
            }
        }
        Usable_ = true;
    }

    bool Usable() const { return Usable_; }
    std::size_t SpanGroups() const { return static_cast<std::size_t>(SpanGroups_); }

    // Spans [0, spans) of the stream.
    QUILLON_SSSE3_FN void Run(const std::uint8_t* src, std::size_t spans, std::uint8_t* dst) const {
        const __m128i m = _mm_set1_epi16(static_cast<short>(Multiplier_));
        const __m128i shift = _mm_cvtsi32_si128(Shift_);
        const Chunk* chunks = Chunks_.data();
        const std::size_t n = Chunks_.size();
        for (std::size_t s = 0; s < spans; ++s, src += SpanIn_) {
            for (std::size_t j = 0; j < n; j += 2, dst += 16) {
                const Chunk& c0 = chunks[j];
                const Chunk& c1 = chunks[j + 1];
                __m128i x0 = _mm_shuffle_epi8(Load(src + c0.Base), Load(c0.Pick));
                __m128i x1 = _mm_shuffle_epi8(Load(src + c1.Base), Load(c1.Pick));
                x0 = _mm_maddubs_epi16(x0, Load(c0.Weight));
                x1 = _mm_maddubs_epi16(x1, Load(c1.Weight));
                x0 = _mm_srl_epi16(_mm_mulhi_epu16(x0, m), shift);
                x1 = _mm_srl_epi16(_mm_mulhi_epu16(x1, m), shift);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(x0, x1));
            }
        }
    }

private:
    __attribute__((target("ssse3"), always_inline)) static __m128i Load(const void* p) {
        return _mm_loadu_si128(static_cast<const __m128i*>(p));
    }

    struct Chunk {              // read unaligned: the heap gives 8-byte alignment here
        std::uint8_t Pick[16];  // source byte of each (sample, sample) pair, from Base
        std::int8_t Weight[16]; // their counts
        int Base;               // the 16-byte load's offset in the span
    };

    // A multiplier and shift with (x * m) >> (16 + shift) == x / a for every
    // weighted sum x (0 .. 255 a), checked value by value.
    bool FindDivisor(int a) {
        for (int sh = 0; sh < 16; ++sh) {
            const std::uint32_t m = ((std::uint32_t{1} << (16 + sh)) + a - 1) / a;
            if (m > 0xFFFF)
                break;
            bool exact = true;
            for (std::uint32_t x = 0; exact && x <= 255u * a; ++x)
                exact = ((x * m) >> (16 + sh)) == x / a;
            if (exact) {
                Multiplier_ = m;
                Shift_ = sh;
                return true;
            }
        }
        return false;
    }

    std::vector<Chunk> Chunks_;
    std::uint32_t Multiplier_ = 0;
    int Shift_ = 0;
    int SpanGroups_ = 0;
    std::size_t SpanIn_ = 0, SpanOut_ = 0;
    bool Usable_ = false;
};

#endif

} // namespace

void ResampleGroupsPortable(const std::uint8_t* src, std::size_t pixels, int a, int b,
                            std::uint8_t* dst) {
    if (a <= 0 || b <= 0)
        return;
    ResamplePlan(a, b).Run(src, 0, pixels / static_cast<std::size_t>(a), dst);
}

void ResampleGroups(const std::uint8_t* src, std::size_t pixels, int a, int b, std::uint8_t* dst) {
    if (a <= 0 || b <= 0)
        return;
    const ResamplePlan plan(a, b);
    const std::size_t groups = pixels / static_cast<std::size_t>(a);
    std::size_t done = 0;
#ifdef QUILLON_HAVE_SSSE3_PATH
    if (plan.Pairs && dv::HasSsse3()) {
        const ResampleSsse3 fast(plan);
        if (fast.Usable()) {
            const std::size_t spans = groups / fast.SpanGroups();
            fast.Run(src, spans, dst);
            done = spans * fast.SpanGroups();
        }
    }
#endif
    plan.Run(src, done, groups, dst);
}
