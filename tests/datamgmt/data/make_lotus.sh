#!/usr/bin/env bash
# Makes the Lotus fixtures with SheetJS (the npm package xlsx, which writes release 2 and
# release 3 worksheets); run it from this folder. The files are small and kept in the
# repository.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm install --no-audit --no-fund --silent xlsx@0.18.5 >/dev/null)
NODE_PATH="$work/node_modules" node - <<'JS'
const XLSX = require('xlsx');
const wb = XLSX.utils.book_new();
XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet([
  ["REGION", "SALES", "RATE"], ["north", 120, 0.25], ["east", -7, 1234.5678], ["west", 40000, -2.75]]), "North");
XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet([["REGION", "SALES"], ["south", 3], ["coast", 2.5]]), "South");
// (Its release 3 writer gets the exponent of numbers below 1 wrong unless they are powers of two.)
XLSX.writeFile(wb, "sheetjs.wk3", {bookType: "wk3"});
XLSX.writeFile(wb, "sheetjs.wk1", {bookType: "wk1"});  // the first sheet
JS
