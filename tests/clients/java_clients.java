// SPDX-License-Identifier: Apache-2.0
// The functions called as Java programs call them, through JDBC with
// MariaDB Connector/J: each case is a call as a user writes it and the answer
// the connector hands back, with its Java class. With useServerPrepStmts=false,
// the default, the connector writes each value into the statement's text (a
// BigDecimal as its digits, a double as 2.0231225E7); with true it binds each
// as its own type (a BigDecimal as DECIMAL), and reads the answers in the
// binary protocol, where getDate() misreads ymdToDate's bytes. The server is
// the one that scripts/server.sh run names in LOOSETYPE_SOCKET and
// LOOSETYPE_SQL_USER, with the functions registered. Run by the java
// launcher as a single source file, with the connector and JNA, through
// which it reaches a Unix socket, on the class path.
import java.math.BigDecimal;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.time.LocalDate;
import java.time.LocalDateTime;
import java.util.ArrayList;
import java.util.List;

public class JavaClients {
  static final String DATE_CALL = "SELECT IsDate(?), ymdToDate(?, ?, ?)";
  static final String CHRISTMAS = "Long 1, byte[] 2023-12-25";
  static final String REFUSED = "Long 0, null";
  // Selected beside a call, the text of the statement as the server received it.
  static final String RECEIVED =
      "INFO FROM information_schema.PROCESSLIST WHERE ID = CONNECTION_ID()";

  interface Binder {
    void bind(PreparedStatement statement) throws SQLException;
  }

  interface Reader {
    String read(ResultSet row) throws SQLException;
  }

  interface Connected {
    void run(Connection connection) throws SQLException;
  }

  // A case whose answer on MySQL is another has it in onMysql; before, when
  // there is one, runs on the connection before the statement is prepared.
  record Case(String options, String what, String sql, Connected before, Binder binder,
              Reader reader, String expected, String onMysql) {
    Case(boolean serverPrepared, String what, String sql, Binder binder, Reader reader,
         String expected, String onMysql) {
      this("useServerPrepStmts=" + serverPrepared, what, sql, null, binder, reader, expected,
           onMysql);
    }
    Case(boolean serverPrepared, String what, String sql, Binder binder, Reader reader,
         String expected) {
      this(serverPrepared, what, sql, binder, reader, expected, expected);
    }
  }

  // Binds each of the statement's parameters through `set`, from 1 on.
  interface Setter<T> {
    void set(PreparedStatement statement, int place, T value) throws SQLException;
  }

  @SafeVarargs
  static <T> Binder each(Setter<T> set, T... values) {
    return statement -> {
      for (int i = 0; i < values.length; i++) set.set(statement, i + 1, values[i]);
    };
  }

  // A value as its class and its content: `Long 1`, `byte[] 2023-12-25`, `null`.
  static String describe(Object value) {
    if (value == null) return "null";
    if (value instanceof byte[] bytes) return "byte[] " + new String(bytes);
    return value.getClass().getSimpleName() + " " + value;
  }

  // The row's values through getObject(), described.
  static String objects(ResultSet row) throws SQLException {
    List<String> values = new ArrayList<>();
    for (int i = 1; i <= row.getMetaData().getColumnCount(); i++)
      values.add(describe(row.getObject(i)));
    return String.join(", ", values);
  }

  static final Binder NOTHING = statement -> {};

