#!/usr/bin/perl
# SPDX-License-Identifier: Apache-2.0
# The functions called as Perl programs call them, through DBI with
# DBD::MariaDB and DBD::mysql, preparing on the server: bind_param's SQL type
# is the type the functions see, so SQL_DOUBLE (and, with DBD::mysql,
# SQL_DECIMAL) gets the neutral answers. The server is the one that
# scripts/server.sh run names in LOOSETYPE_SOCKET and LOOSETYPE_SQL_USER,
# with the functions registered.
use strict;
use warnings;
use DBI qw(:sql_types);

my $socket = $ENV{LOOSETYPE_SOCKET};
my $user = $ENV{LOOSETYPE_SQL_USER};
my $date_call = 'SELECT IsDate(?), ymdToDate(?, ?, ?)';
my $cast_call = 'SELECT IsDate(CAST(? AS SIGNED)),'
  . ' ymdToDate(CAST(? AS SIGNED), CAST(? AS SIGNED), CAST(? AS SIGNED))';
my $christmas = '1, 2023-12-25';
my $refused = '0, NULL';

# [driver, its options' prefix, SQL type, its name, call, answer]
my @cases = (
  ['MariaDB', 'mariadb', SQL_INTEGER, 'SQL_INTEGER', $date_call, $christmas],
  ['MariaDB', 'mariadb', SQL_VARCHAR, 'SQL_VARCHAR', $date_call, $christmas],
  ['MariaDB', 'mariadb', SQL_DECIMAL, 'SQL_DECIMAL', $date_call, $christmas],
  ['MariaDB', 'mariadb', SQL_DOUBLE, 'SQL_DOUBLE', $date_call, $refused],
  ['MariaDB', 'mariadb', SQL_DOUBLE, 'SQL_DOUBLE under CAST(? AS SIGNED)', $cast_call, $christmas],
  ['mysql', 'mysql', SQL_INTEGER, 'SQL_INTEGER', $date_call, $christmas],
  ['mysql', 'mysql', SQL_VARCHAR, 'SQL_VARCHAR', $date_call, $christmas],
  ['mysql', 'mysql', SQL_DECIMAL, 'SQL_DECIMAL', $date_call, $refused],
  ['mysql', 'mysql', SQL_DOUBLE, 'SQL_DOUBLE', $date_call, $refused],
  ['mysql', 'mysql', SQL_DECIMAL, 'SQL_DECIMAL under CAST(? AS SIGNED)', $cast_call, $christmas],
);

my $failures = 0;
for my $case (@cases) {
  my ($driver, $prefix, $type, $name, $sql, $expected) = @$case;
  my $dbh = DBI->connect("DBI:$driver:;${prefix}_socket=$socket;${prefix}_server_prepare=1",
                         $user, '', {RaiseError => 1, PrintError => 0});
  my $statement = $dbh->prepare($sql);
  my $place = 1;
  $statement->bind_param($place++, $_, $type) for (20231225, 2023, 12, 25);
  $statement->execute;
  my $got = join(', ', map { defined $_ ? $_ : 'NULL' } $statement->fetchrow_array);
  my $client = "DBD::$driver " . ("DBD::$driver"->VERSION);
  if ($got eq $expected) {
    print "ok   $client: bind_param as $name -> $got\n";
  } else {
    $failures++;
    print "FAIL $client: bind_param as $name: $sql gave $got, expected $expected\n";
  }
  $statement->finish;
  $dbh->disconnect;
}
printf "%d of %d cases as expected\n", @cases - $failures, scalar @cases;
exit($failures ? 1 : 0);
