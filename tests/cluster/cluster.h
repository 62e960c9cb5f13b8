// SPDX-License-Identifier: Apache-2.0
// The nodes of a set of servers that scripts/cluster.sh run started, in the
// folder it names in LOOSETYPE_CLUSTER_DIR: a folder for each node, holding
// its socket, its log and its own plugin directory.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/client.h"
#include "tests/support/functions.h"

extern char **environ;

namespace loosetype::test {

// A variable that scripts/cluster.sh run sets.
inline std::string clusterVariable(const char *name) {
  const char *value = std::getenv(name);
  if (value == nullptr)
    throw std::runtime_error(std::string(name) + " is not set: run through scripts/cluster.sh run");
  return value;
}

// The folder of a node: primary, replica, node1 to node3.
inline std::string nodeDir(const std::string &node) {
  return clusterVariable("LOOSETYPE_CLUSTER_DIR") + "/" + node;
}

// A new connection to a node.
inline std::unique_ptr<Connection> connect(const std::string &node) {
  return std::make_unique<Connection>(nodeDir(node) + "/mysqld.sock",
                                      clusterVariable("LOOSETYPE_SQL_USER"));
}

// Takes the node away from its library, as on a server where it was never
// put; the functions must not be registered on it then, or the server keeps
// the unlinked file loaded.
inline void removeLibrary(const std::string &node) {
  std::filesystem::remove(nodeDir(node) + "/plugin/loosetype.so");
}

// Puts the library, or another build of it, in the node's plugin directory
// as loosetype.so: a new file renamed over any old one.
inline void putLibrary(const std::string &node,
                       const std::string &build = clusterVariable("LOOSETYPE_LIBRARY")) {
  const std::string plugins = nodeDir(node) + "/plugin";
  std::filesystem::copy_file(build, plugins + "/.loosetype.so.new",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::rename(plugins + "/.loosetype.so.new", plugins + "/loosetype.so");
}

// Runs scripts/cluster.sh with the arguments after the cluster's folder
// ("stop-node", "node3"); throws when it fails.
inline void clusterScript(const std::string &command, const std::string &node) {
  const std::string script = std::string(LOOSETYPE_SOURCE_DIR) + "/scripts/cluster.sh";
  const std::string dir = clusterVariable("LOOSETYPE_CLUSTER_DIR");
  std::vector<char *> argv = {const_cast<char *>(script.c_str()),
                              const_cast<char *>(command.c_str()), const_cast<char *>(dir.c_str()),
                              const_cast<char *>(node.c_str()), nullptr};
  pid_t pid;
  int status = 0;
  if (posix_spawn(&pid, script.c_str(), nullptr, nullptr, argv.data(), environ) != 0 ||
      waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("scripts/cluster.sh " + command + " " + node + " failed");
}

// Removes the functions from the node as a DBA does: the project's uninstall
// script for its server through the server's own command-line client, in a
// session of its own with no current database, after the statements in
// before ("SET SESSION ...", with no quote). The script refuses while another
// client is connected, so the test's own connection to the node, held, is
// closed (and left so) and the session waits until the others have gone.
// Throws with what the client printed when it fails.
inline void uninstall(const std::string &node, std::unique_ptr<Connection> &held,
                      const std::string &before = "") {
  if (!held) held = connect(node);
  defineUntilAlone(*held);
  const std::string script = isMySql(*held) ? "mysql/uninstall.sql" : "uninstall.sql";
  held.reset();
  const std::string source = LOOSETYPE_SOURCE_DIR;
  const std::string first = "printf '%s;\\n' '" + std::string(UNTIL_ALONE) +
                            (before.empty() ? "" : "; " + before) + "'; ";
  const std::string command = "{ " + first + "cat '" + source + "/sql/" + script + "'; } | '" +
                              source + "/scripts/cluster.sh' client '" +
                              clusterVariable("LOOSETYPE_CLUSTER_DIR") + "' " + node + " 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run the client");
  std::string output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  if (pclose(pipe) != 0)
    throw std::runtime_error("sql/" + script + " failed on " + node + ": " + output);
}

// What the functions' sample calls answer on the node (ANSWERS), or the
// server's message when they cannot be called.
inline std::string calls(Connection &node) {
  try {
    return node.query("SELECT CONCAT_WS(' ', " + sampleCalls() + ")")[0][0].value_or("NULL");
  } catch (const std::runtime_error &e) {
    return e.what();
  }
}
inline const std::string ANSWERS = sampleAnswers();

// Polls until the condition holds; throws, naming what it waited for, when it
// has not held for a minute.
inline void waitFor(const std::string &what, const std::function<bool()> &condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) throw std::runtime_error("waited in vain: " + what);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// A source table of texts and date parts of every shape, and a table that the
// functions fill from it: INSERT ... SELECT, then UPDATE ... WHERE
// IsNumeric(...). Run on a primary or on one node of a cluster.
inline void writeWithTheFunctions(Connection &node, const std::string &database) {
  node.query("CREATE DATABASE " + database + "; USE " + database +
             ";"
             "CREATE TABLE source (id INT PRIMARY KEY, raw VARCHAR(40), y VARCHAR(8),"
             "  m VARCHAR(8), d VARCHAR(8));"
             "INSERT INTO source VALUES"
             "  (1, '2023-12-25', '2023', '12', '25'), (2, '12/25/23', '23', '1', '5'),"
             "  (3, '1-2-3', ' 23', '1 ', '5'), (4, '20231225', '-5', '1', '1'),"
             "  (5, '231225', '20231', '123', '456'), (6, '2023-02-29', 'abcd', 'ab', 'cd'),"
             "  (7, ' -1.5e3 ', '2023', '0', '5'), (8, 'inf', '', '1', '1'),"
             "  (9, '0x1A', NULL, '1', '1'), (10, '', '2023', '13', '45'),"
             "  (11, NULL, '1.5', '1', '1'), (12, '9999-12-31', '9999', '12', '31');"
             "CREATE TABLE cleaned (id INT PRIMARY KEY, y VARCHAR(8), m VARCHAR(8),"
             "  d VARCHAR(8), is_date BIGINT, is_number BIGINT, day VARCHAR(10));"
             "INSERT INTO cleaned SELECT id, y, m, d, IsDate(raw), IsNumeric(raw), NULL"
             "  FROM source;"
             "UPDATE cleaned SET day = ymdToDate(y, m, d) WHERE IsNumeric(y);");
}

// CHECKSUM TABLE of the table that writeWithTheFunctions fills.
inline std::string checksum(Connection &node, const std::string &database) {
  return node.query("CHECKSUM TABLE " + database + ".cleaned")[0][1].value_or("NULL");
}

// What the functions answered there: dates, numbers and days made, so that
// equal checksums are known to hold the functions' answers.
inline std::string answered(Connection &node, const std::string &database) {
  return node
      .value("SELECT CONCAT(SUM(is_date), '/', SUM(is_number), '/', COUNT(day)) FROM " + database +
             ".cleaned")
      .value_or("NULL");
}

}  // namespace loosetype::test
