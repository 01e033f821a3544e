#include "ui/main/RowAddress.h"

#include "platform/qt/ShellOpen.h"

#include <QChar>
#include <QStringList>
#include <QUrl>
#include <set>

namespace kumoroku {

namespace {

bool isJapaneseMixScript(QChar::Script script)
{
    switch (script) {
    case QChar::Script_Latin:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
        return true;
    default:
        return false;
    }
}

// ICU's spoof checker would also let Chinese and Korean mixes pass, but takes
// three times as long a host (bench/AddressBench.cpp).
bool labelMixesScripts(const QString& label)
{
    std::set<QChar::Script> scripts;
    for (qsizetype i = 0; i < label.size(); ++i) {
        char32_t c = label.at(i).unicode();
        if (label.at(i).isHighSurrogate() && i + 1 < label.size()
            && label.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(label.at(i), label.at(i + 1));
            ++i;
        }
        const QChar::Script script = QChar::script(c);
        if (script != QChar::Script_Common && script != QChar::Script_Inherited
            && script != QChar::Script_Unknown)
            scripts.insert(script);
    }
    if (scripts.size() < 2)
        return false;
    for (const QChar::Script script : scripts)
        if (!isJapaneseMixScript(script))
            return true;
    return false;
}

} // namespace

bool hostMixesScripts(const QString& host)
{
    const QStringList labels = host.split(QLatin1Char('.'));
    for (const QString& label : labels)
        if (labelMixesScripts(label))
            return true;
    return false;
}

QString rowAddressStatusText(const QString& address)
{
    if (!isOpenableWebAddress(address))
        return QStringLiteral("このアドレスは開けません");
    const QUrl url(address, QUrl::StrictMode);
    // Qt shows the ASCII form for domains outside its list of trusted ones;
    // the script check below decides here instead.
    const QByteArray ace = url.host(QUrl::FullyEncoded).toLatin1();
    const QString host = QUrl::fromAce(ace, QUrl::IgnoreIDNWhitelist);
    // Path and query stay percent-encoded, so no control or direction mark in
    // them can disguise what is shown.
    QString text = url.scheme() + QStringLiteral("://")
        + (hostMixesScripts(host) ? QString::fromLatin1(ace) : host);
    if (url.port() >= 0)
        text += QLatin1Char(':') + QString::number(url.port());
    text += url.path(QUrl::FullyEncoded);
    if (url.hasQuery())
        text += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    if (url.hasFragment())
        text += QLatin1Char('#') + url.fragment(QUrl::FullyEncoded);
    return text;
}

} // namespace kumoroku