  static List<Case> cases() {
    List<Case> cases = new ArrayList<>();
    Binder ints = each(PreparedStatement::setInt, 20231225, 2023, 12, 25);
    Binder bytesAfterInt = statement -> {
      statement.setInt(1, 5);
      statement.executeQuery().close();
      statement.setBytes(1, "20231225".getBytes());
    };
    Reader getDate = row -> String.valueOf(row.getDate(1));
    for (boolean server : new boolean[] {false, true}) {
      cases.add(new Case(server, "setInt", DATE_CALL, ints, JavaClients::objects, CHRISTMAS));
      cases.add(new Case(server, "setString", DATE_CALL,
                         each(PreparedStatement::setString, "20231225", "2023", "12", "25"),
                         JavaClients::objects, CHRISTMAS));
      cases.add(new Case(server, "setDouble", DATE_CALL,
                         each(PreparedStatement::setDouble, 20231225.0, 2023.0, 12.0, 25.0),
                         JavaClients::objects, REFUSED));
      cases.add(new Case(server,
                         server ? "setBigDecimal: bound as DECIMAL"
                                : "setBigDecimal: written as its digits, an integer",
                         DATE_CALL,
                         each(PreparedStatement::setBigDecimal, new BigDecimal("20231225"),
                              new BigDecimal("2023"), new BigDecimal("12"), new BigDecimal("25")),
                         JavaClients::objects, server ? REFUSED : CHRISTMAS));
      LocalDateTime midnight = LocalDateTime.of(2023, 12, 25, 0, 0);
      if (!server) {
        Binder written = statement -> {
          statement.setBigDecimal(1, new BigDecimal("20231225"));
          statement.setDouble(2, 20231225.0);
          statement.setObject(3, midnight);
        };
        cases.add(new Case(false, "setBigDecimal, setDouble and a LocalDateTime, as written",
                           "SELECT IsDate(?), IsDate(?), IsDate(?), " + RECEIVED, written,
                           JavaClients::objects,
                           "Long 1, Long 0, Long 0, String SELECT IsDate(20231225),"
                               + " IsDate(2.0231225E7), IsDate('2023-12-25 00:00:00'), "
                               + RECEIVED));
      }
      cases.add(new Case(server, "setFloat(20231225f) holds 20231224, a date to CAST(? AS SIGNED)",
                         "SELECT CAST(? AS SIGNED), IsDate(CAST(? AS SIGNED))",
                         each(PreparedStatement::setFloat, 20231225f, 20231225f),
                         JavaClients::objects, "Long 20231224, Long 1"));
      cases.add(new Case(server, "setBoolean(true): 1",
                         "SELECT IsDate(?), IsNumeric(?), ymdToDate(?, ?, ?)",
                         each(PreparedStatement::setBoolean, true, true, true, true, true),
                         JavaClients::objects, "Long 0, Long 1, byte[] 2001-01-01"));
      // MySQL refuses the DATE that the connector binds (error 1835, malformed packet).
      LocalDate christmas = LocalDate.of(2023, 12, 25);
      Binder christmasDay = each(PreparedStatement::setObject, christmas, christmas, christmas);
      String castDay = "SELECT IsDate(?), CAST(? AS SIGNED), IsDate(CAST(? AS SIGNED))";
      cases.add(server ? new Case(true, "a LocalDate: bound as DATE, which CAST(? AS SIGNED) makes"
                                  + " 20231225", castDay, christmasDay, JavaClients::objects,
                                  "Long 1, Long 20231225, Long 1", "error 1835")
                       : new Case(false, "a LocalDate: written as the text '2023-12-25', which"
                                  + " CAST(? AS SIGNED) reads as 2023, with a warning",
                                  castDay, christmasDay,
                                  row -> objects(row) + ", warning "
                                      + row.getStatement().getWarnings().getErrorCode(),
                                  "Long 1, Long 2023, Long 0, warning 1292"));
      cases.add(new Case(server, "a LocalDateTime: a date and a time, which DATE(?) cures",
                         "SELECT IsDate(?), IsDate(DATE(?))",
                         each(PreparedStatement::setObject, midnight, midnight),
                         JavaClients::objects, "Long 0, Long 1"));
      // Server-prepared, the connector leaves the parameter's type as bound before:
      // MariaDB then reads a garbage integer, not the bytes sent; MySQL reads 20231225.
      cases.add(new Case(server,
                         server ? "setBytes after setInt on the same statement: not the bytes sent"
                                : "setBytes after setInt on the same statement",
                         "SELECT IsDate(?)", bytesAfterInt, JavaClients::objects,
                         server ? "Long 0" : "Long 1", "Long 1"));
      // The answers' classes, and ymdToDate's bytes read as a date.
      cases.add(new Case(server, "answers through getObject()",
                         "SELECT IsDate('2023-01-05'), ymdToDate(23, 1, 5),"
                             + " CONVERT(ymdToDate(23, 1, 5) USING utf8mb4),"
                             + " CAST(ymdToDate(23, 1, 5) AS DATE), ymdToDate(23, 0, 5)",
                         NOTHING, JavaClients::objects,
                         "Long 1, byte[] 2023-01-05, String 2023-01-05, Date 2023-01-05, null"));
      for (int[] day : new int[][] {{2023, 12, 25}, {2023, 1, 5}}) {
        String text = String.format("%d-%02d-%02d", day[0], day[1], day[2]);
        Binder parts = each(PreparedStatement::setInt, day[0], day[1], day[2]);
        String call = "SELECT ymdToDate(?, ?, ?)";
        cases.add(new Case(server, "getDate() of ymdToDate(" + text + ")", call, parts, getDate,
                           server ? "2342-03-23" : text));
        cases.add(new Case(server, "getString() of ymdToDate(" + text + ")", call, parts,
                           row -> row.getString(1), text));
        cases.add(new Case(server, "getObject(1, LocalDate.class) of ymdToDate(" + text + ")", call,
                           parts, row -> String.valueOf(row.getObject(1, LocalDate.class)), text));
      }
    }
    // The same text prepared again after a statement of it bound a double was
    // closed. Server-prepared, the connector keeps the server's statement for
    // the text (cachePrepStmts, on by default) and binds it again: MySQL then
    // keeps the DOUBLE for the text bound next, MariaDB does not.
    String twice = "SELECT IsDate(?), IsNumeric(?)";
    Connected doubleFirst = connection -> {
      try (PreparedStatement first = connection.prepareStatement(twice)) {
        first.setDouble(1, 20231225.0);
        first.setDouble(2, 20231225.0);
        first.executeQuery().close();
      }
    };
    Binder texts = each(PreparedStatement::setString, "20231225", "20231225");
    String cached = "useServerPrepStmts=true";
    String again = "setDouble, closed, the same text prepared again, setString";
    cases.add(new Case(cached, again + ": the server's statement kept", twice, doubleFirst,
                       texts, JavaClients::objects, "Long 1, Long 1", "Long 0, Long 1"));
    cases.add(new Case(cached + "&cachePrepStmts=false", again + ": a statement anew", twice,
                       doubleFirst, texts, JavaClients::objects, "Long 1, Long 1",
                       "Long 1, Long 1"));
    cases.add(new Case("useServerPrepStmts=false", again + ": written into the text", twice,
                       doubleFirst, texts, JavaClients::objects, "Long 1, Long 1",
                       "Long 1, Long 1"));
    String castText = "SELECT IsDate(CAST(? AS CHAR)), IsNumeric(?)";
    Connected castFirst = connection -> {
      try (PreparedStatement first = connection.prepareStatement(castText)) {
        first.setDouble(1, 20231225.0);
        first.setDouble(2, 20231225.0);
        first.executeQuery().close();
      }
    };
    cases.add(new Case(cached, again + ", under CAST(? AS CHAR)", castText, castFirst, texts,
                       JavaClients::objects, "Long 1, Long 1", "Long 1, Long 1"));
    return cases;
  }

