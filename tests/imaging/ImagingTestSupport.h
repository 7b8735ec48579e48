// Helpers of the imaging tests: pictures as plain top-down RGB, handles and
// fixture paths.
#pragma once

#include "imaging/Imaging.h"
#include "imaging/Picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace imgtest {

// A picture as top-down rows of red, green, blue bytes.
struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> px;
    const uint8_t* At(int x, int y) const { return px.data() + (size_t(y) * width + x) * 3; }
    uint8_t* At(int x, int y) { return px.data() + (size_t(y) * width + x) * 3; }
};

// Windows path of a picture made by the media fixture (folder "imaging").
std::string Fixture(const std::string& name);
// Windows path of the folder the independent-tool check reads after the run
// (made when missing).
std::string SavedFolder();
// ImageMagick's decode of the fixture: name + ".rgb".
Rgb Reference(const std::string& name, int width, int height);
// The pixels of a handle (any depth) at 24 bits; empty when it is not a picture.
Rgb Pixels(HGLOBAL image);
// The pixels of a decoded picture (any depth).
Rgb FromPicture(const imaging::Picture& pic);
// A test name made of the letters and digits of a text (others become '_').
std::string ParamName(std::string text);
// A 24-bit handle holding the picture.
HGLOBAL MakeHandle(const Rgb& pic);
// A picture of the size with pseudo-random pixels.
Rgb Noise(int width, int height, unsigned state);
// Largest difference of any byte; -1 when the sizes differ.
int MaxDiff(const Rgb& a, const Rgb& b);
// Peak signal-to-noise ratio in dB (1000 for equal pictures).
double Psnr(const Rgb& a, const Rgb& b);
// Raw file bytes.
std::vector<uint8_t> Bytes(const std::string& path);

// The fixed trailing arguments of the library's calls.
inline const char* const E = "";

} // namespace imgtest
