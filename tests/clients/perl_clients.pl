#!/usr/bin/perl
# SPDX-License-Identifier: Apache-2.0
# The functions called as Perl programs call them, through DBI with
# DBD::MariaDB and DBD::mysql, preparing on the server or in the driver (the
# default). Prepared on the server, bind_param's SQL type is the type the
# functions see, so SQL_DOUBLE (and, with DBD::mysql, SQL_DECIMAL) gets the
# neutral answers, and DBD::MariaDB's SQL_INTEGER cuts a fraction off.
# Prepared in the driver, a whole number gets an integer's answers whatever
# its SQL type, and a fraction the neutral ones. A numeric SQL type refuses a
# text that is no number.
# The server is the one that scripts/server.sh run names in LOOSETYPE_SOCKET
# and LOOSETYPE_SQL_USER, with the functions registered.
use strict;
use warnings;
use DBI qw(:sql_types);

my $socket = $ENV{LOOSETYPE_SOCKET};
my $user = $ENV{LOOSETYPE_SQL_USER};
my $date_call = 'SELECT IsDate(?), ymdToDate(?, ?, ?)';
my $cast_call = 'SELECT IsDate(CAST(? AS SIGNED)),'
  . ' ymdToDate(CAST(? AS SIGNED), CAST(? AS SIGNED), CAST(? AS SIGNED))';
my $parts = [20231225, 2023, 12, 25];
my $fractions = [20231224.9, 2023, 12, 24.9];
my $texts = ['2023-12-25', '2023', '12', '25'];
my $christmas = '1, 2023-12-25';
my $refused = '0, NULL';
my $not_numeric = "error: Binding non-numeric field 1, value '2023-12-25' as a numeric!";

# [driver, its options' prefix, prepared on the server, SQL type, its name,
#  values, call, answer]
my @cases = (
  ['MariaDB', 'mariadb', 1, SQL_INTEGER, 'SQL_INTEGER', $parts, $date_call, $christmas],
  ['MariaDB', 'mariadb', 1, SQL_INTEGER, 'SQL_INTEGER of fractions: cut to another day',
   $fractions, $date_call, '1, 2023-12-24'],
  ['MariaDB', 'mariadb', 1, SQL_INTEGER, "SQL_INTEGER of a date's text", $texts, $date_call,
   $not_numeric],
  ['MariaDB', 'mariadb', 1, SQL_VARCHAR, 'SQL_VARCHAR', $parts, $date_call, $christmas],
  ['MariaDB', 'mariadb', 1, SQL_DECIMAL, 'SQL_DECIMAL', $parts, $date_call, $christmas],
  ['MariaDB', 'mariadb', 1, SQL_DOUBLE, 'SQL_DOUBLE', $parts, $date_call, $refused],
  ['MariaDB', 'mariadb', 1, SQL_DOUBLE, 'SQL_DOUBLE under CAST(? AS SIGNED)', $parts, $cast_call,
   $christmas],
  ['MariaDB', 'mariadb', 0, SQL_INTEGER, 'SQL_INTEGER', $parts, $date_call, $christmas],
  ['MariaDB', 'mariadb', 0, SQL_INTEGER, 'SQL_INTEGER of fractions: not cut',
   $fractions, $date_call, $refused],
  ['MariaDB', 'mariadb', 0, SQL_DOUBLE, 'SQL_DOUBLE of whole numbers', $parts, $date_call,
   $christmas],
  ['MariaDB', 'mariadb', 0, SQL_DECIMAL, 'SQL_DECIMAL of whole numbers', $parts, $date_call,
   $christmas],
  ['MariaDB', 'mariadb', 0, SQL_VARCHAR, 'SQL_VARCHAR', $texts, $date_call, $christmas],
  ['mysql', 'mysql', 1, SQL_INTEGER, 'SQL_INTEGER', $parts, $date_call, $christmas],
  ['mysql', 'mysql', 1, SQL_INTEGER, 'SQL_INTEGER of fractions', $fractions, $date_call,
   $refused],
  ['mysql', 'mysql', 1, SQL_VARCHAR, 'SQL_VARCHAR', $parts, $date_call, $christmas],
  ['mysql', 'mysql', 1, SQL_DECIMAL, 'SQL_DECIMAL', $parts, $date_call, $refused],
  ['mysql', 'mysql', 1, SQL_DOUBLE, 'SQL_DOUBLE', $parts, $date_call, $refused],
  ['mysql', 'mysql', 1, SQL_DECIMAL, 'SQL_DECIMAL under CAST(? AS SIGNED)', $parts, $cast_call,
   $christmas],
  ['mysql', 'mysql', 0, SQL_INTEGER, 'SQL_INTEGER', $parts, $date_call, $christmas],
  ['mysql', 'mysql', 0, SQL_VARCHAR, 'SQL_VARCHAR', $texts, $date_call, $christmas],
  ['mysql', 'mysql', 0, SQL_DOUBLE, 'SQL_DOUBLE of whole numbers', $parts, $date_call,
   $christmas],
  ['mysql', 'mysql', 0, SQL_DECIMAL, 'SQL_DECIMAL of whole numbers', $parts, $date_call,
   $christmas],
  ['mysql', 'mysql', 0, SQL_INTEGER, 'SQL_INTEGER of fractions: not cut', $fractions,
   $date_call, $refused],
);

# The first row's values joined, or the error that stopped the call.
sub answer {
  my ($dbh, $sql, $type, $values) = @_;
  my $statement = $dbh->prepare($sql);
  my $place = 1;
  my $got = eval {
    $statement->bind_param($place++, $_, $type) for @$values;
    $statement->execute;
    join(', ', map { defined $_ ? $_ : 'NULL' } $statement->fetchrow_array);
  };
  $got = 'error: ' . ($dbh->errstr // $@) unless defined $got;
  $statement->finish;
  return $got;
}

my $failures = 0;
for my $case (@cases) {
  my ($driver, $prefix, $server, $type, $name, $values, $sql, $expected) = @$case;
  my $dbh = DBI->connect("DBI:$driver:;${prefix}_socket=$socket;${prefix}_server_prepare=$server",
                         $user, '', {RaiseError => 1, PrintError => 0});
  my $got = answer($dbh, $sql, $type, $values);
  my $client = "DBD::$driver " . ("DBD::$driver"->VERSION) . ", ${prefix}_server_prepare=$server";
  if ($got eq $expected) {
    print "ok   $client: bind_param as $name -> $got\n";
  } else {
    $failures++;
    print "FAIL $client: bind_param as $name: $sql [@$values] gave $got, expected $expected\n";
  }
  $dbh->disconnect;
}
printf "%d of %d cases as expected\n", @cases - $failures, scalar @cases;
exit($failures ? 1 : 0);
