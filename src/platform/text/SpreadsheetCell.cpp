/*
 * Judges a cell by its first character alone, except after an ASCII sign, where the rest decides
 * between a number and a formula.
 */
#include "platform/text/SpreadsheetCell.h"

#include <algorithm>

namespace kumoroku::text {

namespace {

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// A sign, digits and at most one decimal point with digits on some side.
bool isSignedNumber(std::u16string_view cell)
{
    // The caller has seen a sign at the front; on an empty cell substr(1) would throw.
    const std::u16string_view body = cell.substr(1);
    const std::size_t point = body.find(u'.');
    const auto digitsOnly
        = [](std::u16string_view part) { return std::all_of(part.begin(), part.end(), isDigit); };
    if (point == std::u16string_view::npos)
        return !body.empty() && digitsOnly(body);
    const std::u16string_view whole = body.substr(0, point);
    const std::u16string_view fraction = body.substr(point + 1);
    // all_of accepts an empty part, so "-.5" and "-5." pass and the length sum rejects "+.". In
    // "+1.2.3" the second point lands in fraction and fails.
    return whole.size() + fraction.size() > 0 && digitsOnly(whole) && digitsOnly(fraction);
}

} // namespace

bool startsSpreadsheetFormula(std::u16string_view cell)
{
    if (cell.empty())
        return false;
    switch (cell.front()) {
    case u'=':
    case u'@':
    case u'\t':
    case u'\r':
    case u'＝':
    case u'＠':
        return true;
    case u'+':
    case u'-':
        return cell.size() > 1 && !isSignedNumber(cell);
    case u'＋':
    case u'－':
        return true;
    default:
        return false;
    }
}

} // namespace kumoroku::text
