#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <vector>

class QAction;
class QTextBrowser;
class QUrl;

namespace kumoroku::help {

class HelpDocument;

// What the viewer was asked to show: a help file and a topic (0: contents).
struct HelpRequest
{
    QString file;
    int topic = 0;
    // Later topics come on standard input, and its end ends the viewer.
    bool requestsOnInput = false;
};

// Reads "kumoroku-help [--topic N] [--requests-on-stdin] [--] FILE";
// arguments[0] is the program. A missing or non-numeric topic means the
// contents.
HelpRequest parseHelpArguments(const QStringList& arguments);

// The viewer's window: the help file at the requested topic, or a plain
// message when the file cannot be shown. It shows that one file and nothing
// else: links to its own topics are followed, with Back and Forward; web
// addresses go to the desktop's browser; every other link is ignored.
class HelpViewer final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpViewer)

public:
    explicit HelpViewer(const HelpRequest& request, QWidget* parent = nullptr);
    ~HelpViewer() override;

    // The anchor the window was opened at; empty when the file was not read.
    QString shownAnchor() const { return m_anchor; }

    QTextBrowser* browser() const { return m_browser; }
    QAction* backAction() const { return m_back; }
    QAction* forwardAction() const { return m_forward; }

    void goBack();
    void goForward();

    // Shows the topic (its anchor, else the contents) as a followed link
    // would, and brings the window to the front: asked for by another
    // program, the window must raise and activate itself.
    void showTopic(int topic);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void followLink(const QUrl& link);
    // Scrolls to the anchor (empty: the top) as a new step of the history.
    void goToAnchor(const QString& anchor);
    void moveInHistory(int step);
    void updateActions();

    HelpDocument* m_document = nullptr;
    QTextBrowser* m_browser = nullptr;
    QAction* m_back = nullptr;
    QAction* m_forward = nullptr;
    QString m_anchor;
    bool m_scrolled = false;
    // Scroll positions visited, and where in them the window is.
    std::vector<int> m_history;
    std::size_t m_current = 0;
};

} // namespace kumoroku::help
