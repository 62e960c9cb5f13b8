// SPDX-License-Identifier: Apache-2.0
// In the server: each function under SELECT BENCHMARK(N, expr) against its
// floor (a do-nothing loadable function of the same signature) and against the
// built-in expression a user would write instead; then table scans over a
// million generated rows against SUM(LENGTH(s)). Repetitions are short and
// interleaved, and each ratio is the median of the rounds' ratios, since the
// machine is shared and its speed changes from one moment to the next.
// Run through scripts/bench.sh, which starts the private server.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/client.h"

namespace {

using loosetype::test::Connection;

// One row of the table: an expression of the function, of its floor and of
// the built-in alternative, each making `calls` calls per evaluation.
struct Contest {
  std::string function, input, mine, floor, builtin;
  int calls;
};

// A function's single arguments, each in a user variable so that nothing is
// folded into a constant, and the mix of all of them. For a STRING function
// the answers' lengths are summed; the floor and the built-in pay the same.
struct Function {
  std::string name, floor, builtin;  // the built-in with $ for the arguments
  bool answersText;
  std::vector<std::pair<std::string, std::string>> inputs;  // shown, variables
};

// Takes a pattern with $ for all the arguments, or $1, $2, $3 for one, and
// the arguments, parted by ", "; answers the expression.
std::string fill(const std::string &pattern, const std::string &arguments) {
  std::vector<std::string> each;
  for (std::size_t from = 0;;) {
    const std::size_t comma = arguments.find(", ", from);
    each.push_back(arguments.substr(from, comma - from));
    if (comma == std::string::npos) break;
    from = comma + 2;
  }
  std::string e;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '$') {
      e += pattern[i];
    } else if (i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
      e += each.at(static_cast<std::size_t>(pattern[++i] - '1'));
    } else {
      e += arguments;
    }
  }
  return e;
}

std::vector<Contest> contestsOf(const Function &f) {
  std::vector<Contest> contests;
  auto call = [&](const std::string &pattern, const std::string &vars) {
    const std::string e = fill(pattern, vars);
    return f.answersText ? "LENGTH(" + e + ")" : "(" + e + ")";
  };
  std::string mine, floor, builtin, shown;
  for (const auto &[input, vars] : f.inputs) {
    contests.push_back({f.name, input, call(f.name + "($)", vars), call(f.floor + "($)", vars),
                        call(f.builtin, vars), 1});
    const std::string plus = mine.empty() ? "" : " + ";
    mine += plus + contests.back().mine;
    floor += plus + contests.back().floor;
    builtin += plus + contests.back().builtin;
  }
  contests.push_back({f.name, "the mix of these " + std::to_string(f.inputs.size()), mine, floor,
                      builtin, static_cast<int>(f.inputs.size())});
  return contests;
}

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
// each query's times in seconds, one a round.
std::vector<std::vector<double>> interleaved(Connection &sql,
                                             const std::vector<std::string> &queries, int rounds) {
  std::vector<std::vector<double>> times(queries.size());
  for (int round = 0; round < rounds; ++round)
    for (std::size_t q = 0; q < queries.size(); ++q) times[q].push_back(seconds(sql, queries[q]));
  return times;
}

// Takes two queries' times, run side by side in each round; answers the
// median of their ratios. A slow spell of the machine slows both of a pair.
double pairedRatio(const std::vector<double> &a, const std::vector<double> &b) {
  std::vector<double> ratios;
  for (std::size_t r = 0; r < a.size(); ++r) ratios.push_back(a[r] / b[r]);
  return median(ratios);
}

const char *verdict(bool met) { return met ? "yes" : "NO"; }

}  // namespace

