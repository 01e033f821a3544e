// The home-page address check that the status bar runs for a hovered row:
// our script rule on Qt's script property against ICU's spoof checker at its
// highly restrictive level (the yardstick, linked into this program only),
// label by label as the rule goes.

#include "ui/main/RowAddress.h"

#include <QStringList>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <unicode/uspoof.h>

using namespace kumoroku;

namespace {

const USpoofChecker* spoofChecker()
{
    static USpoofChecker* const checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        USpoofChecker* made = uspoof_open(&status);
        uspoof_setChecks(
            made, USPOOF_RESTRICTION_LEVEL | USPOOF_MIXED_NUMBERS | USPOOF_INVISIBLE, &status);
        uspoof_setRestrictionLevel(made, USPOOF_HIGHLY_RESTRICTIVE);
        if (U_FAILURE(status))
            std::abort();
        return made;
    }();
    return checker;
}

bool icuMixesScripts(const QString& host)
{
    const QStringList labels = host.split(QLatin1Char('.'));
    for (const QString& label : labels) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t found
            = uspoof_check2(spoofChecker(), reinterpret_cast<const UChar*>(label.utf16()),
                static_cast<int32_t>(label.size()), nullptr, &status);
        if (U_FAILURE(status) || found != 0)
            return true;
    }
    return false;
}

void hostOurs(benchmark::State& state, const QString& host)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(hostMixesScripts(host));
}

void hostIcu(benchmark::State& state, const QString& host)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(icuMixesScripts(host));
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const struct
    {
        const char* name;
        QString host;
    } hosts[] = {
        { "ascii", QStringLiteral("www.dialup-net.example") },
        { "japanese", QStringLiteral("例えばネット.example") },
        { "latin-cyrillic", QStringLiteral("www.p\u0430ypal.example") },
    };
    for (const auto& host : hosts) {
        if (hostMixesScripts(host.host) != icuMixesScripts(host.host))
            std::abort(); // the two disagree on none of these
        benchmark::RegisterBenchmark(
            (std::string("host/ours/") + host.name).c_str(), hostOurs, host.host);
        benchmark::RegisterBenchmark(
            (std::string("host/icu/") + host.name).c_str(), hostIcu, host.host);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
