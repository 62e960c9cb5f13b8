-- SPDX-License-Identifier: Apache-2.0
-- The functions called as Lua programs call them, through LuaSQL's MySQL
-- driver, which has no placeholders: the program writes each value into the
-- statement's text. tostring of a float, which Lua's / always makes, writes
-- 20231225.0, a DECIMAL and no date; // and string.format('%d', ...) write an
-- integer, and '%d' refuses a fraction. Every value comes back as a string,
-- a NULL as nil. The server is the one that scripts/server.sh run names in
-- LOOSETYPE_SOCKET and LOOSETYPE_SQL_USER, with the functions registered.
local driver = require('luasql.mysql')

local environment = driver.mysql()
local connection = assert(environment:connect('', os.getenv('LOOSETYPE_SQL_USER'), '',
                                              'localhost', nil, os.getenv('LOOSETYPE_SOCKET')))
local client = driver._VERSION

-- A row's values as their types and contents, or the error that stopped it.
local function describe(...)
  local values = table.pack(...)
  local described = {}
  for i = 1, values.n do
    described[i] = values[i] == nil and 'nil' or type(values[i]) .. ' ' .. values[i]
  end
  return table.concat(described, ', ')
end
local function first_row(sql)
  local cursor = assert(connection:execute(sql))
  local answer = describe(cursor:fetch())
  cursor:close()
  return answer
end
-- The first row fetched as a table by column name: its names and values.
local function first_row_by_name(sql)
  local cursor = assert(connection:execute(sql))
  local row, names = cursor:fetch({}, 'a'), {}
  cursor:close()
  for name, value in pairs(row) do names[#names + 1] = name .. ' ' .. describe(value) end
  table.sort(names)
  return table.concat(names, ', ')
end
local function date_call(write, ok, year, month, day)
  local written, sql = pcall(function()
    return string.format('SELECT IsDate(%s), ymdToDate(%s, %s, %s)', write(ok), write(year),
                         write(month), write(day))
  end)
  return written and first_row(sql) or 'error: ' .. sql:gsub('^.-:%d+: ', '')
end
local function quoted(value) return "'" .. connection:escape(value) .. "'" end
local function integer(value) return string.format('%d', value) end

local CHRISTMAS = 'string 1, string 2023-12-25'
local cases = {
  -- {what, its answer, the answer expected}
  {'integers through tostring', date_call(tostring, 20231225, 2023, 12, 25), CHRISTMAS},
  {'floats of / through tostring: DECIMAL', date_call(tostring, 40462450 / 2, 4046 / 2, 12, 25),
   'string 0, nil'},
  {'integers of //', date_call(tostring, 40462450 // 2, 4046 // 2, 12, 25), CHRISTMAS},
  {"floats of / through string.format('%d')",
   date_call(integer, 40462450 / 2, 4046 / 2, 12.0, 25.0), CHRISTMAS},
  {"a fraction through string.format('%d')", date_call(integer, 20231224.9, 2023, 12, 24),
   "error: bad argument #2 to 'format' (number has no integer representation)"},
  {"a date's text, quoted", date_call(quoted, '2023-12-25', '2023', '12', '25'), CHRISTMAS},
  {'a NULL', first_row('SELECT ymdToDate(2023, 0, 5), IsDate(1)'), 'nil, string 0'},
  {'a NULL in a row by name: left out',
   first_row_by_name('SELECT ymdToDate(2023, 0, 5) AS day, IsDate(1) AS ok'), 'ok string 0'},
}

local failures = 0
for _, case in ipairs(cases) do
  local what, got, expected = table.unpack(case)
  if got == expected then
    print(string.format('ok   %s: %s -> %s', client, what, got))
  else
    failures = failures + 1
    print(string.format('FAIL %s: %s gave %s, expected %s', client, what, got, expected))
  end
end
connection:close()
environment:close()
print(string.format('%d of %d cases as expected', #cases - failures, #cases))
os.exit(failures == 0 and 0 or 1)
