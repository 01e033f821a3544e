#!/usr/bin/env python3
"""Writes the reader's fixture files in code page 932.

The files are committed; run this again only to change them.
Lines are given as text and encoded with Python's cp932 codec, except where a
test needs bytes that no text gives (invalid bytes, a cut-off lead byte).
"""
from pathlib import Path

HERE = Path(__file__).resolve().parent / "fixtures"
HEADER = ("名前,URL,入会金,区分,料金,期間,従量円,従量分,基本時間,アナログ,ISDN,HP,CGI,"
          "PIAFS,予備,カード,銀行,アクセスポイント,固定オプション,備考")


def record(*values):
    return ",".join(values)


def full(name, url="http://isp.example/", remarks="備考"):
    return record(name, url, "1000", "2", "2000", "1", "10", "3", "10", "33600",
                  "64/128", "5", "1", "0", "", "1", "2", "03_045_", "0", remarks)


def write(name, lines, ending="\r\n", final=True):
    data = b""
    for i, line in enumerate(lines):
        data += line if isinstance(line, bytes) else line.encode("cp932")
        if final or i + 1 < len(lines):
            data += ending.encode("ascii")
    (HERE / name).write_bytes(data)


HERE.mkdir(exist_ok=True)

write("header_only.dat", [HEADER])

# Quoting: a comma kept inside quotes, a doubled quote, an unquoted quote, text
# after a closing quote, and
# a quote left open that must not swallow the next line.
write("quoted.dat", [
    HEADER,
    record("\"ネット,ワン\"", "http://one.example/", "0", "1", "\"1,500\"", "1", "", "", "0",
           "56000", "\"38.4, 64\"", "10", "0", "0", "\"ab\"c\"d", "3", "3", "\"03_,06_\"", "0",
           "\"say \"\"hi\"\"\""),
    record("クモ\"ネット", "\"http://two.example/", "1", "2", "3", "4"),
    full("サード"),
], final=False)

# Line lengths: a short line, a long one, blank lines between records, LF
# endings mixed with CRLF.
write("line_shapes.dat", [
    full("ＡＢＣネット"),
    "ショート,http://short.example/,500",
    "",
    "   ",
    full("ロング") + ",extra1,\"extra,2\"",
    b"\r",
    full("ラスト", remarks="終わり"),
], ending="\n")

# Trail bytes in the ASCII range (0x5C, 0x7C, 0x40), invalid bytes, a NUL, and
# a lead byte cut off right before a comma and at the end of the line.
write("bytes.dat", [
    record("ソフト表示", "http://soft.example/", "100", "1", "2000", "1", "", "", "0",
           "28800", "64", "0", "0", "0", "", "", "", "03_", "0", "ポ|ァ").encode("cp932"),
    b"\x80bad\xa0,http://bad.example/,\x00,1,2000,1,,,0,28800,64,0,0,0,,,,0000_,0,end\x82",
    b"cut\x82,http://cut.example/,7,1,2000,1,,,0,28800,64,0,0,0,,,,011_,0,ok",
])

# Numbers: fractions rounded half to even, signs and blanks, non-numbers.
write("numbers.dat", [
    record("A", "", "2500.5", "2501.5", " -200 ", "+12", "", "", "10",
           "", "", "abc", "", "", "", "", "", "", "99999999999", ""),
    record("B", "", "", "1", "1", "1", "", "", "2.5"),
    record("C", "", "", "2", "1", "1", "", "", "600"),
    record("D", "", "", "2", "1", "1", "", "", "12.25"),
    record("E", "", "", "2", "1", "1", "", "", "abc"),
])
