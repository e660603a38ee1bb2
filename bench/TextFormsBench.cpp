// Texts of real numbers and dates. Number texts: valueToText<double> (the
// form of every real number in the XML forms) and textToValue<double>, on one
// and on eight threads, beside ICU's own decimal format of the same pattern
// with the same symbols (one per thread) over the same values. Date texts:
// BandTypeFormatter::toString of a date band beside ICU's own medium date
// format in GMT over the same dates, on one thread.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/timezone.h>

#include "RatioReporter.h"
#include "zorvsupport/platform/ZELUNUString.h"
#include "zorvsupport/types/BandType.h"
#include "zorvsupport/types/BandTypeFormatter.h"
#include "zorvsupport/types/TextForms.h"
#include "zorvsupport/types/Variant.h"

using namespace ZORV_3_13_0_::DataSet;

namespace {

constexpr std::size_t kValues = 4096;
char16_t const kRealPattern[] = u"##############0.0################";

// A third each of short decimals (centimetres), coordinates to seven places
// and doubles of full precision (most of them 16 or 17 digits).
std::vector<double> const& values()
{
    static std::vector<double> const v = [] {
        std::mt19937_64 gen(42);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        std::vector<double> out(kValues);
        for (std::size_t i = 0; i < kValues; ++i) {
            double const x = u(gen);
            switch (i % 3) {
            case 0: out[i] = std::round(x * 100000.0) / 100.0; break;
            case 1: out[i] = std::round(x * 180.0 * 1e7) / 1e7; break;
            default: out[i] = x * 6378137.0; break;
            }
        }
        return out;
    }();
    return v;
}

std::vector<ZELUNUString> const& texts()
{
    static std::vector<ZELUNUString> const t = [] {
        std::vector<ZELUNUString> out(kValues);
        for (std::size_t i = 0; i < kValues; ++i)
            if (valueToText<double>(values()[i], out[i]) != kSuccess) std::abort();
        return out;
    }();
    return t;
}

// ICU's decimal format of the real-number pattern with the root locale's
// symbols, as the library applies it.
std::unique_ptr<icu::DecimalFormat> icuRealFormat()
{
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(icu::Locale::getRoot(), status);
    std::unique_ptr<icu::DecimalFormat> format(new icu::DecimalFormat(kRealPattern, symbols, status));
    if (U_FAILURE(status)) std::abort();
    return format;
}

void NumberTextOurs(benchmark::State& state)
{
    std::vector<double> const& v = values();
    ZELUNUString text;
    std::size_t i = 0;
    for (auto _ : state) {
        if (valueToText<double>(v[i++ % kValues], text) != kSuccess) std::abort();
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}

void NumberTextBaseline(benchmark::State& state)
{
    std::vector<double> const& v = values();
    std::unique_ptr<icu::DecimalFormat> const format = icuRealFormat();
    std::size_t i = 0;
    for (auto _ : state) {
        icu::UnicodeString text;
        icu::FieldPosition field;
        UErrorCode status = U_ZERO_ERROR;
        format->format(v[i++ % kValues], text, field, status);
        if (U_FAILURE(status)) std::abort();
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}

void NumberReadOurs(benchmark::State& state)
{
    std::vector<ZELUNUString> const& t = texts();
    std::size_t i = 0;
    for (auto _ : state) {
        double value = 0.0;
        if (textToValue<double>(t[i++ % kValues], value) != kSuccess) std::abort();
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}

void NumberReadBaseline(benchmark::State& state)
{
    std::vector<ZELUNUString> const& t = texts();
    std::unique_ptr<icu::DecimalFormat> const format = icuRealFormat();
    std::size_t i = 0;
    for (auto _ : state) {
        icu::Formattable result;
        icu::ParsePosition where(0);
        format->parse(t[i++ % kValues], result, where);
        UErrorCode status = U_ZERO_ERROR;
        double const value = result.getDouble(status);
        if (U_FAILURE(status)) std::abort();
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}

// Whole seconds from 1900 to 2100, in milliseconds since 1970.
std::vector<double> const& dates()
{
    static std::vector<double> const d = [] {
        std::mt19937_64 gen(7);
        std::uniform_int_distribution<long long> seconds(-2208988800LL, 4102444800LL);
        std::vector<double> out(kValues);
        for (double& x : out) x = static_cast<double>(seconds(gen)) * 1000.0;
        return out;
    }();
    return d;
}

void DateTextOurs(benchmark::State& state)
{
    BandType const band = BandType::createDate(Variant());
    BandTypeFormatter const formatter(band, nullptr, 2, 1.0);
    std::vector<Variant> values;
    for (double d : dates()) values.emplace_back(d);
    ZELUNUString text;
    std::size_t i = 0;
    for (auto _ : state) {
        if (formatter.toString(values[i++ % kValues], text) != kSuccess) std::abort();
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}

void DateTextBaseline(benchmark::State& state)
{
    std::unique_ptr<icu::DateFormat> const format(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium));
    if (!format) std::abort();
    format->adoptTimeZone(icu::TimeZone::getGMT()->clone());
    std::vector<double> const& d = dates();
    std::size_t i = 0;
    for (auto _ : state) {
        icu::UnicodeString text;
        format->format(d[i++ % kValues], text);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(NumberTextOurs)->Name("numberText/ours")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(NumberTextBaseline)->Name("numberText/baseline")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(NumberReadOurs)->Name("numberRead/ours")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(NumberReadBaseline)->Name("numberRead/baseline")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(DateTextOurs)->Name("dateText/ours");
BENCHMARK(DateTextBaseline)->Name("dateText/baseline");

ZORV_BENCH_MAIN()
