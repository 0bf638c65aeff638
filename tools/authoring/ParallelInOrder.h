// Work on every core whose results are still taken in order: each picture of a saver is
// imported on its own, but the progress and the first error come as if one by one.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Runs work(i) for every i below count on as many threads as the machine has cores, and
// hands each result to take(i, result) on the calling thread in the order of i. The first
// work that throws, in that order, stops the rest (what has begun still ends) and its
// exception is thrown here, after every thread has ended.
template <typename Result, typename Work, typename Take>
void ForEachInOrder(size_t count, Work work, Take take) {
  std::vector<std::optional<Result>> results(count);
  std::vector<std::exception_ptr> errors(count);
  std::vector<char> done(count, 0);
  std::mutex mutex;
  std::condition_variable finished;
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  const auto worker = [&] {
    for (size_t i = next++; i < count && !stop; i = next++) {
      std::optional<Result> result;
      std::exception_ptr error;
      try {
        result.emplace(work(i));
      } catch (...) {
        error = std::current_exception();
      }
      const std::lock_guard lock(mutex);
      results[i] = std::move(result);
      errors[i] = error;
      done[i] = 1;
      finished.notify_all();
    }
  };
  std::vector<std::jthread> threads;
  const size_t threadCount = std::min<size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
  for (size_t t = 0; t < threadCount; ++t) threads.emplace_back(worker);

  std::exception_ptr failure;
  for (size_t i = 0; i < count && !failure; ++i) {
    std::optional<Result> result;
    {
      std::unique_lock lock(mutex);
      finished.wait(lock, [&] { return done[i] != 0; });
      failure = errors[i];
      result = std::move(results[i]);
    }
    if (failure) break;
    try {
      take(i, std::move(*result));
    } catch (...) {
      failure = std::current_exception();
    }
  }
  stop = true;
  threads.clear();  // joins them
  if (failure) std::rethrow_exception(failure);
}
