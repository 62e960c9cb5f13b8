# SPDX-License-Identifier: Apache-2.0
# The functions called as Tcl programs call them, through tdbc::mysql: each
# case is a call as a user writes it and the row tdbc hands back. Without a
# paramtype every value is sent as its text, so a double that Tcl's
# arithmetic made (40462450 / 2.0 is 20231225.0) is no date; paramtype
# integer refuses any double, paramtype double sends a DOUBLE. A NULL is
# left out of a row as a dict, and is an empty text in a row as a list. The
# server is the one that scripts/server.sh run names in LOOSETYPE_SOCKET and
# LOOSETYPE_SQL_USER, with the functions registered.
package require tdbc::mysql

set date_call {SELECT IsDate(:ok) AS ok, ymdToDate(:year, :month, :day) AS day}
set parts {20231225 2023 12 25}
set christmas {ok 1 day 2023-12-25}
set refused {ok 0}

# The first row of SQL as a dict, each place given a VALUE and, unless it is
# empty, a PARAMTYPE; or the error that stopped it.
proc answer {sql values paramtype} {
    set connection [tdbc::mysql::connection new -socket $::env(LOOSETYPE_SOCKET) \
                        -user $::env(LOOSETYPE_SQL_USER)]
    try {
        set statement [$connection prepare $sql]
        set params [dict create]
        foreach name [dict keys [$statement params]] value $values {
            dict set params $name $value
            if {$paramtype ne ""} {$statement paramtype $name $paramtype}
        }
        if {[catch {$statement allrows -as dicts $params} rows]} {
            return "error: $rows"
        }
        return [lindex $rows 0]
    } finally {
        $connection close
    }
}

# {what, paramtype, values, answer}
set cases [list \
    [list {integers as texts} {} $parts $christmas] \
    [list {a date's text} {} {2023-12-25 2023 12 25} $christmas] \
    [list {doubles of arithmetic, sent as their texts} {} \
         [list [expr {40462450 / 2.0}] [expr {4046 / 2.0}] 12.0 25.0] $refused] \
    [list {doubles of arithmetic through entier()} {} \
         [list [expr {entier(40462450 / 2.0)}] [expr {entier(4046 / 2.0)}] 12 25] $christmas] \
    [list {paramtype integer} integer $parts $christmas] \
    [list {paramtype integer of entier()} integer \
         [list [expr {entier(40462450 / 2.0)}] 2023 12 25] $christmas] \
    [list {paramtype integer of a whole double} integer {20231225.0 2023 12 25} \
         {error: expected integer but got "20231225.0"}] \
    [list {paramtype integer of a fraction} integer {20231224.9 2023 12 24} \
         {error: expected integer but got "20231224.9"}] \
    [list {paramtype double} double $parts $refused] \
    [list {paramtype varchar} varchar $parts $christmas] \
]

set failures 0
set total 0
set client "tdbc::mysql [package present tdbc::mysql] (Tcl [info patchlevel])"
proc check {what got expected} {
    global client failures total
    incr total
    if {$got eq $expected} {
        puts "ok   $client: $what -> $got"
    } else {
        incr failures
        puts "FAIL $client: $what gave $got, expected $expected"
    }
}
foreach case $cases {
    lassign $case what paramtype values expected
    check "$what \[$values\]" [answer $date_call $values $paramtype] $expected
}

# A NULL beside an empty text, in a row as a list and as a dict.
set connection [tdbc::mysql::connection new -socket $::env(LOOSETYPE_SOCKET) \
                    -user $::env(LOOSETYPE_SQL_USER)]
set sql {SELECT ymdToDate(2023, 0, 5) AS day, '' AS blank}
foreach {how expected} {lists {{{} {}}} dicts {{blank {}}}} {
    check "a NULL and an empty text as $how" [$connection allrows -as $how $sql] $expected
}
$connection close
puts "[expr {$total - $failures}] of $total cases as expected"
exit [expr {$failures ? 1 : 0}]
