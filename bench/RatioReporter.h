// Console output of the benchmarks plus a closing table that sets each subject's time
// against its peer measured in the same run ("<case>/<subject>" beside "<case>/<peer>").
// The machine is shared, so each side counts with the processor time of its fastest
// repetition: the time the work takes when nothing else interferes. Work that another
// process does for us (an X server) counts with the wall-clock time instead.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A benchmark that runs a child process records the child's processor time per iteration,
// in milliseconds, in this counter; it then counts instead of the benchmark's own.
inline constexpr char kChildCpuCounter[] = "child_cpu_ms";

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Plain text without colour codes, so that the output reads well in a log.
  enum class Time { Processor, WallClock };
  RatioReporter(std::string subject, std::string peer, Time time = Time::Processor)
      : ConsoleReporter(OO_Tabular), subject_(std::move(subject)), peer_(std::move(peer)), time_(time) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const std::string& name = run.run_name.function_name;
      const size_t slash = name.rfind('/');
      if (slash == std::string::npos) continue;
      const std::string key = name.substr(0, slash), role = name.substr(slash + 1);
      if (role != subject_ && role != peer_) continue;
      if (std::find(order_.begin(), order_.end(), key) == order_.end()) order_.push_back(key);
      const auto child = run.counters.find(kChildCpuCounter);
      const double own = time_ == Time::WallClock ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
      const double ms = child != run.counters.end() ? child->second.value : own * Scale(run.time_unit);
      auto& best = role == subject_ ? subjectMs_ : peerMs_;
      if (!best.count(key) || ms < best[key]) best[key] = ms;
    }
  }

  // Prints one line per case and returns the number of cases above their goal (a goal of
  // 0 means none).
  template <typename GoalOf>
  int PrintRatios(GoalOf goalOf) const {
    std::printf("\n%-36s %12s %12s %8s %6s\n", "case", (subject_ + " ms").c_str(), (peer_ + " ms").c_str(), "ratio",
                "goal");
    int missed = 0;
    for (const std::string& key : order_) {
      if (!subjectMs_.count(key) || !peerMs_.count(key)) continue;
      const double ratio = subjectMs_.at(key) / peerMs_.at(key);
      const double goal = goalOf(key);
      const bool miss = goal > 0 && ratio > goal;
      missed += miss;
      std::printf("%-36s %12.3f %12.3f %7.2fx %6s%s\n", key.c_str(), subjectMs_.at(key), peerMs_.at(key), ratio,
                  goal > 0 ? (std::to_string(goal).substr(0, 3) + "x").c_str() : "-", miss ? "  MISSED" : "");
    }
    return missed;
  }

 private:
  static double Scale(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-6;
      case benchmark::kMicrosecond: return 1e-3;
      case benchmark::kMillisecond: return 1.0;
      case benchmark::kSecond: return 1e3;
    }
    return 1.0;
  }

  std::string subject_, peer_;
  Time time_;
  std::vector<std::string> order_;
  std::map<std::string, double> subjectMs_, peerMs_;
};