int main(int argc, char **argv) {
  const long calls = argc > 1 ? std::atol(argv[1]) : 500000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 31;
  const long rows = argc > 3 ? std::atol(argv[3]) : 1000000;
  Connection sql;
  sql.query(loosetype::test::sqlScript("install.sql"));
  sql.query(
      "DROP FUNCTION IF EXISTS floorInteger; DROP FUNCTION IF EXISTS floorString;"
      "CREATE FUNCTION floorInteger RETURNS INTEGER SONAME 'loosetype_floor.so';"
      "CREATE FUNCTION floorString RETURNS STRING SONAME 'loosetype_floor.so';"
      "SET @d1 = '2023-12-25', @d2 = '12/25/23', @d3 = '2023-02-29', @d4 = 'not a date',"
      "    @n1 = '42', @n2 = '12.50', @n3 = ' -1.5e3 ', @n4 = 'n/a',"
      "    @y1 = 2023, @m1 = 1, @e1 = 5, @y2 = '2023', @m2 = '12', @e2 = '25',"
      "    @y3 = 23, @m3 = '7', @e3 = 4, @y4 = ' 99', @m4 = '11 ', @e4 = '30'");

  const std::vector<Function> functions = {
      {"IsDate",
       "floorInteger",
       "STR_TO_DATE($, '%Y-%m-%d') IS NOT NULL",
       false,
       {{"'2023-12-25'", "@d1"},
        {"'12/25/23'", "@d2"},
        {"'2023-02-29'", "@d3"},
        {"'not a date'", "@d4"}}},
      {"IsNumeric",
       "floorInteger",
       "$ REGEXP '^[[:space:]]*[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?"
       "[[:space:]]*$'",
       false,
       {{"'42'", "@n1"}, {"'12.50'", "@n2"}, {"' -1.5e3 '", "@n3"}, {"'n/a'", "@n4"}}},
      {"ymdToDate",
       "floorString",
       "CONCAT(LPAD(TRIM($1), 4, '0'), '-', LPAD(TRIM($2), 2, '0'), '-', LPAD(TRIM($3), 2, '0'))",
       true,
       {{"2023, 1, 5", "@y1, @m1, @e1"},
        {"'2023', '12', '25'", "@y2, @m2, @e2"},
        {"23, '7', 4", "@y3, @m3, @e3"},
        {"' 99', '11 ', '30'", "@y4, @m4, @e4"}}},
  };
  std::vector<Contest> contests;
  for (const Function &f : functions)
    for (Contest &c : contestsOf(f)) contests.push_back(std::move(c));
  std::vector<std::string> queries;
  const std::string loop = "SELECT BENCHMARK(" + std::to_string(calls) + ", ";
  for (const Contest &c : contests)
    for (const std::string *e : {&c.mine, &c.floor, &c.builtin}) queries.push_back(loop + *e + ")");
  const std::vector<std::vector<double>> t = interleaved(sql, queries, rounds);

  std::printf(
      "BENCHMARK(%ld, expr), %d interleaved rounds: median ns per call, and the "
      "median of each round's ratio\n\n",
      calls, rounds);
  std::printf(
      "| function | argument | floor | function | built-in | function / floor | "
      "function / built-in | within 1.5x floor and 0.5x built-in |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (std::size_t i = 0; i < contests.size(); ++i) {
    const double per = 1e9 / static_cast<double>(calls) / contests[i].calls;
    const std::vector<double> &mine = t[3 * i], &floor = t[3 * i + 1], &builtin = t[3 * i + 2];
    const double toFloor = pairedRatio(mine, floor), toBuiltin = pairedRatio(mine, builtin);
    std::printf("| %s | %s | %.1f | %.1f | %.1f | %.2f | %.2f | %s |\n",
                contests[i].function.c_str(), contests[i].input.c_str(), median(floor) * per,
                median(mine) * per, median(builtin) * per, toFloor, toBuiltin,
                verdict(toFloor <= 1.5 && toBuiltin <= 0.5));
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
  const std::vector<std::vector<double>> st = interleaved(sql, scanQueries, rounds);
  std::printf(
      "\nTable scan of %ld rows, %d interleaved rounds: median ms, and the median of "
      "each round's ratio\n\n",
      rows, rounds);
  std::printf("| query | ms | / SUM(LENGTH(s)) |\n|---|---|---|\n");
  for (std::size_t i = 0; i < scans.size(); ++i)
    std::printf("| %s | %.1f | %.2f |\n", scans[i].first, median(st[i]) * 1e3,
                pairedRatio(st[i], st[0]));
  return 0;
}
