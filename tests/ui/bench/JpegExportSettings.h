// The export settings the picture benchmarks write with: JPEG of quality 85,
// fitted into a box of w x h.
#pragma once

#include "engine/Image.h"

namespace bench {

// Makes the settings the program's current ones (g_ExportSettings).
inline void UseJpegExportSettings(int w, int h) {
    static ExportSettings settings;
    settings.Format = 0;
    settings.Quality = 85;
    settings.SizeMode = 1;
    settings.TargetWidth = w;
    settings.TargetHeight = h;
    g_ExportSettings = &settings;
}

} // namespace bench
