/*
 * Opens a path, checks what was opened and reads it into memory up to a fixed bound, then hands
 * back either the decoded text or a message for the user. The path is opened once and later checks
 * go through the descriptor, so renaming or replacing the file in between changes nothing. An
 * empty error string is the sign of success.
 */
#include "helpviewer/HelpFile.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kumoroku::help {

namespace {

// Closes the descriptor on each return path of readHelpFile. Copying is deleted because two owners
// would close the same number twice.
class Descriptor final
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

HelpText failure(const QString& message)
{
    return HelpText { QString(), message };
}

HelpText tooLarge(const QString& path)
{
    return failure(QStringLiteral("ヘルプファイル %1 は大きすぎます（%2 KB まで）。")
                       .arg(path)
                       .arg(kMaxHelpFileBytes / 1024));
}

} // namespace

HelpText readHelpFile(const QString& path)
{
    if (path.isEmpty())
        return failure(QStringLiteral("ヘルプファイルが指定されていません。"));
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so that opening a FIFO returns at once; the type is
    // checked on what was opened, not on the name.
    const Descriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return failure(QStringLiteral("ヘルプファイル %1 を開けません。").arg(path));
    struct stat status
    {
    };
    if (::fstat(fd.get(), &status) != 0)
        return failure(QStringLiteral("ヘルプファイル %1 を開けません。").arg(path));
    if (!S_ISREG(status.st_mode))
        return failure(
            QStringLiteral("ヘルプファイル %1 は通常のファイルではありません。").arg(path));
    // Refuses early, before the buffer is allocated; the count after the loop repeats the test on
    // the bytes really read.
    if (status.st_size > kMaxHelpFileBytes)
        return tooLarge(path);

    // The file may grow while it is read: one byte past the bound tells.
    QByteArray bytes(static_cast<qsizetype>(kMaxHelpFileBytes) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n
            = ::read(fd.get(), bytes.data() + got, static_cast<size_t>(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failure(QStringLiteral("ヘルプファイル %1 を読めません。").arg(path));
        if (n == 0)
            break;
        got += n;
    }
    // With the bound at 1048576 the buffer holds 1048577 bytes: a count of 1048576 is accepted,
    // 1048577 means there was more.
    if (got > kMaxHelpFileBytes)
        return tooLarge(path);
    bytes.truncate(got);
    // An empty file gives two empty strings, which counts as success and not as a failure.
    return HelpText { QString::fromUtf8(bytes), QString() };
}

} // namespace kumoroku::help
