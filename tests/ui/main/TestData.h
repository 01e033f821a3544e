#pragma once

#include "platform/text/JapaneseText.h"
#include "search/ResultRow.h"

#include <QString>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kumoroku::testing {

// One plan of a data file; the defaults pass the start-up criteria.
struct Plan
{
    std::u16string name;
    std::u16string url = u"http://isp.example/";
    std::u16string remarks = u"備考";
    std::u16string accessPoints = u"03_06_";
};

// One folder a process: the same test program runs at once under several
// window systems, and a data file rewritten under another's search fails it.
// The folders go when the process ends.
inline std::filesystem::path scratchFolder(const char* test)
{
    struct Made
    {
        std::vector<std::filesystem::path> folders;
        Made() = default;
        Made(const Made&) = delete;
        Made& operator=(const Made&) = delete;
        ~Made()
        {
            for (const auto& folder : folders) {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
        }
    };
    static Made made;
    const std::filesystem::path folder = std::filesystem::path(KUMOROKU_TEST_TMP)
        / (std::string(test) + '.' + std::to_string(::getpid()));
    if (std::filesystem::create_directories(folder))
        made.folders.push_back(folder);
    return folder;
}

inline std::string planLine(const Plan& plan)
{
    const std::u16string line = plan.name + u"," + plan.url
        + u",1000,1,2000,1,,,0,56000,64,10,1,0,,1,1," + plan.accessPoints + u",0," + plan.remarks
        + u"\r\n";
    return *text::encodeCp932(line);
}

// A plain data file in code page 932: the header record, then the plans.
inline void writeDataFile(const std::filesystem::path& path, const std::vector<Plan>& plans)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << *text::encodeCp932(
        u"名前,URL,入会金,区分,料金,期間,従量円,従量分,基本時間,アナログ,ISDN,"
        u"HP,CGI,PIAFS,予備,カード,銀行,AP,固定,備考\r\n");
    for (const Plan& plan : plans)
        out << planLine(plan);
}

// count plans of count different ISPs named ISP0001, ISP0002, ...
inline std::vector<Plan> distinctPlans(int count)
{
    std::vector<Plan> plans;
    for (int i = 1; i <= count; ++i) {
        const QString name = QStringLiteral("ISP%1").arg(i, 4, 10, QLatin1Char('0'));
        plans.push_back({ name.toStdU16String(),
            QStringLiteral("http://%1.example/").arg(name.toLower()).toStdU16String() });
    }
    return plans;
}

inline ResultRow makeRow(std::initializer_list<std::u16string> leading, std::u16string url = {})
{
    ResultRow row;
    std::size_t column = 0;
    for (const std::u16string& text : leading)
        row.columns.at(column++) = text;
    row.columns[ResultRow::ColumnCount - 1] = std::move(url);
    return row;
}

// A row whose every text names its place: "r<n>c<column>".
inline ResultRow numberedRow(int n)
{
    ResultRow row;
    for (std::size_t k = 0; k < row.columns.size(); ++k)
        row.columns[k] = QStringLiteral("r%1c%2").arg(n).arg(k).toStdU16String();
    return row;
}

} // namespace kumoroku::testing
