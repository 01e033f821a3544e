#include "search/ResultRow.h"

#include "search/RowFormat.h"

#include <algorithm>
#include <string_view>

namespace kumoroku {

namespace {

using namespace std::string_view_literals;

// The columns kept as UTF-16 texts, which keep their capacity from row to
// row; at(column) is a column's text.
template<typename At>
class RowTexts final
{
public:
    explicit RowTexts(At at)
        : m_at(at)
    {
    }

    // A record's text replaces the contents, cheaper than assign(), which
    // allows for overlap; a constant's few units are copied inline, and the
    // row's text mostly held one of the same length, which is left as it is.
    void text(std::size_t column, row_format::ColumnText text)
    {
        std::u16string& out = m_at(column);
        if (!text.isConstant()) {
            out.clear();
            out.append(text.units);
            return;
        }
        if (out.size() != text.units.size())
            out.resize(text.units.size());
        std::copy(text.units.begin(), text.units.end(), out.data());
    }

    // Sized once.
    void joined(std::size_t column, std::initializer_list<row_format::ColumnText> pieces)
    {
        std::size_t size = 0;
        for (const row_format::ColumnText& piece : pieces)
            size += piece.units.size();
        std::u16string& out = m_at(column);
        out.resize(size);
        char16_t* p = out.data();
        for (const row_format::ColumnText& piece : pieces)
            p = std::copy(piece.units.begin(), piece.units.end(), p);
    }

    // Sized once (mostly as it was) and written in place. Plain loops: the
    // pieces are too short for a library copy to pay.
    template<typename Put>
    [[gnu::always_inline]] inline void number(std::size_t column, std::size_t pad,
        std::size_t length, const Put& put, row_format::ColumnText unit)
    {
        std::u16string& out = m_at(column);
        if (const std::size_t size = pad + length + unit.units.size(); out.size() != size)
            out.resize(size);
        char16_t* p = out.data();
        for (std::size_t i = 0; i < pad; ++i)
            *p++ = u' ';
        put(p);
        p += length;
        for (const char16_t c : unit.units)
            *p++ = c;
    }

private:
    At m_at;
};

} // namespace

void formatResultRow(const IspRecord& listed, std::int32_t monthlyAmount, ResultRow& row)
{
    RowTexts texts([&row](std::size_t column) -> std::u16string& { return rowText(row, column); });
    row_format::formatColumns(listed, monthlyAmount, texts);
}

std::u16string amountText(std::int64_t value, std::size_t width)
{
    std::u16string text;
    RowTexts texts([&text](std::size_t) -> std::u16string& { return text; });
    row_format::amount(texts, 0, value, width);
    return text;
}

bool showsChargePerCall(const IspRecord& listed)
{
    // 300 yen a minute on a metered plan is really a charge per call; the
    // column would read 300円/分 (a unit of "1" or none is one minute).
    return listed.PlanType == 3 && listed.MeterYen == u"300"sv
        && (listed.MeterMinutes.empty() || listed.MeterMinutes == u"1"sv);
}

ResultRow formatResultRow(const IspRecord& listed, std::int32_t monthlyAmount)
{
    ResultRow row;
    formatResultRow(listed, monthlyAmount, row);
    return row;
}

} // namespace kumoroku
