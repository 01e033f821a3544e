// The parallel engine with tiny chunks (64 bytes to 4 KiB) against the
// sequential reader on the same bytes. The input is a recipe: its first
// bytes pick the chunk size, the threads, the size of the pieces the source
// hands over and the criteria; each further byte adds one fragment of a data
// file (whole records of two ISPs with shared and other access points, header
// records, CR, LF and CRLF, quotes and quoted line breaks, lone lead bytes,
// blank lines, lines over many chunks and one over the reader's bound), so
// that every kind of border lands at chunk edges. Every row's script TSV,
// written straight from its record, is checked against its row's.

#include "FuzzSupport.h"
#include "data/IspRecordReader.h"
#include "platform/text/JapaneseText.h"
#include "search/ParallelSearch.h"
#include "search/RowWriter.h"
#include "search/SearchCriteria.h"
#include "search/SearchRun.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace kumoroku;

// Every column, the estimate and the total; the separator tells the first
// row. On the way, the script TSV written straight from the record must be
// the line of its row.
void encodeRow(std::string& out, const ListedRow& row, bool first)
{
    std::string straight;
    appendRow(straight, RowDialect::ScriptTsv, row, RowColumns::WithTotal);
    std::string viaRow;
    appendRow(viaRow, RowDialect::ScriptTsv, row.row(), RowColumns::WithTotal);
    FUZZ_CHECK(straight == viaRow);
    appendJsonRow(out, row.row(), first, RowColumns::WithTotal);
}

class Hooks final : public SearchLoopHooks
{
public:
    void rowListed(const ListedRow& row, std::int32_t rowNumber, std::int32_t) override
    {
        encodeRow(out, row, rowNumber == 1);
    }
    std::string out;
};

std::string record(
    std::string_view name, std::string_view fee, std::string_view points, std::string_view remark)
{
    return std::string(name) + ",http://x.example/,0,1," + std::string(fee)
        + ",1,,,0,28800,64,0,0,0,,1,1," + std::string(points) + ",0," + std::string(remark);
}

std::string recipe(std::string_view steps)
{
    static const std::string nameA = *text::encodeCp932(u"ＡＢＣネット");
    static const std::string nameB = *text::encodeCp932(u"ABCﾈｯﾄ");
    static const std::string header = *text::encodeCp932(u"名前");
    std::string data;
    bool longLine = false;
    for (const char step : steps) {
        const auto byte = static_cast<unsigned char>(step);
        const std::string fee = std::to_string(1000 + (byte % 7) * 300);
        switch (byte % 16) {
        case 0:
            data += record(nameA, fee, "03_045_", "plain");
            break;
        case 1:
            data += record(nameB, fee, "03_045_", "");
            break;
        case 2:
            data += record(nameA, fee, "03_06_", "\"a, quoted \"\"remark\"\"\"");
            break;
        case 3:
            data += record("Other", fee, "0000_", "\"quoted\nline break\"");
            break;
        case 4:
            data += record(header, "", "", "") + "\r\n";
            break;
        case 5:
            data += "\r\n";
            break;
        case 6:
            data += '\r';
            break;
        case 7:
            data += '\n';
            break;
        case 8:
            data += '"';
            break;
        case 9:
            data += '\x82';
            break; // a lead byte without its trail
        case 10:
            data += nameA.substr(0, 3);
            break; // cut inside a character
        case 11:
            data += " \t\n";
            break;
        case 12:
            data += record("\"Quoted, name\"", fee, "011_", "") + "\n";
            break;
        case 13:
            data += "short,line\r";
            break;
        case 14:
            // Now and then one line over the bound (it costs milliseconds),
            // else one that spans many chunks.
            if (byte == 14 && !longLine) {
                data.append(IspRecordReader::kMaxLineBytes + 1, 'r');
                longLine = true;
            } else {
                data.append(std::size_t { 300 } * (byte >> 4), 'r');
            }
            break;
        default:
            data += record(nameA, fee, "045_", "x\"y") + "\n";
            break;
        }
    }
    return data;
}

CriteriaControls controls(unsigned pick)
{
    CriteriaControls c;
    switch (pick % 4) {
    case 1:
        c.Place1 = u"03";
        break;
    case 2:
        c.Place1 = u"045";
        c.FormPlace2 = { false, true, false };
        c.EstimateHoursText = u"40";
        break;
    case 3:
        c.FormMoney2 = u"1900";
        break;
    default:
        break;
    }
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    const std::size_t chunk = 64 + (data[0] | (std::size_t { data[1] } << 8)) % 4033;
    const unsigned threads = 1 + data[2] % 4;
    const SearchCriteria criteria = ReadSearchCriteria(controls(data[4]));
    const std::string content
        = recipe(std::string_view(reinterpret_cast<const char*>(data) + 5, size - 5));
    // Pieces as small as a byte, but a few thousand at most: an over-long
    // line handed over a byte at a time took a second a run.
    const std::size_t piece = std::max(1 + std::size_t { data[3] } * 37, content.size() / 4096 + 1);

    const std::filesystem::path file = fuzz::scratchFolder() / "parallel.dat";
    fuzz::writeFile(file, content);
    SearchRun run(criteria);
    Hooks hooks;
    FUZZ_CHECK(run.open(file));
    run.runRecordLoop(hooks);

    ParallelSearch::Options options;
    options.threads = threads;
    options.chunkBytes = chunk;
    options.heldBytes = data[3] % 2 == 0 ? 256 : std::size_t { 1 } << 20;
    options.spoolFolder = fuzz::scratchFolder().string();
    ParallelSearch search(criteria, encodeRow, options);
    std::string out;
    const ParallelSearch::Outcome outcome = search.run(
        [&](const ParallelSearch::Announce& announce, const ParallelSearch::Push& push,
            const ParallelSearch::Room& room) {
            announce(content.size(), data[3] % 3 == 0);
            // As a plain file is read: into the room the engine gives, which
            // may be smaller than asked; every other time a room is left
            // unused and the piece pushed from elsewhere.
            const int mode = data[3] % 4;
            for (std::size_t at = 0, n = 0; at < content.size(); at += n) {
                std::string_view bytes = std::string_view(content).substr(at, piece);
                if (mode != 0) {
                    std::size_t roomSize = piece;
                    char* const into = room(roomSize);
                    if (!into)
                        return -1;
                    if (mode == 1 || at / piece % 2 == 0) {
                        bytes = bytes.substr(0, roomSize);
                        std::memcpy(into, bytes.data(), bytes.size());
                        bytes = std::string_view(into, bytes.size());
                    }
                }
                n = bytes.size();
                if (!push(bytes))
                    return -1;
            }
            return 0;
        },
        [&out](std::string_view bytes) {
            out += bytes;
            return true;
        },
        [] { return true; });
    FUZZ_CHECK(!outcome.stopped);
    FUZZ_CHECK(out == hooks.out);
    FUZZ_CHECK(outcome.rowNumber == run.rowNumber());
    FUZZ_CHECK(outcome.ispCount == run.ispCount());
    FUZZ_CHECK(outcome.skippedLineCount == run.skippedLineCount());
    return 0;
}
