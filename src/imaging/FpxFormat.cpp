/*
 * Reads FlashPix pictures from a compound file through an FpxSource and converts their
 * full-resolution level to a 24-bit picture. Describe reads the image-contents property set, takes
 * the last resolution level with its size and channel description, then reads the subimage
 * header's table of 64x64 tiles. ProbeFpx stops at that point and DecodeFpx goes on. Each tile is
 * one colour, raw channel bytes, or an abbreviated JPEG joined to a shared table group that
 * TableGroups caches. ToBgr turns each pixel's channels into blue, green and red laid on white,
 * and the result is moved out only once every tile has succeeded.
 */
#include "imaging/FpxFormat.h"

#include "imaging/JpegFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>

namespace imaging {

namespace {

constexpr int kTileSide = 64;
constexpr size_t kTilePixels = size_t(kTileSide) * kTileSide;
// Every subimage stream begins with a stream header of this size; offsets
// inside the stream count from its end.
constexpr size_t kStreamHeader = 28;
// Largest property set, tile table and JPEG table group read.
constexpr size_t kMaxPropertyBytes = 4 * 1024 * 1024;
constexpr size_t kMaxHeaderBytes = 64 * 1024 * 1024;
// Largest subimage data stream read (the library's largest file).
constexpr size_t kMaxDataBytes = 512u * 1024 * 1024;

// Prefix of every stream name read here.
const std::string kStore = "Data Object Store 000001/";

// Colour spaces of the channel descriptions.
constexpr uint32_t kSpaceMonochrome = 1;
constexpr uint32_t kSpacePhotoYcc = 2;
constexpr uint32_t kSpaceRgb = 3;
constexpr uint32_t kAlphaChannel = 0x7FFE;
constexpr uint32_t kPremultiplied = 0x8000;

// Property types.
constexpr uint32_t kVtI4 = 3;
constexpr uint32_t kVtUi4 = 19;
constexpr uint32_t kVtBlob = 65;

// Property identifiers of the image contents.
constexpr uint32_t kPidLevels = 0x01000000;
constexpr uint32_t kPidWidth = 0x01000002;
constexpr uint32_t kPidHeight = 0x01000003;
// Per-level properties: with 3 levels the full level is 2, so its width, height and colour blob
// are pids 0x02020000, 0x02020001 and 0x02020002.
uint32_t LevelPid(uint32_t level, uint32_t item) {
    return 0x02000000 | (level << 16) | item;
}
// Table group 1, for example, lives under pid 0x03010001.
uint32_t TablePid(uint32_t index) {
    return 0x03000001 | (index << 16);
}

// PhotoYCC to RGB tone table: index 0..360 of 247.1 x the linear value.
constexpr std::array<uint8_t, 361> kYccTone = {
    0,   1,   1,   2,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,
    17,  18,  19,  20,  22,  23,  24,  25,  26,  28,  29,  30,  31,  33,  34,  35,  36,  38,  39,
    40,  41,  43,  44,  45,  47,  48,  49,  51,  52,  53,  55,  56,  57,  59,  60,  61,  63,  64,
    65,  67,  68,  70,  71,  72,  74,  75,  76,  78,  79,  81,  82,  83,  85,  86,  88,  89,  91,
    92,  93,  95,  96,  98,  99,  101, 102, 103, 105, 106, 108, 109, 111, 112, 113, 115, 116, 118,
    119, 121, 122, 123, 125, 126, 128, 129, 130, 132, 133, 134, 136, 137, 138, 140, 141, 142, 144,
    145, 146, 148, 149, 150, 152, 153, 154, 155, 157, 158, 159, 160, 162, 163, 164, 165, 166, 168,
    169, 170, 171, 172, 174, 175, 176, 177, 178, 179, 180, 182, 183, 184, 185, 186, 187, 188, 189,
    190, 191, 192, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 204, 205, 206, 207, 208,
    209, 210, 211, 212, 213, 213, 214, 215, 216, 217, 217, 218, 219, 220, 221, 221, 222, 223, 223,
    224, 225, 225, 226, 227, 227, 228, 229, 229, 230, 230, 231, 231, 232, 233, 233, 234, 234, 235,
    235, 236, 236, 236, 237, 237, 238, 238, 238, 239, 239, 240, 240, 240, 241, 241, 241, 242, 242,
    242, 242, 243, 243, 243, 244, 244, 244, 244, 245, 245, 245, 245, 245, 246, 246, 246, 246, 246,
    247, 247, 247, 247, 247, 247, 248, 248, 248, 248, 248, 248, 249, 249, 249, 249, 249, 249, 249,
    249, 249, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 251, 251, 251, 251, 251, 251, 251,
    251, 251, 251, 251, 251, 251, 251, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252,
    252, 252, 252, 252, 252, 253, 253, 253, 253, 253, 253, 253, 253, 253, 253, 253, 253, 253, 253,
    253, 253, 253, 253, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
};

// The first section of a property-set stream.
class PropertySet {
public:
    // Takes ownership of the stream bytes, and later lookups return offsets into them. Checks the
    // byte-order word, that there is at least one section, and the first section's offset (read at
    // 44) and size.
    bool Parse(std::vector<uint8_t> bytes) {
        bytes_ = std::move(bytes);
        const uint8_t* d = bytes_.data();
        const size_t size = bytes_.size();
        if (size < 48 || Get16(d) != 0xFFFE || Get32(d + 24) < 1)
            return false;
        const size_t off = Get32(d + 44);
        if (off > size || size - off < 8)
            return false;
        const size_t secSize = Get32(d + off), count = Get32(d + off + 4);
        if (secSize < 8 || secSize > size - off || count > (secSize - 8) / 8)
            return false;
        end_ = off + secSize;
        for (size_t i = 0; i < count; ++i) {
            // Each entry is a pid plus an offset from the section start. Offsets that leave fewer
            // than 8 bytes for type and value are skipped, and a repeated pid keeps its last
            // offset.
            const uint8_t* e = d + off + 8 + 8 * i;
            const size_t at = Get32(e + 4);
            if (at >= 8 && at <= secSize - 8)
                where_[Get32(e)] = off + at;
        }
        return true;
    }
    bool U4(uint32_t pid, uint32_t& v) const {
        const auto it = where_.find(pid);
        if (it == where_.end())
            return false;
        // The type is the low 16 bits; signed and unsigned 4-byte values are both returned as 32
        // bits.
        const uint32_t type = Get32(bytes_.data() + it->second) & 0xFFFF;
        if (type != kVtUi4 && type != kVtI4)
            return false;
        v = Get32(bytes_.data() + it->second + 4);
        return true;
    }
    bool Blob(uint32_t pid, const uint8_t*& p, size_t& n) const {
        const auto it = where_.find(pid);
        if (it == where_.end() || (Get32(bytes_.data() + it->second) & 0xFFFF) != kVtBlob)
            return false;
        // A blob is its length followed by its bytes, which must end inside the section.
        n = Get32(bytes_.data() + it->second + 4);
        const size_t at = it->second + 8;
        if (n > end_ - at)
            return false;
        p = bytes_.data() + at;
        return true;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t end_ = 0;
    // Maps each pid to the absolute offset in bytes_ of its typed value.
    std::map<uint32_t, size_t> where_;
};

struct TileEntry {
    // offset and size count from the end of the data stream's header. DecodeTile reads compression
    // 0 as raw, 1 as one colour and 2 as JPEG.
    uint32_t offset, size, compression, subtype;
};

// What the image contents and the full-resolution header say, checked.
struct Description {
    PropertySet props;
    std::string level; // "Data Object Store 000001/Resolution NNNN/"
    int width = 0, height = 0;
    int channels = 0; // stored channels, 1..4
    int colours = 0;  // colour channels, 1 or 3
    int alphaAt = -1; // channel index of alpha, or -1
    bool premultiplied = false;
    uint32_t space = 0;
    std::vector<TileEntry> tiles;
};

// Number of tiles needed to cover a side: 130 pixels need 3.
int TilesAcross(int side) {
    return (side + kTileSide - 1) / kTileSide;
}

// The blob is a count that must be 1, then a channel count of 1 to 4, then one 32-bit description
// per channel. Each description holds the space in bits 16 to 30, the channel number in the low 15
// bits, and bit 15 marking premultiplied values.
bool ReadColours(const uint8_t* p, size_t n, Description& desc) {
    if (n < 8 || Get32(p) != 1)
        return false;
    const uint32_t channels = Get32(p + 4);
    if (channels < 1 || channels > 4 || n < 8 + 4 * size_t(channels))
        return false;
    desc.channels = int(channels);
    for (uint32_t i = 0; i < channels; ++i) {
        const uint32_t v = Get32(p + 8 + 4 * i);
        const uint32_t space = (v >> 16) & 0x7FFF, channel = v & 0x7FFF & ~kPremultiplied;
        if ((v & 0x7FFF) == kAlphaChannel) {
            // Only one alpha channel is allowed.
            if (desc.alphaAt >= 0)
                return false;
            desc.alphaAt = int(i);
            continue;
        }
        // Colour channels come first, in their own order, all of one space.
        if (channel != uint32_t(desc.colours) || (desc.colours && space != desc.space))
            return false;
        desc.space = space;
        desc.premultiplied = (v & kPremultiplied) != 0;
        ++desc.colours;
    }
    // Accepts one monochrome channel, or three RGB or PhotoYCC channels, with alpha only as the
    // last channel. For example, RGB plus alpha gives colours 3, alphaAt 3 and channels 4.
    const bool spaceOk =
        (desc.space == kSpaceMonochrome && desc.colours == 1) ||
        ((desc.space == kSpaceRgb || desc.space == kSpacePhotoYcc) && desc.colours == 3);
    return spaceOk && (desc.alphaAt < 0 || desc.alphaAt == desc.channels - 1) &&
           desc.colours + (desc.alphaAt >= 0 ? 1 : 0) == desc.channels;
}

bool Describe(FpxSource& source, Description& desc) {
    std::vector<uint8_t> bytes;
    // The image-contents property set names the level count and each level's size and colours.
    if (!source.ReadStream(kStore + "\x05"
                                    "Image Contents",
                           kMaxPropertyBytes, bytes) ||
        !desc.props.Parse(std::move(bytes)))
        return false;
    uint32_t levels = 0, w = 0, h = 0;
    if (!desc.props.U4(kPidLevels, levels) || levels < 1 || levels > 256)
        return false;
    // The last level is taken as the full resolution, and its size must pass SizeAllowed.
    const uint32_t full = levels - 1;
    if (!desc.props.U4(LevelPid(full, 0), w) || !desc.props.U4(LevelPid(full, 1), h) ||
        !SizeAllowed(w, h))
        return false;
    uint32_t fw = 0, fh = 0;
    // The overall width and height are optional, but they must agree with the level's size when
    // both are present.
    if (desc.props.U4(kPidWidth, fw) && desc.props.U4(kPidHeight, fh) && (fw != w || fh != h))
        return false;
    desc.width = int(w);
    desc.height = int(h);
    const uint8_t* blob = nullptr;
    size_t blobSize = 0;
    if (!desc.props.Blob(LevelPid(full, 2), blob, blobSize) || !ReadColours(blob, blobSize, desc))
        return false;

    char name[64];
    // Level 2, for example, gives "Resolution 0002/".
    std::snprintf(name, sizeof name, "Resolution %04u/", unsigned(full));
    desc.level = kStore + name;
    if (!source.ReadStream(desc.level + "Subimage 0000 Header", kMaxHeaderBytes, bytes) ||
        bytes.size() < kStreamHeader + 36)
        return false;
    // Header fields follow the 28-byte stream header: width at 4, height at 8, tile count at 12,
    // tile width and height at 16 and 20, channel count at 24, tile table offset at 28 and entry
    // size at 32.
    const uint8_t* f = bytes.data() + kStreamHeader;
    // A 130 by 70 picture needs 3 by 2 = 6 tiles, and the stored count must match.
    const size_t count = size_t(TilesAcross(desc.width)) * size_t(TilesAcross(desc.height));
    const size_t tableAt = Get32(f + 28), entry = Get32(f + 32);
    if (Get32(f + 4) != w || Get32(f + 8) != h || Get32(f + 12) != count ||
        Get32(f + 16) != kTileSide || Get32(f + 20) != kTileSide ||
        Get32(f + 24) != uint32_t(desc.channels) || entry < 16 || entry > 1024)
        return false;
    const size_t room = bytes.size() - kStreamHeader;
    // Dividing instead of multiplying keeps the room check from overflowing when the entry size is
    // large.
    if (tableAt > room || (room - tableAt) / entry < count)
        return false;
    desc.tiles.resize(count);
    for (size_t t = 0; t < count; ++t) {
        const uint8_t* e = f + tableAt + t * entry;
        // Only the first 16 bytes of each entry are read; larger entries have their remaining
        // bytes skipped.
        desc.tiles[t] = {Get32(e), Get32(e + 4), Get32(e + 8), Get32(e + 12)};
        if (desc.tiles[t].compression > 2)
            return false;
    }
    return true;
}

uint8_t YccTone(double value) {
    // Scales the linear value onto the table's 0 to 360 index, truncating, so 1.0 gives index 247.
    double index = std::trunc(247.1 * value);
    if (!(index >= 0)) // also NaN
        index = 0;
    if (index > 360)
        index = 360;
    return kYccTone[size_t(index)];
}

// One pixel of channel bytes to blue, green, red, laid on white.
void ToBgr(const Description& desc, const uint8_t* c, uint8_t* bgr) {
    uint32_t rgb[3];
    if (desc.space == kSpaceMonochrome) {
        rgb[0] = rgb[1] = rgb[2] = c[0];
    } else if (desc.space == kSpaceRgb) {
        rgb[0] = c[0];
        rgb[1] = c[1];
        rgb[2] = c[2];
    } else {
        // PhotoYCC: scaled luma and two offset chroma values are combined into linear red, green
        // and blue, which then pass through the tone table.
        const double y = 0.005498 * c[0], c1 = 0.008977 * c[1] - 1.4, c2 = 0.007373 * c[2] - 1.01;
        rgb[0] = YccTone(y + c2);
        rgb[1] = YccTone(y - 0.194 * c1 - 0.509 * c2);
        rgb[2] = YccTone(y + c1);
    }
    // Alpha composites onto white. Premultiplied values add the missing 255 - a; straight values
    // blend with rounding, so 0 with alpha 128 gives 127.
    if (desc.alphaAt >= 0) {
        const uint32_t a = c[desc.alphaAt];
        for (uint32_t& v : rgb) {
            if (desc.premultiplied)
                v = std::min<uint32_t>(255, v + 255 - a);
            else
                v = (v * a + 255 * (255 - a) + 127) / 255;
        }
    }
    // The output order is blue, green, red.
    bgr[0] = uint8_t(rgb[2]);
    bgr[1] = uint8_t(rgb[1]);
    bgr[2] = uint8_t(rgb[0]);
}

// The JPEG table groups by index, each without its closing marker.
class TableGroups {
public:
    explicit TableGroups(const PropertySet& props) : props_(props) {}
    // Looks each group up once and caches it. A failed lookup leaves an empty vector in the cache,
    // which later calls also report as missing.
    const std::vector<uint8_t>* Get(uint32_t index) {
        const auto it = groups_.find(index);
        if (it != groups_.end())
            return it->second.empty() ? nullptr : &it->second;
        std::vector<uint8_t>& g = groups_[index];
        const uint8_t* p = nullptr;
        size_t n = 0;
        if (!props_.Blob(TablePid(index), p, n) || n < 4 || p[0] != 0xFF || p[1] != 0xD8)
            return nullptr;
        // The end marker is stripped so the tile's own data can follow in one stream.
        if (p[n - 2] == 0xFF && p[n - 1] == 0xD9)
            n -= 2;
        g.assign(p, p + n);
        return &g;
    }

private:
    // Refers to the caller's property set, which must outlive this object.
    const PropertySet& props_;
    std::map<uint32_t, std::vector<uint8_t>> groups_;
};

bool DecodeTile(const Description& desc, const TileEntry& t, const std::vector<uint8_t>& data,
                TableGroups& tables, std::vector<uint8_t>& joined, std::vector<uint8_t>& tile) {
    // raw is the byte size of an uncompressed tile: 64 x 64 pixels x channels.
    const size_t ch = size_t(desc.channels), raw = kTilePixels * ch;
    const size_t room = data.size() > kStreamHeader ? data.size() - kStreamHeader : 0;
    if (t.compression == 1) { // one colour: its channel bytes in the subtype
        tile.resize(raw);
        // Channel i takes byte i of the subtype, lowest first: with 3 channels and subtype
        // 0x00332211 each pixel is 0x11, 0x22, 0x33.
        for (size_t i = 0; i < raw; ++i)
            tile[i] = uint8_t(t.subtype >> (8 * (i % ch)));
        return true;
    }
    // room excludes the stream header. Both checks are written so that offset plus size cannot
    // overflow.
    if (data.size() <= kStreamHeader || t.offset > room || t.size > room - t.offset)
        return false;
    const uint8_t* bytes = data.data() + kStreamHeader + t.offset;
    if (t.compression == 0) {
        // Raw tiles must hold a full 64x64 tile even at the picture's edge; any bytes beyond that
        // are ignored.
        if (t.size < raw)
            return false;
        tile.assign(bytes, bytes + raw);
        return true;
    }
    // JPEG: the table group in front of the abbreviated tile, without its start marker.
    const std::vector<uint8_t>* group = tables.Get(t.subtype >> 24);
    if (!group || t.size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    // The group begins with the start marker, so appending the tile without its own start marker
    // gives one complete stream.
    joined.assign(group->begin(), group->end());
    joined.insert(joined.end(), bytes + 2, bytes + t.size);
    const bool inside = ((t.subtype >> 16) & 0xFF) == 1;
    JpegComponents mode = JpegComponents::Grey;
    if (ch == 3)
        mode = inside ? JpegComponents::YCbCrToRgb : JpegComponents::AsStored3;
    else if (ch == 4)
        mode = inside ? JpegComponents::YcckToCmyk : JpegComponents::AsStored4;
    else if (ch != 1)
        return false;
    // The decoder is asked for exactly 64 by 64 pixels.
    return DecodeJpegComponents(joined.data(), joined.size(), mode, kTileSide, kTileSide, tile);
}

} // namespace

bool IsCompoundFile(const uint8_t* data, size_t size) {
    // Only the 8-byte signature and the 512-byte minimum are checked here.
    static const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return size >= 512 && std::memcmp(data, kSignature, 8) == 0;
}

bool ProbeFpx(FpxSource& source, PictureFacts& facts) {
    Description desc;
    if (!Describe(source, desc))
        return false;
    // The format code follows the colour space. Bits are 8 per stored channel, alpha included.
    facts.code = desc.space == kSpaceRgb        ? kFpxCodeRgb
                 : desc.space == kSpacePhotoYcc ? kFpxCodePhotoYcc
                                                : kFpxCodeMonochrome;
    facts.width = desc.width;
    facts.height = desc.height;
    facts.bits = 8 * desc.channels;
    return true;
}

bool DecodeFpx(FpxSource& source, Picture& out) {
    Description desc;
    if (!Describe(source, desc))
        return false;
    std::vector<uint8_t> data;
    // Every tile that is not one colour needs its bytes in the data stream.
    bool needData = false;
    for (const TileEntry& t : desc.tiles)
        needData = needData || t.compression != 1;
    // If every tile is one colour, the data stream is never read and data stays empty.
    if (needData && !source.ReadStream(desc.level + "Subimage 0000 Data", kMaxDataBytes, data))
        return false;
    Picture pic;
    if (!Make24(pic, desc.width, desc.height))
        return false;
    TableGroups tables(desc.props);
    std::vector<uint8_t> joined, tile;
    const int across = TilesAcross(desc.width);
    const size_t ch = size_t(desc.channels);
    for (size_t t = 0; t < desc.tiles.size(); ++t) {
        if (!DecodeTile(desc, desc.tiles[t], data, tables, joined, tile))
            return false;
        // Tiles run row by row: with 2 across, tile 3 starts at x 64, y 64.
        const int x0 = int(t % size_t(across)) * kTileSide,
                  y0 = int(t / size_t(across)) * kTileSide;
        // Edge tiles are clipped: a width of 100 leaves 36 columns in the second column of tiles.
        const int w = std::min(kTileSide, desc.width - x0),
                  h = std::min(kTileSide, desc.height - y0);
        for (int y = 0; y < h; ++y) {
            // Source rows always step a full 64 pixels, even when the tile is clipped.
            const uint8_t* s = tile.data() + size_t(y) * kTileSide * ch;
            uint8_t* d = pic.Row(y0 + y) + size_t(x0) * 3;
            for (int x = 0; x < w; ++x, s += ch, d += 3)
                ToBgr(desc, s, d);
        }
    }
    // out changes only after every tile has decoded.
    out = std::move(pic);
    return true;
}

} // namespace imaging
