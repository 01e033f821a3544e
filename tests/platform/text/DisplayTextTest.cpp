#include "platform/text/DisplayText.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using kumoroku::text::escapedForDisplay;

struct BytesCase
{
    const char* name;
    std::string in;
    std::string shown;
};

class EscapedForDisplay : public testing::TestWithParam<BytesCase>
{
};

TEST_P(EscapedForDisplay, ShowsEveryActingCharacterAsAnEscape)
{
    EXPECT_EQ(escapedForDisplay(GetParam().in), GetParam().shown);
}

// Some literals are split because a hex escape takes in following hex digits: "\x9b2J" would be
// read as \x9b2.
INSTANTIATE_TEST_SUITE_P(Table, EscapedForDisplay,
    testing::Values(BytesCase { "PlainJapanese", "料金表.csv", "料金表.csv" },
        BytesCase { "TerminalTitle", "x\x1b]0;PWN\a", "x\\x1B]0;PWN\\x07" },
        BytesCase { "TabReturnNewline", "a\tb\rc\nd", "a\\tb\\rc\\nd" },
        BytesCase { "Nul", std::string("a\0b", 3), "a\\x00b" },
        BytesCase { "Delete", "a\x7f", "a\\x7F" },
        BytesCase { "C1Control",
            "a\xc2\x9b"
            "2J",
            "a\\u009B2J" },
        BytesCase { "RightToLeftOverride", "report\xe2\x80\xaevsc.exe", "report\\u202Evsc.exe" },
        BytesCase { "Isolate", "\xe2\x81\xa6x\xe2\x81\xa9", "\\u2066x\\u2069" },
        BytesCase { "InvalidByte",
            "a\xff"
            "b",
            "a\\xFFb" },
        BytesCase { "CutSequence", "a\xe6\x96", "a\\xE6\\x96" },
        BytesCase { "OverlongSlash", "\xc0\xaf", "\\xC0\\xAF" },
        BytesCase { "EncodedSurrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80" },
        BytesCase { "BackslashStays", "a\\b", "a\\b" },
        BytesCase { "OutsideBmp", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80" }),
    [](const testing::TestParamInfo<BytesCase>& testCase) {
        return std::string(testCase.param.name);
    });

TEST(EscapedForDisplayUtf16, EscapesTheSameCharactersInWindowText)
{
    EXPECT_EQ(
        escapedForDisplay(std::u16string_view(u"a\u202Eb\u0007\u00A0")), u"a\\u202Eb\\x07\u00A0");
}

} // namespace
