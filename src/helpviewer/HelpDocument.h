#pragma once

#include <QString>
#include <QTextDocument>
#include <QUrl>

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
