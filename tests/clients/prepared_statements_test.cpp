// SPDX-License-Identifier: Apache-2.0
// The functions through the C API's prepared statements, as a C or C++
// program calls them: the buffer type a parameter is bound with is the type
// the function sees, so a number bound as MYSQL_TYPE_DOUBLE or NEWDECIMAL
// gets the neutral answers, whatever its value. And the types the answers
// come back as. The server is the one that scripts/server.sh run names in
// LOOSETYPE_SOCKET and LOOSETYPE_SQL_USER, with the functions registered.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mysql.h>

namespace {

using Answer = std::vector<std::optional<std::string>>;  // nothing for NULL

std::string environment(const char *name) {
  const char *value = std::getenv(name);
  if (value == nullptr) throw std::runtime_error(std::string(name) + " is not set");
  return value;
}

class Statement {
 public:
  explicit Statement(const std::string &sql) : mysql_(mysql_init(nullptr)) {
    if (mysql_real_connect(mysql_, nullptr, environment("LOOSETYPE_SQL_USER").c_str(), nullptr,
                           nullptr, 0, environment("LOOSETYPE_SOCKET").c_str(), 0) == nullptr)
      throw std::runtime_error(mysql_error(mysql_));
    stmt_ = mysql_stmt_init(mysql_);
    prepare(sql);
  }
  ~Statement() {
    mysql_stmt_close(stmt_);
    mysql_close(mysql_);
  }
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  void prepare(const std::string &sql) {
    if (mysql_stmt_prepare(stmt_, sql.data(), sql.size()) != 0)
      throw std::runtime_error(mysql_stmt_error(stmt_));
  }

  void reset() {
    if (mysql_stmt_reset(stmt_) != 0) throw std::runtime_error(mysql_stmt_error(stmt_));
  }

  // Binds every parameter as `type`, from its text: read as an integer for
  // the integer types and as a double for DOUBLE, sent as it is otherwise;
  // MYSQL_TYPE_NULL sends NULL, and so does `null` with any type.
  void bind(enum_field_types type, const std::vector<std::string> &texts, bool null = false) {
    static my_bool isNull = 1;
    integers_.assign(texts.size(), 0);
    tinies_.assign(texts.size(), 0);
    doubles_.assign(texts.size(), 0);
    texts_ = texts;
    std::vector<MYSQL_BIND> binds(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      MYSQL_BIND &b = binds[i];
      std::memset(&b, 0, sizeof b);
      b.buffer_type = type;
      if (null) b.is_null = &isNull;
      if (type == MYSQL_TYPE_NULL) {
      } else if (type == MYSQL_TYPE_TINY) {
        tinies_[i] = static_cast<signed char>(std::stoi(texts[i]));
        b.buffer = &tinies_[i];
      } else if (type == MYSQL_TYPE_LONGLONG) {
        integers_[i] = std::stoll(texts[i]);
        b.buffer = &integers_[i];
      } else if (type == MYSQL_TYPE_DOUBLE) {
        doubles_[i] = std::stod(texts[i]);
        b.buffer = &doubles_[i];
      } else {
        b.buffer = texts_[i].data();
        b.buffer_length = texts_[i].size();
      }
    }
    if (mysql_stmt_bind_param(stmt_, binds.data()) != 0)
      throw std::runtime_error(mysql_stmt_error(stmt_));
  }

  // The first row, each value fetched as text.
  Answer execute() {
    if (mysql_stmt_execute(stmt_) != 0) throw std::runtime_error(mysql_stmt_error(stmt_));
    const unsigned columns = mysql_stmt_field_count(stmt_);
    std::vector<MYSQL_BIND> binds(columns);
    std::vector<std::string> buffers(columns, std::string(64, '\0'));
    std::vector<unsigned long> lengths(columns);
    std::vector<my_bool> nulls(columns);
    for (unsigned i = 0; i < columns; ++i) {
      std::memset(&binds[i], 0, sizeof binds[i]);
      binds[i].buffer_type = MYSQL_TYPE_STRING;
      binds[i].buffer = buffers[i].data();
      binds[i].buffer_length = buffers[i].size();
      binds[i].length = &lengths[i];
      binds[i].is_null = &nulls[i];
    }
    if (mysql_stmt_bind_result(stmt_, binds.data()) != 0 || mysql_stmt_fetch(stmt_) != 0)
      throw std::runtime_error(mysql_stmt_error(stmt_));
    Answer row;
    for (unsigned i = 0; i < columns; ++i)
      row.push_back(nulls[i] ? std::nullopt : std::optional(buffers[i].substr(0, lengths[i])));
    mysql_stmt_free_result(stmt_);
    return row;
  }

  // The type and character set number of the answer's column.
  std::pair<enum_field_types, unsigned> answerType(unsigned column = 0) {
    MYSQL_RES *metadata = mysql_stmt_result_metadata(stmt_);
    const MYSQL_FIELD *field = mysql_fetch_field_direct(metadata, column);
    const std::pair<enum_field_types, unsigned> type{field->type, field->charsetnr};
    mysql_free_result(metadata);
    return type;
  }

