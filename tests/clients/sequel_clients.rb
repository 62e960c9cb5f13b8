# SPDX-License-Identifier: Apache-2.0
# The functions called as Ruby programs call them through Sequel over mysql2:
# each case is a call as a user writes it and the answer Sequel hands back,
# with its class. Sequel writes every value into the statement's text, as its
# literal says: a BigDecimal as 20231225.0 (a DECIMAL), a Sequel.blob as
# 0x..., a Time or a DateTime with its clock. Its prepared statements (the
# dataset's prepare, then call) are the server's, kept by name on the
# connection: on MySQL a later call runs with the types an earlier one gave
# it. The server is the one that scripts/server.sh run names in
# LOOSETYPE_SOCKET and LOOSETYPE_SQL_USER, with the functions registered.
require 'bigdecimal'
require 'date'
require 'sequel'

DB = Sequel.connect(adapter: 'mysql2', socket: ENV.fetch('LOOSETYPE_SOCKET'),
                    user: ENV.fetch('LOOSETYPE_SQL_USER'))
# Where the servers answer a case apart, each is held to its own: MySQL keeps
# a prepared statement's parameter types across executions.
MYSQL = ENV.fetch('LOOSETYPE_SERVER_KIND').start_with?('mysql')

# A value as its class and its content; a String with its encoding.
def describe(value)
  return 'nil' if value.nil?
  return "String(#{value.encoding}) #{value}" if value.is_a?(String)

  "#{value.class} #{value}"
end

# The SELECT of calls as Sequel writes it, and its row.
def select(*calls)
  dataset = DB.select(*calls.each_with_index.map { |call, i| call.as(:"c#{i}") })
  "#{dataset.sql.gsub(/ AS `c\d+`/, '')} -> " \
    "#{dataset.first.values.map { |v| describe(v) }.join(', ')}"
end

def isdate(value) = Sequel.function(:IsDate, value)

# The dataset prepared under NAME, called with each value of x in turn.
def called(name, *values)
  dataset = DB.select(isdate(:$x).as(:ok), Sequel.as(:$x, :echo))
  values.map do |x|
    dataset.prepare(:select, name).call(x: x).first.values.map { |v| describe(v) }.join(', ')
  end.join(' | ')
end

midnight = Time.new(2023, 12, 25)
DOUBLE_ECHO = 'Integer 0, Float 20231225.0'.freeze
TEXT_ECHO = 'Integer 1, String(UTF-8) 20231225'.freeze
CASES = [
  # [what, the call, the answer]
  ['Integer', -> { select(isdate(20231225)) }, 'SELECT IsDate(20231225) -> Integer 1'],
  ['BigDecimal: written 20231225.0, a DECIMAL', -> { select(isdate(BigDecimal('20231225'))) },
   'SELECT IsDate(20231225.0) -> Integer 0'],
  ['BigDecimal#to_i', -> { select(isdate(BigDecimal('20231225').to_i)) },
   'SELECT IsDate(20231225) -> Integer 1'],
  ['Float', -> { select(isdate(20231225.0)) }, 'SELECT IsDate(20231225.0) -> Integer 0'],
  ['String', -> { select(isdate('20231225')) }, "SELECT IsDate('20231225') -> Integer 1"],
  ['Sequel.blob: a hexadecimal literal, its bytes', -> { select(isdate(Sequel.blob('20231225'))) },
   'SELECT IsDate(0x3230323331323235) -> Integer 1'],
  ['a Date', -> { select(isdate(Date.new(2023, 12, 25))) },
   "SELECT IsDate('2023-12-25') -> Integer 1"],
  ['a Time: written with its clock', -> { select(isdate(midnight)) },
   "SELECT IsDate('2023-12-25 00:00:00') -> Integer 0"],
  ['a DateTime: written with its clock', -> { select(isdate(DateTime.new(2023, 12, 25))) },
   "SELECT IsDate('2023-12-25 00:00:00') -> Integer 0"],
  ['a Time under Sequel.function(:DATE)', -> { select(isdate(Sequel.function(:DATE, midnight))) },
   "SELECT IsDate(DATE('2023-12-25 00:00:00')) -> Integer 1"],
  ['true: written 1', -> { select(isdate(true), Sequel.function(:IsNumeric, true)) },
   'SELECT IsDate(1), IsNumeric(1) -> Integer 0, Integer 1'],
  ['fetch with placeholders: a BigDecimal written 20231225.0',
   -> { DB.fetch('SELECT IsDate(?)', BigDecimal('20231225')).sql },
   'SELECT IsDate(20231225.0)'],
  ['answers',
   lambda {
     row = DB.fetch('SELECT ymdToDate(23, 1, 5) AS a, CONVERT(ymdToDate(23, 1, 5) USING utf8mb4)' \
                    ' AS b, CAST(ymdToDate(23, 1, 5) AS DATE) AS c, ymdToDate(23, 0, 5) AS d').first
     row.values.map { |v| describe(v) }.join(', ')
   },
   'String(ASCII-8BIT) 2023-01-05, String(UTF-8) 2023-01-05, Date 2023-01-05, nil'],
  ['a prepared statement called again under its name, a Float then a String',
   -> { called(:again, 20231225.0, '20231225') },
   "#{DOUBLE_ECHO} | #{MYSQL ? DOUBLE_ECHO : TEXT_ECHO}"],
  ['a prepared statement called again under its name, a Float, an Integer, then a String',
   -> { called(:integer_between, 20231225.0, 20231225, '20231225') },
   "#{DOUBLE_ECHO} | Integer 1, Integer 20231225 | " \
   "#{MYSQL ? 'Integer 1, Integer 20231225' : TEXT_ECHO}"],
  ['a String prepared under a name of its own', -> { called(:text, '20231225') }, TEXT_ECHO],
].freeze

failures = 0
CASES.each do |what, call, expected|
  got = call.call
  name = "Sequel #{Sequel::VERSION} over mysql2 #{Mysql2::VERSION} (Ruby #{RUBY_VERSION})"
  if got == expected
    puts "ok   #{name}: #{what} -> #{got}"
  else
    failures += 1
    puts "FAIL #{name}: #{what} gave #{got}, expected #{expected}"
  end
end
puts "#{CASES.size - failures} of #{CASES.size} cases as expected"
exit(failures.zero? ? 0 : 1)
