#include "platform/text/JapaneseText.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <vector>

namespace kumoroku::text {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

constexpr bool isTrailByte(unsigned char b)
{
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// Every trail byte, in order.
constexpr std::array<unsigned char, 0xFC - 0x40> kTrailBytes = [] {
    std::array<unsigned char, 0xFC - 0x40> trails {};
    std::size_t n = 0;
    for (int b = 0x40; b <= 0xFC; ++b)
        if (isTrailByte(static_cast<unsigned char>(b)))
            trails[n++] = static_cast<unsigned char>(b);
    return trails;
}();
static_assert(kTrailBytes.front() == 0x40 && kTrailBytes.back() == 0xFC);

// The Windows table, taken from glibc's "CP932" converter once, entry by entry,
// so that decoding is a table lookup and never an iconv call.
struct Cp932Table
{
    // Single bytes; U+FFFD for bytes that are neither mapped nor lead bytes.
    std::array<char16_t, 256> single {};
    // Double bytes by (lead << 8 | trail); 0 where unmapped.
    std::vector<char16_t> dbl = std::vector<char16_t>(0x10000, 0);
    // Unicode (BMP) to code page 932: 0 where there is none, else the bytes
    // (one byte below 0x100).
    std::vector<std::uint16_t> reverse = std::vector<std::uint16_t>(0x10000, 0);
    std::vector<bool> reverseSet = std::vector<bool>(0x10000, false);
    // Bytes 0x00 to 0x7F map to themselves, so runs of them can be copied.
    bool asciiIdentity = false;

    Cp932Table()
    {
        single.fill(kReplacement);
        iconv_t cd = iconv_open("UTF-16LE", "CP932");
        // iconv_open's failure value.
        const auto noConverter = reinterpret_cast<iconv_t>(-1); // NOLINT(performance-no-int-to-ptr)
        if (cd == noConverter) {
            // Without the converter only ASCII is known; better than nothing.
            for (int b = 0; b < 0x80; ++b)
                single[b] = static_cast<char16_t>(b);
        } else {
            for (int b = 0; b < 0x100; ++b) {
                if (isCp932LeadByte(static_cast<unsigned char>(b)))
                    continue;
                char in[1] = { static_cast<char>(b) };
                if (auto c = convert(cd, in, 1))
                    single[b] = *c;
            }
            for (int lead = 0x81; lead <= 0xFC; ++lead) {
                if (!isCp932LeadByte(static_cast<unsigned char>(lead)))
                    continue;
                if (convertRow(cd, lead))
                    continue;
                for (const unsigned char trail : kTrailBytes) {
                    char in[2] = { static_cast<char>(lead), static_cast<char>(trail) };
                    dbl[(lead << 8) | trail] = convert(cd, in, 2).value_or(0);
                }
            }
            iconv_close(cd);
        }
        asciiIdentity = true;
        for (int b = 0; b < 0x80; ++b)
            asciiIdentity = asciiIdentity && single[b] == b;
        buildReverse();
    }

    static std::optional<char16_t> convert(iconv_t cd, char* in, std::size_t inLen)
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char out[8];
        char* inPtr = in;
        char* outPtr = out;
        std::size_t outLeft = sizeof out;
        if (iconv(cd, &inPtr, &inLen, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
            return std::nullopt;
        if (inLen != 0 || sizeof out - outLeft != 2)
            return std::nullopt;
        return unitAt(out);
    }

    // The unit of iconv's little-endian UTF-16 output at bytes.
    static char16_t unitAt(const void* bytes)
    {
        const auto* b = static_cast<const unsigned char*>(bytes);
        return static_cast<char16_t>(b[0] | (b[1] << 8));
    }

    // The pairs of one lead byte in as few calls as the unmapped ones allow
    // (a call a pair took 2 ms, a fifth of a search of the shipped file).
    // False, with the row to be done pair by pair, should a pair not give
    // exactly one unit.
    bool convertRow(iconv_t cd, int lead)
    {
        constexpr std::size_t pairs = kTrailBytes.size();
        std::array<char, 2 * pairs> in {};
        for (std::size_t i = 0; i < pairs; ++i) {
            in[2 * i] = static_cast<char>(lead);
            in[2 * i + 1] = static_cast<char>(kTrailBytes[i]);
        }
        // An unmapped pair's unit stays 0, as the table has it.
        std::array<char16_t, pairs> units {};
        std::size_t done = 0;
        while (done < pairs) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            char* inPtr = in.data() + 2 * done;
            std::size_t inLeft = 2 * (pairs - done);
            auto* outPtr = reinterpret_cast<char*>(units.data() + done);
            std::size_t outLeft = 2 * (pairs - done);
            const bool failed
                = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1);
            const auto read = static_cast<std::size_t>(inPtr - (in.data() + 2 * done));
            const auto written
                = static_cast<std::size_t>(outPtr - reinterpret_cast<char*>(units.data() + done));
            if (read % 2 != 0 || written != read)
                return false;
            done += read / 2;
            if (failed) {
                if (errno == E2BIG)
                    return false;
                ++done; // unmapped: a replacement when decoded
            }
        }
        for (std::size_t i = 0; i < pairs; ++i)
            dbl[(lead << 8) | kTrailBytes[i]] = unitAt(&units[i]);
        return true;
    }

    void setReverse(char16_t c, std::uint16_t code)
    {
        if (!reverseSet[c]) {
            reverseSet[c] = true;
            reverse[c] = code;
        }
    }

    // Several codes share a character (NEC row 13, the NEC-selected and the
    // IBM extensions). The first one set wins, so the order is the encoder's
    // preference: single bytes, JIS rows with NEC row 13, IBM extensions, and
    // the NEC-selected IBM rows last.
    void buildReverse()
    {
        for (int b = 0; b < 0x100; ++b)
            if (single[b] != kReplacement)
                setReverse(single[b], static_cast<std::uint16_t>(b));
        const auto leads = [this](int from, int to) {
            for (int lead = from; lead <= to; ++lead)
                for (int trail = 0x40; trail <= 0xFC; ++trail)
                    if (char16_t c = dbl[(lead << 8) | trail])
                        setReverse(c, static_cast<std::uint16_t>((lead << 8) | trail));
        };
        leads(0x81, 0x9F);
        leads(0xE0, 0xEC);
        leads(0xF0, 0xFC);
        leads(0xED, 0xEF);
    }
};

const Cp932Table& table()
{
    static const Cp932Table instance;
    return instance;
}

} // namespace

const Cp932Tables& cp932Tables()
{
    static const Cp932Tables tables = [] {
        const Cp932Table& t = table();
        return Cp932Tables { t.single.data(), t.dbl.data(), t.asciiIdentity };
    }();
    return tables;
}

void decodeCp932(std::string_view bytes, std::u16string& out)
{
    out.resize(bytes.size());
    char16_t* const end
        = decodeCp932Marking<kNoMark>(cp932Tables(), bytes, out.data(), [](char16_t*) {});
    out.resize(static_cast<std::size_t>(end - out.data()));
}

std::u16string decodeCp932(std::string_view bytes)
{
    std::u16string out;
    decodeCp932(bytes, out);
    return out;
}

std::optional<std::string> encodeCp932(std::u16string_view text)
{
    const Cp932Table& t = table();
    std::string out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        if (!t.reverseSet[c])
            return std::nullopt;
        const std::uint16_t code = t.reverse[c];
        if (code >= 0x100)
            out.push_back(static_cast<char>(code >> 8));
        out.push_back(static_cast<char>(code & 0xFF));
    }
    return out;
}

} // namespace kumoroku::text
