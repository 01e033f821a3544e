#include "platform/text/JapaneseText.h"

#include <algorithm>
#include <array>
#include <limits>

namespace kumoroku::text {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';
constexpr char16_t kIdeographicSpace = u'\u3000';
constexpr char16_t kVoicedMark = u'\uFF9E';
constexpr char16_t kSemiVoicedMark = u'\uFF9F';

constexpr bool isFullWidthAscii(char16_t c)
{
    return c >= u'\uFF01' && c <= u'\uFF5E';
}
constexpr char16_t fullWidthToAscii(char16_t c)
{
    return static_cast<char16_t>(c - 0xFEE0);
}
constexpr bool isHalfWidthKana(char16_t c)
{
    return c >= u'\uFF61' && c <= u'\uFF9F';
}

// The full-width form of each half-width character U+FF61 to U+FF9F.
constexpr std::array<char16_t, 63> kFullOfHalf = {
    u'\u3002',
    u'\u300C',
    u'\u300D',
    u'\u3001',
    u'\u30FB',
    u'\u30F2',
    u'\u30A1',
    u'\u30A3',
    u'\u30A5',
    u'\u30A7',
    u'\u30A9',
    u'\u30E3',
    u'\u30E5',
    u'\u30E7',
    u'\u30C3',
    u'\u30FC',
    u'\u30A2',
    u'\u30A4',
    u'\u30A6',
    u'\u30A8',
    u'\u30AA',
    u'\u30AB',
    u'\u30AD',
    u'\u30AF',
    u'\u30B1',
    u'\u30B3',
    u'\u30B5',
    u'\u30B7',
    u'\u30B9',
    u'\u30BB',
    u'\u30BD',
    u'\u30BF',
    u'\u30C1',
    u'\u30C4',
    u'\u30C6',
    u'\u30C8',
    u'\u30CA',
    u'\u30CB',
    u'\u30CC',
    u'\u30CD',
    u'\u30CE',
    u'\u30CF',
    u'\u30D2',
    u'\u30D5',
    u'\u30D8',
    u'\u30DB',
    u'\u30DE',
    u'\u30DF',
    u'\u30E0',
    u'\u30E1',
    u'\u30E2',
    u'\u30E4',
    u'\u30E6',
    u'\u30E8',
    u'\u30E9',
    u'\u30EA',
    u'\u30EB',
    u'\u30EC',
    u'\u30ED',
    u'\u30EF',
    u'\u30F3',
    u'\u309B',
    u'\u309C',
};

struct Voiced
{
    char16_t composed;
    char16_t base;
    char16_t mark; // kVoicedMark or kSemiVoicedMark
};

// The katakana with a voiced or semi-voiced mark whose base has a half-width
// form (ヸ, ヹ and ヾ have none and stay whole).
constexpr std::array<Voiced, 28> kVoiced = { {
    { u'ガ', u'カ', kVoicedMark },
    { u'ギ', u'キ', kVoicedMark },
    { u'グ', u'ク', kVoicedMark },
    { u'ゲ', u'ケ', kVoicedMark },
    { u'ゴ', u'コ', kVoicedMark },
    { u'ザ', u'サ', kVoicedMark },
    { u'ジ', u'シ', kVoicedMark },
    { u'ズ', u'ス', kVoicedMark },
    { u'ゼ', u'セ', kVoicedMark },
    { u'ゾ', u'ソ', kVoicedMark },
    { u'ダ', u'タ', kVoicedMark },
    { u'ヂ', u'チ', kVoicedMark },
    { u'ヅ', u'ツ', kVoicedMark },
    { u'デ', u'テ', kVoicedMark },
    { u'ド', u'ト', kVoicedMark },
    { u'バ', u'ハ', kVoicedMark },
    { u'パ', u'ハ', kSemiVoicedMark },
    { u'ビ', u'ヒ', kVoicedMark },
    { u'ピ', u'ヒ', kSemiVoicedMark },
    { u'ブ', u'フ', kVoicedMark },
    { u'プ', u'フ', kSemiVoicedMark },
    { u'ベ', u'ヘ', kVoicedMark },
    { u'ペ', u'ヘ', kSemiVoicedMark },
    { u'ボ', u'ホ', kVoicedMark },
    { u'ポ', u'ホ', kSemiVoicedMark },
    { u'ヴ', u'ウ', kVoicedMark },
    { u'ヷ', u'ワ', kVoicedMark },
    { u'ヺ', u'ヲ', kVoicedMark },
} };

constexpr char16_t kKanaFirst = u'\u3000';
constexpr std::size_t kKanaSpan = 0x100; // U+3000 to U+30FF

struct HalfForm
{
    char16_t base = 0; // 0: no half-width form
    char16_t mark = 0;
};

// Half-width form of each character U+3000 to U+30FF.
constexpr std::array<HalfForm, kKanaSpan> makeHalfForms()
{
    std::array<HalfForm, kKanaSpan> forms {};
    for (std::size_t i = 0; i < kFullOfHalf.size(); ++i)
        forms[kFullOfHalf[i] - kKanaFirst].base = static_cast<char16_t>(0xFF61 + i);
    for (const Voiced& v : kVoiced) {
        forms[v.composed - kKanaFirst].base = forms[v.base - kKanaFirst].base;
        forms[v.composed - kKanaFirst].mark = v.mark;
    }
    // The combining marks split off like the spacing ones.
    forms[0x99].base = kVoicedMark;
    forms[0x9A].base = kSemiVoicedMark;
    forms[0].base = u' ';
    return forms;
}

constexpr std::array<HalfForm, kKanaSpan> kHalfForms = makeHalfForms();

// Full-width katakana with a voiced (column 0) or semi-voiced (column 1) mark,
// by the full-width base; 0 where there is none.
constexpr std::array<std::array<char16_t, 2>, kKanaSpan> makeComposed()
{
    std::array<std::array<char16_t, 2>, kKanaSpan> composed {};
    for (const Voiced& v : kVoiced)
        composed[v.base - kKanaFirst][v.mark == kVoicedMark ? 0 : 1] = v.composed;
    return composed;
}

constexpr std::array<std::array<char16_t, 2>, kKanaSpan> kComposed = makeComposed();

constexpr char16_t foldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
}

