// SPDX-License-Identifier: Apache-2.0
// A client connection to the private server that the tests run against, which
// scripts/server.sh starts and names in LOOSETYPE_SOCKET, as the account it
// names in LOOSETYPE_SQL_USER.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <mysql.h>

namespace loosetype::test {

using Row = std::vector<std::optional<std::string>>;  // nothing for NULL

class Connection {
 public:
  Connection() : Connection(environment("LOOSETYPE_SOCKET"), environment("LOOSETYPE_SQL_USER")) {}

  // To the server listening on a Unix socket, as an account that the
  // socket's peer credentials prove, or that a password proves.
  Connection(const std::string &socket, const std::string &user,
             const std::optional<std::string> &password = std::nullopt)
      : mysql_(mysql_init(nullptr)) {
    const unsigned long packet = 64ul << 20;  // the hostile tests send megabytes
    mysql_options(mysql_, MYSQL_OPT_MAX_ALLOWED_PACKET, &packet);
    if (mysql_real_connect(mysql_, nullptr, user.c_str(), password ? password->c_str() : nullptr,
                           nullptr, 0, socket.c_str(), CLIENT_MULTI_STATEMENTS) == nullptr) {
      const std::string message = mysql_error(mysql_);
      mysql_close(mysql_);
      throw std::runtime_error("cannot connect to " + socket + ": " + message);
    }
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

  // The single row of a query (SHOW REPLICA STATUS and the like) by column
  // name; empty when the query answers no row.
  std::map<std::string, std::optional<std::string>> record(const std::string &sql) {
    if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) throw error();
    MYSQL_RES *result = mysql_store_result(mysql_);
    if (result == nullptr) throw error();
    std::map<std::string, std::optional<std::string>> named;
    if (MYSQL_ROW row = mysql_fetch_row(result)) {
      const unsigned long *lengths = mysql_fetch_lengths(result);
      MYSQL_FIELD *fields = mysql_fetch_fields(result);
      for (unsigned i = 0; i < mysql_num_fields(result); ++i)
        named[fields[i].name] =
            row[i] == nullptr ? std::optional<std::string>() : std::string(row[i], lengths[i]);
    }
    mysql_free_result(result);
    return named;
  }

