// SPDX-License-Identifier: Apache-2.0
// The README's examples as the test's input: every row of its tables of calls
// and of each one-argument function's arguments (under its heading), and every SELECT in its SQL
// blocks that a comment line of answers follows, is run on the server and
// compared with the answer the README gives. A wrong answer written into the
// README fails here, naming its line.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/client.h"
#include "tests/support/functions.h"

namespace {

using namespace loosetype::test;

struct Example {
  int line;                          // in README.md
  std::string query;                 // a SELECT of one or more values
  std::vector<std::string> answers;  // one for each value, as the client prints it
};

// The code spans of a table cell or a line, `like this`, in order.
std::vector<std::string> codeSpans(const std::string &text) {
  std::vector<std::string> spans;
  for (std::size_t at = text.find('`'); at != std::string::npos; at = text.find('`', at)) {
    const std::size_t end = text.find('`', at + 1);
    if (end == std::string::npos) break;
    spans.push_back(text.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return spans;
}

// A table row's cells, without the outer bars.
std::vector<std::string> cells(const std::string &row) {
  std::vector<std::string> out;
  std::size_t from = 1;
  for (std::size_t bar = row.find('|', from); bar != std::string::npos; bar = row.find('|', from)) {
    std::string cell = row.substr(from, bar - from);
    cell.erase(0, cell.find_first_not_of(' '));
    cell.erase(cell.find_last_not_of(' ') + 1);
    out.push_back(cell);
    from = bar + 1;
  }
  return out;
}

// The README's answer for n calls: its code spans one for each call, or one
// answer for them all (a code span, or the cell's first word: 1, 0, NULL).
std::vector<std::string> answersFor(const std::string &cell, std::size_t n) {
  std::vector<std::string> spans = codeSpans(cell);
  if (spans.empty()) spans.push_back(cell.substr(0, cell.find(' ')));
  if (spans.size() == 1) spans.resize(n, spans[0]);
  return spans;
}

// Whether a heading names a function of one argument.
bool takesOneArgument(const std::string &heading) {
  for (const Function &f : FUNCTIONS)
    if (heading == f.name) return f.arity == 1;
  return false;
}

std::vector<Example> readmeExamples() {
  std::ifstream in(std::string(LOOSETYPE_SOURCE_DIR) + "/README.md");
  std::vector<Example> examples;
  std::string line, heading, table, sqlSelect;
  bool inSql = false;
  int selectLine = 0;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.rfind("```", 0) == 0) {
      inSql = !inSql && line == "```sql";
      sqlSelect.clear();
      continue;
    }
    if (inSql) {
      // SELECT ...; then -- a, b, 'c'
      if (line.rfind("SELECT ", 0) == 0 && line.back() == ';') {
        sqlSelect = line.substr(0, line.size() - 1);
        selectLine = number;
      } else if (!sqlSelect.empty() && line.rfind("-- ", 0) == 0) {
        std::vector<std::string> answers;
        std::string rest = line.substr(3) + ",";
        for (std::size_t comma; (comma = rest.find(", ")) != std::string::npos ||
                                (comma = rest.find(',')) != std::string::npos;) {
          std::string answer = rest.substr(0, comma);
          if (answer.size() >= 2 && answer.front() == '\'')
            answer = answer.substr(1, answer.size() - 2);
          answers.push_back(answer);
          rest.erase(0, comma + (rest[comma + 1] == ' ' ? 2 : 1));
        }
        examples.push_back({selectLine, sqlSelect, answers});
        sqlSelect.clear();
      }
      continue;
    }
    if (line.rfind("### ", 0) == 0) heading = line.substr(4);
    if (line.rfind("|", 0) != 0) {
      table.clear();
      continue;
    }
    const std::vector<std::string> row = cells(line);
    if (table.empty()) {
      table = row.size() == 2 ? row[0] : "other";
      continue;
    }
    if (row.size() != 2 || row[0].rfind("---", 0) == 0) continue;
    // The examples are the code spans after a row's last ": ", or all of its
    // code spans when none follows it (then what follows says what they are).
    const std::size_t colon = row[0].rfind(": ");
    std::vector<std::string> spans =
        colon == std::string::npos ? std::vector<std::string>{} : codeSpans(row[0].substr(colon));
    if (spans.empty()) spans = codeSpans(row[0]);
    std::vector<std::string> calls;
    if (table == "call") {
      calls = spans;
    } else if (table == "argument" && takesOneArgument(heading)) {
      // A row of texts or of integers, each one argument to the heading's function.
      const bool integers = row[0].rfind("integer", 0) == 0;
      for (const std::string &value : spans)
        calls.push_back(heading + "(" + (integers ? value : "'" + value + "'") + ")");
    }
    if (calls.empty()) continue;
    const std::vector<std::string> answers = answersFor(row[1], calls.size());
    std::string query = "SELECT ";
    for (std::size_t i = 0; i < calls.size(); ++i) query += (i ? ", " : "") + calls[i];
    examples.push_back({number, query, answers});
  }
  return examples;
}

TEST(Readme, EveryExampleAnswersAsTheReadmeSays) {
  Connection sql;
  prepareServer(sql);
  const std::vector<Example> examples = readmeExamples();
  ASSERT_FALSE(examples.empty()) << "no example read from README.md";
  for (const Example &example : examples) {
    SCOPED_TRACE("README.md:" + std::to_string(example.line) + ": " + example.query);
    const std::vector<Row> rows = sql.query(example.query);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), example.answers.size())
        << "the README gives another count of answers";
    for (std::size_t i = 0; i < example.answers.size(); ++i)
      EXPECT_EQ(rows[0][i].value_or("NULL"), example.answers[i]) << "value " << i + 1;
  }
  std::cout << examples.size() << " examples from README.md\n";
}

