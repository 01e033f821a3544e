// The help viewer's document over arbitrary help files: the first byte is the
// topic asked for, the rest the file's text. The topic lookup must give the
// topic's own anchor exactly when some character carries it (found here by
// walking the text with a cursor, not by blocks and fragments), else the
// contents; every link must sort into a topic of the file itself, an address
// the home-page check passes, or nothing; and laying the text out must load
// no resource.

#include "FuzzSupport.h"
#include "helpviewer/HelpDocument.h"
#include "platform/qt/ShellOpen.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <cstdint>

namespace {

void ensureApplication()
{
    // Kept to the end: destroying it at exit, after Qt's own statics, crashes.
    static QGuiApplication* app = nullptr;
    if (app != nullptr)
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_helptopic";
    static char* argv[] = { name, nullptr };
    app = new QGuiApplication(argc, argv);
}

bool carriedByACharacter(QTextDocument& document, const QString& anchor)
{
    QTextCursor cursor(&document);
    for (int position = 1; position < document.characterCount(); ++position) {
        cursor.setPosition(position);
        if (cursor.charFormat().anchorNames().contains(anchor))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kumoroku::help;
    if (size == 0)
        return 0;
    ensureApplication();
    const int topic = data[0];
    const QString html = QString::fromUtf8(
        reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));

    HelpDocument document;
    document.setHtml(html);
    // The viewer lays out only what is not nested too deep.
    if (tableDepth(document) <= kMaxTableDepth) {
        document.setTextWidth(600);
        document.documentLayout()->documentSize();
    }

    const QString wanted = topicAnchor(topic);
    const QString shown = anchorToShow(document, topic);
    FUZZ_CHECK(shown == wanted || shown == topicAnchor(0));
    // The cursor reads the format of the character before its position.
    if (topic > 0)
        FUZZ_CHECK((shown == wanted) == carriedByACharacter(document, wanted));

    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                // A blank stand-in, or Qt's own placeholder: never a picture read.
                const QImage image = document
                                         .resource(QTextDocument::ImageResource,
                                             QUrl(format.toImageFormat().name()))
                                         .value<QImage>();
                FUZZ_CHECK(image.width() <= 16 && image.height() <= 16);
            }
            if (!format.isAnchor() || format.anchorHref().isEmpty())
                continue;
            const QString href = format.anchorHref();
            const HelpLink link = classifyHelpLink(QUrl(href));
            switch (link.kind) {
            case HelpLink::Kind::Topic:
                FUZZ_CHECK(href.startsWith(QLatin1Char('#')));
                FUZZ_CHECK(!link.target.isEmpty());
                break;
            case HelpLink::Kind::Web:
                FUZZ_CHECK(kumoroku::isOpenableWebAddress(link.target));
                break;
            case HelpLink::Kind::Ignored:
                break;
            }
        }
    }
    return 0;
}
