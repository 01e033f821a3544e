#pragma once

#include "data/RecordText.h" // sameText

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kumoroku {

// Answers worked out from a record's text, each kept with the text it came
// from, the last Size of them: a provider's plans come one after another,
// so the same few texts come again and again, and looking one up costs less
// than working its answer out again.
template<typename Answer, std::size_t Size = 1>
class KeptAnswers final
{
public:
    // The answer for text: a kept one, or the one that work(text, answer)
    // makes in place of the oldest (answer keeps what it held, its storage
    // among it).
    template<typename Work>
    const Answer& of(std::u16string_view text, const Work& work)
    {
        for (const Entry& entry : m_entries)
            if (entry.known && sameText(text, entry.text))
                return entry.answer;
        Entry& entry = m_entries[m_next];
        m_next = (m_next + 1) % Size;
        // Unknown while it is worked out: work that throws leaves no answer
        // under the text it replaced.
        entry.known = false;
        work(text, entry.answer);
        entry.text.assign(text);
        entry.known = true;
        return entry.answer;
    }

    void forget()
    {
        for (Entry& entry : m_entries)
            entry.known = false;
    }

private:
    struct Entry
    {
        std::u16string text;
        Answer answer {};
        bool known = false;
    };
    std::array<Entry, Size> m_entries;
    std::size_t m_next = 0;
};

} // namespace kumoroku
