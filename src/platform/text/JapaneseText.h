#pragma once

// Text services of the Japanese locale: code page 932 decoding, the
// half-width mapping, case- and width-blind comparison and the conversion of
// a text to a number. Texts are UTF-16 throughout the program.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kumoroku::text {

// Decodes code page 932 (the Windows table) to UTF-16. An invalid or unmapped
// byte, or a lead byte cut off at the end, becomes U+FFFD; decoding always
// goes on with the next byte.
std::u16string decodeCp932(std::string_view bytes);
// The same into a buffer the caller reuses (its contents are replaced).
void decodeCp932(std::string_view bytes, std::u16string& out);

// decodeCp932's own loop, for a reader that splits its text as it decodes:
// it tells where each byte of one ASCII punctuation mark went. No trail byte
// is such a mark, and an ASCII byte after a lead byte is read on its own, so
// a mark byte always decodes to the mark itself.
constexpr bool isCp932LeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

struct Cp932Tables
{
    const char16_t* single; // by byte; U+FFFD for bytes neither mapped nor lead
    const char16_t* pairs; // by (lead << 8 | trail); 0 where unmapped
    bool asciiIdentity; // bytes 0x00 to 0x7F map to themselves
};
const Cp932Tables& cp932Tables();

inline constexpr int kNoMark = -1;

// Decodes bytes to dst, which has room for one unit a byte, and returns the
// end of what it wrote. For each byte equal to Mark (a byte below 0x40, or
// kNoMark for none) calls marked(unit) with the unit it became, in order.
template<int Mark, typename Marked>
char16_t* decodeCp932Marking(
    const Cp932Tables& t, std::string_view bytes, char16_t* dst, Marked&& marked)
{
    static_assert(Mark == kNoMark || (Mark >= 0 && Mark < 0x40));
    constexpr char16_t kReplacement = u'\uFFFD';
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
#if defined(__SSE2__)
            // Sixteen bytes widened at a time, of which the ASCII run they
            // start with counts (at least this byte); what follows it is
            // written over. Only tried at an ASCII byte, so Japanese text does
            // not pay for it. dst keeps up with p at most, so the sixteen
            // units fit while sixteen bytes are left.
            if (t.asciiIdentity && end - p >= 16) {
                const __m128i bytes16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(bytes16, zero));
                _mm_storeu_si128(
                    reinterpret_cast<__m128i*>(dst + 8), _mm_unpackhi_epi8(bytes16, zero));
                const auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes16));
                const int run = high == 0 ? 16 : std::countr_zero(high);
                if constexpr (Mark != kNoMark) {
                    auto found = static_cast<unsigned>(_mm_movemask_epi8(
                        _mm_cmpeq_epi8(bytes16, _mm_set1_epi8(static_cast<char>(Mark)))));
                    found &= (1U << run) - 1;
                    for (; found != 0; found &= found - 1)
                        marked(dst + std::countr_zero(found));
                }
                dst += run;
                p += run;
                continue;
            }
#else
            // Eight bytes at a time while none has its high bit set; only
            // tried at an ASCII byte, so Japanese text does not pay for it.
            constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
            constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
            constexpr bool kLittle = std::endian::native == std::endian::little;
            if (kLittle && t.asciiIdentity && end - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, 8);
                if ((word & kHighBits) == 0) {
                    for (int k = 0; k < 8; ++k)
                        dst[k] = p[k];
                    if constexpr (Mark != kNoMark) {
                        // The high bit of each byte equal to Mark, exactly.
                        const std::uint64_t x = word ^ (0x0101010101010101ULL * Mark);
                        std::uint64_t found = ~(((x & kLow7) + kLow7) | x | kLow7);
                        for (; found != 0; found &= found - 1)
                            marked(dst + std::countr_zero(found) / 8);
                    }
                    dst += 8;
                    p += 8;
                    continue;
                }
            }
