// Run-time pieces of the class library: text helpers over the program's
// string type (std::string holding bytes of the ANSI code page), the
// double-byte character test and number conversions.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace forms {

// Raised by StrToInt on text that is not a whole decimal number in range.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TMbcsByteType { mbSingleByte, mbLeadByte, mbTrailByte };

// The code page whose double-byte rules the byte-type test follows: the
// system's ANSI code page unless a test has chosen another (0 = system).
unsigned AnsiCodePage();
void SetAnsiCodePageOverride(unsigned codePage);

// Byte type of the character at 1-based position pos of s, scanning from the
// start so that a trail byte equal to '\\' or '.' is told apart from the
// character itself.
TMbcsByteType ByteType(const std::string& s, size_t pos);
// Byte types of every byte of s (index 0 is position 1), for scans that look
// at many positions of one text.
std::vector<TMbcsByteType> ByteTypes(const std::string& s);

// Strict conversion: optional sign and decimal digits only (surrounding blanks
// allowed); anything else, or a value outside 32 bits, raises EConvertError.
int StrToInt(const std::string& s);
// The same, without the exception.
bool TryStrToInt(const std::string& s, int& value);
std::string IntToStr(long long value);

// Case mapping in the ANSI code page (double-byte characters are left alone).
std::string AnsiLowerCase(const std::string& s);
std::string AnsiUpperCase(const std::string& s);

} // namespace forms
