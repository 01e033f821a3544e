// kumoroku_help_bench [NAME...]: writes hostile help files of at most 1 MiB
// into a temporary folder, opens the help viewer's window on each (or on
// those whose names contain one of the NAMEs) and prints how long it took
// until the window was on the screen and until its text was laid out in
// full. Runs on any platform: offscreen, or xcb on a real X server.

#include "helpviewer/HelpViewer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

struct HostileFile
{
    const char* name;
    std::function<QString()> html;
};

QString repeated(const QString& piece, int times)
{
    return piece.repeated(times);
}

QString table(int rows, int columns, int cellLength = 1)
{
    const QString cell
        = QStringLiteral("<td>") + QString(cellLength, u'x') + QStringLiteral("</td>");
    const QString row = QStringLiteral("<tr>") + repeated(cell, columns) + QStringLiteral("</tr>");
    return QStringLiteral("<table border=1>") + repeated(row, rows) + QStringLiteral("</table>");
}

const HostileFile kFiles[] = {
    { "one word of 200 KB", [] { return repeated(QStringLiteral("a"), 200 * 1024); } },
    { "one word of 400 KB", [] { return repeated(QStringLiteral("a"), 400 * 1024); } },
    { "one word of 1 MiB", [] { return repeated(QStringLiteral("a"), 1024 * 1024 - 64); } },
    { "200 words of 5,000",
        [] { return repeated(repeated(QStringLiteral("a"), 5000) + QLatin1Char(' '), 200); } },
    { "one word of entities, 1 MiB", [] { return repeated(QStringLiteral("&amp;"), 200000); } },
    { "kana without blanks, 1 MiB",
        [] { return repeated(QString::fromUtf16(u"あ"), 1024 * 1024 / 3 - 64); } },
    { "a line of 1 MiB in <pre>",
        [] {
            return QStringLiteral("<pre>") + repeated(QStringLiteral("a"), 1024 * 1024 - 64)
                + QStringLiteral("</pre>");
        } },
    { "a table of 300 x 330", [] { return table(300, 330); } },
    { "a table of 100 x 100", [] { return table(100, 100); } },
    { "100 tables of 10 x 100", [] { return repeated(table(10, 100), 100); } },
    { "a table of 50 x 100", [] { return table(50, 100); } },
    { "50 x 100, cells of 200", [] { return table(50, 100, 200); } },
    { "50 x 100, cells of 20", [] { return table(50, 100, 20); } },
    { "10 x 10, cells of 10,000", [] { return table(10, 10, 10000); } },
    { "1 x 2, cells of 500,000", [] { return table(1, 2, 500000); } },
    { "short words, 1 MiB",
        [] { return repeated(QStringLiteral("short words, well broken. "), 40000); } },
    { "50 tables of 10 x 10", [] { return repeated(table(10, 10), 50); } },
};

// Writes the file, opens the viewer on it and reports the two times.
void measure(const QString& folder, const HostileFile& file)
{
    const QString path = folder + QStringLiteral("/hostile.hlp");
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        out.write(QStringLiteral("<html><body>").toUtf8() + file.html().toUtf8()
            + QStringLiteral("</body></html>").toUtf8());
    }
    const qint64 bytes = QFile(path).size();
    QElapsedTimer clock;
    clock.start();
    kumoroku::help::HelpViewer viewer({ path, 0 });
    viewer.show();
    QCoreApplication::processEvents();
    const qint64 shown = clock.elapsed();
    // Asking for the document's size lays out all of it.
    viewer.browser()->document()->documentLayout()->documentSize();
    QCoreApplication::processEvents();
    const qint64 laidOut = clock.elapsed();
    std::printf("%-30s %8lld bytes  shown %7lld ms  laid out %7lld ms  %s\n", file.name,
        static_cast<long long>(bytes), static_cast<long long>(shown),
        static_cast<long long>(laidOut), viewer.shownAnchor().isEmpty() ? "refused" : "shown");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    const QStringList wanted = QApplication::arguments().mid(1);
    for (const HostileFile& file : kFiles) {
        const QString name = QString::fromUtf8(file.name);
        if (wanted.isEmpty()
            || std::any_of(wanted.begin(), wanted.end(),
                [&name](const QString& part) { return name.contains(part); }))
            measure(scratch.path(), file);
    }
    return 0;
}
