#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes the seed corpus in fuzz/corpus/ from the unit tests' cases, in the
input format of host_input.h: a count byte, then per argument a type byte,
a length byte and the bytes."""
import pathlib
import struct

STRING, REAL, INT, ROW, DECIMAL, NULL_TEXT = 0, 1, 2, 3, 4, 0xC0


def text(t):
    b = t.encode("latin-1") if isinstance(t, str) else t
    return bytes([STRING, min(len(b), 254)]) + b[:254]


def integer(n):
    return bytes([INT, 8]) + struct.pack("<q", n)


def real(x):
    return bytes([REAL, 8]) + struct.pack("<d", x)


def piece(t):
    b = t.encode("latin-1")
    return bytes([len(b)]) + b


def call(*args):
    return bytes([len(args)]) + b"".join(args)


DATES = ["2023-12-25", "2023/12-25", "12/25/23", "1-2-3", "2024-02-29", "2023-02-29",
         "1753-01-01", "9999-12-31", "2023-012-0005", "20231225", "231225", "000101",
         " 2023-12-25 ", "-12-25", "2023--25", "99999999999-1-1", "2023-12-25" + " " * 30]
NUMBERS = ["123", "-1.5e3", "+.5", "1.", "inf", "nan(12)", "0x1A", "1,5", " 12 ",
           " " * 31 + "12", "1" * 40, "12\x0034"]
PARTS = ["2023", "23", "-5", "+5", "abcd", "1e3", " 23 ", "20231", "0", "00", "", " 12"]

seeds = {
    "fuzz_is_date": [call(text(t)) for t in DATES]
    + [call(integer(n)) for n in (20231225, 231225, 100000, -20231225)]
    + [call(real(1.5)), call(bytes([DECIMAL, 4]) + b"12.5"), call(bytes([NULL_TEXT, 0])),
       call(), call(text("1"), text("2"))],
    "fuzz_is_numeric": [call(text(t)) for t in NUMBERS]
    + [call(integer(1)), call(real(2.5)), call(bytes([DECIMAL, 4]) + b"12.5"),
       call(bytes([ROW, 1]) + b"1"), call()],
    "fuzz_ymd_to_date": [call(text(y), text(m), text(d))
                         for y, m, d in zip(PARTS, PARTS[2:] + PARTS[:2], PARTS[5:] + PARTS[:5])]
    + [call(integer(2023), integer(12), integer(25)), call(integer(12345), integer(123), integer(-5)),
       call(integer(2023), real(1.0), integer(1)), call(bytes([7, 1]) + b"x", integer(1), integer(1)),
       call(integer(1), integer(1))],
    "fuzz_helpers": [t.encode("latin-1") for t in DATES + NUMBERS + PARTS + ["\t a b \n", " \x85 "]],
    # flags (bit 0: comma locale, else bit 4: the locale whose radix is the two
    # bytes D9 AB; bits 1-3: year, month, day as integers), then a text, a
    # year, a month and a day, each a length byte and its bytes
    "fuzz_differential": [bytes([flags]) + piece(t) + piece(y) + piece(m) + piece(d)
                          for flags in (0, 1, 14, 15)
                          for t, y, m, d in (("1,5", "2023", "12", "25"), (" -1.5e3 ", "23", "1", "5"),
                                             ("2023-12-25", "abcd", "ab", "cd"), ("0x1A", "-5", "0", "00"),
                                             ("nan(1)", " 23 ", " 12", "12 "))]
    + [bytes([flags]) + piece(t) + piece("2023") + piece("12") + piece("25")
       for flags in (16, 30) for t in ("1\xd9\xab5", " -1\xd9\xab5e3 ", "0\xd9\xab5")],
}

root = pathlib.Path(__file__).resolve().parent / "corpus"
for target, inputs in seeds.items():
    folder = root / target
    folder.mkdir(parents=True, exist_ok=True)
    for i, data in enumerate(inputs):
        (folder / f"seed-{i:02d}").write_bytes(data)
