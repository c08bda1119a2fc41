// ConvertLine on typical, comment-heavy and string-heavy lines. Reports bytes per second of
// source text; the state is reset before each line so every iteration does the same work.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "codeglow/highlight_state.h"
#include "codeglow/line_converter.h"

namespace {

void ConvertRepeatedly(benchmark::State& run, std::string_view line) {
    std::string out;
    out.reserve(line.size() * 8);
    for (auto _ : run) {
        codeglow::HighlightState state;
        out.clear();
        codeglow::ConvertLine(line, state, out);
        benchmark::DoNotOptimize(out.data());
    }
    run.SetBytesProcessed(static_cast<int64_t>(run.iterations()) *
                          static_cast<int64_t>(line.size()));
}

void TypicalLine(benchmark::State& run) {
    ConvertRepeatedly(run, "    if (FCount > 0) and not Assigned(FItems[I]) then Result := nil;");
}

void CommentHeavyLine(benchmark::State& run) {
    ConvertRepeatedly(run,
                      "  { Returns the number of items that are still in the list; see also "
                      "Capacity & Grow, which keep a < b } // and more");
}

void StringHeavyLine(benchmark::State& run) {
    ConvertRepeatedly(run,
                      "  WriteLn('Usage: ', 'prog <in> [<out>]', 'it''s', 'a & b', 'end', "
                      "'x'#13#10'y');");
}

}  // namespace

BENCHMARK(TypicalLine);
BENCHMARK(CommentHeavyLine);
BENCHMARK(StringHeavyLine);
BENCHMARK_MAIN();
