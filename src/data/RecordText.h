#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace kumoroku {

// Equal texts, unit for unit. The library's comparison of UTF-16 runs a unit
// at a time to tell which text comes first; equality needs only the bytes,
// and the listing rule and the row table ask it of every record.
inline bool sameText(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size()
        && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// Makes held equal to text. The same text as held before is not copied
// again: a provider's plans come one after another, with the same name and
// mostly the same access points.
inline void keepText(std::u16string& held, std::u16string_view text)
{
    if (!sameText(held, text))
        held.assign(text);
}

// A text field of a record. As parsed it refers to the text its line's
// parser decoded, in place, until that parser reads its next line: reading
// copies no text. Assigned or copied, it holds a text of its own, so a copy
// of a record stays whole whatever its parser reads after.
class RecordText final
{
public:
    RecordText() = default;
    RecordText(std::u16string_view text)
        : m_owned(text)
        , m_text(m_owned)
    {
    }
    RecordText(const RecordText& other)
        : RecordText(other.m_text)
    {
    }
    RecordText& operator=(const RecordText& other)
    {
        if (this != &other)
            assign(other.m_text);
        return *this;
    }
    RecordText& operator=(std::u16string_view text)
    {
        assign(text);
        return *this;
    }
    ~RecordText() = default;

    // The parser's: text stays where it is, and must outlive this use of it.
    void refer(std::u16string_view text) { m_text = text; }

    std::u16string_view view() const { return m_text; }
    operator std::u16string_view() const { return m_text; }

    bool empty() const { return m_text.empty(); }
    std::size_t size() const { return m_text.size(); }
    const char16_t* data() const { return m_text.data(); }
    auto begin() const { return m_text.begin(); }
    auto end() const { return m_text.end(); }
    char16_t operator[](std::size_t i) const { return m_text[i]; }

    friend bool operator==(const RecordText& a, const RecordText& b)
    {
        return sameText(a.m_text, b.m_text);
    }
    friend bool operator==(const RecordText& a, std::u16string_view b)
    {
        return sameText(a.m_text, b);
    }

private:
    void assign(std::u16string_view text)
    {
        keepText(m_owned, text);
        m_text = m_owned;
    }

    std::u16string m_owned;
    std::u16string_view m_text;
};

} // namespace kumoroku