// Each function has its section, and examples there that the test runs.
class ReadmeSection : public testing::TestWithParam<Function> {};

TEST_P(ReadmeSection, HoldsExamplesOfTheFunction) {
  const Function &f = GetParam();
  std::ifstream in(std::string(LOOSETYPE_SOURCE_DIR) + "/README.md");
  std::string line;
  int section = 0;
  for (int number = 1; std::getline(in, line) && section == 0; ++number)
    if (line == std::string("### ") + f.name) section = number;
  ASSERT_NE(section, 0) << "README.md has no section ### " << f.name;
  int examples = 0;
  for (const Example &example : readmeExamples())
    examples += example.line > section &&
                example.query.find(std::string(f.name) + "(") != std::string::npos;
  EXPECT_GT(examples, 0) << "no example after ### " << f.name << " calls it";
}

INSTANTIATE_TEST_SUITE_P(Functions, ReadmeSection, testing::ValuesIn(FUNCTIONS), FunctionName());

// The README's lines from a heading (or the top, for an empty one) to the
// next heading.
std::vector<std::string> readmeSection(const std::string &heading) {
  std::ifstream in(std::string(LOOSETYPE_SOURCE_DIR) + "/README.md");
  std::vector<std::string> lines;
  std::string line;
  bool inside = heading.empty();
  while (std::getline(in, line)) {
    const bool isHeading = line.rfind("#", 0) == 0 && line.find("# ") != std::string::npos;
    if (isHeading && inside && !lines.empty()) break;
    if (isHeading) inside = inside || line.substr(line.find("# ") + 2) == heading;
    if (inside) lines.push_back(line);
  }
  return lines;
}

std::string joined(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) text += (text.empty() ? "" : " ") + line;
  return text;
}

const char *const RETURNS[] = {"INTEGER", "REAL", "STRING"};

// Where the README names the functions outside their own sections, it names
// every function of cmake/Functions.cmake and no other.
TEST(ReadmeNames, TheOpeningListHasEachFunctionWithItsArguments) {
  std::vector<std::string> listed, expected;
  for (const std::string &line : readmeSection("")) {
    if (line.rfind("- `", 0) != 0 || line.find('(') == std::string::npos) continue;
    const std::string call = codeSpans(line)[0];
    const std::string arguments = call.substr(call.find('(') + 1);
    std::size_t arity = arguments.rfind(')', 0) == 0 ? 0 : 1;
    for (char c : arguments) arity += c == ',';
    listed.push_back(call.substr(0, call.find('(')) + "/" + std::to_string(arity));
  }
  for (const Function &f : FUNCTIONS) expected.push_back(f.name + ("/" + std::to_string(f.arity)));
  EXPECT_EQ(listed, expected) << "README.md's opening list: name/number of arguments";
}

TEST(ReadmeNames, RegisterNamesEachFunctionWithWhatItReturns) {
  // "`IsDate` and `IsNumeric` RETURNS INTEGER, `ymdToDate` RETURNS STRING":
  // each name in a code span before the RETURNS that types it.
  const std::string text = joined(readmeSection("Register"));
  std::vector<std::string> named, pending, expected;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t span = text.find('`', at), returns = text.find("RETURNS ", at);
    if (returns != std::string::npos && (span == std::string::npos || returns < span)) {
      const std::string type =
          text.substr(returns + 8, text.find_first_of(" ,.)`", returns + 8) - returns - 8);
      for (const std::string &name : pending) named.push_back(name + " " + type);
      pending.clear();
      at = returns + 8;
    } else if (span != std::string::npos) {
      const std::size_t end = text.find('`', span + 1);
      const std::string code = text.substr(span + 1, end - span - 1);
      for (const Function &f : FUNCTIONS)
        if (code == f.name) pending.push_back(code);
      at = end + 1;
    } else {
      break;
    }
  }
  for (const Function &f : FUNCTIONS)
    expected.push_back(f.name + (" " + std::string(RETURNS[static_cast<int>(f.returns)])));
  std::sort(named.begin(), named.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(named, expected) << "README.md's Register: each function's name and RETURNS";
}

TEST(ReadmeNames, AfterACrashListsTheRegisteredNames) {
  // The names as mysql.func lists them, in its order.
  std::string listed;
  for (const std::string &line : readmeSection("After a crash"))
    if (line.rfind("SELECT name FROM mysql.func", 0) == 0 && line.find("-- ") != std::string::npos)
      listed = line.substr(line.find("-- ") + 3);
  std::string expected;
  for (const char c : std::string(LOOSETYPE_FUNCTIONS))
    expected += c == ',' ? ", " : std::string(1, c);
  EXPECT_EQ(listed, expected) << "README.md's After a crash: the comment after its SELECT";
}

}  // namespace
