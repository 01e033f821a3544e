#pragma once

#include <QString>
#include <QStringList>
#include <QTextBrowser>

class QTextDocument;

namespace kumoroku::help {

// What the viewer was asked to show: a help file and a topic (0: contents).
struct HelpRequest
{
    QString file;
    int topic = 0;
};

// Reads "kumoroku-help [--topic N] [--] FILE"; arguments[0] is the program.
// A missing or non-numeric topic means the contents.
HelpRequest parseHelpArguments(const QStringList& arguments);

// The anchor a topic carries in the help file ("topic-16"); 0 is "contents".
QString topicAnchor(int topic);

// The anchor to show for a topic: its own when the document has it, else the
// contents.
QString anchorToShow(const QTextDocument& document, int topic);

// The viewer's window: the help file at the requested topic, or a plain
// message when the file cannot be read.
class HelpViewer final : public QTextBrowser
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpViewer)

public:
    explicit HelpViewer(const HelpRequest& request, QWidget* parent = nullptr);

    // The anchor the window was opened at; empty when the file was not read.
    QString shownAnchor() const { return m_anchor; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_anchor;
    bool m_scrolled = false;
};

} // namespace kumoroku::help
