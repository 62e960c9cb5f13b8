# SPDX-License-Identifier: Apache-2.0
# The functions called as Ruby programs call them, through mysql2: each case
# is a call as a user writes it and the answer mysql2 hands back, with its
# class. A prepared statement binds each value as its Ruby class says (a
# Float as a DOUBLE, a BigDecimal as a DECIMAL, a Time as a DATETIME);
# query() takes the statement's text as the program writes it, where a
# BigDecimal interpolated is its to_s, 0.20231225e8. The server is the one
# that scripts/server.sh run names in LOOSETYPE_SOCKET and LOOSETYPE_SQL_USER,
# with the functions registered.
require 'bigdecimal'
require 'date'
require 'mysql2'

DATE_CALL = 'SELECT IsDate(?), ymdToDate(?, ?, ?)'.freeze
CHRISTMAS = 'Integer 1, String(ASCII-8BIT) 2023-12-25'.freeze
REFUSED = 'Integer 0, nil'.freeze

# A value as its class and its content; a String with its encoding.
def describe(value)
  return 'nil' if value.nil?
  return "String(#{value.encoding}) #{value}" if value.is_a?(String)

  "#{value.class} #{value}"
end

# The first row of what the block asks a connection of its own, which it closes.
def first_row
  client = Mysql2::Client.new(socket: ENV.fetch('LOOSETYPE_SOCKET'),
                              username: ENV.fetch('LOOSETYPE_SQL_USER'))
  yield(client).first
ensure
  client&.close
end

def prepared(sql, *values)
  first_row { |client| client.prepare(sql).execute(*values, as: :array) }
end

def query(sql)
  first_row { |client| client.query(sql, as: :array) }
end

christmas = BigDecimal('20231225')
midnight = Time.new(2023, 12, 25)
CASES = [
  # [how, what, the call, the answer]
  ['prepare', 'Integer', -> { prepared(DATE_CALL, 20231225, 2023, 12, 25) }, CHRISTMAS],
  ['prepare', 'String', -> { prepared(DATE_CALL, '20231225', '2023', '12', '25') }, CHRISTMAS],
  ['prepare', 'Float: bound as DOUBLE', -> { prepared(DATE_CALL, 20231225.0, 2023.0, 12.0, 25.0) },
   REFUSED],
  ['prepare', 'BigDecimal: bound as DECIMAL',
   -> { prepared(DATE_CALL, christmas, BigDecimal('2023'), BigDecimal('12'), BigDecimal('25')) },
   REFUSED],
  ['prepare', 'BigDecimal#to_i', -> { prepared(DATE_CALL, christmas.to_i, 2023, 12, 25) },
   CHRISTMAS],
  ['prepare', 'true: bound as 1',
   -> { prepared('SELECT IsDate(?), IsNumeric(?), ymdToDate(?, ?, ?)', *[true] * 5) },
   'Integer 0, Integer 1, String(ASCII-8BIT) 2001-01-01'],
  ['prepare', 'a Date: bound as DATE', -> { prepared('SELECT IsDate(?)', Date.new(2023, 12, 25)) },
   'Integer 1'],
  ['prepare', 'a Time: bound as DATETIME, a date and a time, which DATE(?) cures',
   -> { prepared('SELECT IsDate(?), IsDate(DATE(?))', midnight, midnight) },
   'Integer 0, Integer 1'],
  ['query', '"#{BigDecimal}": 0.20231225e8, floating point',
   -> { query("SELECT '#{christmas}', IsDate(#{christmas})") },
   'String(UTF-8) 0.20231225e8, Integer 0'],
  ['query', '"#{BigDecimal#to_i}"', -> { query("SELECT IsDate(#{christmas.to_i})") }, 'Integer 1'],
  ['query', 'answers',
   lambda {
     query('SELECT IsDate(\'2023-01-05\'), ymdToDate(23, 1, 5),' \
           ' CONVERT(ymdToDate(23, 1, 5) USING utf8mb4), CAST(ymdToDate(23, 1, 5) AS DATE),' \
           ' ymdToDate(23, 0, 5)')
   },
   'Integer 1, String(ASCII-8BIT) 2023-01-05, String(UTF-8) 2023-01-05, Date 2023-01-05, nil'],
].freeze

failures = 0
CASES.each do |how, what, call, expected|
  got = call.call.map { |v| describe(v) }.join(', ')
  name = "mysql2 #{Mysql2::VERSION} (Ruby #{RUBY_VERSION}) #{how}"
  if got == expected
    puts "ok   #{name}: #{what} -> #{got}"
  else
    failures += 1
    puts "FAIL #{name}: #{what} gave #{got}, expected #{expected}"
  end
end
puts "#{CASES.size - failures} of #{CASES.size} cases as expected"
exit(failures.zero? ? 0 : 1)
