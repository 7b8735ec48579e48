#include "engine/LangParse.h"

#include <array>
#include <cstring>

namespace {

constexpr char kComment[] = "$$";

// Fields 1..N of one line (index 0 is field 1). A field ends at a TAB or a
// carriage return; bytes after the last such end byte belong to no field, and
// a field that is absent stays empty.
template <size_t N> std::array<std::string_view, N> SplitFields(std::string_view line) {
    std::array<std::string_view, N> fields{};
    size_t start = 0;
    for (size_t n = 0; n < N; ++n) {
        size_t end = line.find_first_of("\t\r", start);
        if (end == std::string_view::npos)
            break;
        fields[n] = line.substr(start, end - start);
        start = end + 1;
    }
    return fields;
}

// Calls onLine for every line of the file that makes a record: lines ended by
// a line feed that are not comments, at most maxRecords of them.
template <class F> void ForEachRecordLine(std::string_view bytes, size_t maxRecords, F onLine) {
    size_t records = 0;
    size_t pos = 0;
    while (records < maxRecords) {
        size_t lf = bytes.find('\n', pos);
        if (lf == std::string_view::npos)
            break;
        std::string_view line = bytes.substr(pos, lf - pos);
        pos = lf + 1;
        if (line.substr(0, 2) == kComment)
            continue;
        onLine(line);
        ++records;
    }
}

// Stores a field in a fixed slot when it fits with its end byte; a field that
// does not fit is not stored at all (the slot stays as it is: empty).
template <size_t N> void StoreField(char (&slot)[N], std::string_view field) {
    if (field.size() < N) {
        if (!field.empty()) // an absent field has no bytes to copy
            std::memcpy(slot, field.data(), field.size());
        slot[field.size()] = '\0';
    }
}

} // namespace

std::vector<StyleRecord> ParseStyleRecords(std::string_view bytes, size_t maxRecords) {
    std::vector<StyleRecord> styles;
    ForEachRecordLine(bytes, maxRecords, [&styles](std::string_view line) {
        auto f = SplitFields<MLang::StyleColumns>(line);
        StyleRecord r{};
        StoreField(r.name, f[0]);
        StoreField(r.fontName, f[1]);
        StoreField(r.size, f[2]);
        StoreField(r.bold, f[3]);
        styles.push_back(r);
    });
    return styles;
}

std::vector<CaptionRecord> ParseCaptionRecords(std::string_view bytes, size_t maxRecords,
                                               int16_t language) {
    std::vector<CaptionRecord> captions;
    ForEachRecordLine(bytes, maxRecords, [&captions, language](std::string_view line) {
        auto f = SplitFields<MLang::CaptionColumns>(line);
        CaptionRecord r{};
        StoreField(r.key, f[0]);
        StoreField(r.name, f[1]);
        // Only the current language's pair is kept; language 12 (columns 5
        // and 6) is never chosen.
        if (language == MLang::LangEnglish) {
            StoreField(r.text, f[2]);
            StoreField(r.style, f[3]);
        } else if (language == MLang::LangJapanese) {
            StoreField(r.text, f[6]);
            StoreField(r.style, f[7]);
        }
        captions.push_back(r);
    });
    return captions;
}
