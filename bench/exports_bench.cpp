// Reading the clock exports' lines: splitting, the values of a daily-results line and the date
// and time of a punch, without files. The attendance run reads every line of both exports this
// way, so this is the part of steps 1 and 2 that does not depend on the data files.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "attendance/exports.h"

namespace {

std::vector<std::string> dailyLines() {
  std::vector<std::string> v;
  for (int i = 0; i < 1000; ++i) {
    std::string n = std::to_string(100000 + i);
    std::string d = std::to_string(10 + i % 18);
    v.push_back(n + ";\"EMPLEADO " + n + "\";" + d + "/05/2024;NORMAL MATUTINO;08:00;17:00;07:5" +
                std::to_string(i % 10) + ";17:3" + std::to_string(i % 10) +
                ";1;1.00;;;;00:30;09:00;;S;S;DEPARTAMENTO DE VENTAS;1.00;0;0;09:30;0.00;0.00;0.00");
  }
  return v;
}

std::vector<std::string> punchLines() {
  std::vector<std::string> v;
  for (int i = 0; i < 1000; ++i) {
    std::string n = std::to_string(100000 + i);
    std::string d = std::to_string(10 + i % 18);
    v.push_back(n + ";\"EMPLEADO " + n + "\";" + d + "/05/2024 0" + std::to_string(1 + i % 9) + ":1" +
                std::to_string(i % 10) + ":05 p.m.;Entrada;Entrada;" + (i % 3 ? "OK" : "Invalid") + ";Normal");
  }
  return v;
}

void DailyResultsLine(benchmark::State& state) {
  const auto lines = dailyLines();
  tq::ResRules rules;
  for (auto _ : state) {
    for (const auto& l : lines) {
      tq::ResLine r = tq::resumenLine(tq::resumenFieldsOld(l), rules);
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(DailyResultsLine);

void PunchLine(benchmark::State& state) {
  const auto lines = punchLines();
  for (auto _ : state) {
    for (const auto& l : lines) {
      tq::PunchFields p = tq::punchFieldsOld(l);
      tq::Date d = 0;
      tq::Time t = 0;
      tq::punchDateTime(p.FECHA_HORA, false, false, d, t);
      benchmark::DoNotOptimize(d);
      benchmark::DoNotOptimize(t);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(PunchLine);

void Punch2011Line(benchmark::State& state) {
  const auto lines = punchLines();
  for (auto _ : state) {
    for (const auto& l : lines) {
      std::vector<std::string> f = tq::punchFields2011(l);
      tq::Date d = 0;
      tq::Time t = 0;
      tq::punchDateTime(f[2], true, true, d, t);
      benchmark::DoNotOptimize(d);
      benchmark::DoNotOptimize(t);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(Punch2011Line);

}  // namespace

BENCHMARK_MAIN();
