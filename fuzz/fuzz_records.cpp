// The record reader over arbitrary bytes: it ends, gives one record for each
// line that is not blank, and no record holds more characters than its line
// (nothing is read past the input, nothing carried over from the record
// before).

#include "FuzzSupport.h"
#include "data/IspRecordReader.h"
#include "platform/text/JapaneseText.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using kumoroku::IspRecord;
using kumoroku::IspRecordReader;

// The lines that hold a record: split at LF and at CR, lines of blanks and
// tabs only skipped.
std::vector<std::string_view> recordLines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t nl = bytes.find_first_of("\r\n");
        const std::string_view line = bytes.substr(0, nl);
        bytes.remove_prefix(nl == std::string_view::npos ? bytes.size() : nl + 1);
        if (line.find_first_not_of(" \t") != std::string_view::npos)
            lines.push_back(line);
    }
    return lines;
}

std::size_t textLength(const IspRecord& r)
{
    std::size_t n = 0;
    for (const std::u16string* field :
        { &r.Name, &r.Url, &r.MeterYen, &r.MeterMinutes, &r.AnalogSpeed, &r.IsdnSpeeds,
            &r.PiafsField, &r.Reserved15, &r.CardPay, &r.BankPay, &r.AccessPoints, &r.Remarks })
        n += field->size();
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto path = kumoroku::fuzz::scratchFolder() / "records.dat";
    kumoroku::fuzz::writeFile(path, bytes);
    const std::vector<std::string_view> lines = recordLines(bytes);

    IspRecordReader reader;
    FUZZ_CHECK(reader.open(path));
    // One record object for the whole file, as the search uses it.
    IspRecord record;
    record.Name = std::u16string(size + 1, u'x');
    std::size_t count = 0;
    while (!reader.atEnd()) {
        FUZZ_CHECK(count < lines.size());
        FUZZ_CHECK(reader.read(record));
        const std::u16string decoded = kumoroku::text::decodeCp932(lines[count]);
        FUZZ_CHECK(textLength(record) <= decoded.size());
        // Up to its first comma an unquoted line is its first value, unchanged.
        if (decoded[0] != u'"')
            FUZZ_CHECK(record.Name == decoded.substr(0, decoded.find(u',')));
        ++count;
    }
    FUZZ_CHECK(count == lines.size());
    FUZZ_CHECK(!reader.read(record));
    reader.close();
    reader.close();
    return 0;
}
