/*
 * Tests the Japanese text helpers: code page 932 decoding and encoding, width conversion,
 * comparison keys, searching, number parsing and UTF-8 conversion. Most are tables of named cases
 * run through one parameterised test each, with loops where each length or code pair has to be
 * covered. The helpers build on each other in meaning: findText() gives positions in the form that
 * comparisonKey() produces, and the encoder is checked by feeding its output to the decoder.
 */
#include "platform/text/JapaneseText.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace kumoroku::text {
namespace {

// Lets a failure print the texts instead of code units.
std::string show(std::u16string_view text)
{
    return toUtf8(text);
}

struct DecodeCase
{
    // Names the case in test listings instead of its bytes.
    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

    const char* name;
    std::string_view bytes;
    std::u16string_view text;
};

class DecodeCp932 : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeCp932, GivesTheWindowsCharacters)
{
    EXPECT_EQ(show(decodeCp932(GetParam().bytes)), show(GetParam().text));
}

using namespace std::string_view_literals;

// An undecodable pair gives one U+FFFD, and its second byte is lost only if it is not ASCII: 85 40
// 'z' becomes U+FFFD, '@', 'z', but 85 80 'z' becomes U+FFFD, 'z'. This keeps a stray lead byte
// from swallowing a comma or line break. The sv suffix matters for "Nul", as a view made from a
// plain literal would end at the zero.
INSTANTIATE_TEST_SUITE_P(Table, DecodeCp932,
    testing::Values(
        DecodeCase { "AsciiKeepsBackslashAndTilde", "a\\~\x1A\x1C\x7F"sv, u"a\\~\x1A\x1C\x7F" },
        DecodeCase { "Nul", "a\0b"sv, u"a\0b"sv },
        DecodeCase { "WaveDashIsFullWidthTilde", "\x81\x60"sv, u"\uFF5E" },
        DecodeCase { "FullWidthBackslash", "\x81\x5F"sv, u"\uFF3C" },
        DecodeCase { "MinusSignAndNotSign", "\x81\x7C\x81\xCA"sv, u"\uFF0D\uFFE2" },
        DecodeCase { "TrailBytes5CAnd7C", "\x83\x5C\x95\x5C\x83\x7C"sv, u"ソ表ポ" },
        DecodeCase { "HalfWidthKatakana", "\xA1\xB1\xDE\xDF"sv, u"｡ｱﾞﾟ" },
        DecodeCase { "NecRow13", "\x87\x40\x87\x54\x87\x82\x87\x9C"sv, u"①Ⅰ№∪" },
        DecodeCase { "IbmExtension", "\xFA\x40\xFA\x5C\xFC\x4B"sv, u"ⅰ纊黑" },
        DecodeCase { "NecSelectedIbmRows", "\xED\x40\xEE\xEF"sv, u"纊ⅰ" },
        DecodeCase {
            "UnmappedSingleBytes", "\x80\xA0\xFD\xFE\xFF"sv, u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD" },
        DecodeCase { "LeadByteCutOffAtEnd", "ab\x82"sv, u"ab\uFFFD" },
        // An ASCII byte after a lead byte is read again on its own.
        DecodeCase { "LeadByteBeforeComma", "\x82,x"sv, u"\uFFFD,x" },
        DecodeCase { "LeadByteBeforeLineBreak", "\x82\n"sv, u"\uFFFD\n" },
        DecodeCase { "UnmappedPairWithAsciiTrail", "\x85\x40z"sv, u"\uFFFD@z" },
        DecodeCase { "UnmappedPairWithHighTrail", "\x85\x80z"sv, u"\uFFFDz" },
        // The table takes a lead byte's pairs in one pass, resumed after each
        // unmapped one: the pairs on either side of such gaps keep their own.
        DecodeCase { "PairsAroundTheGapsOfTheirRow",
            "\x81\xAC\x81\xAD\x81\xB8\x81\xC7\x81\xC8\x84\xBE\x84\xBF"sv,
            u"\u3013\uFFFD\u2208\uFFFD\u2227\u2542\uFFFD" }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The wide paths take ASCII runs many bytes at a time: a run of every length
// from 0 to 40 (past two blocks), cut by a pair at every place, with commas
// at the block edges, must decode and mark as byte by byte.
TEST(DecodeCp932, RunsOfEveryLengthDecodeAndMarkAsBytes)
{
    for (std::size_t run = 0; run <= 40; ++run) {
        // When pairAt equals run, the inner loop ends before reaching it, so that pass tests a run
        // of plain ASCII without a pair.
        for (std::size_t pairAt = 0; pairAt <= run; ++pairAt) {
            std::string bytes;
            std::u16string expected;
            for (std::size_t i = 0; i < run; ++i) {
                if (i == pairAt) {
                    // The trail byte 0x41 is also the letter 'A', so a wide pass that resumed one
                    // byte early would give an extra letter.
                    bytes += "\x83\x41"; // ア
                    expected += u'ア';
                }
                // Commas fall at 7, 15, 16, 23, 31 and 39: the last byte of each group of eight,
                // and both sides of the edge at 16.
                const bool comma = i % 8 == 7 || i == 15 || i == 16;
                bytes += comma ? ',' : static_cast<char>('a' + i % 26);
                expected += comma ? u',' : static_cast<char16_t>(u'a' + i % 26);
            }
            // The byte count is enough room, since a single byte gives one code unit and a pair
            // also gives one. The decoder returns the end of what it wrote, and the string is cut
            // there afterwards.
            std::u16string decoded(bytes.size(), u'\0');
            std::u16string marks;
            const char16_t* const end = decodeCp932Marking<','>(
                cp932Tables(), bytes, decoded.data(), [&](const char16_t* at) {
                    // Each comma's place in the output is kept as one character, so the whole
                    // list, its order included, compares as a string. With the pair at 3, the
                    // comma at input step 7 lands at output index 8 and is noted as '8'.
                    marks += static_cast<char16_t>(u'0' + (at - decoded.data()));
                });
            decoded.resize(static_cast<std::size_t>(end - decoded.data()));
            std::u16string commas;
            for (std::size_t i = 0; i < expected.size(); ++i)
                if (expected[i] == u',')
                    commas += static_cast<char16_t>(u'0' + i);
            EXPECT_EQ(show(decoded), show(expected)) << run << " " << pairAt;
            EXPECT_EQ(marks, commas) << run << " " << pairAt;
        }
    }
}

TEST(EncodeCp932, PrefersJisThenNecRow13ThenIbmRows)
{
    // Several characters have more than one code in this code page, and the cases fix which one
    // the encoder picks. The decoder accepts the others too: ED 40 reads as 纊, but 纊 is written as
    // FA 5C.
    const struct
    {
        std::u16string_view text;
        std::string_view bytes;
    } cases[] = {
        { u"a\\~", "a\\~" }, { u"ソ～＼", "\x83\x5C\x81\x60\x81\x5F" }, { u"ｱ", "\xB1" },
        { u"①Ⅰ", "\x87\x40\x87\x54" }, // NEC row 13, not the IBM rows
        { u"∵￢", "\x81\xE6\x81\xCA" }, // JIS row, not NEC or IBM
        { u"ⅰ纊", "\xFA\x40\xFA\x5C" }, // IBM rows, not the NEC-selected ones
    };
    for (const auto& c : cases) {
        const auto bytes = encodeCp932(c.text);
        ASSERT_TRUE(bytes.has_value()) << show(c.text);
        EXPECT_EQ(*bytes, c.bytes) << show(c.text);
    }
    // One character without a code fails the whole text; nothing is replaced or dropped, even when
    // its neighbours could be encoded. The yen sign is not turned into the backslash byte 5C
    // either.
    EXPECT_FALSE(encodeCp932(u"¥").has_value());
    EXPECT_FALSE(encodeCp932(u"a\u301Cb").has_value()); // the JIS wave dash is not in the table
    EXPECT_FALSE(encodeCp932(u"\U0001F600").has_value());
}

TEST(EncodeCp932, EveryDecodedCharacterEncodesBackToIt)
{
    int mapped = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const char pair[] = { static_cast<char>(lead), static_cast<char>(trail) };
            const std::u16string text = decodeCp932(std::string_view(pair, 2));
            // Leaves out pairs that are not one mapped character. Lead values from A1 to DF are
            // half-width katakana on their own, so A1 40 decodes to two characters and is skipped
            // here.
            if (text.size() != 1 || text[0] == u'\uFFFD')
                continue;
            ++mapped;
            const auto bytes = encodeCp932(text);
            ASSERT_TRUE(bytes.has_value()) << std::hex << lead << trail;
            // Compares the characters and not the bytes, because a character with two codes comes
            // back under the preferred one.
            EXPECT_EQ(decodeCp932(*bytes), text) << std::hex << lead << trail;
        }
    }
    // JIS X 0208 with the NEC and IBM rows and the user-defined area.
    EXPECT_GT(mapped, 7000);
}

struct TextCase
{
    // Names the case in test listings instead of its bytes.
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

    const char* name;
    std::u16string_view in;
    std::u16string_view out;
};

class ToHalfWidth : public testing::TestWithParam<TextCase>
{
};

TEST_P(ToHalfWidth, MapsOnlyWhatHasAHalfWidthForm)
{
    EXPECT_EQ(show(toHalfWidth(GetParam().in)), show(GetParam().out));
}

// The result can be longer than the input: a voiced kana becomes a base and a separate mark, so
// the five characters of "VoicedMarksSplitOff" become ten. Characters without a half-width form
// pass through, as do the full-width currency signs.
INSTANTIATE_TEST_SUITE_P(Table, ToHalfWidth,
    testing::Values(TextCase { "FullWidthAscii", u"ＡＢＣｘｙｚ０９！～＼＂", u"ABCxyz09!~\\\"" },
        TextCase { "IdeographicSpace", u"Ａ　Ｂ", u"A B" },
        TextCase { "Katakana", u"ネット", u"ﾈｯﾄ" },
        TextCase { "VoicedMarksSplitOff", u"ガパヴヷヺ", u"ｶﾞﾊﾟｳﾞﾜﾞｦﾞ" },
        TextCase { "SmallKana", u"ァィゥェォャュョッ", u"ｧｨｩｪｫｬｭｮｯ" },
        TextCase { "Punctuation", u"「ー」、。・゛゜", u"｢ｰ｣､｡･ﾞﾟ" },
        TextCase { "KatakanaWithoutHalfWidthForm", u"ヰヱヵヶヮヸヾ", u"ヰヱヵヶヮヸヾ" },
        TextCase { "HiraganaAndKanjiUnchanged", u"ひらがな漢字", u"ひらがな漢字" },
        TextCase { "SymbolsAndCurrencyUnchanged", u"→■○│￠￡￢￣￤￥①", u"→■○│￠￡￢￣￤￥①" },
        TextCase { "HalfWidthUnchanged", u"ABCﾈｯﾄｶﾞ 123", u"ABCﾈｯﾄｶﾞ 123" }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The key goes opposite ways for the two scripts: ASCII becomes half-width and lower case, while
// katakana becomes full-width, with a following mark joined where a combined letter exists. It can
// be shorter than its text: the nine units of ｶﾞｲﾄﾞﾊﾟｳﾞ become five.
TEST(ComparisonKey, FoldsCaseAndWidthToOneForm)
{
    // The capitals do not share one offset: А is 0x20 below а, but Ё is 0x50 below ё. U+03A2 is an
    // unassigned gap among the Greek capitals, and adding 0x20 there would wrongly give ς.
    const TextCase cases[] = {
        { "Ascii", u"AbC-9", u"abc-9" },
        { "FullWidth", u"ＡｂＣ－９　", u"abc-9 " },
        { "HalfWidthKanaRecombined", u"ｶﾞｲﾄﾞﾊﾟｳﾞ", u"ガイドパヴ" },
        { "LoneMarks", u"ﾞｱﾟ", u"゛ア゜" },
        { "MarkThatDoesNotCombine", u"ｱﾞ", u"ア゛" },
        { "HalfWidthPunctuation", u"｢ｰ｣", u"「ー」" },
        // The letters of code page 932 that have a case: Greek and Cyrillic too.
        { "GreekLetters", u"ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ", u"αβγδεζηθικλμνξοπρστυφχψω" },
        { "GreekLowerAndFinalSigma", u"αωςσ", u"αωσσ" },
        { "CyrillicLetters", u"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ",
            u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя" },
        { "CyrillicLowerUnchanged", u"абяёђџ", u"абяёђџ" },
        { "OthersUnchanged", u"ひかり①΅\u03A2", u"ひかり①΅\u03A2" },
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(show(comparisonKey(c.in)), show(c.out)) << c.name;
}

struct FindCase
{
    // Names the case in test listings instead of its bytes.
    friend void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

    const char* name;
    std::u16string_view text;
    std::u16string_view part;
    // Counted from 1, with 0 for not found. It is a place in the key and not an index into text:
    // in ｶﾞｲﾄﾞ64 the "64" is found at 4 although it starts at the sixth code unit.
    std::size_t position;
};

class FindText : public testing::TestWithParam<FindCase>
{
};

TEST_P(FindText, IgnoresCaseAndWidthOnly)
{
    const FindCase& c = GetParam();
    EXPECT_EQ(findText(c.text, c.part), c.position);
    EXPECT_EQ(containsText(c.text, c.part), c.position != 0);
}

// A voiced kana is one character of the key, so ｶ is not found inside ガ, nor カ inside ｶﾞ. An empty
// part is found at 1. Matches may start in the middle of an area code: "3_" is found at 7 in
// "011_043_".
INSTANTIATE_TEST_SUITE_P(Table, FindText,
    testing::Values(FindCase { "FullWidthFindsHalfWidth", u"ＡＢＣネット", u"abcﾈｯﾄ", 1 },
        FindCase { "HalfWidthFindsFullWidth", u"xABCﾈｯﾄ", u"ＡＢＣネット", 2 },
        FindCase { "VoicedHalfWidth", u"ダイヤルアップ", u"ﾀﾞｲﾔﾙ", 1 },
        FindCase { "VoicedIsNotUnvoiced", u"ガイド", u"ｶ", 0 },
        FindCase { "UnvoicedIsNotVoiced", u"ｶﾞｲﾄﾞ", u"カ", 0 },
        FindCase { "HiraganaIsNotKatakana", u"ひかり", u"ヒカリ", 0 },
        FindCase { "NoCompatibilityFolding", u"①番", u"1", 0 },
        FindCase { "FullWidthAreaCode", u"011_03_045_", u"０３_", 5 },
        FindCase { "SubstringOfAreaCode", u"011_043_", u"3_", 7 },
        FindCase { "AsciiCaseBlind", u"xIsDn", u"iSDN", 2 },
        FindCase { "GreekCaseBlind", u"ΩΜΕΓΑネット", u"ωμεγαﾈｯﾄ", 1 },
        FindCase { "CyrillicCaseBlind", u"сеть ЁЖИК", u"ёжик", 6 },
        // Positions count characters of the key: ｶﾞ is one.
        FindCase { "PositionAfterRecombination", u"ｶﾞｲﾄﾞ64", u"64", 4 },
        FindCase { "EmptyPart", u"abc", u"", 1 }, FindCase { "EmptyText", u"", u"a", 0 },
        FindCase { "IdeographicSpaceIsBlank", u"ISDN　64", u"n 6", 4 },
        FindCase { "PartLongerThanText", u"64", u"128", 0 }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct NumberCase
{
    // Names the case in test listings instead of its bytes.
    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

    const char* name;
    std::u16string_view text;
    // Holds no value when the text is not a number or its rounded value does not fit 32 bits.
    std::optional<std::int32_t> number;
};

class TextToNumber : public testing::TestWithParam<NumberCase>
{
};

TEST_P(TextToNumber, ReadsTheTextsNumber)
{
    EXPECT_EQ(textToNumber(GetParam().text), GetParam().number);
}

// Halves go to the even neighbour: 2500.5 gives 2500, 2501.5 gives 2502 and -1.5 gives -2. The
// range is checked after rounding, so -2147483648.5 falls back to the lowest value and is
// accepted, while 2147483647.5 rounds up to 2147483648 and is refused.
INSTANTIATE_TEST_SUITE_P(Table, TextToNumber,
    testing::Values(NumberCase { "Plain", u"1500", 1500 },
        NumberCase { "BlanksAround", u" \t1500　 ", 1500 }, NumberCase { "Signs", u"-200", -200 },
        NumberCase { "PlusSign", u"+7", 7 }, NumberCase { "HalfDownToEven", u"2500.5", 2500 },
        NumberCase { "HalfUpToEven", u"2501.5", 2502 },
        NumberCase { "MoreThanHalf", u"2500.51", 2501 },
        NumberCase { "LessThanHalf", u"2500.49999", 2500 },
        NumberCase { "NegativeHalf", u"-1.5", -2 }, NumberCase { "OnlyFraction", u".5", 0 },
        NumberCase { "TrailingPoint", u"3.", 3 }, NumberCase { "LeadingZeros", u"000123", 123 },
        NumberCase { "Int32Max", u"2147483647", 2147483647 },
        NumberCase { "Int32Min", u"-2147483648", INT32_MIN },
        NumberCase { "RoundsIntoRange", u"-2147483648.5", INT32_MIN },
        NumberCase { "RoundsOutOfRange", u"2147483647.5", std::nullopt },
        NumberCase { "BeyondInt32", u"2147483648", std::nullopt },
        NumberCase { "FarBeyondInt32", u"99999999999999999999999", std::nullopt },
        NumberCase { "Empty", u"", std::nullopt },
        NumberCase { "BlanksOnly", u"   ", std::nullopt },
        NumberCase { "Letters", u"abc", std::nullopt },
        NumberCase { "TrailingLetters", u"12abc", std::nullopt },
        NumberCase { "InnerBlank", u"1 2", std::nullopt },
        NumberCase { "SignOnly", u"-", std::nullopt },
        NumberCase { "PointOnly", u".", std::nullopt },
        NumberCase { "Exponent", u"1e3", std::nullopt },
        NumberCase { "FullWidthDigits", u"５０００", 5000 },
        NumberCase { "FullWidthSignAndPoint", u"－１２．５", -12 },
        NumberCase { "FullWidthLetters", u"ａｂｃ", std::nullopt },
        NumberCase { "CircledDigitIsNoDigit", u"①", std::nullopt }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Utf8, RoundTripsAndReplacesBrokenSequences)
{
    // Covers UTF-8 sequences of one to four bytes; the emoji is a surrogate pair in UTF-16, which
    // has to be joined for encoding and split again.
    const std::u16string text = u"aé名\U0001F600ｶ";
    EXPECT_EQ(fromUtf8(toUtf8(text)), text);
    EXPECT_EQ(toUtf8(u"名"), "\xE5\x90\x8D");

    // The number of replacements is part of the contract: a cut-off sequence gives one U+FFFD and
    // so does an encoded surrogate, but the overlong C0 AF gives one for each byte. The 'x' after
    // a cut-off sequence is kept.
    const struct
    {
        std::string_view utf8;
        std::u16string_view text;
    } broken[] = {
        { "a\xFF"
          "b",
            u"a\uFFFDb" },
        { "\xE5\x90", u"\uFFFD" }, // cut off
        { "\xE5\x90x", u"\uFFFDx" },
        { "\xC0\xAF", u"\uFFFD\uFFFD" }, // overlong
        { "\xED\xA0\x80", u"\uFFFD" }, // a surrogate
        { "\x80z", u"\uFFFDz" },
    };
    for (const auto& b : broken)
        EXPECT_EQ(show(fromUtf8(b.utf8)), show(b.text)) << b.utf8;
    EXPECT_EQ(toUtf8(u"a\xD800z"), "a\xEF\xBF\xBDz"); // lone surrogate
}

} // namespace
} // namespace kumoroku::text
