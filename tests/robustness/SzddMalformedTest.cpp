// Malformed SZDD data files through ExpandDataFile: one outcome per row, and
// after a failure no working copy, partial or not, is left behind.

#include "data/WorkingCopy.h"
#include "platform/SzddFile.h"
#include "support/TestFiles.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kumoroku::robustness {
namespace {

using namespace testfiles;

namespace fs = std::filesystem;

const std::string kMagic("SZDD\x88\xF0\x27\x33", 8);

std::string header(char mode, std::uint32_t declared)
{
    std::string h = kMagic + mode + '\0';
    for (int k = 0; k < 4; ++k)
        h.push_back(static_cast<char>((declared >> (8 * k)) & 0xFFU));
    return h;
}

// text as literal items, eight to a control byte.
std::string literals(const std::string& text)
{
    std::string stream;
    for (std::size_t i = 0; i < text.size(); i += 8) {
        const std::size_t n = std::min<std::size_t>(8, text.size() - i);
        stream.push_back(static_cast<char>((1U << n) - 1));
        stream += text.substr(i, n);
    }
    return stream;
}

// groups of eight longest matches of the initial blanks: the densest stream.
std::string densest(std::size_t groups)
{
    std::string stream;
    for (std::size_t g = 0; g < groups; ++g) {
        stream.push_back('\0');
        for (int i = 0; i < 8; ++i)
            stream += std::string("\x00\x0F", 2);
    }
    return stream;
}

struct Row
{
    const char* name;
    std::string bytes;
    std::int32_t result;
    std::optional<std::string> copy; // nullopt: no working copy after clean-up
};

// Keeps the test names short: the row's name, not its bytes.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

std::vector<Row> rows()
{
    const std::string hello = literals("hello, world");
    const std::string maxRatio = densest(2000);
    // A match whose offset is the write position itself reaches a full
    // window back: into the blanks.
    std::string ownPosition = header('A', 5) + '\0';
    ownPosition += std::string("\xF0\xF2", 2);
    return {
        { "sevenBytesOfMagicIsPlain", kMagic.substr(0, 7), 7, kMagic.substr(0, 7) },
        { "thirteenByteHeader", header('A', 12).substr(0, 13), kExpandDamaged, std::nullopt },
        { "badSignatureIsCopiedAsPlain", "SZDD\x88\xF0\x27\x34" + header('A', 12).substr(8) + hello,
            14 + static_cast<std::int32_t>(hello.size()),
            "SZDD\x88\xF0\x27\x34" + header('A', 12).substr(8) + hello },
        { "cutAfterAControlByte", header('A', 12) + hello.substr(0, 1), kExpandDamaged,
            std::nullopt },
        { "cutAfterSomeOutput", header('A', 12) + hello.substr(0, 5), kExpandDamaged,
            std::nullopt },
        { "cutInsideAMatchPair", header('A', 40) + std::string("\x00\x00", 2), kExpandDamaged,
            std::nullopt },
        { "declaredZero", header('A', 0) + hello, 0, "" },
        { "declaredSmallerStopsThere", header('A', 5) + hello, 5, "hello" },
        { "declaredLargerThanTheData", header('A', 13) + hello, kExpandDamaged, std::nullopt },
        { "declaredAllOnes", header('A', 0xFFFFFFFFU) + hello, kExpandDamaged, std::nullopt },
        { "matchAtTheWritePositionIsBlanks", ownPosition, 5, "     " },
        { "maximumRatio", header('A', 288000) + maxRatio, 288000, std::string(288000, ' ') },
        { "oneByteBeyondTheMaximumRatio", header('A', 288001) + maxRatio, kExpandDamaged,
            std::nullopt },
    };
}

class MalformedSzdd : public ::testing::TestWithParam<Row>
{
};

TEST_P(MalformedSzdd, HasItsOneOutcome)
{
    const Row& row = GetParam();
    const fs::path dir = scratch();
    writeBytes(dir / "kumoroku.dat", row.bytes);
    EXPECT_EQ(ExpandDataFile(dir / "kumoroku.dat", dir / "kensaku.tmp"), row.result);
    if (row.copy) {
        EXPECT_EQ(readBytes(dir / "kensaku.tmp"), *row.copy);
        DeleteWorkingCopy(dir / "kensaku.tmp");
    }
    EXPECT_EQ(entries(dir), std::vector<std::string> { "kumoroku.dat" });
}

INSTANTIATE_TEST_SUITE_P(Rows, MalformedSzdd, ::testing::ValuesIn(rows()),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A declared length beyond what the data can expand to is refused before
// anything is allocated for it: with the address space capped far below
// 4 GiB the refusal is still "damaged", not "out of memory" or a crash.
TEST(MalformedSzddMemory, ImpossibleLengthIsRefusedWithoutAllocatingIt)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap";
#else
    const fs::path dir = scratch();
    writeBytes(dir / "kumoroku.dat", header('A', 0xFFFFFFFFU) + densest(100));
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit cap { 256U << 20, 256U << 20 };
        if (::setrlimit(RLIMIT_AS, &cap) != 0)
            ::_exit(100);
        ::_exit(-ExpandDataFile(dir / "kumoroku.dat", dir / "kensaku.tmp"));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), -kExpandDamaged);
    EXPECT_EQ(entries(dir), std::vector<std::string> { "kumoroku.dat" });
#endif
}

} // namespace
} // namespace kumoroku::robustness
