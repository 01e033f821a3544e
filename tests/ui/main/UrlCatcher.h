#pragma once

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QWidget>

namespace kumoroku::testing {

// Stands in for the desktop's browser: records every address that would be
// opened, for every scheme a data file could name, and the pointer shape of
// a widget at that moment.
class UrlCatcher final : public QObject
{
    Q_OBJECT

public:
    explicit UrlCatcher(const QWidget* watched = nullptr)
        : m_watched(watched)
    {
        for (const char* scheme : { "http", "https", "file", "smb", "javascript", "mailto", "ftp" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~UrlCatcher() override
    {
        for (const char* scheme : { "http", "https", "file", "smb", "javascript", "mailto", "ftp" })
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    QStringList opened;
    QList<Qt::CursorShape> cursors;

public slots:
    void open(const QUrl& url)
    {
        opened.append(url.toString());
        if (m_watched != nullptr)
            cursors.append(m_watched->cursor().shape());
    }

private:
    const QWidget* m_watched;
};

} // namespace kumoroku::testing
