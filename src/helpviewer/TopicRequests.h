#pragma once

#include <QByteArray>
#include <QObject>
#include <optional>

class QSocketNotifier;

namespace kumoroku::help {

// A topic request as the launcher sends it: a line holding the topic's
// number (0: the contents); nullopt for anything else.
std::optional<int> parseTopicRequest(QByteArrayView line);

// Topic requests from the window that started the viewer, one a line on a
// file descriptor (the viewer's standard input): each read line is told by
// topicRequested, and closed comes once the other end has closed, so that
// the viewer ends with the window (or the program) that asked for it.
class TopicRequests final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TopicRequests)

public:
    explicit TopicRequests(int fd, QObject* parent = nullptr);
    ~TopicRequests() override;

signals:
    void topicRequested(int topic);
    void closed();

private:
    void readAvailable();

    int m_fd;
    QSocketNotifier* m_notifier;
    QByteArray m_pending;
    // The line being read is too long to be a request: dropped up to its end.
    bool m_overlong = false;
};

} // namespace kumoroku::help
