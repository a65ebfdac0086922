* The portable-file fixture of the import tests: run with "pspp make_por.sps".
DATA LIST FREE / AGE INCOME GROUP.
BEGIN DATA
25 1200.5 1
40 -99 2
33 800 1
END DATA.
FORMATS AGE (F3.0) INCOME (F8.2) GROUP (F1.0).
MISSING VALUES INCOME (-99).
VARIABLE LABELS AGE 'age in years'.
VALUE LABELS GROUP 1 'control' 2 'treated'.
EXPORT OUTFILE='pspp.por'.
