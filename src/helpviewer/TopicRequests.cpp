/*
 * Turns bytes arriving on a descriptor into topic signals. The notifier calls readAvailable from
 * the event loop; it appends to m_pending and takes out whole lines, and a part line waits there
 * for the next read.
 */
#include "helpviewer/TopicRequests.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <unistd.h>
#include <utility>

namespace kumoroku::help {

namespace {

// No request is longer; a longer line is dropped whole.
constexpr qsizetype kLongestRequest = 32;

} // namespace

std::optional<int> parseTopicRequest(QByteArrayView line)
{
    bool ok = false;
    const int topic = line.toByteArray().trimmed().toInt(&ok);
    if (!ok || topic < 0)
        return std::nullopt;
    return topic;
}

TopicRequests::TopicRequests(int fd, QObject* parent)
    : QObject(parent)
    , m_fd(fd)
    , m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &TopicRequests::readAvailable);
}

TopicRequests::~TopicRequests() = default;

void TopicRequests::readAvailable()
{
    // One read a notice: the descriptor is readable, so it does not block.
    std::array<char, 512> buffer {};
    const ssize_t got = ::read(m_fd, buffer.data(), buffer.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (got <= 0) {
        // At end of file the descriptor stays readable, so a notifier left on would fire without
        // end.
        m_notifier->setEnabled(false);
        emit closed();
        return;
    }
    m_pending.append(buffer.data(), got);
    qsizetype end = 0;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        // The flag is tested first, so this line end always clears it and the next line starts
        // fresh.
        if (std::exchange(m_overlong, false) || line.size() > kLongestRequest)
            continue;
        if (const std::optional<int> topic = parseTopicRequest(line))
            emit topicRequested(*topic);
    }
    // What is left has no line end yet. After 40 such bytes, a following "7\n" is only that line's
    // tail and is dropped.
    if (m_pending.size() > kLongestRequest) {
        m_pending.clear();
        m_overlong = true;
    }
}

} // namespace kumoroku::help
