#!/usr/bin/env bash
# Makes the import fixtures with the tools people use (python3-dbf and R's foreign); run it
# from this folder. The files are small and kept in the repository.
set -euo pipefail
/usr/bin/python3 - <<'PY'
import datetime, dbf
t = dbf.Table('pydbf.dbf', 'AGE N(5,0); INCOME N(9,2); NAME C(10); MARRIED L; BORN D', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append((31, 1234.5, 'Ann', True, datetime.date(1990, 5, 17)))
t.append((None, -0.25, 'Bob', False, None))
t.append((47, None, 'Cy', None, datetime.date(1976, 12, 1)))
t.append((5, 7.0, 'Gone', True, datetime.date(2000, 1, 1)))
dbf.delete(t[3])
t.close()
PY
Rscript --vanilla - <<'R'
library(foreign)
d <- data.frame(id = c(1L, 2L, NA, 4L),
                height = c(1.75, NA, 1.6, 1.825),
                colour = factor(c("red", "blue", NA, "red")),
                note = c("first", "second", "third", NA),
                day = as.Date(c("2024-02-29", NA, "1999-12-31", "2000-01-01")),
                stringsAsFactors = FALSE)
write.dbf(d, "rforeign.dbf")
write.csv(d[, 1:4], "rcsv.fre", row.names = FALSE)
write.table(d[, 1:3], "rtable.fre", row.names = TRUE, col.names = TRUE)
R
# LibreOffice Calc writes its sheet (lofice.fods, written by hand) as comma-separated text.
soffice --headless --convert-to csv --outdir . lofice.fods >/dev/null
mv lofice.csv lofice.fre
