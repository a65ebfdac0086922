#!/usr/bin/env bash
# Makes the Excel import fixtures with the tools people use; run it from this folder. The
# workbook sheets.fods (plain XML: two sheets, numbers, texts, booleans, formulas with number,
# text and boolean results, empty cells, two named ranges) is written by LibreOffice Calc as a
# BIFF8 workbook and, through its ODF file, by gnumeric's ssconvert as BIFF8 and BIFF5;
# python3-xlwt writes a workbook of its own.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
soffice --headless --convert-to 'xls:MS Excel 97' --outdir "$work" sheets.fods >/dev/null
mv "$work/sheets.xls" lofice8.xls
soffice --headless --convert-to ods --outdir "$work" sheets.fods >/dev/null
ssconvert -T Gnumeric_Excel:excel_biff8 "$work/sheets.ods" gnumeric8.xls 2>/dev/null
ssconvert -T Gnumeric_Excel:excel_biff7 "$work/sheets.ods" gnumeric5.xls 2>/dev/null
/usr/bin/python3 - <<'PY'
import xlwt
book = xlwt.Workbook(encoding='utf-8')
first = book.add_sheet('Values')
rows = [('count', 'share', 'town', 'ok'),
        (3, 0.125, 'Köln', True),
        (-32768, 1e-300, 'Köln', False),
        (70000, None, 'Oslo', None),
        (None, -2.5, '', True)]
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        if v is not None:
            first.write(r, c, v)
first.write(5, 4, xlwt.Formula('A2*2'))
second = book.add_sheet('Rest')
second.write(0, 0, 'alone')
second.write(2, 3, 42)
book.save('xlwt.xls')
PY
