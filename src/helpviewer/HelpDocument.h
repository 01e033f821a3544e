#pragma once

#include <QString>
#include <QTextDocument>
#include <QUrl>
#include <cstdint>

namespace kumoroku::help {

// The anchor a topic carries in the help file ("topic-16"); 0 is "contents".
QString topicAnchor(int topic);

// True when the document has an anchor of that name.
bool hasAnchor(const QTextDocument& document, const QString& anchor);

// The anchor to show for a topic: its own when the document has it, else the
// contents.
QString anchorToShow(const QTextDocument& document, int topic);

// Qt's layout time doubles with every level of tables in tables: deeper
// than this, a small file would hold the viewer for minutes.
inline constexpr int kMaxTableDepth = 8;

// How deeply the document's tables are nested (0: no table).
int tableDepth(const QTextDocument& document);

// Qt's HTML reading slows with the square of how deeply elements nest
// inside one another: a file of a few hundred KB of unclosed <div> or <span>
// would hold the viewer for minutes.
inline constexpr int kMaxMarkupDepth = 200;

// True when the HTML text opens elements inside one another more than depth
// deep, counted as Qt reads it: an end tag closes its element and all opened
// after it, an end tag without an open element closes nothing, and empty
// elements (<br>, <img>) and those Qt closes by itself (<p>, <li>, <td>) do
// not count.
bool nestsDeeperThan(QStringView html, int depth);

// Qt lays out a run of text without a break opportunity in time that grows
// with the square of its length (a word of 200 KB held the viewer for half a
// minute); a run is given one after this many characters, short enough to
// fit the window's width unbroken.
inline constexpr int kMaxUnbrokenRun = 64;

// The HTML text with a U+200B ZERO WIDTH SPACE wherever its text would
// otherwise run more than longest UTF-16 units without a blank or one: an
// entity counts as one unit and is never split, nor is a surrogate pair or a
// character from its combining marks (unless marks alone run twice as long);
// tags, comments and the content of <style> and <script> are left as they
// are. The run goes on across tags.
QString breakLongRuns(QStringView html, int longest = kMaxUnbrokenRun);

// True where text may break: a blank other than the no-break spaces, or a
// zero width space.
bool isBreakOpportunity(QChar c);

// Qt lays out a table's cells several times over, and slower than their
// number grows (10,000 cells took 1 s, 99,000 in one table 21 s); text in a
// table costs several times what it costs outside (1 MB in 100 cells, 6 s).
// A document whose tables together hold more than these is refused.
inline constexpr std::int64_t kMaxTableCells = 5000;
inline constexpr std::int64_t kMaxTableCharacters = 100000;

struct TableLoad
{
    std::int64_t cells = 0; // of all tables, nested ones too
    std::int64_t characters = 0; // inside the outermost tables
};

TableLoad tableLoad(const QTextDocument& document);

// What a click on a link of the help file does.
struct HelpLink
{
    enum class Kind
    {
        Ignored, // anything else: files, relative paths, other schemes
        Topic, // "#name": a place inside the help file itself
        Web, // an address the home-page check lets through
    };
    Kind kind = Kind::Ignored;
    QString target; // the anchor name, or the address as text
};

HelpLink classifyHelpLink(const QUrl& link);

// A document that loads nothing from outside its own text: every image,
// stylesheet or other resource it names is left empty, so showing a help
// file never opens another file, device or address.
class HelpDocument final : public QTextDocument
{
public:
    explicit HelpDocument(QObject* parent = nullptr)
        : QTextDocument(parent)
    {
    }

    // How many resources the text named and did not get.
    int refusedResources() const { return m_refused; }

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    int m_refused = 0;
};

} // namespace kumoroku::help
