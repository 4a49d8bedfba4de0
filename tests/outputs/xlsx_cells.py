#!/usr/bin/env python3
"""Prints every sheet of a workbook with the type of each cell, read from the file's own XML (no library
that could share a writer's mistakes): a line "sheet NAME" per sheet in the workbook's order, then a line
per row, its cells joined by tabs, each "n:VALUE" for a number, "s:TEXT" for text, empty for no cell.

    xlsx_cells.py WORKBOOK
"""
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}


def column_index(ref):
    letters = re.match(r"[A-Z]+", ref).group(0)
    index = 0
    for ch in letters:
        index = index * 26 + ord(ch) - ord("A") + 1
    return index - 1


def main():
    book = zipfile.ZipFile(sys.argv[1])
    strings = []
    if "xl/sharedStrings.xml" in book.namelist():
        for si in ET.fromstring(book.read("xl/sharedStrings.xml")).findall("m:si", NS):
            strings.append("".join(t.text or "" for t in si.iter("{%s}t" % NS["m"])))
    rels = {r.get("Id"): r.get("Target") for r in ET.fromstring(book.read("xl/_rels/workbook.xml.rels"))}
    out = []
    for sheet in ET.fromstring(book.read("xl/workbook.xml")).find("m:sheets", NS):
        out.append("sheet " + sheet.get("name"))
        target = rels[sheet.get("{%s}id" % NS["r"])]
        root = ET.fromstring(book.read("xl/" + target.lstrip("/").replace("xl/", "", 1)))
        for row in root.find("m:sheetData", NS):
            cells = {}
            for c in row:
                if c.get("t") == "inlineStr":
                    cells[column_index(c.get("r"))] = "s:" + "".join(t.text or "" for t in c.iter("{%s}t" % NS["m"]))
                    continue
                value = c.find("m:v", NS)
                text = value.text if value is not None else ""
                cells[column_index(c.get("r"))] = ("s:" + strings[int(text)]) if c.get("t") == "s" else "n:" + text
            width = max(cells) + 1 if cells else 0
            out.append("\t".join(cells.get(i, "") for i in range(width)))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
