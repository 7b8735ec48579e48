// The records of the style and caption files, parsed from the files' bytes
// (the rules are in Lang.h). Pure code over buffers.
#pragma once

#include "engine/Lang.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// At most maxRecords style records.
std::vector<StyleRecord> ParseStyleRecords(std::string_view bytes, size_t maxRecords);
// At most maxRecords caption records, with the texts of the language (9 or
// 17; any other language keeps no texts).
std::vector<CaptionRecord> ParseCaptionRecords(std::string_view bytes, size_t maxRecords,
                                               int16_t language);
