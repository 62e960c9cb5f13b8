// In the server: each function under SELECT BENCHMARK(N, expr) against its
// floor (a do-nothing loadable function of the same signature) and against the
// built-in expression a user would write instead; then table scans over a
// million generated rows against SUM(LENGTH(s)). Repetitions are interleaved
// and medians reported, since the machine is shared and absolute times drift.
// Run through scripts/bench.sh, which starts the private server.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/server/client.h"

namespace {

using loosetype::test::Connection;

struct Contest {
  const char *function, *input;
  std::string mine, floor, builtin;
};

double seconds(Connection &sql, const std::string &query) {
  const auto start = std::chrono::steady_clock::now();
  sql.query(query);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs each query once per round, in turn, for the given rounds; answers
// each query's median time in seconds.
std::vector<double> interleaved(Connection &sql, const std::vector<std::string> &queries,
                                int rounds) {
  std::vector<std::vector<double>> times(queries.size());
  for (int round = 0; round < rounds; ++round)
    for (std::size_t q = 0; q < queries.size(); ++q) times[q].push_back(seconds(sql, queries[q]));
  std::vector<double> medians;
  for (const auto &t : times) medians.push_back(median(t));
  return medians;
}

const char *verdict(bool met) { return met ? "yes" : "NO"; }

}  // namespace

int main(int argc, char **argv) {
  const long calls = argc > 1 ? std::atol(argv[1]) : 2000000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  const long rows = argc > 3 ? std::atol(argv[3]) : 1000000;
  Connection sql;
  sql.query(loosetype::test::sqlScript("install.sql"));
  sql.query(
      "DROP FUNCTION IF EXISTS floorInteger; DROP FUNCTION IF EXISTS floorString;"
      "CREATE FUNCTION floorInteger RETURNS INTEGER SONAME 'loosetype_floor.so';"
      "CREATE FUNCTION floorString RETURNS STRING SONAME 'loosetype_floor.so';"
      // User variables, so that no argument is folded into a constant.
      "SET @date = '2023-12-25', @number = ' -1.5e3 ', @y = 2023, @m = 1, @d = 5");

  const std::vector<Contest> contests = {
      {"IsDate", "'2023-12-25'", "IsDate(@date)", "floorInteger(@date)",
       "STR_TO_DATE(@date, '%Y-%m-%d') IS NOT NULL"},
      {"IsNumeric", "' -1.5e3 '", "IsNumeric(@number)", "floorInteger(@number)",
       "@number REGEXP '^[[:space:]]*[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?"
       "[[:space:]]*$'"},
      {"ymdToDate", "2023, 1, 5", "ymdToDate(@y, @m, @d)", "floorString(@y, @m, @d)",
       "CONCAT(LPAD(@y, 4, '0'), '-', LPAD(@m, 2, '0'), '-', LPAD(@d, 2, '0'))"},
  };
  std::vector<std::string> queries;
  const std::string loop = "SELECT BENCHMARK(" + std::to_string(calls) + ", ";
  for (const Contest &c : contests)
    for (const std::string *e : {&c.mine, &c.floor, &c.builtin}) queries.push_back(loop + *e + ")");
  const std::vector<double> t = interleaved(sql, queries, rounds);

  std::printf("BENCHMARK(%ld, expr), median of %d interleaved rounds, ns per call\n\n", calls,
              rounds);
  std::printf("| function | argument | floor | function | built-in | function / floor | "
              "function / built-in | within 1.5x floor and 0.5x built-in |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (std::size_t i = 0; i < contests.size(); ++i) {
    const double mine = t[3 * i] / calls * 1e9, floor = t[3 * i + 1] / calls * 1e9,
                 builtin = t[3 * i + 2] / calls * 1e9;
    std::printf("| %s | %s | %.1f | %.1f | %.1f | %.2f | %.2f | %s |\n", contests[i].function,
                contests[i].input, floor, mine, builtin, mine / floor, mine / builtin,
                verdict(mine / floor <= 1.5 && mine / builtin <= 0.5));
  }

  // A million rows of mixed texts and date parts.
  sql.query(
      "CREATE DATABASE IF NOT EXISTS loosetype_bench; USE loosetype_bench;"
      "CREATE OR REPLACE TABLE scan (s VARCHAR(40), y INT, m INT, d INT) ENGINE=InnoDB;"
      "INSERT INTO scan SELECT ELT(1 + seq % 8,"
      "   DATE_FORMAT('2000-01-01' + INTERVAL seq % 20000 DAY, '%Y-%m-%d'),"
      "   DATE_FORMAT('2000-01-01' + INTERVAL seq % 20000 DAY, '%m/%d/%y'),"
      "   DATE_FORMAT('2000-01-01' + INTERVAL seq % 20000 DAY, '%Y%m%d'),"
      "   CONCAT(seq % 10000, '.', seq % 97), CONCAT(' ', seq, ' '), CONCAT('-', seq % 77, 'e3'),"
      "   'n/a', CONCAT('2023-02-', seq % 40)),"
      " 1990 + seq % 40, 1 + seq % 12, 1 + seq % 28 FROM seq_1_to_" +
      std::to_string(rows));
  const std::vector<std::pair<const char *, std::string>> scans = {
      {"SUM(LENGTH(s))", "SELECT SUM(LENGTH(s)) FROM scan"},
      {"SUM(floorInteger(s))", "SELECT SUM(floorInteger(s)) FROM scan"},
      {"SUM(IsDate(s))", "SELECT SUM(IsDate(s)) FROM scan"},
      {"SUM(IsNumeric(s))", "SELECT SUM(IsNumeric(s)) FROM scan"},
      {"COUNT(floorString(y, m, d))", "SELECT COUNT(floorString(y, m, d)) FROM scan"},
      {"COUNT(ymdToDate(y, m, d))", "SELECT COUNT(ymdToDate(y, m, d)) FROM scan"},
  };
  std::vector<std::string> scanQueries;
  for (const auto &s : scans) scanQueries.push_back(s.second);
  interleaved(sql, scanQueries, 1);  // warm the buffer pool
  const std::vector<double> st = interleaved(sql, scanQueries, rounds);
  std::printf("\nTable scan of %ld rows, median of %d interleaved rounds\n\n", rows, rounds);
  std::printf("| query | ms | / SUM(LENGTH(s)) |\n|---|---|---|\n");
  for (std::size_t i = 0; i < scans.size(); ++i)
    std::printf("| %s | %.1f | %.2f |\n", scans[i].first, st[i] * 1e3, st[i] / st[0]);
  return 0;
}
