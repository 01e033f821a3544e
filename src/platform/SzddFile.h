#pragma once

// Our stand-in for the platform's LZ expansion service: files in the SZDD
// format (what the old file-compression utility writes) are expanded, any
// other file is passed through byte for byte.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace kumoroku::platform {

// The fixed part of an SZDD header: magic, mode, missing character, length.
inline constexpr std::array<unsigned char, 8> kSzddMagic { 'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27,
    0x33 };
inline constexpr std::size_t kSzddHeaderSize = 14;
inline constexpr unsigned char kSzddModeLzss = 'A';
inline constexpr std::size_t kSzddWindowSize = 4096;
// Where the first byte lands in the window (its end less the longest match, 16).
inline constexpr std::size_t kSzddWindowStart = kSzddWindowSize - 16;

// Why SzddFile::copy failed. Negative, so that a result can carry either a
// size or one of these.
enum class SzddError : std::int32_t
{
    BadSource = -1, // the source is not open
    BadDestination = -2, // the destination is not open
    Read = -3, // a read failed, or the compressed data is damaged or cut short
    Write = -4, // a write failed (disk full, file size limit)
    OutOfMemory = -5, // the copy buffers could not be allocated
    UnknownAlgorithm = -8, // an SZDD header with a mode other than 'A'
};

enum class SzddExistence
{
    Exists,
    FileMissing, // the folder is there, the file is not
    FolderMissing, // the folder itself (or a part of its path) is missing
    Unknown, // the test itself failed, e.g. a folder that may not be searched
};

// One open file: a source to copy from, or a destination to copy into.
class SzddFile final
{
public:
    SzddFile() = default;
    ~SzddFile();
    SzddFile(const SzddFile&) = delete;
    SzddFile& operator=(const SzddFile&) = delete;
    SzddFile(SzddFile&& other) noexcept;
    SzddFile& operator=(SzddFile&& other) noexcept;

    // Tells a missing file from a missing folder without opening anything.
    static SzddExistence testExistence(const std::filesystem::path& path);

    // Opens a regular file for reading; false when it cannot (the file stays
    // closed).
    bool openRead(const std::filesystem::path& path);
    // Creates the file, or truncates one that is there, for writing (mode
    // 0600). A symbolic link at the path is never followed.
    bool create(const std::filesystem::path& path);
    // Like create(), but fails when anything at all exists at the path.
    bool createNew(const std::filesystem::path& path);

    bool isOpen() const { return m_fd >= 0; }
    // The open descriptor, or -1.
    int descriptor() const { return m_fd; }
    // Hands the descriptor over to the caller; the object is then closed.
    int release();
    // Closing a closed file does nothing.
    void close();

    // Takes one piece of the content; false when it could not (copyTo then
    // fails with Write).
    using Sink = std::function<bool(const unsigned char* data, std::size_t size)>;
    // Told the size of the whole content before the first piece, so that a
    // caller can make room for it, or refuse it, at once (by throwing).
    using SizeNotice = std::function<void(std::uint64_t size)>;

    // Writes the whole content of source (expanded when it is SZDD) to
    // destination from the source's start. Returns the number of bytes
    // written, or a negative SzddError. The source is checked before the
    // destination. Bytes after an SZDD stream's declared length are ignored;
    // a stream shorter than it is an error.
    static std::int64_t copy(
        SzddFile& source, SzddFile& destination, const SizeNotice& notice = {});
    // Where a plain content's bytes may be read to straight away, so that
    // they are not copied again: room for size bytes, which may be lowered;
    // nullptr leaves them in copyTo's own buffer. Either way the sink is then
    // given the bytes read.
    using Room = std::function<unsigned char*(std::size_t& size)>;

    // copy() into sink instead of a file, in pieces of up to a few hundred KiB.
    static std::int64_t copyTo(
        SzddFile& source, const Sink& sink, const SizeNotice& notice = {}, const Room& room = {});
    // What copyTo() would return, without the content: an SZDD stream is
    // followed to its declared length by its control bytes and match lengths
    // alone, several times faster than expanding it; any other file is not
    // read (its size). So a packed file is known to come out whole before
    // any of it is used.
    static std::int64_t measure(SzddFile& source);

private:
    bool openWrite(const std::filesystem::path& path, int extraFlags);

    int m_fd = -1;
};

// The most bytes that payloadSize bytes of SZDD data can expand to: every
// control byte followed by eight matches of the longest length.
std::uint64_t szddMaxExpandedSize(std::uint64_t payloadSize);

} // namespace kumoroku::platform