 private:
  // A variable that scripts/server.sh run sets.
  static std::string environment(const char *name) {
    const char *value = std::getenv(name);
    if (value == nullptr)
      throw std::runtime_error(std::string(name) +
                               " is not set: run through scripts/server.sh run");
    return value;
  }
  std::runtime_error error() { return std::runtime_error(mysql_error(mysql_)); }
  MYSQL *mysql_;
};

// The statements of one of the project's SQL scripts as the command-line
// client sends them, for one multi-statement query: without the comment
// lines, which the server would otherwise keep in front of the statement
// (and in its logs), and without the client's own DELIMITER lines, which let
// a compound statement hold semicolons.
inline std::string sqlScript(const std::string &name) {
  std::ifstream file(std::string(LOOSETYPE_SOURCE_DIR) + "/sql/" + name);
  if (!file) throw std::runtime_error("cannot read sql/" + name);
  std::string statements, line, delimiter = ";";
  while (std::getline(file, line)) {
    const std::size_t text = line.find_first_not_of(' ');
    if (text != std::string::npos && line.compare(text, 2, "--") == 0) continue;
    if (line.rfind("DELIMITER ", 0) == 0) {
      delimiter = line.substr(10);
      continue;
    }
    if (delimiter != ";" && line.size() >= delimiter.size() &&
        line.compare(line.size() - delimiter.size(), delimiter.size(), delimiter) == 0)
      line.replace(line.size() - delimiter.size(), delimiter.size(), ";");
    statements += line + "\n";
  }
  return statements;
}

// What the server's own command-line client did with a script, as a DBA
// runs it: `client ARGS < sql/NAME`, through scripts/server.sh client.
struct ClientRun {
  int status;          // the client's exit status
  std::string output;  // what it printed, errors included
};

// Runs sql/name through the command-line client of the private server, with
// the given options (such as "--force shop"), first running the statements
// in before (such as a SET of a user variable, with no quote) in the same
// session.
inline ClientRun runScript(const std::string &name, const std::string &options = "",
                           const std::string &before = "") {
  const char *dir = std::getenv("LOOSETYPE_SERVER_DIR");
  if (dir == nullptr) throw std::runtime_error("LOOSETYPE_SERVER_DIR is not set");
  const std::string source = std::string(LOOSETYPE_SOURCE_DIR);
  const std::string first = before.empty() ? "" : "printf '%s;\\n' '" + before + "'; ";
  const std::string command = "{ " + first + "cat '" + source + "/sql/" + name + "'; } | '" +
                              source + "/scripts/server.sh' client '" + dir + "' " + options +
                              " 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run the client");
  ClientRun run{0, ""};
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Whether the server is MySQL rather than MariaDB, as it names itself: where
// the two answer differently, each is held to its own answer.
inline bool isMySql(Connection &sql) {
  return sql.value("SELECT VERSION()")->find("MariaDB") == std::string::npos;
}

// The names mysql.func lists for the library, in order: ALL_FUNCTIONS when
// every one is registered, "" for none.
inline std::string registered(Connection &sql) {
  return sql
      .value(
          "SELECT IFNULL(GROUP_CONCAT(name ORDER BY name), '') FROM mysql.func "
          "WHERE dl = 'loosetype.so'")
      .value_or("");
}
inline const std::string ALL_FUNCTIONS = LOOSETYPE_FUNCTIONS;
// How many there are.
inline const std::string FUNCTION_COUNT =
    std::to_string(std::count(ALL_FUNCTIONS.begin(), ALL_FUNCTIONS.end(), ',') + 1);
// What registered() answers once `name` alone is dropped.
inline std::string allFunctionsBut(const std::string &name) {
  std::string rest = "," + ALL_FUNCTIONS + ",";
  rest.erase(rest.find("," + name + ","), name.size() + 1);
  return rest.substr(1, rest.size() - 2);
}

// Whether the server that scripts/server.sh run started is MySQL, as its
// kind (LOOSETYPE_SERVER_KIND) says: for a test that has no connection at
// hand, where isMySql would need one.
inline bool mySqlKind() {
  const char *kind = std::getenv("LOOSETYPE_SERVER_KIND");
  return kind != nullptr && std::string(kind).rfind("mysql-", 0) == 0;
}

// The uninstall script for that server: MySQL runs no compound statement
// outside a stored program, so it has one of its own.
inline std::string uninstallScript() {
  return mySqlKind() ? "mysql/uninstall.sql" : "uninstall.sql";
}

// The server's process list: MySQL's in performance_schema.
inline std::string processList(Connection &sql) {
  return isMySql(sql) ? "performance_schema.processlist" : "information_schema.PROCESSLIST";
}

// Run first in a session, waits (up to 30 s) until no other client session is
// connected: the uninstall scripts refuse while one is, and a connection the
// tests have closed leaves the server's list a moment later. The procedure
// is the tests' own (defineUntilAlone), with the scripts' reading of a
// client session.
inline const char *const UNTIL_ALONE = "CALL loosetype_test.until_alone()";
inline void defineUntilAlone(Connection &sql) {
  const std::string list = processList(sql);
  sql.query("CREATE DATABASE IF NOT EXISTS loosetype_test");
  sql.query(
      "CREATE PROCEDURE IF NOT EXISTS loosetype_test.until_alone() BEGIN"
      " DECLARE deadline DATETIME(6) DEFAULT SYSDATE(6) + INTERVAL 30 SECOND;"
      " WHILE SYSDATE(6) < deadline AND EXISTS (SELECT 1 FROM " +
      list +
      " WHERE ID <> CONNECTION_ID() AND COMMAND NOT IN ('Daemon', 'Binlog Dump', 'Binlog Dump "
      "GTID') AND NOT (USER = 'system user' AND COALESCE(HOST, '') = '')"
      " AND NOT (COMMAND = 'Connect'"
      "          AND (INFO IS NULL OR INFO = 'Group replication applier module'))) DO"
      "   DO SLEEP(0.05);"
      " END WHILE;"
      " END");
}

// Uninstalls in this session, as the only client once the others have gone,
// with the README's override when anyway.
inline void uninstallAlone(Connection &sql, bool anyway = false) {
  sql.query(UNTIL_ALONE);
  if (anyway) sql.query("SET @loosetype_uninstall_anyway = 1");
  sql.query(sqlScript(uninstallScript()));
}

// A user's stored functions of two of the loadable functions' names, in the
// database loosetype_shop, which they make anew; a stored function can take
// such a name only while no loadable function holds it. stored() answers what
// they answer, called by their full names: "42 43" while both are there with
// their bodies, else the server's message.
inline void makeStoredFunctions(Connection &sql) {
  sql.query(
      "DROP DATABASE IF EXISTS loosetype_shop; CREATE DATABASE loosetype_shop;"
      "CREATE FUNCTION loosetype_shop.IsDate(x TEXT) RETURNS INT DETERMINISTIC RETURN 42;"
      "CREATE FUNCTION loosetype_shop.IsNumeric(x TEXT) RETURNS INT DETERMINISTIC RETURN 43");
}
inline std::string stored(Connection &sql) {
  const std::string call =
      "SELECT CONCAT_WS(' ', loosetype_shop.IsDate('x'), loosetype_shop.IsNumeric('x'))";
  if (const std::optional<std::string> failure = sql.failure(call)) return *failure;
  return sql.value(call).value_or("NULL");
}

// Registers the functions with sql/install.sql and makes the tests' database.
inline void prepareServer(Connection &sql) {
  sql.query(sqlScript("install.sql"));
  defineUntilAlone(sql);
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

// The error log of the server whose folder is dir.
inline std::string serverLog(const std::string &dir) {
  std::ifstream file(dir + "/error.log");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The private server's error log.
inline std::string serverLog() {
  const char *dir = std::getenv("LOOSETYPE_SERVER_DIR");
  return dir == nullptr ? "" : serverLog(std::string(dir));
}

}  // namespace loosetype::test
