#include "platform/SzddFile.h"

#include "platform/ReadAlignment.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kumoroku::platform {

namespace {

constexpr std::size_t kInputSize = std::size_t { 1 } << 16;
constexpr std::size_t kOutputSize = std::size_t { 1 } << 18;
// One control byte and its eight items: the most input a group needs.
constexpr std::size_t kGroupInput = 17;
// Read past a group's input by the word copy of a literal run.
constexpr std::size_t kWordSlack = 7;
// The most output one group can give (eight matches of 18 bytes).
constexpr std::size_t kGroupOutput = 144;
constexpr std::size_t kMaxMatch = 18;
// The most a match copy writes: three words, for a match less than its
// longest length behind.
constexpr std::size_t kMatchWrite = 24;

std::int64_t fail(SzddError error)
{
    return static_cast<std::int64_t>(error);
}

// The input buffer, with room for its kept bytes to end on a read boundary.
constexpr std::size_t kInputBytes = kInputSize + kReadAlignment;
struct InputBytes
{
    alignas(kReadAlignment) unsigned char bytes[kInputBytes];
};

// Buffers of one copy. The output buffer keeps the last window of output
// in front of the new bytes, so a match is a copy from behind the write
// pointer, and the blanks that fill the window at the start are simply
// the initial history.
struct Buffers
{
    InputBytes input;
    unsigned char output[kSzddWindowSize + kOutputSize + kGroupOutput + kMatchWrite];
};

class Input final
{
public:
    Input(int fd, unsigned char* buffer)
        : m_pos(buffer)
        , m_end(buffer)
        , m_fd(fd)
        , m_buffer(buffer)
    {
    }

    // Reads until at least wanted bytes are buffered or the file ends;
    // false on a read error.
    bool fill(std::size_t wanted)
    {
        if (available() >= wanted || m_eof)
            return true;
        const std::size_t kept = available();
        const std::size_t lead = readLead(m_buffer, kept);
        std::memmove(m_buffer + lead, m_pos, kept);
        m_pos = m_buffer + lead;
        m_end = m_pos + kept;
        while (available() < wanted && !m_eof) {
            const ssize_t got
                = ::read(m_fd, m_end, kInputBytes - static_cast<std::size_t>(m_end - m_buffer));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (got == 0)
                m_eof = true;
            m_end += got;
        }
        return true;
    }

    // Once the buffer is empty: one read to at instead of the buffer; 0 at
    // the end of the file, then atEof().
    ssize_t readTo(unsigned char* at, std::size_t size)
    {
        for (;;) {
            const ssize_t got = ::read(m_fd, at, size);
            if (got < 0 && errno == EINTR)
                continue;
            m_eof = got == 0;
            return got;
        }
    }

    std::size_t available() const { return static_cast<std::size_t>(m_end - m_pos); }
    bool atEof() const { return m_eof; }

