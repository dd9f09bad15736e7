// Gantt charts: 300 tasks in 15 sections over two years, with after chains
// and weekends excluded, from source to SVG (aim: 20 ms or less).
#include <benchmark/benchmark.h>

#include <string>

#include "compiler/compiler.h"

namespace {

// Writes a chart whose dates, durations and flags all follow from the task number, then times its
// compile and reports the size of the SVG as a counter. Task ids run through all sections, so a
// dependency can name a task by number alone.
std::string big_gantt() {
  std::string s = "gantt\ndateFormat YYYY-MM-DD\nexcludes weekends\naxisFormat %b %Y\n";
  for (int sec = 0; sec < 15; ++sec) {
    s += "section Section " + std::to_string(sec) + "\n";
    for (int t = 0; t < 20; ++t) {
      const int id = sec * 20 + t;
      // Days stay within 1 to 28, so every month accepts them; the dates are in no order from task
      // to task.
      const int day = 1 + (id * 37) % 28, month = 1 + (id * 7) % 12, year = 2024 + id % 2;
      s += "Task number " + std::to_string(id) + " :";
      if (id % 5 == 0) s += "crit, ";
      // The task named is the one just written, in the same section and with a fixed date: id 23
      // gives "t23, after t22, 8d".
      if (t > 0 && t % 3 == 0)
        s += "t" + std::to_string(id) + ", after t" + std::to_string(id - 1) + ", " +
             std::to_string(3 + id % 9) + "d\n";
      else
        s += "t" + std::to_string(id) + ", " + std::to_string(year) + "-" + (month < 10 ? "0" : "") +
             std::to_string(month) + "-" + (day < 10 ? "0" : "") + std::to_string(day) + ", " +
             std::to_string(2 + id % 20) + "d\n";
    }
  }
  return s;
}

void BM_Gantt300Tasks(benchmark::State& state) {
  const std::string src = big_gantt();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto r = orvane::compile_diagram(src, "{\"limit\": 1000000}", 0);
    if (!r) state.SkipWithError(r.error().message.c_str());
    bytes = r ? r->svg.size() : 0;
    benchmark::DoNotOptimize(r);
  }
  state.counters["svg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Gantt300Tasks)->Unit(benchmark::kMillisecond);

}  // namespace
