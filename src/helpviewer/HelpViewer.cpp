/*
 * Shows one help file in a window and keeps a history of scroll positions within it. The
 * constructor reads the file, checks its text, parses it, checks its tables and hands the document
 * to the browser last; a failure at one of these steps puts a message in the document instead.
 * Links, toolbar actions and topic requests then end in goToAnchor or moveInHistory, which share
 * m_history and m_current. An empty m_anchor marks a window that shows a message.
 */
#include "helpviewer/HelpViewer.h"

#include "helpviewer/HelpDocument.h"
#include "helpviewer/HelpFile.h"
#include "platform/qt/ApplicationIcon.h"
#include "platform/qt/HelpLauncher.h"
#include "platform/qt/ShellOpen.h"

#include <QAction>
#include <QCommandLineParser>
#include <QScrollBar>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <functional>
#include <utility>

namespace kumoroku::help {

namespace {

// The browser never loads a source of its own: QTextBrowser would otherwise
// follow file: and relative links and read whatever they name. Its Back and
// Forward keys and mouse buttons go to the window's history.
class HelpBrowser final : public QTextBrowser
{
public:
    // The callback takes a step, -1 or +1, so the browser needs no knowledge of the window's
    // history.
    HelpBrowser(std::function<void(int)> move, QWidget* parent)
        : QTextBrowser(parent)
        , m_move(std::move(move))
    {
    }

    void backward() override { m_move(-1); }
    void forward() override { m_move(+1); }
    void home() override { }
    void reload() override { }

protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
    void doSetSource(const QUrl&, QTextDocument::ResourceType) override { }

private:
    std::function<void(int)> m_move;
};

} // namespace

HelpRequest parseHelpArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption topicOption(QStringLiteral("topic"), QString(), QStringLiteral("n"));
    parser.addOption(topicOption);
    const QCommandLineOption requestsOption(QString::fromUtf16(kHelpRequestsOption));
    parser.addOption(requestsOption);
    // Unknown options are not fatal: the viewer still opens what it can.
    parser.parse(arguments);

    HelpRequest request;
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty())
        request.file = files.first();
    bool ok = false;
    const int topic = parser.value(topicOption).toInt(&ok);
    // A missing option yields an empty string, which toInt rejects; that, "abc" and "-3" all end
    // as 0, the contents.
    request.topic = ok && topic > 0 ? topic : 0;
    request.requestsOnInput = parser.isSet(requestsOption);
    return request;
}

HelpViewer::HelpViewer(const HelpRequest& request, QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("クモロク ヘルプ"));
    setWindowIcon(applicationIcon());
    resize(640, 480);

    auto* browser = new HelpBrowser([this](int step) { moveInHistory(step); }, this);
    m_browser = browser;
    m_browser->setObjectName(QStringLiteral("helpText"));
    // With this off a click is merely reported through anchorClicked, and followLink decides what
    // happens to it.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    setCentralWidget(m_browser);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpViewer::followLink);

    auto* toolBar = addToolBar(QStringLiteral("移動"));
    toolBar->setObjectName(QStringLiteral("navigation"));
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_back = toolBar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("戻る"),
        this, &HelpViewer::goBack);
    m_back->setShortcuts({ QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Back) });
    m_back->setToolTip(QStringLiteral("戻る (Alt+←)"));
    m_forward = toolBar->addAction(style()->standardIcon(QStyle::SP_ArrowForward),
        QStringLiteral("進む"), this, &HelpViewer::goForward);
    m_forward->setShortcuts(
        { QKeySequence(Qt::ALT | Qt::Key_Right), QKeySequence(Qt::Key_Forward) });
    m_forward->setToolTip(QStringLiteral("進む (Alt+→)"));

    // The history must hold an entry from the start, since the code below indexes it with
    // m_current unchecked. This 0 is a placeholder until showEvent stores the real position.
    m_history.push_back(0);
    updateActions();

    // Read and checked before the browser lays it out: laying out is what
    // a hostile file makes slow.
    m_document = new HelpDocument(m_browser);
    const HelpText text = readHelpFile(request.file);
    QString error = text.error;
    // Tested on the raw text, because parsing deeply nested elements is itself slow; setHtml must
    // not run before this.
    if (error.isEmpty() && nestsDeeperThan(text.html, kMaxMarkupDepth))
        error = QStringLiteral("ヘルプファイル %1 は要素の入れ子が深すぎるため表示できません。")
                    .arg(request.file);
    if (error.isEmpty()) {
        // Table limits can be tested only after parsing, as they are read from the document's
        // frames. The document is not yet attached to the browser here. A single table of 100 rows
        // and 60 columns counts 6000 cells and is refused, the limit being 5000.
        m_document->setHtml(breakLongRuns(text.html));
        if (tableDepth(*m_document) > kMaxTableDepth)
            error = QStringLiteral("ヘルプファイル %1 は表の入れ子が深すぎるため表示できません。")
                        .arg(request.file);
        else if (const TableLoad load = tableLoad(*m_document); load.cells > kMaxTableCells)
            error = QStringLiteral("ヘルプファイル %1 は表のセルが多すぎるため表示できません"
                                   " (%2 個、表示できるのは %3 個まで)。")
                        .arg(request.file)
                        .arg(load.cells)
                        .arg(kMaxTableCells);
        else if (load.characters > kMaxTableCharacters)
            error = QStringLiteral("ヘルプファイル %1 は表の中の文字が多すぎるため表示できません"
                                   " (%2 文字、表示できるのは %3 文字まで)。")
                        .arg(request.file)
                        .arg(load.characters)
                        .arg(kMaxTableCharacters);
    }
    // anchorToShow never returns an empty string, so m_anchor is non-empty exactly when the help
    // text itself is shown; showEvent and showTopic rely on that.
    if (error.isEmpty())
        m_anchor = anchorToShow(*m_document, request.topic);
    else
        m_document->setPlainText(error);
    m_browser->setDocument(m_document);
}

