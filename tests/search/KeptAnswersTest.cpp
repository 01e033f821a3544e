#include "search/KeptAnswers.h"

#include <gtest/gtest.h>
#include <new>
#include <string>
#include <string_view>

namespace kumoroku {
namespace {

// Each answer is worked out once for its text while it is kept, texts that
// differ only in width are not the same text, and the oldest goes first.
TEST(KeptAnswers, WorksOutEachTextOnceWhileItIsKept)
{
    KeptAnswers<std::u16string, 2> kept;
    int worked = 0;
    const auto marked = [&worked](std::u16string_view text, std::u16string& answer) {
        ++worked;
        answer.assign(text);
        answer += u'!';
    };
    EXPECT_EQ(kept.of(u"ab", marked), u"ab!");
    EXPECT_EQ(kept.of(u"ab", marked), u"ab!");
    EXPECT_EQ(kept.of(u"ａｂ", marked), u"ａｂ!");
    EXPECT_EQ(kept.of(u"ab", marked), u"ab!");
    EXPECT_EQ(worked, 2);
    EXPECT_EQ(kept.of(u"cd", marked), u"cd!"); // in place of "ab"
    EXPECT_EQ(kept.of(u"ａｂ", marked), u"ａｂ!");
    EXPECT_EQ(worked, 3);
    EXPECT_EQ(kept.of(u"ab", marked), u"ab!");
    EXPECT_EQ(worked, 4);
    kept.forget();
    EXPECT_EQ(kept.of(u"ab", marked), u"ab!");
    EXPECT_EQ(worked, 5);
}

// Work that throws (out of memory) leaves neither its own text nor the one
// it was replacing answered with what it left half done.
TEST(KeptAnswers, WorkThatThrowsLeavesNoAnswerBehind)
{
    KeptAnswers<std::u16string> kept;
    const auto same = [](std::u16string_view text, std::u16string& answer) { answer.assign(text); };
    EXPECT_EQ(kept.of(u"old", same), u"old");
    EXPECT_THROW(kept.of(u"new",
                     [](std::u16string_view, std::u16string& answer) {
                         answer = u"half";
                         throw std::bad_alloc();
                     }),
        std::bad_alloc);
    EXPECT_EQ(kept.of(u"old", same), u"old");
    EXPECT_EQ(kept.of(u"new", same), u"new");
}

} // namespace
} // namespace kumoroku
