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
    if (mysql_stmt_prepare(stmt_, sql.data(), sql.size()) != 0)
      throw std::runtime_error(mysql_stmt_error(stmt_));
  }
  ~Statement() {
    mysql_stmt_close(stmt_);
    mysql_close(mysql_);
  }
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  // Binds every parameter as `type`, from its text: read as an integer for
  // the integer types and as a double for DOUBLE, sent as it is otherwise.
  void bind(enum_field_types type, const std::vector<std::string> &texts) {
    integers_.assign(texts.size(), 0);
    doubles_.assign(texts.size(), 0);
    texts_ = texts;
    std::vector<MYSQL_BIND> binds(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      MYSQL_BIND &b = binds[i];
      std::memset(&b, 0, sizeof b);
      b.buffer_type = type;
      if (type == MYSQL_TYPE_LONGLONG) {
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

  // The type and character set number of the answer's first column.
  std::pair<enum_field_types, unsigned> answerType() {
    MYSQL_RES *metadata = mysql_stmt_result_metadata(stmt_);
    const MYSQL_FIELD *field = mysql_fetch_field(metadata);
    const std::pair<enum_field_types, unsigned> type{field->type, field->charsetnr};
    mysql_free_result(metadata);
    return type;
  }

 private:
  MYSQL *mysql_;
  MYSQL_STMT *stmt_;
  std::vector<long long> integers_;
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

}  // namespace
