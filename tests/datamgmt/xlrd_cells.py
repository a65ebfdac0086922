# Lists a worksheet file's cells as python3-xlrd reads them, one line a cell in row order:
# "sheet row column kind value" with n a number, b a boolean, t a text (its CP437 bytes in hex);
# empty cells, empty texts and error values are left out.
import sys
import xlrd

book = xlrd.open_workbook(sys.argv[1], logfile=open('/dev/null', 'w'))
for s, sheet in enumerate(book.sheets()):
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                print('%d %d %d n %.17g' % (s, r, c, cell.value))
            elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                print('%d %d %d b %d' % (s, r, c, cell.value))
            elif cell.ctype == xlrd.XL_CELL_TEXT and cell.value:
                text = ''.join(' ' if ord(ch) < 32 else ch for ch in cell.value)
                print('%d %d %d t %s' % (s, r, c, text.encode('cp437', 'replace').hex()))
