#include "data/IspRecordReader.h"

#include "platform/text/JapaneseText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kumoroku {

namespace {

constexpr std::size_t kBlockSize = std::size_t { 64 } * 1024;

bool isBlankLine(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

constexpr std::size_t kValueCount = IspRecord::FieldCount;

// A value that starts with a quote, p at that quote: collected in held without
// its quotes, up to the comma that ends it or the end of the line, where p is
// left.
std::u16string_view takeQuoted(const char16_t*& p, const char16_t* end, std::u16string& held)
{
    held.clear();
    ++p;
    for (;;) {
        const char16_t* quote = std::find(p, end, u'"');
        held.append(p, quote);
        if (quote == end) {
            // An open quote ends with its line, so records stay one a line.
            p = end;
            return held;
        }
        p = quote + 1;
        if (p != end && *p == u'"') {
            held.push_back(u'"');
            ++p;
            continue;
        }
        break;
    }
    const char16_t* start = p;
    while (p != end && *p != u',')
        ++p;
    held.append(start, p);
    return held;
}

// Splits a decoded line into its first values in one pass; returns how many
// it holds. Unquoted values, nearly all of them, are views into the line;
// quoted ones are collected in held.
std::size_t splitValues(std::u16string_view line,
    std::array<std::u16string_view, kValueCount>& values,
    std::array<std::u16string, kValueCount>& held)
{
    const char16_t* p = line.data();
    const char16_t* const end = p + line.size();
    std::size_t n = 0;
    for (;;) {
        if (p != end && *p == u'"') {
            values[n] = takeQuoted(p, end, held[n]);
        } else {
            const char16_t* start = p;
            while (p != end && *p != u',')
                ++p;
            values[n] = std::u16string_view(start, static_cast<std::size_t>(p - start));
        }
        ++n;
        if (p == end || n == kValueCount)
            return n;
        ++p; // the comma
    }
}

// Replacing the contents keeps the record's capacity from record to record.
void setText(std::u16string& field, std::u16string_view value)
{
    field.clear();
    field.append(value);
}

// The value of 1 to digitLimit plain ASCII digits, else -1; nearly every
// number in the file is one, and this is far cheaper than the full reading.
std::int32_t plainDigits(std::u16string_view text, std::size_t digitLimit)
{
    if (text.empty() || text.size() > digitLimit)
        return -1;
    std::int32_t value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

std::int32_t toInt(std::u16string_view text)
{
    // Nine digits always fit an int32.
    const std::int32_t plain = plainDigits(text, 9);
    return plain >= 0 ? plain : text::textToNumber(text).value_or(0);
}

float toFloat(std::u16string_view text)
{
    // Up to seven digits the whole number is exact as a float, just as the
    // decimal reading below would give it.
    if (const std::int32_t plain = plainDigits(text, 7); plain >= 0)
        return static_cast<float>(plain);
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && (text[first] == u' ' || text[first] == u'\t'))
        ++first;
    while (last > first && (text[last - 1] == u' ' || text[last - 1] == u'\t'))
        --last;
    char ascii[64];
    if (last - first >= sizeof ascii)
        return 0.0F;
    std::size_t n = 0;
    for (std::size_t i = first; i < last; ++i) {
        if (text[i] >= 0x80)
            return 0.0F;
        ascii[n++] = static_cast<char>(text[i]);
    }
    const char* begin = ascii;
    const char* end = ascii + n;
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    // from_chars would also take "inf" and "nan": a plain decimal only.
    if (begin == end || !((*begin >= '0' && *begin <= '9') || *begin == '.'))
        return 0.0F;
    float value = 0.0F;
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != end)
        return 0.0F;
    return negative ? -value : value;
}

} // namespace

