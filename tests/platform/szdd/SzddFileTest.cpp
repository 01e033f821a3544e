/*
 * Tests how SzddFile and SzddWriter read, expand and write SZDD files. Most tests put a byte
 * stream in a scratch folder and pass it through expandFile(), which opens both ends, runs
 * SzddFile::copy() and reads the destination back, so that the count and the bytes can be
 * compared. The streams come from SzddWriter, from an outside tool where one is installed, or by
 * hand from header() and StreamBuilder. Failures share the signed result with the byte count, as
 * negative values. The closing test holds measure() against copyTo() on streams cut at many
 * places.
 */
#include "platform/SzddFile.h"

#include "platform/SzddWriter.h"
#include "support/TestFiles.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using kumoroku::platform::SzddError;
using kumoroku::platform::SzddExistence;
using kumoroku::platform::SzddFile;
using kumoroku::platform::SzddWriter;

namespace {

using namespace kumoroku::testfiles;

// A linear congruential generator modulo 2^32: the same size and seed give the same bytes on each
// run, so a failure can be repeated. Bytes are taken from the top eight bits because the low bits
// of such a generator repeat after short periods.
std::string randomBytes(std::size_t size, std::uint32_t seed)
{
    std::string out(size, '\0');
    for (char& c : out) {
        seed = seed * 1664525U + 1013904223U;
        c = static_cast<char>(seed >> 24);
    }
    return out;
}

// Text-like data: words from a small vocabulary, so matches are many and of
// every length and distance.
std::string wordySample(std::size_t size)
{
    static const char* const words[] = { "kumo", "roku", "0000_", "03_", "045_", "56000", "64/128",
        ",", "\r\n", "http://www.sample.example/", "\x83\x4e\x83\x82", " " };
    std::string out;
    // The seed is fixed, so a shorter sample is the beginning of a longer one.
    std::uint32_t seed = 7;
    while (out.size() < size) {
        seed = seed * 1664525U + 1013904223U;
        out += words[(seed >> 16) % std::size(words)];
    }
    // The last word may overshoot the size, so a sample can end in the middle of a word.
    out.resize(size);
    return out;
}

struct Copied
{
    // The number of bytes written, or an SzddError value when the copy failed.
    std::int64_t result;
    std::string bytes;
};

Copied expandFile(const fs::path& source, const fs::path& destination)
{
    SzddFile in;
    SzddFile out;
    // EXPECT rather than ASSERT: the fatal macros return without a value, which a function
    // returning Copied cannot do.
    EXPECT_TRUE(in.openRead(source));
    EXPECT_TRUE(out.create(destination));
    const std::int64_t result = SzddFile::copy(in, out);
    in.close();
    out.close();
    // Read back only after both files are closed, so the bytes are what a finished copy leaves on
    // disk.
    return { result, readBytes(destination) };
}

// Builds the 14 bytes before the packed data: eight of magic, the mode at offset 8, a zero at 9
// and the declared length at 10 to 13, low byte first. A length of 4000 (0xFA0) is stored as A0 0F
// 00 00. Tests that patch or cut a stream rely on these offsets.
std::string header(char mode, std::uint32_t declared)
{
    std::string h = "SZDD\x88\xF0\x27\x33";
    h += mode;
    h += '\0';
    for (int shift = 0; shift < 32; shift += 8)
        h += static_cast<char>((declared >> shift) & 0xFFU);
    return h;
}

bool haveTool(const char* name)
{
    // The shell's own lookup exits with 0 only if it finds the name; its output is discarded to
    // keep the test log readable.
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

struct Sample
{
    // Becomes part of the test's name, so it must be unique in its list and made of letters and
    // digits.
    const char* name;
    std::string data;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the data,
// which can be megabytes long.
void PrintTo(const Sample& sample, std::ostream* os)
{
    *os << sample.name;
}

std::vector<Sample> samples()
{
    return {
        { "empty", "" },
        { "oneByte", "x" },
        { "shortText", "abcabcabcabc\r\n" },
        { "leadingBlanks", std::string(40, ' ') + "after the blanks" },
        // A random block repeated: matches at distances right under the window.
        { "windowWrap",
            [] {
                const std::string block = randomBytes(4000, 3);
                return block + block + block;
            }() },
        { "longRuns", std::string(100000, 'a') + std::string(5000, '\0') },
        { "incompressible", randomBytes(300000, 11) },
        // Larger than the reader's buffers several times over.
        { "large", wordySample(3000000) },
    };
}

class SzddRoundTrip : public ::testing::TestWithParam<Sample>
{
};

TEST_P(SzddRoundTrip, WriterOutputExpandsToTheSameBytes)
{
    const fs::path dir = scratch();
    const std::string& data = GetParam().data;
    ASSERT_TRUE(SzddWriter::writeFile(dir / "in.da_", data, 't'));
    const Copied copied = expandFile(dir / "in.da_", dir / "out");
    EXPECT_EQ(copied.result, static_cast<std::int64_t>(data.size()));
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both strings on a mismatch, up to
    // three million bytes each.
    EXPECT_TRUE(copied.bytes == data);
}

// The same samples without a header: copy() has to notice that the magic is absent and pass the
// bytes through, still returning their count.
TEST_P(SzddRoundTrip, PlainFileIsCopiedByteForByte)
{
    const fs::path dir = scratch();
    const std::string& data = GetParam().data;
    writeBytes(dir / "in", data);
    const Copied copied = expandFile(dir / "in", dir / "out");
    EXPECT_EQ(copied.result, static_cast<std::int64_t>(data.size()));
    EXPECT_TRUE(copied.bytes == data);
}

TEST_P(SzddRoundTrip, MscompressOutputExpandsThroughOurReader)
{
    if (!haveTool("mscompress"))
        GTEST_SKIP() << "mscompress is not installed";
    const std::string& data = GetParam().data;
    // Skips "empty", "oneByte" and "shortText", which has 14 bytes; "leadingBlanks" with its 56 is
    // the shortest sample that runs.
    if (data.size() < 16)
        GTEST_SKIP() << "mscompress garbles files under 16 bytes (its own msexpand disagrees too)";
    const fs::path dir = scratch();
    writeBytes(dir / "in.dat", data);
    // Run from inside the folder, because the tool is given a bare name and its output is looked
    // for next to the input.
    ASSERT_EQ(std::system(("cd '" + dir.string() + "' && mscompress in.dat").c_str()), 0);
    ASSERT_TRUE(fs::exists(dir / "in.dat_"));
    const Copied copied = expandFile(dir / "in.dat_", dir / "out");
    EXPECT_EQ(copied.result, static_cast<std::int64_t>(data.size()));
    EXPECT_TRUE(copied.bytes == data);
}

TEST_P(SzddRoundTrip, OurOutputExpandsThroughMsexpand)
{
    if (!haveTool("msexpand"))
        GTEST_SKIP() << "msexpand is not installed";
    const fs::path dir = scratch();
    const std::string& data = GetParam().data;
    ASSERT_TRUE(SzddWriter::writeFile(dir / "in.da_", data, 't'));
    const std::string command
        = "msexpand < '" + (dir / "in.da_").string() + "' > '" + (dir / "out").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(readBytes(dir / "out") == data);
}

INSTANTIATE_TEST_SUITE_P(Samples, SzddRoundTrip, ::testing::ValuesIn(samples()),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(SzddReader, WindowStartsAsBlanksWithTheWritePositionSixteenBeforeItsEnd)
{
    const fs::path dir = scratch();
    // Control 0b0000'0110: a match, two literals, a match.
    //  - slot 0, 18 bytes: the initial blanks;
    //  - literals 'x' 'y' land in slots 4080+18 and 4080+19 (wrapped: 2, 3);
    //  - slot 2, 4 bytes: "xyxy" (the copy overlaps its own output).
    std::string stream = header('A', 24);
    // The control byte is read from its lowest bit, where 1 means a literal: 0x06 gives match,
    // literal, literal, match. In the match 00 0F the low nibble of the second byte is the length
    // less 3, so 15 means 18 bytes. The counts add up to 18 + 2 + 4 = 24, the declared length,
    // which ends the expansion although four control bits are left. The explicit sizes keep the
    // zero byte in the string.
    stream += std::string("\x06\x00\x0F", 3) + "xy" + std::string("\x02\x01", 2);
    writeBytes(dir / "in", stream);
    const Copied copied = expandFile(dir / "in", dir / "out");
    EXPECT_EQ(copied.result, 24);
    EXPECT_EQ(copied.bytes, std::string(18, ' ') + "xyxyxy");
}

// Items of a hand-made stream, packed eight to a control byte.
class StreamBuilder
{
public:
    void literal(char c)
    {
        // item() has to come first: it may append a new control byte, which must stand before the
        // bytes of the items it describes.
        item(true);
        m_stream += c;
    }
    // A match from window position from (as the format counts it).
    void match(unsigned from, unsigned length)
    {
        // Twelve bits of position and four of length in two bytes: match(4080, 18) has position
        // 0xFF0 and gives F0 FF. The length must be from 3 to 18, or length - 3 no longer fits its
        // nibble and spills into the position.
        item(false);
        m_stream += static_cast<char>(from & 0xFFU);
        m_stream += static_cast<char>(((from >> 4) & 0xF0U) | (length - 3));
    }
    std::string stream() const { return m_stream; }

private:
    void item(bool isLiteral)
    {
        // Items 0, 8, 16 and so on open a new control byte. It starts as zero, which marks its
        // items as matches, and literals then set their bit, the lowest bit for the first item.
        if (m_items % 8 == 0) {
            m_control = m_stream.size();
            m_stream += '\0';
        }
        if (isLiteral)
            m_stream[m_control] = static_cast<char>(m_stream[m_control] | (1 << (m_items % 8)));
        ++m_items;
    }

    std::string m_stream;
    // An index and not a pointer, because appending to m_stream can move its buffer.
    std::size_t m_control = 0;
    std::size_t m_items = 0;
};

TEST(SzddReader, MatchesOverlappingTheirOwnOutputRepeatTheirSource)
{
    // Every distance up to past the longest match and every length, the
    // match as the stream's last item and with more items buffered behind
    // it; past a distance of 16 the source wraps the window's end.
    const fs::path dir = scratch();
    // Dots do not occur among the literals 'A' to 'X', so a match that runs too far or stops short
    // shows up in the comparison.
    const std::string tail(40, '.');
    for (unsigned distance = 1; distance <= 24; ++distance) {
        for (unsigned length = 3; length <= 18; ++length) {
            for (const bool last : { true, false }) {
                StreamBuilder builder;
                std::string expected;
                for (unsigned i = 0; i < distance; ++i) {
                    const auto c = static_cast<char>('A' + i);
                    builder.literal(c);
                    expected += c;
                }
                // The first literal lands at the window's start position, so a match from there
                // reaches back exactly distance bytes.
                builder.match(kumoroku::platform::kSzddWindowStart, length);
                // Reads expected while it grows, which is how an overlapping match behaves:
                // distance 2 and length 5 turn "AB" into "ABABABA".
                for (unsigned i = 0; i < length; ++i)
                    expected += expected[i];
                if (!last) {
                    for (const char c : tail)
                        builder.literal(c);
                    expected += tail;
                }
                writeBytes(dir / "in",
                    header('A', static_cast<std::uint32_t>(expected.size())) + builder.stream());
                const Copied copied = expandFile(dir / "in", dir / "out");
                EXPECT_EQ(copied.result, static_cast<std::int64_t>(expected.size()));
                EXPECT_EQ(copied.bytes, expected)
                    << "distance " << distance << ", length " << length << (last ? ", last" : "");
            }
        }
    }
}

TEST(SzddReader, BytesPastTheDeclaredLengthAreIgnored)
{
    const fs::path dir = scratch();
    std::string packed = SzddWriter::compress("hello, world");
    // Offset 10 is the low byte of the declared length. The original length, 12, fits in that byte
    // and the other three are zero, so this one store changes 12 to 5. The reader then has to stop
    // inside the valid stream as well as before the appended text.
    packed[10] = 5; // declare only "hello"
    writeBytes(dir / "in", packed + "trailing garbage");
    const Copied copied = expandFile(dir / "in", dir / "out");
    EXPECT_EQ(copied.result, 5);
    EXPECT_EQ(copied.bytes, "hello");
}

// Five of the eight magic bytes do not make a packed file, so the input is copied as it stands and
// is no error. Compare "headerCutShort" below, where the magic is complete and the missing rest is
// a Read error.
TEST(SzddReader, ShortMagicPrefixIsAPlainFile)
{
    const fs::path dir = scratch();
    writeBytes(dir / "in", "SZDD\x88");
    const Copied copied = expandFile(dir / "in", dir / "out");
    EXPECT_EQ(copied.result, 5);
    EXPECT_EQ(copied.bytes, "SZDD\x88");
}

struct Damage
{
    const char* name;
    std::string bytes;
    SzddError error;
};

void PrintTo(const Damage& damage, std::ostream* os)
{
    *os << damage.name;
}

class SzddDamage : public ::testing::TestWithParam<Damage>
{
};

TEST_P(SzddDamage, IsReportedAndWritesNoMoreThanTheDataHolds)
{
    const fs::path dir = scratch();
    writeBytes(dir / "in", GetParam().bytes);
    const Copied copied = expandFile(dir / "in", dir / "out");
    EXPECT_EQ(copied.result, static_cast<std::int64_t>(GetParam().error));
    // The bound is taken from the whole file's size, header included, so it is somewhat looser
    // than the packed data alone would give. It catches a reader that trusts the declared length
    // and fills the output up to it.
    EXPECT_LE(
        copied.bytes.size(), kumoroku::platform::szddMaxExpandedSize(GetParam().bytes.size()));
}

std::vector<Damage> damages()
{
    const std::string whole = SzddWriter::compress(wordySample(200000));
    std::string huge = SzddWriter::compress("tiny");
    // Declares 4294967295 bytes for a stream that holds four.
    huge.replace(10, 4, "\xFF\xFF\xFF\xFF");
    // The number 14 is the header's length. "headerCutShort" keeps 11 bytes, ending after the
    // first byte of the length. "unknownMode" carries a stream that would expand under mode 'A',
    // eight literal bits followed by the four declared bytes, so that only the mode can be the
    // cause of its error.
    return {
        { "cutInHalf", whole.substr(0, whole.size() / 2), SzddError::Read },
        { "cutInsideAMatch", whole.substr(0, 14 + 4), SzddError::Read },
        { "noStreamAtAll", header('A', 10), SzddError::Read },
        { "headerCutShort", header('A', 10).substr(0, 11), SzddError::Read },
        { "lengthBeyondWhatTheDataCanHold", huge, SzddError::Read },
        { "unknownMode", header('B', 4) + "\xFFtiny", SzddError::UnknownAlgorithm },
    };
}

INSTANTIATE_TEST_SUITE_P(Streams, SzddDamage, ::testing::ValuesIn(damages()),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(SzddReader, LengthBoundIsExact)
{
    // Eight longest matches of blanks: the most 17 bytes can give, accepted.
    const fs::path dir = scratch();
    // One zero control byte announces eight matches, and each two-byte match gives 18 blanks: 1 +
    // 16 = 17 bytes for 8 * 18 = 144. A bound one byte too low would refuse this valid stream.
    std::string densest = header('A', 144) + '\0';
    for (int i = 0; i < 8; ++i)
        densest += std::string("\x00\x0F", 2);
    writeBytes(dir / "in", densest);
    const Copied copied = expandFile(dir / "in", dir / "out");
    EXPECT_EQ(copied.result, 144);
    EXPECT_EQ(copied.bytes, std::string(144, ' '));

    using kumoroku::platform::szddMaxExpandedSize;
    EXPECT_EQ(szddMaxExpandedSize(0), 0U);
    EXPECT_EQ(szddMaxExpandedSize(1), 0U); // a control byte alone
    EXPECT_EQ(szddMaxExpandedSize(2), 1U);
    // Three bytes hold a control byte and one match, worth 18, which beats the two literals they
    // could hold instead. Longer inputs repeat the full group: 17000 / 17 * 144 = 144000.
    EXPECT_EQ(szddMaxExpandedSize(3), 18U);
    EXPECT_EQ(szddMaxExpandedSize(17), 144U);
    EXPECT_EQ(szddMaxExpandedSize(17000), 144000U);
}

TEST(SzddCopy, ChecksTheSourceBeforeTheDestination)
{
    const fs::path dir = scratch();
    writeBytes(dir / "in", "data");
    SzddFile closedIn;
    SzddFile closedOut;
    // With both files closed either error would fit, so this fixes which one is reported.
    EXPECT_EQ(SzddFile::copy(closedIn, closedOut), static_cast<std::int64_t>(SzddError::BadSource));
    SzddFile in;
    ASSERT_TRUE(in.openRead(dir / "in"));
    EXPECT_EQ(SzddFile::copy(in, closedOut), static_cast<std::int64_t>(SzddError::BadDestination));
}

TEST(SzddCopy, FailedWriteIsAWriteError)
{
    const fs::path dir = scratch();
    writeBytes(dir / "plain", wordySample(100000));
    ASSERT_TRUE(SzddWriter::writeFile(dir / "packed", wordySample(100000)));
    // The plain copy and the expansion are both tried, since each has to pass a failed write on to
    // the caller.
    for (const char* name : { "plain", "packed" }) {
        SzddFile in;
        SzddFile full;
        ASSERT_TRUE(in.openRead(dir / name));
        // On Linux this device opens normally and then fails each write as if the disk were full.
        ASSERT_TRUE(full.create("/dev/full"));
        EXPECT_EQ(SzddFile::copy(in, full), static_cast<std::int64_t>(SzddError::Write)) << name;
    }
}

TEST(SzddFileOpen, ExistenceTellsAMissingFileFromAMissingFolder)
{
    const fs::path dir = scratch();
    writeBytes(dir / "file", "x");
    EXPECT_EQ(SzddFile::testExistence(dir / "file"), SzddExistence::Exists);
    EXPECT_EQ(SzddFile::testExistence(dir / "absent"), SzddExistence::FileMissing);
    EXPECT_EQ(SzddFile::testExistence(dir / "no-folder" / "file"), SzddExistence::FolderMissing);
    // The parent exists here but is a regular file, and that counts as a missing folder.
    EXPECT_EQ(SzddFile::testExistence(dir / "file" / "below"), SzddExistence::FolderMissing);
}

TEST(SzddFileOpen, ReadOpensOnlyRegularFiles)
{
    const fs::path dir = scratch();
    SzddFile file;
    EXPECT_FALSE(file.openRead(dir / "absent"));
    // POSIX lets a directory be opened for reading, so a successful open alone would not be enough
    // to refuse it.
    EXPECT_FALSE(file.openRead(dir));
    EXPECT_FALSE(file.isOpen());
}

TEST(SzddFileOpen, CreateTruncatesAndNeverFollowsALink)
{
    const fs::path dir = scratch();
    writeBytes(dir / "old", "a longer earlier content");
    SzddFile file;
    ASSERT_TRUE(file.create(dir / "old"));
    file.close();
    EXPECT_EQ(fs::file_size(dir / "old"), 0U);

    writeBytes(dir / "target", "keep");
    fs::create_symlink(dir / "target", dir / "link");
    EXPECT_FALSE(file.create(dir / "link"));
    EXPECT_FALSE(file.createNew(dir / "link"));
    EXPECT_FALSE(file.createNew(dir / "old"));
    // The refused calls must also leave the link's target untouched: an open that truncated first
    // and checked later would have emptied it.
    EXPECT_EQ(readBytes(dir / "target"), "keep");
}

} // namespace

// What measure() says of a file is what copyTo() gives: cut after every byte
// of small streams (every control byte appears in the random one), and
// about the reader's buffer edges and the end of a large one.
TEST(SzddMeasure, AgreesWithTheExpansionWhereverTheStreamIsCut)
{
    const fs::path dir = scratch();
    // Measures and then expands through the same open file, without reopening it, so measure()
    // must also leave the file in a state from which copyTo() gives the full result. The sink
    // accepts the data and drops it, as only the count matters.
    const auto outcomes = [&](const std::string& bytes) {
        writeBytes(dir / "in", bytes);
        SzddFile in;
        EXPECT_TRUE(in.openRead(dir / "in"));
        const std::int64_t measured = SzddFile::measure(in);
        const std::int64_t copied
            = SzddFile::copyTo(in, [](const unsigned char*, std::size_t) { return true; });
        return std::pair(measured, copied);
    };
    const std::string large = SzddWriter::compress(wordySample(150000) + randomBytes(60000, 13));
    struct Stream
    {
        std::string bytes;
        std::vector<std::size_t> cuts;
    };
    std::vector<Stream> streams {
        { SzddWriter::compress(wordySample(4000)), {} },
        { SzddWriter::compress(randomBytes(1500, 5)), {} },
        { header('A', 4000) + randomBytes(1200, 9), {} },
        { large, {} },
    };
    for (Stream& stream : streams) {
        // Small streams are cut at each length from 0, an empty file, to the whole stream. For the
        // large one that would mean far too many files, so it gets 41 cuts from offset 65536 on
        // and 41 up to its end, the last being the uncut stream.
        if (stream.bytes.size() < 10000) {
            for (std::size_t cut = 0; cut <= stream.bytes.size(); ++cut)
                stream.cuts.push_back(cut);
            continue;
        }
        for (const std::size_t around : { std::size_t { 1 } << 16, stream.bytes.size() - 40 })
            for (std::size_t cut = around; cut <= around + 40; ++cut)
                stream.cuts.push_back(cut);
    }
    // Cuts shorter than the magic count as whole, being plain files: at most eight in each of the
    // three small streams. The written streams add their uncut ends. That stays below the 40
    // required further down, so the random stream must also reach its declared length at a number
    // of cuts.
    std::size_t whole = 0;
    std::size_t damaged = 0;
    for (const Stream& stream : streams) {
        for (const std::size_t cut : stream.cuts) {
            const auto [measured, copied] = outcomes(stream.bytes.substr(0, cut));
            ASSERT_EQ(measured, copied) << "cut after " << cut << " of " << stream.bytes.size();
            (copied >= 0 ? whole : damaged) += 1;
        }
    }
    // Both outcomes were seen, the random stream's whole ones included.
    EXPECT_GT(whole, 40U);
    EXPECT_GT(damaged, 1000U);
    // Shows that the random stream holds enough data for its declared 4000 bytes; otherwise its
    // cuts would exercise only the failing side.
    EXPECT_EQ(outcomes(header('A', 4000) + randomBytes(1200, 9)).first, 4000);
}
