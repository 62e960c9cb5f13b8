// A client connection to the private server that the tests run against, which
// scripts/server.sh starts and names in LOOSETYPE_SOCKET, as the account it
// names in LOOSETYPE_SQL_USER.
#pragma once

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <mysql.h>

namespace loosetype::test {

using Row = std::vector<std::optional<std::string>>;  // nothing for NULL

class Connection {
 public:
  Connection() : mysql_(mysql_init(nullptr)) {
    const char *socket = std::getenv("LOOSETYPE_SOCKET");
    const char *user = std::getenv("LOOSETYPE_SQL_USER");
    if (socket == nullptr || user == nullptr)
      throw std::runtime_error(
          "LOOSETYPE_SOCKET or LOOSETYPE_SQL_USER is not set: run through scripts/server.sh run");
    const unsigned long packet = 64ul << 20;  // the hostile tests send megabytes
    mysql_options(mysql_, MYSQL_OPT_MAX_ALLOWED_PACKET, &packet);
    if (mysql_real_connect(mysql_, nullptr, user, nullptr, nullptr, 0, socket,
                           CLIENT_MULTI_STATEMENTS) == nullptr)
      throw std::runtime_error(std::string("cannot connect to ") + socket + ": " +
                               mysql_error(mysql_));
  }
  ~Connection() { mysql_close(mysql_); }
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;

  // Runs one or more statements; answers the rows of the last result set.
  // A failing statement throws with the server's message.
  std::vector<Row> query(const std::string &sql) {
    if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) throw error();
    std::vector<Row> rows;
    do {
      MYSQL_RES *result = mysql_store_result(mysql_);
      if (result != nullptr) {
        rows.clear();
        const unsigned columns = mysql_num_fields(result);
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
          const unsigned long *lengths = mysql_fetch_lengths(result);
          Row values;
          for (unsigned i = 0; i < columns; ++i) {
            if (row[i] == nullptr)
              values.emplace_back();
            else
              values.emplace_back(std::string(row[i], lengths[i]));
          }
          rows.push_back(std::move(values));
        }
        mysql_free_result(result);
      } else if (mysql_field_count(mysql_) != 0) {
        throw error();
      }
      const int next = mysql_next_result(mysql_);
      if (next > 0) throw error();
      if (next < 0) break;
    } while (true);
    return rows;
  }

  // The single value of a one-row, one-column query.
  std::optional<std::string> value(const std::string &sql) {
    const std::vector<Row> rows = query(sql);
    if (rows.size() != 1 || rows[0].size() != 1)
      throw std::runtime_error("not a single value: " + sql);
    return rows[0][0];
  }

  // The message with which a statement fails, or nothing when it succeeds.
  std::optional<std::string> failure(const std::string &sql) {
    try {
      query(sql);
    } catch (const std::runtime_error &e) {
      return std::string(e.what());
    }
    return std::nullopt;
  }

  bool alive() { return mysql_ping(mysql_) == 0; }

 private:
  std::runtime_error error() { return std::runtime_error(mysql_error(mysql_)); }
  MYSQL *mysql_;
};

// The text of one of the project's SQL scripts.
inline std::string sqlScript(const std::string &name) {
  std::ifstream file(std::string(LOOSETYPE_SOURCE_DIR) + "/sql/" + name);
  if (!file) throw std::runtime_error("cannot read sql/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Registers the functions with sql/install.sql and makes the tests' database.
inline void prepareServer(Connection &sql) {
  sql.query(sqlScript("install.sql"));
  sql.query("CREATE DATABASE IF NOT EXISTS loosetype_test");
}

// A text as an SQL literal that carries any bytes unchanged.
inline std::string hexLiteral(const std::string &bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string literal = bytes.empty() ? "''" : "X'";
  if (bytes.empty()) return literal;
  for (unsigned char c : bytes) {
    literal += digits[c >> 4];
    literal += digits[c & 15];
  }
  return literal + "'";
}

// The private server's error log.
inline std::string serverLog() {
  const char *dir = std::getenv("LOOSETYPE_SERVER_DIR");
  if (dir == nullptr) return "";
  std::ifstream file(std::string(dir) + "/error.log");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace loosetype::test
