// The byte work of DV still files and frames: the file's header, the placing
// of its sequences in a frame, the frame's subcode and the square-pixel
// resample. No system calls: the same code serves the program and the fuzz
// tests.
#include "engine/Dv_file.h"

#include <cstring>
#include <vector>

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

void ResampleGroups(const std::uint8_t* src, std::size_t pixels, int a, int b, std::uint8_t* dst) {
    if (a <= 0 || b <= 0)
        return;
    // Output sample o covers the repeated samples o*a .. o*a+a-1; repeated
    // sample t is source sample t/b. Gather those counts once per ratio, as
    // flat tables; the truncated mean comes from a table of quotients (a
    // channel's weighted sum is at most 255 a).
    struct Term {
        int Offset; // byte offset of the source pixel in its group
        int Weight;
    };
    std::vector<Term> terms;
    std::vector<int> first(static_cast<std::size_t>(b) + 1);
    bool pairs = true; // every output sample from at most two source samples
    for (int o = 0; o < b; ++o) {
        first[static_cast<std::size_t>(o)] = static_cast<int>(terms.size());
        for (int t = o * a; t < o * a + a; ++t) {
            const int j = t / b;
            if (static_cast<int>(terms.size()) > first[static_cast<std::size_t>(o)] &&
                terms.back().Offset == j * 3)
                ++terms.back().Weight;
            else
                terms.push_back({j * 3, 1});
        }
        const int n = static_cast<int>(terms.size()) - first[static_cast<std::size_t>(o)];
        if (n == 1)
            terms.push_back({terms.back().Offset, 0});
        else if (n > 2)
            pairs = false;
    }
    first[static_cast<std::size_t>(b)] = static_cast<int>(terms.size());
    std::vector<std::uint8_t> mean(static_cast<std::size_t>(255 * a + 1));
    for (std::size_t sum = 0; sum < mean.size(); ++sum)
        mean[sum] = static_cast<std::uint8_t>(sum / static_cast<std::size_t>(a));
    const std::uint8_t* q = mean.data();
    const Term* tt = terms.data();
    for (std::size_t g = 0; g + a <= pixels; g += a) {
        const std::uint8_t* in = src + g * 3;
        if (pairs) {
            for (int o = 0; o < b; ++o, dst += 3) {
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
        for (int o = 0; o < b; ++o, dst += 3)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int k = first[static_cast<std::size_t>(o)];
                     k < first[static_cast<std::size_t>(o) + 1]; ++k)
                    sum += tt[k].Weight * in[tt[k].Offset + c];
                dst[c] = q[sum];
            }
    }
}
