// The home-page address check against an authority splitter of our own,
// written from the generic URI syntax (scheme ":" "//" authority, authority =
// [userinfo "@"] host [":" port]) and sharing nothing with QUrl. Whatever the
// check lets through must, read this way, be http or https with a host and
// no user information; and a plain address of that form must pass.

#include "FuzzSupport.h"
#include "platform/qt/ShellOpen.h"

#include <QString>
#include <QUrl>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct Authority
{
    std::string scheme; // lower case
    bool hasUserInfo = false;
    std::string host; // brackets of an IP literal removed
    std::string port;
    bool ipLiteral = false;
};

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    c = lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Scheme and authority of a URI reference; nothing when it has no scheme or
// no "//" authority.
std::optional<Authority> splitAuthority(std::string_view text)
{
    const std::size_t colon = text.find_first_of(":/?#");
    if (colon == std::string_view::npos || colon == 0 || text[colon] != ':')
        return std::nullopt;
    Authority a;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        const bool ok = isAlpha(c) || (i > 0 && (isDigit(c) || c == '+' || c == '-' || c == '.'));
        if (!ok)
            return std::nullopt;
        a.scheme.push_back(lower(c));
    }
    std::string_view rest = text.substr(colon + 1);
    if (rest.substr(0, 2) != "//")
        return std::nullopt;
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        a.hasUserInfo = true;
        authority.remove_prefix(at + 1);
    }
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        a.ipLiteral = true;
        a.host = authority.substr(1, close - 1);
        authority.remove_prefix(close + 1);
        if (!authority.empty() && authority.front() != ':')
            return std::nullopt;
        if (!authority.empty())
            a.port = authority.substr(1);
        return a;
    }
    const std::size_t portColon = authority.rfind(':');
    a.host = authority.substr(0, portColon);
    if (portColon != std::string_view::npos)
        a.port = authority.substr(portColon + 1);
    return a;
}

// Percent-decoded and in lower case; nothing when a '%' is not followed by two
// hex digits.
std::optional<std::string> decodedHost(std::string_view host)
{
    std::string out;
    for (std::size_t i = 0; i < host.size(); ++i) {
        if (host[i] != '%') {
            out.push_back(lower(host[i]));
            continue;
        }
        if (i + 2 >= host.size())
            return std::nullopt;
        const int high = hexValue(host[i + 1]);
        const int low = hexValue(host[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(lower(static_cast<char>(high * 16 + low)));
        i += 2;
    }
    return out;
}

bool allAscii(std::string_view s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// "http" or "https", "://", a host of letters, digits, '-' and '.' whose
// labels are non-empty, at most 63 long (so DNS can carry them), neither begin
// nor end with '-' nor carry "--" third and fourth (an encoded international
// name), and the last of which begins with a letter; an optional
// port of up to five digits below 65536, and a path of plain characters.
bool isPlainAddress(std::string_view text)
{
    std::size_t i = 0;
    if (text.substr(0, 7) == "http://")
        i = 7;
    else if (text.substr(0, 8) == "https://")
        i = 8;
    else
        return false;
    const std::size_t hostStart = i;
    std::size_t labelStart = i;
    for (; i < text.size()
         && (isAlpha(text[i]) || isDigit(text[i]) || text[i] == '-' || text[i] == '.');
         ++i) {
        if (text[i] == '.') {
            if (i == labelStart || text[i - 1] == '-' || i - labelStart > 63)
                return false;
            labelStart = i + 1;
        } else if (text[i] == '-'
            && (i == labelStart
                // "xn--" and the like: an encoded international label.
                || (i == labelStart + 3 && text[i - 1] == '-'))) {
            return false;
        }
    }
    if (i == hostStart || i == labelStart || text[i - 1] == '-' || i - labelStart > 63
        || i - hostStart > 253)
        return false;
    // A name's last label begins with a letter; anything else may read as a
    // number in one of the IPv4 spellings, whose own rules differ.
    if (!isAlpha(text[labelStart]))
        return false;
    if (i < text.size() && text[i] == ':') {
        const std::size_t portStart = ++i;
        long port = 0;
        for (; i < text.size() && isDigit(text[i]) && i - portStart < 5; ++i)
            port = port * 10 + (text[i] - '0');
        if (i == portStart || port > 65535)
            return false;
    }
    if (i == text.size())
        return true;
    if (text[i] != '/')
        return false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (!(isAlpha(c) || isDigit(c)
                || std::string_view("-._~/").find(c) != std::string_view::npos))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const bool accepted = kumoroku::isOpenableWebAddress(text);

    // The check reads the text as Qt decoded it; split what it read.
    const std::string utf8 = text.toStdString();
    if (isPlainAddress(utf8))
        FUZZ_CHECK(accepted);
    if (!accepted)
        return 0;

    const auto split = splitAuthority(utf8);
    FUZZ_CHECK(split.has_value());
    FUZZ_CHECK(split->scheme == "http" || split->scheme == "https");
    FUZZ_CHECK(!split->hasUserInfo);
    FUZZ_CHECK(!split->host.empty());
    for (const char c : split->port)
        FUZZ_CHECK(isDigit(c));
    // Nothing that a browser might read as the end of the host or as a blank.
    for (const char c : split->host)
        FUZZ_CHECK(static_cast<unsigned char>(c) > 0x20 && c != 0x7f && c != '\\');

    // The host that is opened is the host that was written (international
    // names have their own spelling).
    const QUrl url(text, QUrl::StrictMode);
    const std::string qtHost = url.host(QUrl::FullyEncoded).toLower().toStdString();
    if (!split->ipLiteral && allAscii(split->host)) {
        const auto decoded = decodedHost(split->host);
        FUZZ_CHECK(decoded.has_value());
        FUZZ_CHECK(qtHost == *decoded);
    }
    return 0;
}
