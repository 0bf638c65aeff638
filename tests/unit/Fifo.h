// A FIFO where a saver's file is expected. Opening one for reading waits for a writer,
// for ever if none comes; FinishesAlone tells whether a call that meets it returns by itself.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

inline std::string MakeFifo(const std::string& path) {
  if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("cannot make the FIFO " + path);
  return path;
}

// Runs call on a thread of its own and gives it two seconds. A call that is still blocked
// in an open of the FIFO then is released by a writer that opens and closes it, so that a
// failing test ends instead of hanging. Exceptions of the call reach the caller.
inline bool FinishesAlone(const std::string& fifo, const std::function<void()>& call) {
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  std::thread thread([&] {
    try {
      call();
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool alone = done;
  while (!done) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  thread.join();
  if (failure) std::rethrow_exception(failure);
  return alone;
}