    unsigned char* m_pos = nullptr;
    unsigned char* m_end = nullptr;

private:
    int m_fd;
    unsigned char* m_buffer;
    bool m_eof = false;
};

bool writeAll(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (put == 0)
            return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

std::int64_t copyPlain(Input& in, const SzddFile::Sink& out, const SzddFile::Room& room)
{
    std::int64_t total = 0;
    for (;;) {
        if (in.available() > 0) {
            if (!out(in.m_pos, in.available()))
                return fail(SzddError::Write);
            total += static_cast<std::int64_t>(in.available());
            in.m_pos = in.m_end;
        }
        if (in.atEof())
            return total;
        std::size_t size = kInputSize;
        if (unsigned char* const at = room ? room(size) : nullptr) {
            const ssize_t got = in.readTo(at, size);
            if (got < 0)
                return fail(SzddError::Read);
            if (got > 0) {
                if (!out(at, static_cast<std::size_t>(got)))
                    return fail(SzddError::Write);
                total += got;
            }
            continue;
        }
        if (!in.fill(1))
            return fail(SzddError::Read);
    }
}

// Copies one match of up to kMaxMatch bytes from distance bytes behind op
// and returns the new end. It may write up to kMatchWrite bytes in all;
// those past the match land in slack and are overwritten by what follows.
inline unsigned char* copyMatch(unsigned char* op, unsigned distance, unsigned length)
{
    const unsigned char* const from = op - distance;
    if (distance >= kMaxMatch) {
        // Copying the longest length at once is cheaper than a loop.
        std::memcpy(op, from, kMaxMatch);
    } else if (distance >= 8) {
        // A word never overlaps the bytes it is copied from, and each word
        // reads only bytes already written.
        for (std::size_t at = 0; at < kMatchWrite; at += 8)
            std::memcpy(op + at, from + at, 8);
    } else if (distance == 1) {
        // A run of one byte, such as the blanks that pad the amounts.
        std::memset(op, *from, kMaxMatch);
    } else {
        for (unsigned i = 0; i < length; ++i)
            op[i] = from[i];
    }
    return op + length;
}

// Decodes the match at ip into op; ring is the window position of the byte
// at base, as the format counts it.
inline void decodeMatch(
    unsigned char*& ip, unsigned char*& op, const unsigned char* base, unsigned ring)
{
    const unsigned offset = ip[0] | ((ip[1] & 0xF0U) << 4);
    const unsigned length = (ip[1] & 0x0FU) + 3;
    ip += 2;
    const unsigned here = ring + static_cast<unsigned>(op - base);
    const unsigned distance = ((here - offset - 1) & (kSzddWindowSize - 1)) + 1;
    op = copyMatch(op, distance, length);
}

// Decodes one group whose whole input, and kWordSlack bytes more, are
// buffered: a run of literals is copied as one word, the bytes past it
// being read from the buffer and written into slack.
inline void decodeGroup(
    unsigned char*& ip, unsigned char*& op, const unsigned char* base, unsigned ring)
{
    unsigned control = *ip++;
    unsigned left = 8;
    for (;;) {
        // The control's bits above the items left are clear, so a run ends
        // with the group at the latest.
        const auto run = static_cast<unsigned>(std::countr_one(control));
        std::memcpy(op, ip, 8);
        op += run;
        ip += run;
        left -= run;
        if (left == 0)
            return;
        decodeMatch(ip, op, base, ring);
        control >>= run + 1;
        if (--left == 0)
            return;
    }
}

// decodeGroup() for a group that the input may end inside: false when it
// does.
bool decodeLastGroup(unsigned char*& ip, const unsigned char* end, unsigned char*& op,
    const unsigned char* base, unsigned ring)
{
    const unsigned control = *ip++;
    for (unsigned item = 0; item < 8; ++item) {
        if (control & (1U << item)) {
            if (ip == end)
                return false;
            *op++ = *ip++;
        } else {
            if (end - ip < 2)
                return false;
            decodeMatch(ip, op, base, ring);
        }
    }
    return true;
}

// Expands the LZSS stream that follows the header, stopping at the
// declared length.
std::int64_t expand(Input& in, const SzddFile::Sink& out, std::uint64_t declared, Buffers& buffers)
{
    unsigned char* const start = buffers.output + kSzddWindowSize;
    unsigned char* const flushAt = start + kOutputSize;
    std::memset(buffers.output, ' ', kSzddWindowSize);
    unsigned char* op = start;
    std::uint64_t flushed = 0; // bytes written out before start

    auto produced = [&] { return flushed + static_cast<std::uint64_t>(op - start); };
    auto flush = [&]() -> bool {
        const auto pending = static_cast<std::uint64_t>(op - start);
        const std::uint64_t wanted = std::min(pending, declared - flushed);
        if (!out(start, static_cast<std::size_t>(wanted)))
            return false;
        flushed += pending;
        std::memmove(buffers.output, op - kSzddWindowSize, kSzddWindowSize);
        op = start;
        return true;
    };

    while (produced() < declared) {
        if (op >= flushAt && !flush())
            return fail(SzddError::Write);
        if (!in.fill(kGroupInput + kWordSlack))
            return fail(SzddError::Read);
        unsigned char* ip = in.m_pos;
        const unsigned char* const end = in.m_end;
        if (ip == end)
            break;
        const auto ring = static_cast<unsigned>(kSzddWindowStart + flushed);
        if (static_cast<std::size_t>(end - ip) < kGroupInput + kWordSlack) {
            // Only at the end of the file: the last group may be cut short.
            const bool whole = decodeLastGroup(ip, end, op, start, ring);
            in.m_pos = ip;
            if (!whole)
                break;
            continue;
        }
        // Output room and the declared length are checked once a group, and
        // the input once a group against what is buffered.
        unsigned char* const stop
            = start + std::min<std::uint64_t>(kOutputSize, declared - flushed);
        do
            decodeGroup(ip, op, start, ring);
        while (op < stop && static_cast<std::size_t>(end - ip) >= kGroupInput + kWordSlack);
        in.m_pos = ip;
    }
    if (!flush())
        return fail(SzddError::Write);
    if (flushed < declared)
        return fail(SzddError::Read);
    return static_cast<std::int64_t>(declared);
}

// What a control byte says of its group: a mask over the sixteen bytes
// after it, 0x0F at the second byte of each match, whose low half is its
// length less 3 (a literal takes one byte, a match two); and how many
// matches it has.
struct GroupShape
{
    std::array<unsigned char, 16> lengthMask {};
    unsigned matches = 0;
};

constexpr auto kGroupShapes = [] {
    std::array<GroupShape, 256> shapes {};
    for (unsigned control = 0; control < 256; ++control) {
        unsigned at = 0;
        for (unsigned item = 0; item < 8; ++item) {
            if (control & (1U << item)) {
                ++at;
            } else {
                shapes[control].lengthMask[at + 1] = 0x0F;
                ++shapes[control].matches;
                at += 2;
            }
        }
    }
    return shapes;
}();

// The sum of the bytes of word; each at most 0x0F here, so it fits the top byte.
inline unsigned byteSum(std::uint64_t word)
{
    return static_cast<unsigned>((word * 0x0101010101010101ULL) >> 56);
}

// How far the LZSS stream that follows the header reaches, up to
// declared, as expand() would decode it, from the control bytes and the
// matches' lengths alone.
std::uint64_t streamLength(Input& in, std::uint64_t declared)
{
    std::uint64_t produced = 0;
    while (produced < declared) {
        if (!in.fill(kGroupInput))
            return 0;
        unsigned char* ip = in.m_pos;
        const unsigned char* const end = in.m_end;
        if (ip == end)
            break;
        if (static_cast<std::size_t>(end - ip) < kGroupInput) {
            // Only at the end of the file: the last group may be cut short.
            const unsigned control = *ip++;
            for (unsigned item = 0; item < 8; ++item) {
                const std::size_t needs = (control & (1U << item)) ? 1 : 2;
                if (static_cast<std::size_t>(end - ip) < needs) {
                    in.m_pos = in.m_end;
                    return produced;
                }
                produced += needs == 1 ? 1 : (ip[1] & 0x0FU) + 3;
                ip += needs;
            }
            in.m_pos = ip;
            continue;
        }
        // Whole groups, without a branch on their items: a literal gives one
        // byte, a match its length nibble and 3.
        do {
            const GroupShape& shape = kGroupShapes[*ip];
            std::uint64_t bytes[2];
            std::uint64_t masks[2];
            std::memcpy(bytes, ip + 1, sizeof bytes);
            std::memcpy(masks, shape.lengthMask.data(), sizeof masks);
            produced += 8 + 2 * shape.matches + byteSum(bytes[0] & masks[0])
                + byteSum(bytes[1] & masks[1]);
            ip += 9 + shape.matches;
        } while (produced < declared && static_cast<std::size_t>(end - ip) >= kGroupInput);
        in.m_pos = ip;
    }
    return produced;
}

// Reads source's header into in: 1 for an SZDD stream (in then at its first
// group, size its declared length), 0 for any other file (in at its start,
// size the file's), or a negative SzddError.
std::int64_t openContent(int fd, Input& in, std::uint64_t& size)
{
    struct stat info
    {
    };
    if (::lseek(fd, 0, SEEK_SET) != 0 || ::fstat(fd, &info) != 0)
        return fail(SzddError::Read);
    if (!in.fill(kSzddHeaderSize))
        return fail(SzddError::Read);
    if (in.available() < kSzddMagic.size()
        || !std::equal(kSzddMagic.begin(), kSzddMagic.end(), in.m_pos)) {
        size = static_cast<std::uint64_t>(info.st_size);
        return 0;
    }
    if (in.available() < kSzddHeaderSize)
        return fail(SzddError::Read);
    const unsigned char* header = in.m_pos;
    if (header[8] != kSzddModeLzss)
        return fail(SzddError::UnknownAlgorithm);
    const std::uint64_t declared = header[10] | (std::uint64_t { header[11] } << 8)
        | (std::uint64_t { header[12] } << 16) | (std::uint64_t { header[13] } << 24);
    const auto fileSize
        = std::max<std::uint64_t>(static_cast<std::uint64_t>(info.st_size), kSzddHeaderSize);
    // A length the data cannot reach is damage, found before any output.
    if (declared > szddMaxExpandedSize(fileSize - kSzddHeaderSize))
        return fail(SzddError::Read);
    in.m_pos += kSzddHeaderSize;
    size = declared;
    return 1;
}

} // namespace

std::uint64_t szddMaxExpandedSize(std::uint64_t payloadSize)
{
    const std::uint64_t rest = payloadSize % kGroupInput;
    // A last group cut short: its matches, and a literal for an odd byte.
    const std::uint64_t tail = rest > 1 ? kMaxMatch * ((rest - 1) / 2) + (rest - 1) % 2 : 0;
    return payloadSize / kGroupInput * kGroupOutput + tail;
}

SzddFile::~SzddFile()
{
    close();
}

SzddFile::SzddFile(SzddFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

SzddFile& SzddFile::operator=(SzddFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

SzddExistence SzddFile::testExistence(const std::filesystem::path& path)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) == 0)
        return SzddExistence::Exists;
    if (errno == ENOTDIR)
        return SzddExistence::FolderMissing;
    if (errno != ENOENT)
        return SzddExistence::Unknown;
    // The file is missing; is its folder there?
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    if (::stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? SzddExistence::FileMissing : SzddExistence::FolderMissing;
    return (errno == ENOENT || errno == ENOTDIR) ? SzddExistence::FolderMissing
                                                 : SzddExistence::FileMissing;
}

bool SzddFile::openRead(const std::filesystem::path& path)
{
    close();
    // Non-blocking so that a FIFO at the path cannot hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
        || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool SzddFile::create(const std::filesystem::path& path)
{
    return openWrite(path, O_TRUNC);
}

bool SzddFile::createNew(const std::filesystem::path& path)
{
    return openWrite(path, O_EXCL);
}

bool SzddFile::openWrite(const std::filesystem::path& path, int extraFlags)
{
    close();
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | extraFlags, 0600);
    return m_fd >= 0;
}

int SzddFile::release()
{
    return std::exchange(m_fd, -1);
}

void SzddFile::close()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

namespace {

// Results of copyPlainInKernel that leave the copy to copyTo.
constexpr std::int64_t kPacked = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kToldNotCopied = kPacked + 1;

// A plain regular file copied file to file by the kernel, so that its bytes
// do not pass through this process twice. Gives kPacked (nothing done) for a
// packed file or one that is not a regular file, and kToldNotCopied (the size
// told, nothing written) where the kernel cannot (another file system, an old
// kernel).
std::int64_t copyPlainInKernel(int from, int to, const SzddFile::SizeNotice& notice)
{
    struct stat info
    {
    };
    std::array<unsigned char, kSzddMagic.size()> head {};
    if (::fstat(from, &info) != 0 || !S_ISREG(info.st_mode))
        return kPacked;
    const ssize_t got = ::pread(from, head.data(), head.size(), 0);
    if (got < 0 || (got == static_cast<ssize_t>(head.size()) && head == kSzddMagic))
        return kPacked;
    if (notice)
        notice(static_cast<std::uint64_t>(info.st_size));
    // The copy's blocks taken at once: ext4 reserves them page by page as
    // they are written, a fifth of the copy's time. Only a hint: where it
    // cannot be done the copy goes on as before, and the copy's size is
    // what is written.
    if (info.st_size > 0)
        (void)::fallocate(to, FALLOC_FL_KEEP_SIZE, 0, info.st_size);
    // In pieces, so that a stop request is never far off.
    constexpr std::size_t kPiece = std::size_t { 64 } << 20;
    std::int64_t total = 0;
    loff_t offset = 0;
    for (;;) {
        const ssize_t put = ::copy_file_range(from, &offset, to, nullptr, kPiece, 0);
        if (put == 0)
            return total;
        if (put > 0) {
            total += put;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (total == 0
            && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            return kToldNotCopied;
        return fail(errno == ENOSPC || errno == EFBIG || errno == EDQUOT ? SzddError::Write
                                                                         : SzddError::Read);
    }
}

} // namespace

std::int64_t SzddFile::copy(SzddFile& source, SzddFile& destination, const SizeNotice& notice)
{
    if (!source.isOpen())
        return fail(SzddError::BadSource);
    if (!destination.isOpen())
        return fail(SzddError::BadDestination);
    const int fd = destination.m_fd;
    const std::int64_t copied = copyPlainInKernel(source.m_fd, fd, notice);
    if (copied != kPacked && copied != kToldNotCopied)
        return copied;
    return copyTo(
        source,
        [fd](const unsigned char* data, std::size_t size) { return writeAll(fd, data, size); },
        copied == kPacked ? notice : SizeNotice {});
}

std::int64_t SzddFile::copyTo(
    SzddFile& source, const Sink& sink, const SizeNotice& notice, const Room& room)
{
    if (!source.isOpen())
        return fail(SzddError::BadSource);
    const std::unique_ptr<Buffers> buffers(new (std::nothrow) Buffers);
    if (!buffers)
        return fail(SzddError::OutOfMemory);
    Input in(source.m_fd, buffers->input.bytes);
    std::uint64_t size = 0;
    const std::int64_t kind = openContent(source.m_fd, in, size);
    if (kind < 0)
        return kind;
    if (notice)
        notice(size);
    return kind == 0 ? copyPlain(in, sink, room) : expand(in, sink, size, *buffers);
}

std::int64_t SzddFile::measure(SzddFile& source)
{
    if (!source.isOpen())
        return fail(SzddError::BadSource);
    const std::unique_ptr<InputBytes> buffer(new (std::nothrow) InputBytes);
    if (!buffer)
        return fail(SzddError::OutOfMemory);
    Input in(source.m_fd, buffer->bytes);
    std::uint64_t size = 0;
    const std::int64_t kind = openContent(source.m_fd, in, size);
    if (kind <= 0)
        return kind < 0 ? kind : static_cast<std::int64_t>(size);
    return streamLength(in, size) < size ? fail(SzddError::Read) : static_cast<std::int64_t>(size);
}

} // namespace kumoroku::platform