// Beyond ASCII, code page 932 holds the Greek and Cyrillic letters, both
// cases; the rest of those blocks folds too, for typed text.
constexpr char16_t foldLetter(char16_t c)
{
    // U+03A2 is unassigned (0x20 above it lies the final sigma).
    if ((c >= u'\u0391' && c <= u'\u03A9' && c != u'\u03A2') || (c >= u'\u0410' && c <= u'\u042F'))
        return static_cast<char16_t>(c + 0x20);
    if (c >= u'\u0400' && c <= u'\u040F')
        return static_cast<char16_t>(c + 0x50);
    if (c == u'\u03C2') // final sigma
        return u'\u03C3';
    return c;
}

bool isAscii(std::u16string_view text)
{
    char16_t any = 0;
    for (char16_t c : text)
        any |= c;
    return any < 0x80;
}

void keyInto(std::u16string_view text, std::u16string& out)
{
    out.resize(text.size());
    char16_t* dst = out.data();
    if (isAscii(text)) {
        for (char16_t c : text)
            *dst++ = foldAscii(c);
        return;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c < 0x80) {
            *dst++ = foldAscii(c);
        } else if (isFullWidthAscii(c)) {
            *dst++ = foldAscii(fullWidthToAscii(c));
        } else if (c == kIdeographicSpace) {
            *dst++ = u' ';
        } else if (isHalfWidthKana(c)) {
            char16_t full = kFullOfHalf[c - 0xFF61];
            if (i + 1 < text.size()
                && (text[i + 1] == kVoicedMark || text[i + 1] == kSemiVoicedMark)
                && full >= kKanaFirst && full < kKanaFirst + kKanaSpan) {
                const char16_t composed
                    = kComposed[full - kKanaFirst][text[i + 1] == kVoicedMark ? 0 : 1];
                if (composed != 0) {
                    full = composed;
                    ++i;
                }
            }
            *dst++ = full;
        } else {
            *dst++ = foldLetter(c);
        }
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
}

constexpr bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == kIdeographicSpace;
}

} // namespace

