# SPDX-License-Identifier: Apache-2.0
# The functions called as R programs call them, through DBI with RMySQL:
# RMySQL binds no parameters, so a program writes its values into the
# statement's text with sqlInterpolate(). Each case is a value as R holds it,
# the text that sqlInterpolate writes for it and the answer RMySQL hands
# back, with its R class: a whole double is written as an integer, 1e15 as
# 1e+15, a fraction as a DECIMAL literal that CAST(... AS SIGNED) rounds.
# A date-time and the parameters dbGetQuery is given are the version's own
# (Debian 12 has RMySQL 0.10, Debian 13 0.11). The server is the one that
# scripts/server.sh run names in LOOSETYPE_SOCKET and LOOSETYPE_SQL_USER, with
# the functions registered.
suppressPackageStartupMessages(library(RMySQL))

connection <- dbConnect(MySQL(), unix.socket = Sys.getenv("LOOSETYPE_SOCKET"),
                        user = Sys.getenv("LOOSETYPE_SQL_USER"))
client <- sprintf("RMySQL %s (DBI %s, R %s)", packageVersion("RMySQL"), packageVersion("DBI"),
                  getRversion())
since_0.11 <- packageVersion("RMySQL") >= "0.11"
mariadb <- grepl("MariaDB", dbGetQuery(connection, "SELECT VERSION()")[1, 1])

# A row's values as their classes and contents: `numeric 1`, `character 2023-01-05`, `NA`.
describe <- function(row) {
  paste(vapply(row, function(v) if (is.na(v)) "NA" else paste(class(v), v), ""), collapse = ", ")
}

christmas <- "numeric 1, character 2023-12-25"
refused <- "numeric 0, NA"
cases <- list(
  # list(what, the statement, its values, the text written, the answer)
  list("integer", "SELECT IsDate(?d), ymdToDate(?y, ?m, ?d2)",
       list(d = 20231225L, y = 2023L, m = 12L, d2 = 25L),
       "SELECT IsDate(20231225), ymdToDate(2023, 12, 25)", christmas),
  list("character", "SELECT IsDate(?d), ymdToDate(?y, ?m, ?d2)",
       list(d = "20231225", y = "2023", m = "12", d2 = "25"),
       "SELECT IsDate('20231225'), ymdToDate('2023', '12', '25')", christmas),
  list("a whole double: written as an integer", "SELECT IsDate(?d), ymdToDate(?y, ?m, ?d2)",
       list(d = 20231225, y = 2023, m = 12, d2 = 25),
       "SELECT IsDate(20231225), ymdToDate(2023, 12, 25)", christmas),
  list("1e15: written as 1e+15, floating point", "SELECT IsNumeric(?v), IsDate(?v)",
       list(v = 1e15), "SELECT IsNumeric(1e+15), IsDate(1e+15)", "numeric 1, numeric 0"),
  list("a fraction: a DECIMAL", "SELECT IsDate(?d), ymdToDate(?y, 12, 25)",
       list(d = 20231225.5, y = 2023.5), "SELECT IsDate(20231225.5), ymdToDate(2023.5, 12, 25)",
       refused),
  list("a fraction under CAST(? AS SIGNED): rounded, another day",
       paste("SELECT CAST(?d AS SIGNED), IsDate(CAST(?d AS SIGNED)),",
             "ymdToDate(2023, CAST(?m AS SIGNED), 25)"),
       list(d = 20231225.5, m = 12.5),
       paste("SELECT CAST(20231225.5 AS SIGNED), IsDate(CAST(20231225.5 AS SIGNED)),",
             "ymdToDate(2023, CAST(12.5 AS SIGNED), 25)"),
       "numeric 20231226, numeric 1, character 2023-13-25"),
  list("TRUE: written as 1", "SELECT IsDate(?v), IsNumeric(?v), ymdToDate(?v, ?v, ?v)",
       list(v = TRUE), "SELECT IsDate(1), IsNumeric(1), ymdToDate(1, 1, 1)",
       "numeric 0, numeric 1, character 2001-01-01"),
  list("a Date: written as its text", "SELECT IsDate(?v)", list(v = as.Date("2023-12-25")),
       "SELECT IsDate('2023-12-25')", "numeric 1"),
  if (!since_0.11)
    list("a POSIXct: written as '20231225000000', which DATE(?) cures",
         "SELECT IsDate(?v), IsDate(DATE(?v))", list(v = as.POSIXct("2023-12-25", tz = "UTC")),
         "SELECT IsDate('20231225000000'), IsDate(DATE('20231225000000'))", "numeric 0, numeric 1")
  else
    list("a POSIXct: written as '2023-12-25 00-00-00+0000', MariaDB's DATE(?) reads, MySQL's not",
         "SELECT IsDate(?v), IsDate(DATE(?v))", list(v = as.POSIXct("2023-12-25", tz = "UTC")),
         "SELECT IsDate('2023-12-25 00-00-00+0000'), IsDate(DATE('2023-12-25 00-00-00+0000'))",
         if (mariadb) "numeric 0, numeric 1" else "numeric 0, numeric 0"),
  list("a POSIXct made a Date: written as its date", "SELECT IsDate(?v)",
       list(v = as.Date(as.POSIXct("2023-12-25", tz = "UTC"))), "SELECT IsDate('2023-12-25')",
       "numeric 1"),
  list("answers: numeric, character for bytes, texts and DATEs, NA for NULL",
       paste("SELECT IsDate('2023-01-05'), ymdToDate(23, 1, 5),",
             "CONVERT(ymdToDate(23, 1, 5) USING utf8mb4), CAST(ymdToDate(23, 1, 5) AS DATE),",
             "ymdToDate(23, 0, 5)"),
       list(), NULL,
       "numeric 1, character 2023-01-05, character 2023-01-05, character 2023-01-05, NA")
)

failures <- 0
for (case in cases) {
  what <- case[[1]]
  written <- do.call(sqlInterpolate, c(list(connection, case[[2]]), case[[3]]))
  got <- describe(dbGetQuery(connection, written)[1, , drop = TRUE])
  if ((is.null(case[[4]]) || written == case[[4]]) && got == case[[5]]) {
    cat(sprintf("ok   %s: %s: %s -> %s\n", client, what, written, got))
  } else {
    failures <- failures + 1
    cat(sprintf("FAIL %s: %s: %s gave %s, expected %s -> %s\n", client, what, written, got,
                if (is.null(case[[4]])) case[[2]] else case[[4]], case[[5]]))
  }
}
# No binding: 0.10's dbGetQuery refuses parameters; 0.11's takes them and
# leaves them out, sending the ? to the server.
refusal <- tryCatch(dbGetQuery(connection, "SELECT IsDate(?)", params = list(20231225L)),
                    error = conditionMessage)
expected <- if (since_0.11) "could not run statement: You have an error in your SQL syntax" else
  "unused argument (params = list(20231225))"
if (is.character(refusal) && startsWith(refusal, expected)) {
  cat(sprintf("ok   %s: dbGetQuery(params = ...) -> %s\n", client, refusal))
} else {
  failures <- failures + 1
  cat(sprintf("FAIL %s: dbGetQuery(params = ...) gave %s, expected %s\n", client,
              format(refusal), expected))
}
invisible(dbDisconnect(connection))
total <- length(cases) + 1
cat(sprintf("%d of %d cases as expected\n", total - failures, total))
quit(status = if (failures > 0) 1 else 0)
