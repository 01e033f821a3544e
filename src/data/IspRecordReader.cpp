#include "data/IspRecordReader.h"

#include "platform/text/JapaneseText.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace kumoroku {

namespace {

constexpr std::size_t kBlockSize = std::size_t { 64 } * 1024;

bool isBlankLine(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Appends the value that starts at pos to out and moves pos past it and its
// comma. True when a comma followed, that is, when another value comes.
bool takeValue(std::u16string_view line, std::size_t& pos, std::u16string& out)
{
    if (pos < line.size() && line[pos] == u'"') {
        ++pos;
        for (;;) {
            const std::size_t quote = line.find(u'"', pos);
            if (quote == std::u16string_view::npos) {
                // An open quote ends with its line, so records stay one a line.
                out.append(line.substr(pos));
                pos = line.size();
                return false;
            }
            out.append(line.substr(pos, quote - pos));
            pos = quote + 1;
            if (pos < line.size() && line[pos] == u'"') {
                out.push_back(u'"');
                ++pos;
                continue;
            }
            break;
        }
    }
    std::size_t comma = pos;
    while (comma < line.size() && line[comma] != u',')
        ++comma;
    out.append(line.substr(pos, comma - pos));
    if (comma == line.size()) {
        pos = comma;
        return false;
    }
    pos = comma + 1;
    return true;
}

std::int32_t toInt(std::u16string_view text)
{
    return text::textToNumber(text).value_or(0);
}

float toFloat(std::u16string_view text)
{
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
    std::FILE* file = nullptr;
    std::vector<char> buffer = std::vector<char>(kBlockSize);
    std::size_t begin = 0; // unread data is buffer[begin, end)
    std::size_t end = 0;
    bool eof = false;
    bool hasLine = false;
    std::string_view line; // the next record's bytes, inside buffer
    std::u16string decoded;
    std::u16string scratch;

    ~State()
    {
        if (file)
            std::fclose(file);
    }

    // Finds the next line that holds a record; false at the end of the file.
    bool fetchLine()
    {
        while (!hasLine) {
            const char* data = buffer.data();
            const void* nl = std::memchr(data + begin, '\n', end - begin);
            // A lone CR ends a line too (CRLF then leaves an empty line), so
            // that a file with old or mixed line ends loses no record.
            const std::size_t span = nl
                ? static_cast<std::size_t>(static_cast<const char*>(nl) - (data + begin))
                : end - begin;
            if (const void* cr = std::memchr(data + begin, '\r', span))
                nl = cr;
            std::string_view found;
            if (nl) {
                const auto at = static_cast<std::size_t>(static_cast<const char*>(nl) - data);
                found = std::string_view(data + begin, at - begin);
                begin = at + 1;
            } else if (eof) {
                if (begin == end)
                    return false;
                found = std::string_view(data + begin, end - begin);
                begin = end;
            } else {
                refill();
                continue;
            }
            if (!isBlankLine(found)) {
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
        // Only a line longer than the buffer makes it grow.
        if (end == buffer.size())
            buffer.resize(buffer.size() * 2);
        const std::size_t got = std::fread(buffer.data() + end, 1, buffer.size() - end, file);
        end += got;
        if (got == 0)
            eof = true;
    }

    void parse(IspRecord& r)
    {
        text::decodeCp932(line, decoded);
        hasLine = false;
        const std::u16string_view text(decoded);
        std::size_t pos = 0;
        bool more = true;
        const auto textField = [&](std::u16string& field) {
            field.clear();
            if (more)
                more = takeValue(text, pos, field);
        };
        const auto valueText = [&]() -> std::u16string_view {
            scratch.clear();
            if (more)
                more = takeValue(text, pos, scratch);
            return scratch;
        };
        textField(r.Name);
        textField(r.Url);
        r.JoinFee = toInt(valueText());
        r.PlanType = toInt(valueText());
        r.Fee = toInt(valueText());
        r.PeriodMonths = toInt(valueText());
        textField(r.MeterYen);
        textField(r.MeterMinutes);
        r.BaseHours = toFloat(valueText());
        textField(r.AnalogSpeed);
        textField(r.IsdnSpeeds);
        r.HomepageMB = toInt(valueText());
        r.CgiFlag = toInt(valueText());
        textField(r.PiafsField);
        textField(r.Reserved15);
        textField(r.CardPay);
        textField(r.BankPay);
        textField(r.AccessPoints);
        r.FixedOptionFee = toInt(valueText());
        textField(r.Remarks);
    }
};

IspRecordReader::IspRecordReader() = default;
IspRecordReader::~IspRecordReader() = default;

bool IspRecordReader::open(const std::filesystem::path& path)
{
    close();
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    m_state = std::make_unique<State>();
    m_state->file = file;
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

} // namespace kumoroku