struct IspRecordReader::State
{
    State(std::FILE* f, std::size_t maxLine, std::int64_t& skippedLines)
        : file(f)
        , maxLineBytes(maxLine)
        , skipped(skippedLines)
    {
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    std::FILE* file;
    const std::size_t maxLineBytes;
    std::int64_t& skipped;
    std::vector<char> buffer = std::vector<char>(kBlockSize);
    std::size_t begin = 0; // unread data is buffer[begin, end)
    std::size_t end = 0;
    bool eof = false;
    bool passingOver = false; // inside a line beyond the bound
    bool hasLine = false;
    std::string_view line; // the next record's bytes, inside buffer
    std::u16string decoded;
    std::array<std::u16string_view, kValueCount> values;
    std::array<std::u16string, kValueCount> held;

    ~State()
    {
        if (file)
            std::fclose(file);
    }

    // Where the line that starts at begin ends (a lone CR ends a line too, so
    // CRLF then leaves an empty line, and a file with old or mixed line ends
    // loses no record); nullptr when its end is not in the buffer yet.
    const char* lineEnd() const
    {
        const char* data = buffer.data();
        const void* nl = std::memchr(data + begin, '\n', end - begin);
        const std::size_t span = nl
            ? static_cast<std::size_t>(static_cast<const char*>(nl) - (data + begin))
            : end - begin;
        if (const void* cr = std::memchr(data + begin, '\r', span))
            nl = cr;
        return static_cast<const char*>(nl);
    }

    // Finds the next line that holds a record; false at the end of the file.
    bool fetchLine()
    {
        while (!hasLine) {
            const char* data = buffer.data();
            const char* nl = lineEnd();
            if (passingOver) {
                // Only the line end matters: nothing of the line is kept.
                if (nl) {
                    begin = static_cast<std::size_t>(nl - data) + 1;
                    passingOver = false;
                    continue;
                }
                begin = end;
                if (eof)
                    return false;
                refill();
                continue;
            }
            std::string_view found;
            if (nl) {
                const auto at = static_cast<std::size_t>(nl - data);
                found = std::string_view(data + begin, at - begin);
                begin = at + 1;
            } else if (end - begin > maxLineBytes) {
                ++skipped;
                passingOver = true;
                continue;
            } else if (eof) {
                if (begin == end)
                    return false;
                found = std::string_view(data + begin, end - begin);
                begin = end;
            } else {
                refill();
                continue;
            }
            if (found.size() > maxLineBytes)
                ++skipped;
            else if (!isBlankLine(found)) {
                line = found;
                hasLine = true;
            }
        }
        return true;
    }

    void refill()
    {
        std::memmove(buffer.data(), buffer.data() + begin, end - begin);
        end -= begin;
        begin = 0;
        // Only a line longer than the buffer makes it grow, and a line beyond
        // the bound is given up before it needs more than this.
        if (end == buffer.size())
            buffer.resize(std::min(buffer.size() * 2, maxLineBytes + kBlockSize));
        const std::size_t got = std::fread(buffer.data() + end, 1, buffer.size() - end, file);
        end += got;
        if (got == 0)
            eof = true;
    }

    void parse(IspRecord& r)
    {
        text::decodeCp932(line, decoded);
        hasLine = false;
        // Missing values are empty: text fields empty, numbers 0.
        const std::size_t count = splitValues(decoded, values, held);
        for (std::size_t i = count; i < kValueCount; ++i)
            values[i] = {};
        const auto& v = values;
        setText(r.Name, v[0]);
        setText(r.Url, v[1]);
        r.JoinFee = toInt(v[2]);
        r.PlanType = toInt(v[3]);
        r.Fee = toInt(v[4]);
        r.PeriodMonths = toInt(v[5]);
        setText(r.MeterYen, v[6]);
        setText(r.MeterMinutes, v[7]);
        r.BaseHours = toFloat(v[8]);
        setText(r.AnalogSpeed, v[9]);
        setText(r.IsdnSpeeds, v[10]);
        r.HomepageMB = toInt(v[11]);
        r.CgiFlag = toInt(v[12]);
        setText(r.PiafsField, v[13]);
        setText(r.Reserved15, v[14]);
        setText(r.CardPay, v[15]);
        setText(r.BankPay, v[16]);
        setText(r.AccessPoints, v[17]);
        r.FixedOptionFee = toInt(v[18]);
        setText(r.Remarks, v[19]);
    }
};

IspRecordReader::IspRecordReader(std::size_t maxLineBytes)
    : m_maxLineBytes(maxLineBytes)
{
}

IspRecordReader::~IspRecordReader() = default;

bool IspRecordReader::open(const std::filesystem::path& path)
{
    close();
    m_skippedLines = 0;
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    m_state = std::make_unique<State>(file, m_maxLineBytes, m_skippedLines);
    return true;
}

bool IspRecordReader::openDescriptor(int descriptor)
{
    close();
    m_skippedLines = 0;
    // A duplicate of our own, so that closing the reader leaves the caller's
    // descriptor open; it shares the file position, which starts over here.
    const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return false;
    std::FILE* const file = ::lseek(own, 0, SEEK_SET) == 0 ? ::fdopen(own, "rb") : nullptr;
    if (!file) {
        ::close(own);
        return false;
    }
    m_state = std::make_unique<State>(file, m_maxLineBytes, m_skippedLines);
    return true;
}

bool IspRecordReader::isOpen() const
{
    return m_state != nullptr;
}

bool IspRecordReader::atEnd()
{
    return !m_state || !m_state->fetchLine();
}

bool IspRecordReader::read(IspRecord& record)
{
    if (!m_state || !m_state->fetchLine())
        return false;
    m_state->parse(record);
    return true;
}

void IspRecordReader::close()
{
    m_state.reset();
}

std::int64_t IspRecordReader::skippedLineCount() const
{
    return m_skippedLines;
}

} // namespace kumoroku