void toHalfWidth(std::u16string_view text, std::u16string& out)
{
    out.clear();
    if (isAscii(text)) {
        out.assign(text);
        return;
    }
    // At most two units a character (a voiced mark split off), written
    // through a pointer: the filter makes the half-width form of every name.
    out.resize(text.size() * 2);
    char16_t* p = out.data();
    for (char16_t c : text) {
        if (isFullWidthAscii(c)) {
            *p++ = fullWidthToAscii(c);
        } else if (c >= kKanaFirst && c < kKanaFirst + kKanaSpan
            && kHalfForms[c - kKanaFirst].base) {
            const HalfForm& form = kHalfForms[c - kKanaFirst];
            *p++ = form.base;
            if (form.mark)
                *p++ = form.mark;
        } else {
            *p++ = c;
        }
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
}

std::u16string toHalfWidth(std::u16string_view text)
{
    std::u16string out;
    toHalfWidth(text, out);
    return out;
}

void comparisonKey(std::u16string_view text, std::u16string& out)
{
    keyInto(text, out);
}

std::u16string comparisonKey(std::u16string_view text)
{
    std::u16string out;
    keyInto(text, out);
    return out;
}

std::size_t findText(std::u16string_view text, std::u16string_view part)
{
    if (part.empty())
        return 1;
    if (isAscii(text) && isAscii(part)) {
        // The key of ASCII text is its lower case: compare in place.
        const auto at = std::search(text.begin(), text.end(), part.begin(), part.end(),
            [](char16_t a, char16_t b) { return foldAscii(a) == foldAscii(b); });
        return at == text.end() ? 0 : static_cast<std::size_t>(at - text.begin()) + 1;
    }
    // Reused per thread: this runs for every record of a search.
    thread_local std::u16string textKey;
    thread_local std::u16string partKey;
    keyInto(text, textKey);
    keyInto(part, partKey);
    const std::size_t at = std::u16string_view(textKey).find(partKey);
    return at == std::u16string_view::npos ? 0 : at + 1;
}

std::optional<std::int32_t> textToNumber(std::u16string_view text)
{
    // Most numbers in the data file are a few plain digits.
    if (!text.empty() && text.size() <= 9) {
        std::int32_t plain = 0;
        std::size_t k = 0;
        for (; k < text.size() && text[k] >= u'0' && text[k] <= u'9'; ++k)
            plain = plain * 10 + (text[k] - u'0');
        if (k == text.size())
            return plain;
    }
    return textToScaledNumber(text, 1);
}

std::optional<std::int32_t> textToScaledNumber(std::u16string_view text, std::int32_t scale)
{
    // Typed with the input method on, digits, sign and point arrive in their
    // full-width forms; read them as the ASCII they stand for.
    std::u16string narrowed;
    for (const char16_t c : text) {
        if (c >= 0xFF01 && c <= 0xFF5E) {
            narrowed.assign(text);
            for (char16_t& n : narrowed)
                if (n >= 0xFF01 && n <= 0xFF5E)
                    n = static_cast<char16_t>(n - 0xFEE0);
            text = narrowed;
            break;
        }
    }
    std::size_t i = 0;
    std::size_t end = text.size();
    while (i < end && isBlank(text[i]))
        ++i;
    while (end > i && isBlank(text[end - 1]))
        --end;
    bool negative = false;
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Magnitudes beyond this cannot come back into range; stop counting there.
    constexpr std::int64_t kCap = std::int64_t { 1 } << 40;
    std::int64_t whole = 0;
    std::size_t digits = 0;
    for (; i < end && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits)
        whole = std::min(kCap, whole * 10 + (text[i] - u'0'));
    whole = std::min(kCap, whole * scale);
    const std::size_t fractionBegin = i < end && text[i] == u'.' ? i + 1 : i;
    std::size_t fractionEnd = fractionBegin;
    while (fractionEnd < end && text[fractionEnd] >= u'0' && text[fractionEnd] <= u'9')
        ++fractionEnd;
    digits += fractionEnd - fractionBegin;
    if (digits == 0 || fractionEnd != end)
        return std::nullopt;
    // The fraction times scale, multiplied digit by digit from its right end
    // so that a fraction of any length rounds exactly: the carry joins the
    // whole part, the digits left behind decide the rounding.
    std::int64_t carry = 0;
    int firstFraction = -1; // first digit of the scaled fraction
    bool restNonZero = false; // any non-zero digit after the first
    for (std::size_t k = fractionEnd; k > fractionBegin; --k) {
        const std::int64_t product = (text[k - 1] - u'0') * std::int64_t { scale } + carry;
        const int digit = static_cast<int>(product % 10);
        carry = product / 10;
        if (k - 1 == fractionBegin)
            firstFraction = digit;
        else if (digit != 0)
            restNonZero = true;
    }
    whole = std::min(kCap, whole + carry);
    if (firstFraction > 5 || (firstFraction == 5 && (restNonZero || whole % 2 == 1)))
        ++whole;
    const std::int64_t value = negative ? -whole : whole;
    if (value < std::numeric_limits<std::int32_t>::min()
        || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

void appendUtf8(std::string& out, std::u16string_view text)
{
    // Three bytes for each UTF-16 unit is the most UTF-8 can need: a pair's
    // four bytes come from two units.
    const std::size_t start = out.size();
    out.resize(start + text.size() * 3);
    char* p = out.data() + start;
    for (std::size_t i = 0; i < text.size();)
        p = writeUtf8(p, nextCodePoint(text, i));
    out.resize(static_cast<std::size_t>(p - out.data()));
}

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    appendUtf8(out, text);
    return out;
}

std::u16string fromUtf8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            out.push_back(b);
            ++p;
            continue;
        }
        std::size_t length = 0;
        char32_t c = 0;
        char32_t min = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            c = b & 0x1F;
            min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            c = b & 0x0F;
            min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            c = b & 0x07;
            min = 0x10000;
        }
        // Take continuation bytes as far as they go; a broken sequence is one
        // replacement and the next byte starts afresh.
        std::size_t taken = 1;
        while (length != 0 && taken < length && p + taken < end && (p[taken] & 0xC0) == 0x80) {
            c = (c << 6) | (p[taken] & 0x3F);
            ++taken;
        }
        if (length == 0 || taken != length || c < min || c > 0x10FFFF
            || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(kReplacement);
            p += taken;
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        p += taken;
    }
    return out;
}

} // namespace kumoroku::text
