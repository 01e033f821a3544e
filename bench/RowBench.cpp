// In-process timings of the row side of a search on one thread: a listed
// record formatted into its row texts, and the rows written in each output
// format, without reading or filtering. KUMOROKU_BENCH_DATA names the folder
// holding plain-N.dat (see bench/run.sh).

#include "data/IspRecordReader.h"
#include "search/RecordFilter.h"
#include "search/ResultRow.h"
#include "search/RowWriter.h"
#include "search/SearchCriteria.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kumoroku;

namespace {

struct Listed
{
    std::vector<IspRecord> records;
    std::vector<std::int32_t> amounts;
    std::vector<ResultRow> rows;
};

// The records that the default search lists, as the search loop finds them.
Listed listedOf(const fs::path& plain)
{
    Listed listed;
    RecordFilter filter(ReadSearchCriteria(CriteriaControls {}));
    IspRecordReader reader;
    if (!reader.open(plain))
        return listed;
    IspRecord record;
    while (!reader.atEnd() && reader.read(record)) {
        if (!filter.apply(record))
            continue;
        listed.records.push_back(record);
        listed.amounts.push_back(filter.monthlyAmount());
        listed.rows.push_back(formatResultRow(record, filter.monthlyAmount()));
        filter.remember(record);
    }
    return listed;
}

void format(benchmark::State& state, const Listed& listed)
{
    ResultRow row;
    for (auto _ : state) {
        for (std::size_t i = 0; i < listed.records.size(); ++i) {
            formatResultRow(listed.records[i], listed.amounts[i], row);
            benchmark::DoNotOptimize(row.columns[0].data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * listed.records.size()));
}

// Each row appended to a buffer that is handed on at 64 KiB, as the command
// line writes.
template<typename Append>
void write(benchmark::State& state, const Listed& listed, Append append)
{
    std::string out;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const ResultRow& row : listed.rows) {
            append(out, row);
            if (out.size() > (1 << 16)) {
                bytes += static_cast<std::int64_t>(out.size());
                benchmark::DoNotOptimize(out.data());
                out.clear();
            }
        }
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * listed.rows.size()));
}

void writeTable(benchmark::State& state, const Listed& listed)
{
    for (auto _ : state) {
        TableBuilder table;
        for (const ResultRow& row : listed.rows)
            table.add(row);
        benchmark::DoNotOptimize(table.take().data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * listed.rows.size()));
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const char* dataFolder = std::getenv("KUMOROKU_BENCH_DATA");
    if (dataFolder == nullptr) {
        std::fputs("KUMOROKU_BENCH_DATA must name the folder made by bench/run.sh\n", stderr);
        return 2;
    }
    const fs::path plain = fs::path(dataFolder) / "plain-100000.dat";
    if (!fs::exists(plain)) {
        std::fputs("plain-100000.dat is missing\n", stderr);
        return 2;
    }
    static const Listed listed = listedOf(plain);
    const auto row = [](RowDialect dialect) {
        return [dialect](std::string& out, const ResultRow& r) { appendRow(out, dialect, r); };
    };
    benchmark::RegisterBenchmark("rows/format", format, listed)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "rows/tsv", write<decltype(row(RowDialect::ScriptTsv))>, listed, row(RowDialect::ScriptTsv))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "rows/csv", write<decltype(row(RowDialect::Csv))>, listed, row(RowDialect::Csv))
        ->Unit(benchmark::kMillisecond);
    // The separator of a first row when the buffer is empty: as cheap as another.
    const auto json
        = [](std::string& out, const ResultRow& r) { appendJsonRow(out, r, out.empty()); };
    benchmark::RegisterBenchmark("rows/json", write<decltype(json)>, listed, json)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("rows/table", writeTable, listed)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
