// Number conversions of the run-time pieces: pure code over text.
#include "forms/SysUtils.h"

#include <climits>
#include <string>

namespace forms {

// Trims spaces and tabs at both ends, takes one optional sign, then needs at least one digit and
// nothing but digits; on any failure it returns false and leaves value untouched.
bool TryStrToInt(const std::string& s, int& value) {
    size_t i = 0, n = s.size();
    while (i < n && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    while (n > i && (s[n - 1] == ' ' || s[n - 1] == '\t'))
        --n;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    if (i == n)
        return false;
    long long v = 0;
    for (; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    value = static_cast<int>(v);
    return true;
}

int StrToInt(const std::string& s) {
    int v = 0;
    if (!TryStrToInt(s, v))
        throw EConvertError("'" + s + "' is not a valid integer value");
    return v;
}

std::string IntToStr(long long value) {
    return std::to_string(value);
}

} // namespace forms
