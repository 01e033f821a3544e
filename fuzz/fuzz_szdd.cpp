// The SZDD reader against a plain reference decoder: whatever the bytes, a
// successful expansion is exactly the declared length and equals what the
// reference makes of the stream; a refused one is a stated error, and
// measuring the file says the same without expanding it. The same input also
// goes through the writer and must come back unchanged.

#include "FuzzSupport.h"
#include "platform/SzddFile.h"
#include "platform/SzddWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

using kumoroku::fuzz::readFile;
using kumoroku::fuzz::scratchFolder;
using kumoroku::fuzz::writeFile;
using namespace kumoroku::platform;

// The format as documented, one byte at a time over a ring of 4096 blanks:
// nullopt when the stream ends before the declared length.
std::optional<std::string> referenceExpand(std::string_view stream, std::uint32_t declared)
{
    std::string ring(kSzddWindowSize, ' ');
    std::size_t pos = kSzddWindowStart;
    std::string out;
    std::size_t i = 0;
    while (out.size() < declared) {
        if (i >= stream.size())
            return std::nullopt;
        const auto control = static_cast<unsigned char>(stream[i++]);
        for (int bit = 0; bit < 8 && out.size() < declared; ++bit) {
            if (control & (1U << bit)) {
                if (i >= stream.size())
                    return std::nullopt;
                const char c = stream[i++];
                out.push_back(c);
                ring[pos] = c;
                pos = (pos + 1) % kSzddWindowSize;
                continue;
            }
            if (i + 2 > stream.size())
                return std::nullopt;
            const auto lo = static_cast<unsigned char>(stream[i]);
            const auto hi = static_cast<unsigned char>(stream[i + 1]);
            i += 2;
            std::size_t from = lo | ((hi & 0xF0U) << 4);
            const std::size_t length = (hi & 0x0FU) + 3U;
            for (std::size_t k = 0; k < length && out.size() < declared; ++k) {
                const char c = ring[from];
                from = (from + 1) % kSzddWindowSize;
                out.push_back(c);
                ring[pos] = c;
                pos = (pos + 1) % kSzddWindowSize;
            }
        }
    }
    return out;
}

std::int64_t expand(const std::string& bytes, std::string& output)
{
    const auto in = scratchFolder() / "szdd.in";
    const auto out = scratchFolder() / "szdd.out";
    writeFile(in, bytes);
    SzddFile source;
    SzddFile destination;
    FUZZ_CHECK(source.openRead(in));
    FUZZ_CHECK(destination.create(out));
    const std::int64_t result = SzddFile::copy(source, destination);
    destination.close();
    output = readFile(out);
    FUZZ_CHECK(SzddFile::measure(source) == result);
    return result;
}

bool isError(std::int64_t result)
{
    return result == static_cast<std::int64_t>(SzddError::Read)
        || result == static_cast<std::int64_t>(SzddError::UnknownAlgorithm);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string output;
    const std::int64_t result = expand(bytes, output);

    const bool szdd
        = size >= kSzddMagic.size() && std::memcmp(data, kSzddMagic.data(), kSzddMagic.size()) == 0;
    if (!szdd) {
        FUZZ_CHECK(result == static_cast<std::int64_t>(size));
        FUZZ_CHECK(output == bytes);
    } else if (size < kSzddHeaderSize) {
        FUZZ_CHECK(result == static_cast<std::int64_t>(SzddError::Read));
        FUZZ_CHECK(output.empty());
    } else if (static_cast<unsigned char>(bytes[8]) != kSzddModeLzss) {
        FUZZ_CHECK(result == static_cast<std::int64_t>(SzddError::UnknownAlgorithm));
        FUZZ_CHECK(output.empty());
    } else {
        std::uint32_t declared = 0;
        for (int k = 3; k >= 0; --k)
            declared = (declared << 8) | static_cast<unsigned char>(bytes[10 + k]);
        const std::string_view stream = std::string_view(bytes).substr(kSzddHeaderSize);
        // The reference is only asked about lengths the data can reach, so
        // that it never builds gigabytes either.
        if (declared > szddMaxExpandedSize(stream.size())) {
            FUZZ_CHECK(result == static_cast<std::int64_t>(SzddError::Read));
            FUZZ_CHECK(output.empty());
        } else {
            const std::optional<std::string> expected = referenceExpand(stream, declared);
            if (expected) {
                FUZZ_CHECK(result == static_cast<std::int64_t>(declared));
                FUZZ_CHECK(output == *expected);
            } else {
                FUZZ_CHECK(result == static_cast<std::int64_t>(SzddError::Read));
                FUZZ_CHECK(output.size() <= declared);
            }
        }
    }
    FUZZ_CHECK(result >= 0 || isError(result));

    // Whatever the writer makes of the bytes reads back as them.
    std::string back;
    const std::string packed = SzddWriter::compress(bytes);
    FUZZ_CHECK(packed.size() <= kSzddHeaderSize + size + size / 8 + 1);
    FUZZ_CHECK(expand(packed, back) == static_cast<std::int64_t>(size));
    FUZZ_CHECK(back == bytes);
    return 0;
}
