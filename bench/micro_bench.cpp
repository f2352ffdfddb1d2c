// SPDX-License-Identifier: MIT
// Cost per line: the line check on valid and on each kind of invalid line,
// TextToNumber, and the reader over an in-memory buffer.

#include <benchmark/benchmark.h>

#include <string>

#include "schedule/event_compile.h"
#include "schedule/line_check.h"
#include "text/words.h"

namespace {

void ParseLine(benchmark::State& State, const char* Text) {
  const ShortText Line = std::string_view(Text);
  for (auto _ : State) {
    const LineCheck Check = CheckEventLine(Line);
    if (Check.Fault != LineFault::None) benchmark::DoNotOptimize(FaultMessage(Check).Length());
    benchmark::DoNotOptimize(Check.Event);
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK_CAPTURE(ParseLine, valid, "7:30 12 morning backup");
BENCHMARK_CAPTURE(ParseLine, missing_level, "7:30");
BENCHMARK_CAPTURE(ParseLine, bad_level, "7:30 $100FF");
BENCHMARK_CAPTURE(ParseLine, bad_time_form, "12:345 1");
BENCHMARK_CAPTURE(ParseLine, bad_time_range, "24:00 1");

void Number(benchmark::State& State, const char* Text) {
  const ShortText Input = std::string_view(Text);
  for (auto _ : State) benchmark::DoNotOptimize(TextToNumber(Input));
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK_CAPTURE(Number, decimal, "00255");
BENCHMARK_CAPTURE(Number, hexadecimal, "$100FF");
BENCHMARK_CAPTURE(Number, invalid, "12a");

/// A buffer of comments, empty lines and long lines in all three line-end
/// styles, with one event line every 1000 lines, none of them past the tenth.
std::string ReaderInput(std::size_t& Lines) {
  const char* const Ends[] = {"\r\n", "\n", "\r"};
  std::string Text;
  Lines = 0;
  for (int Line = 0; Text.size() < (8U << 20U); ++Line, ++Lines) {
    const std::string End = Ends[Line % 3];
    switch (Line % 4) {
      case 0:
        Text += "; a comment line of ordinary length" + End;
        break;
      case 1:
        Text += End;
        break;
      case 2:
        Text += ";" + std::string(300, '-') + End;
        break;
      default:
        Text += Line % 1000 == 3 && Line < 9000 ? "  1:00 5 an event" + End : "; short" + End;
        break;
    }
  }
  return Text;
}

void Reader(benchmark::State& State) {
  std::size_t Lines = 0;
  const std::string Input = ReaderInput(Lines);
  for (auto _ : State) {
    EventCompiler Compiler;
    for (std::size_t At = 0; At < Input.size(); At += 128 * 1024) {
      Compiler.Feed(std::string_view(Input).substr(At, 128 * 1024));
    }
    const CompiledEvents Compiled = Compiler.Finish();
    benchmark::DoNotOptimize(Compiled.Table);
  }
  State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations() * Lines));
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Input.size()));
}
BENCHMARK(Reader);

}  // namespace

BENCHMARK_MAIN();