 private:
  MYSQL *mysql_;
  MYSQL_STMT *stmt_;
  std::vector<long long> integers_;
  std::vector<signed char> tinies_;
  std::vector<double> doubles_;
  std::vector<std::string> texts_;
};

const char *const DATE_CALL = "SELECT IsDate(?), ymdToDate(?, ?, ?)";
const char *const CAST_CALL =
    "SELECT IsDate(CAST(? AS SIGNED)),"
    " ymdToDate(CAST(? AS SIGNED), CAST(? AS SIGNED), CAST(? AS SIGNED))";
const Answer CHRISTMAS{"1", "2023-12-25"};
const Answer REFUSED{"0", std::nullopt};

struct Binding {
  const char *what;
  const char *sql;
  enum_field_types type;
  std::vector<std::string> values;
  Answer answer;
};

TEST(PreparedStatements, TheBufferTypeIsTheTypeTheFunctionsSee) {
  const std::vector<std::string> parts{"20231225", "2023", "12", "25"};
  const std::vector<Binding> bindings = {
      {"LONGLONG", DATE_CALL, MYSQL_TYPE_LONGLONG, parts, CHRISTMAS},
      {"STRING", DATE_CALL, MYSQL_TYPE_STRING, parts, CHRISTMAS},
      {"DOUBLE", DATE_CALL, MYSQL_TYPE_DOUBLE, parts, REFUSED},
      {"NEWDECIMAL", DATE_CALL, MYSQL_TYPE_NEWDECIMAL, parts, REFUSED},
      {"DOUBLE under CAST(? AS SIGNED)", CAST_CALL, MYSQL_TYPE_DOUBLE, parts, CHRISTMAS},
      {"NEWDECIMAL under CAST(? AS SIGNED)",
       CAST_CALL,
       MYSQL_TYPE_NEWDECIMAL,
       {"20231225.0", "2023.0", "12.0", "25.0"},
       CHRISTMAS},
  };
  for (const Binding &b : bindings) {
    Statement statement(b.sql);
    statement.bind(b.type, b.values);
    EXPECT_EQ(statement.execute(), b.answer) << b.what;
  }
}

TEST(PreparedStatements, AnswersComeBackAsIntegersAndBytes) {
  const unsigned binary = 63;  // the binary character set's number
  struct Case {
    const char *sql;
    enum_field_types type;
    bool binary;
    const char *value;
  };
  const std::vector<Case> cases = {
      {"SELECT IsDate('2023-01-05')", MYSQL_TYPE_LONGLONG, true, "1"},
      {"SELECT IsNumeric('1.5')", MYSQL_TYPE_LONGLONG, true, "1"},
      {"SELECT ymdToDate(23, 1, 5)", MYSQL_TYPE_VAR_STRING, true, "2023-01-05"},
      {"SELECT CONVERT(ymdToDate(23, 1, 5) USING utf8mb4)", MYSQL_TYPE_VAR_STRING, false,
       "2023-01-05"},
      {"SELECT CAST(ymdToDate(23, 1, 5) AS DATE)", MYSQL_TYPE_DATE, true, "2023-01-05"},
  };
  for (const Case &c : cases) {
    Statement statement(c.sql);
    EXPECT_EQ(statement.execute(), Answer{c.value}) << c.sql;
    const auto [type, charset] = statement.answerType();
    EXPECT_EQ(type, c.type) << c.sql;
    EXPECT_EQ(charset == binary, c.binary) << c.sql << ": character set " << charset;
  }
}

// A statement executed again with other buffer types. MariaDB types each
// execution's parameters by their buffers. MySQL keeps the type an earlier
// execution's number gave a parameter for a later text that reads as a
// number (so "20231225" after a DOUBLE is a DOUBLE, "2023-12-25" is a text),
// until that parameter is bound otherwise (WhatEndsTheTypeMySQLKeeps below);
// mysql_stmt_reset() does not end it, a
// statement prepared again does, and CAST(? AS CHAR) in the statement's text
// makes every execution's argument a text.
TEST(PreparedStatements, AStatementExecutedAgainWithAnotherBufferType) {
  const bool mysql = std::string(environment("LOOSETYPE_SERVER_KIND")).rfind("mysql", 0) == 0;
  const std::string call = std::string(DATE_CALL) + ", ? AS echo";
  const std::vector<std::string> parts{"20231225", "2023", "12", "25", "20231225"};
  const std::vector<std::string> texts{"2023-12-25", "2023", "12", "25", "2023-12-25"};
  const Answer christmas{"1", "2023-12-25", "20231225"};
  const Answer refused{"0", std::nullopt, "20231225"};
  struct Step {
    const char *what;
    enum_field_types type;
    const std::vector<std::string> &values;
    Answer mariadb, mysql;
    bool mariadbEchoIsText, mysqlEchoIsText;  // `? AS echo` comes back a text
  };
  const std::vector<Step> steps = {
      {"DOUBLE first", MYSQL_TYPE_DOUBLE, parts, refused, refused, false, false},
      {"then STRING", MYSQL_TYPE_STRING, parts, christmas, refused, true, false},
      {"then STRING of a date's text",
       MYSQL_TYPE_STRING,
       texts,
       {"1", "2023-12-25", "2023-12-25"},
       {"1", std::nullopt, "2023-12-25"},
       true,
       true},
      {"then LONGLONG", MYSQL_TYPE_LONGLONG, parts, christmas, christmas, false, false},
      {"then STRING", MYSQL_TYPE_STRING, parts, christmas, christmas, true, false},
      {"then NEWDECIMAL", MYSQL_TYPE_NEWDECIMAL, parts, refused, refused, false, false},
      {"then STRING", MYSQL_TYPE_STRING, parts, christmas, refused, true, false},
  };
  Statement statement(call);
  for (const Step &s : steps) {
    statement.bind(s.type, s.values);
    EXPECT_EQ(statement.execute(), mysql ? s.mysql : s.mariadb) << s.what;
    const enum_field_types echo = statement.answerType(2).first;
    const bool text = echo == MYSQL_TYPE_STRING || echo == MYSQL_TYPE_VAR_STRING;
    EXPECT_EQ(text, mysql ? s.mysqlEchoIsText : s.mariadbEchoIsText) << s.what << ": " << echo;
  }

  statement.bind(MYSQL_TYPE_DOUBLE, parts);
  statement.execute();
  statement.reset();
  statement.bind(MYSQL_TYPE_STRING, parts);
  EXPECT_EQ(statement.execute(), mysql ? refused : christmas) << "STRING after DOUBLE and reset";

  statement.prepare(call);
  statement.bind(MYSQL_TYPE_STRING, parts);
  EXPECT_EQ(statement.execute(), christmas) << "STRING after DOUBLE, prepared again";

  Statement cast(
      "SELECT IsDate(CAST(? AS CHAR)),"
      " ymdToDate(CAST(? AS CHAR), CAST(? AS CHAR), CAST(? AS CHAR)), CAST(? AS CHAR)");
  cast.bind(MYSQL_TYPE_DOUBLE, parts);
  EXPECT_EQ(cast.execute(), christmas) << "DOUBLE under CAST(? AS CHAR): its digits, a text";
  cast.bind(MYSQL_TYPE_STRING, parts);
  EXPECT_EQ(cast.execute(), christmas) << "then STRING under CAST(? AS CHAR)";
}

// What comes between a DOUBLE and a text that reads as a number on one
// statement: on MySQL a NULL, a TINY (a client's boolean) or a text that is no
// number bound to a parameter ends the DOUBLE it kept, as a LONGLONG does;
// MariaDB types each execution by what is bound then.
TEST(PreparedStatements, WhatEndsTheTypeMySQLKeeps) {
  const bool mysql = std::string(environment("LOOSETYPE_SERVER_KIND")).rfind("mysql", 0) == 0;
  struct Between {
    const char *what;
    enum_field_types type;
    std::vector<std::string> values;
    bool null;
    Answer mysql;  // the text's answer; MariaDB's is always a date
  };
  const Answer date{"1", "20231225"};
  const Answer refused{"0", "20231225"};
  const std::vector<std::string> one(2, "1");
  const std::vector<Between> cases = {
      {"nothing", MYSQL_TYPE_DOUBLE, {"20231225", "20231225"}, false, refused},
      {"a NULL (MYSQL_TYPE_NULL)", MYSQL_TYPE_NULL, one, false, date},
      {"a NULL bound as DOUBLE (is_null)", MYSQL_TYPE_DOUBLE, one, true, date},
      {"a TINY 1, a boolean", MYSQL_TYPE_TINY, one, false, date},
      {"a text that is no number", MYSQL_TYPE_STRING, {"2023-12-25", "2023-12-25"}, false, date},
      {"a text that reads as a number", MYSQL_TYPE_STRING, {"2023", "2023"}, false, refused},
      {"a LONGLONG", MYSQL_TYPE_LONGLONG, one, false, date},
  };
  const std::vector<std::string> number{"20231225", "20231225"};
  for (const Between &c : cases) {
    Statement statement("SELECT IsDate(?), ? AS echo");
    statement.bind(MYSQL_TYPE_DOUBLE, number);
    statement.execute();
    statement.bind(c.type, c.values, c.null);
    statement.execute();
    statement.bind(MYSQL_TYPE_STRING, number);
    EXPECT_EQ(statement.execute(), mysql ? c.mysql : date) << "DOUBLE, " << c.what << ", STRING";
  }
}

}  // namespace