  public static void main(String[] args) throws SQLException {
    String url = "jdbc:mariadb://localhost/?localSocket=" + System.getenv("LOOSETYPE_SOCKET")
                 + "&user=" + System.getenv("LOOSETYPE_SQL_USER");
    boolean mysql = System.getenv("LOOSETYPE_SERVER_KIND").startsWith("mysql");
    List<Case> cases = cases();
    int failures = 0;
    for (Case c : cases) {
      String options = c.options();
      try (Connection connection = DriverManager.getConnection(url + "&" + options)) {
        if (c.before() != null) c.before().run(connection);
        String got;
        try (PreparedStatement statement = connection.prepareStatement(c.sql())) {
          c.binder().bind(statement);
          try (ResultSet row = statement.executeQuery()) {
            row.next();
            got = c.reader().read(row);
          } catch (SQLException e) {
            got = "error " + e.getErrorCode();
          }
        }
        String client =
            "Connector/J " + connection.getMetaData().getDriverVersion() + " " + options;
        String expected = mysql ? c.onMysql() : c.expected();
        if (got.equals(expected)) {
          System.out.println("ok   " + client + ": " + c.what() + " -> " + got);
        } else {
          failures++;
          System.out.println("FAIL " + client + ": " + c.what() + ": " + c.sql() + " gave " + got
                             + ", expected " + expected);
        }
      }
    }
    System.out.printf("%d of %d cases as expected%n", cases.size() - failures, cases.size());
    System.exit(failures == 0 ? 0 : 1);
  }
}
