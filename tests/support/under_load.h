// SPDX-License-Identifier: Apache-2.0
// Many connections scanning with the functions while something else happens
// on the server (install.sql run again and again, or a replica applying it):
// every answer they get must be the answer of a scan run alone before.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/client.h"

namespace loosetype::test {

// What the scanning connections saw.
struct Load {
  long long scans = 0;     // complete scans
  long long wrong = 0;     // rows whose answers differed from the reference
  long long errors = 0;    // statements that failed (but those counted in absent)
  std::string firstError;  // the first failure's message
  long long absent = 0;    // statements refused because the functions were not there

  // Adds another connection's counts, keeping the first failure's message.
  void add(const Load &other) {
    scans += other.scans;
    wrong += other.wrong;
    absent += other.absent;
    if (other.errors > 0 && errors == 0) firstError = other.firstError;
    errors += other.errors;
  }
};

// Connects with connect() as a client would on a loaded machine: again, until
// a minute has passed, when the server drops a connection during its
// handshake (error 2013) or refuses it; a connection is no call of the
// functions, so only its last failure counts.
inline std::unique_ptr<Connection> connectWithin(
    const std::function<std::unique_ptr<Connection>()> &connect) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (true) {
    try {
      return connect();
    } catch (const std::exception &) {
      if (std::chrono::steady_clock::now() > end) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Opens `connections` connections with connect(), each scanning with `scan`
// in a loop; once every one has its first answer, runs action() and lets the
// scans go on until it returns. Each row of every scan is compared with
// `reference`, what the same scan answered with nothing else going on.
inline Load scanWhile(const std::function<std::unique_ptr<Connection>()> &connect,
                      const std::string &scan, const std::vector<Row> &reference, int connections,
                      const std::function<void()> &action) {
  std::atomic<int> started{0};
  std::atomic<bool> done{false};
  std::vector<Load> seen(connections);
  std::vector<std::thread> threads;
  for (int t = 0; t < connections; ++t) {
    threads.emplace_back([&, t] {
      Load &load = seen[t];
      std::unique_ptr<Connection> sql;
      try {
        sql = connectWithin(connect);
      } catch (const std::exception &e) {
        load.errors = 1;
        load.firstError = e.what();
        ++started;
        return;
      }
      for (bool first = true; first || !done; first = false) {
        try {
          const std::vector<Row> rows = sql->query(scan);
          ++load.scans;
          for (std::size_t i = 0; i < reference.size(); ++i)
            load.wrong += i >= rows.size() || rows[i] != reference[i];
        } catch (const std::exception &e) {
          if (load.errors++ == 0) load.firstError = e.what();
        }
        if (first) ++started;
      }
    });
  }
  while (started < connections) std::this_thread::yield();
  const auto finish = [&] {
    done = true;
    for (std::thread &thread : threads) thread.join();
  };
  try {
    action();
  } catch (...) {
    finish();
    throw;
  }
  finish();
  Load total;
  for (const Load &load : seen) total.add(load);
  return total;
}

}  // namespace loosetype::test