#endif
            if (Mark != kNoMark && b == Mark)
                marked(dst);
            *dst++ = t.single[b];
            ++p;
            continue;
        }
        // Only a lead byte has pairs, so a mapped pair needs no test of it.
        if (p + 1 != end) {
            if (const char16_t c = t.pairs[(b << 8) | p[1]]) {
                *dst++ = c;
                p += 2;
                continue;
            }
        }
        if (!isCp932LeadByte(b)) {
            *dst++ = t.single[b];
            ++p;
            continue;
        }
        if (p + 1 == end) {
            *dst++ = kReplacement;
            ++p;
            continue;
        }
        const unsigned char trail = p[1];
        // An unmapped pair is one replacement, but an ASCII byte after a lead
        // byte is read again on its own, so a line break, comma or quote is
        // never swallowed.
        *dst++ = kReplacement;
        p += (trail < 0x80) ? 1 : 2;
    }
    return dst;
}

// Encodes UTF-16 to code page 932; nullopt when a character has no mapping.
std::optional<std::string> encodeCp932(std::u16string_view text);

// The half-width form: full-width ASCII to ASCII, U+3000 to a blank,
// full-width katakana and Japanese punctuation to half-width katakana with the
// voiced marks split off. Everything else (hiragana included) is unchanged.
std::u16string toHalfWidth(std::u16string_view text);
// The same into a buffer the caller reuses (its contents are replaced); text
// must not point into out.
void toHalfWidth(std::u16string_view text, std::u16string& out);

// A key in which texts that differ only in case or character width are equal:
// full-width ASCII to ASCII, U+3000 to a blank, half-width katakana to
// full-width (voiced marks recombined), ASCII, Greek and Cyrillic letters
// folded to lower case.
std::u16string comparisonKey(std::u16string_view text);
// The same into a buffer the caller reuses (its contents are replaced); text
// must not point into out.
void comparisonKey(std::u16string_view text, std::u16string& out);

// 1-based position of part in text, compared through comparisonKey(); 0 when
// absent. An empty part is found at position 1. Positions count characters of
// the key, which can be shorter than the text.
std::size_t findText(std::u16string_view text, std::u16string_view part);

inline bool containsText(std::u16string_view text, std::u16string_view part)
{
    return findText(text, part) != 0;
}

// The text's number: blanks around it ignored, an optional sign, a decimal
// fraction rounded to the nearest integer (an exact half to the even
// neighbour). Full-width digits, signs and point count as their ASCII forms.
// nullopt when the text holds no number or the result lies outside the int32
// range.
std::optional<std::int32_t> textToNumber(std::u16string_view text);

// The text's number times scale (1 to 2^20), read and rounded as
// textToNumber() reads it, the fraction scaled exactly before the rounding:
// with scale 60, "1.5" hours are 90 minutes and "0.0125" are 1.
std::optional<std::int32_t> textToScaledNumber(std::u16string_view text, std::int32_t scale);

// UTF-8 and UTF-16 for the edges of the program (files, terminals, Qt).
// Invalid sequences become U+FFFD.
std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view text);
// toUtf8 appended to out.
void appendUtf8(std::string& out, std::u16string_view text);

// The character that starts at text[i], a surrogate pair joined into one;
// i moves past it. A surrogate without its partner gives U+FFFD.
inline char32_t nextCodePoint(std::u16string_view text, std::size_t& i)
{
    const char32_t unit = text[i++];
    if (unit < 0xD800 || unit > 0xDFFF)
        return unit;
    if (unit <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        return 0x10000 + ((unit - 0xD800) << 10) + (text[i++] - 0xDC00);
    return 0xFFFD;
}

// c appended to out as UTF-16, a surrogate pair above U+FFFF.
inline void appendCodePoint(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
        return;
    }
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
}

// Writes c as UTF-8 at p, which has room for four bytes, and returns the end.
constexpr char* writeUtf8(char* p, char32_t c)
{
    if (c < 0x80) {
        *p++ = static_cast<char>(c);
        return p;
    }
    // Japanese text is nearly all three-byte characters: those first.
    if (c >= 0x800 && c < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (c >> 12));
    } else if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | (c >> 6));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
        return p;
    } else {
        *p++ = static_cast<char>(0xF0 | (c >> 18));
        *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    }
    *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
    return p;
}

} // namespace kumoroku::text