HelpViewer::~HelpViewer() = default;

void HelpViewer::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Scrolling needs the final width, which the window has only once shown.
    // The contents (and a message) open at the very top, which the text laid
    // out in the window's first, smaller size may have scrolled away from.
    if (m_scrolled)
        return;
    // Later show events, such as after restoring the window, must not throw away the reader's
    // place.
    m_scrolled = true;
    if (!m_anchor.isEmpty() && m_anchor != topicAnchor(0))
        m_browser->scrollToAnchor(m_anchor);
    else
        m_browser->verticalScrollBar()->setValue(0);
    // Records where the first scroll really ended, replacing the constructor's 0.
    m_history[m_current] = m_browser->verticalScrollBar()->value();
}

void HelpViewer::followLink(const QUrl& link)
{
    const HelpLink target = classifyHelpLink(link);
    switch (target.kind) {
    case HelpLink::Kind::Topic:
        // A link to an unknown anchor is dropped here; goToAnchor would otherwise discard the
        // forward entries and add one for a jump that went nowhere.
        if (hasAnchor(*m_document, target.target))
            goToAnchor(target.target);
        return;
    case HelpLink::Kind::Web:
        openWebAddress(target.target);
        return;
    case HelpLink::Kind::Ignored:
        return;
    }
}

// Saves the place being left, drops the entries ahead of it, jumps, and appends the new place.
// With history 0, 300, 900, current index 1 and the bar now at 350, a jump landing at 500 leaves
// 0, 350, 500 and index 2. An empty anchor means the very top.
void HelpViewer::goToAnchor(const QString& anchor)
{
    QScrollBar* bar = m_browser->verticalScrollBar();
    m_history[m_current] = bar->value();
    m_history.resize(m_current + 1);
    if (anchor.isEmpty())
        bar->setValue(0);
    else
        m_browser->scrollToAnchor(anchor);
    m_history.push_back(bar->value());
    ++m_current;
    updateActions();
}

void HelpViewer::showTopic(int topic)
{
    // A file that could not be read keeps its message.
    if (!m_anchor.isEmpty()) {
        const QString anchor = anchorToShow(*m_document, topic);
        // The contents open at the very top, as on the first showing.
        goToAnchor(anchor == topicAnchor(0) ? QString() : anchor);
    }
    // Tested first because showNormal would also shrink a maximized window.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void HelpViewer::goBack()
{
    moveInHistory(-1);
}

void HelpViewer::goForward()
{
    moveInHistory(+1);
}

void HelpViewer::moveInHistory(int step)
{
    // Signed arithmetic lets a step back from index 0 become -1 and be refused, where an unsigned
    // index would wrap round. The browser's keys and mouse buttons come here without regard to
    // whether the toolbar actions are enabled.
    const auto wanted = static_cast<std::ptrdiff_t>(m_current) + step;
    if (wanted < 0 || wanted >= static_cast<std::ptrdiff_t>(m_history.size()))
        return;
    QScrollBar* bar = m_browser->verticalScrollBar();
    // The place being left is saved before m_current moves, so going back and then forward returns
    // to where the reader had scrolled, not to where the jump first landed.
    m_history[m_current] = bar->value();
    m_current = static_cast<std::size_t>(wanted);
    bar->setValue(m_history[m_current]);
    updateActions();
}

// Has to run after each change to m_history or m_current. With the single initial entry both
// actions are disabled.
void HelpViewer::updateActions()
{
    m_back->setEnabled(m_current > 0);
    m_forward->setEnabled(m_current + 1 < m_history.size());
}

} // namespace kumoroku::help
