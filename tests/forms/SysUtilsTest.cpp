/*
 * Checks that integer text parses only when it is a whole decimal in int range, with spaces and a
 * sign allowed, and that StrToInt throws EConvertError wherever TryStrToInt reports failure.
 */
#include "forms/SysUtils.h"

#include <gtest/gtest.h>

using namespace forms;

TEST(SysUtils, StrToIntIsStrict) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {{"0", true, 0},
                 {"-12", true, -12},
                 {" 42 ", true, 42},
                 {"+7", true, 7},
                 {"2147483647", true, 2147483647},
                 {"2147483648", false, 0},
                 {"1a", false, 0},
                 {"", false, 0},
                 {"1.5", false, 0}};
    for (const Case& c : cases) {
        int v = -1;
        // Streaming the text names the failing case in the test output.
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
        else
            EXPECT_THROW(StrToInt(c.text), EConvertError) << c.text;
    }
    EXPECT_EQ(IntToStr(-305), "-305");
}
