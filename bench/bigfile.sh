#!/bin/sh
# The data manager on a data file past 2 GiB, as a user drives it in a terminal: a file of
# 50 8-byte variables x 5,500,000 cases (2.2 GB) is made in DIR, loaded, browsed at its first
# and its last case, sorted by V1 (a break during the sort first, then the whole sort) and
# saved; bigfile check then reads the saved file back. Prints the time of each step and the
# program's peak memory. DIR is removed at the end.
# Usage: bench/bigfile.sh [DIR [CASES]]   (needs tmux; DIR defaults to a fresh temporary one)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$(mktemp -d)}
cases=${2:-5500000}
mkdir -p "$dir"
cmake -S "$root" -B "$root/build-rel" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF >/dev/null
cmake --build "$root/build-rel" -j6 --target zor_dat bigfile >/dev/null
bin="$root/build-rel/bin"
need=$((cases * 400 * 3 / 1024))   # the file, its work copy and the saved copy, in KiB
free=$(df -Pk "$dir" | awk 'NR == 2 {print $4}')
[ "$free" -gt "$need" ] || { echo "bigfile.sh: $dir has $free KiB free, $need needed"; exit 1; }
sock=bigfile-$$
t="tmux -L $sock -f /dev/null"
cleanup() { $t kill-server 2>/dev/null || true; rm -rf "$dir"; }
trap cleanup EXIT INT TERM

now() { date +%s.%N; }
# Waits until the screen shows the text (a grep pattern); fails after the seconds given.
wait_for() {
  limit=$(($(date +%s) + ${2:-120}))
  until $t capture-pane -p | grep -q -- "$1"; do
    [ "$(date +%s)" -lt "$limit" ] || { echo "timed out waiting for: $1"; $t capture-pane -p; exit 1; }
    sleep 0.05
  done
}
step() { printf '%-44s %8.2f s\n' "$1" "$(echo "$(now) - $2" | bc)"; }

s=$(now); "$bin/bigfile" write "$dir/BIG.ZOR" "$cases"; step "write $(du -h "$dir/BIG.ZOR" | cut -f1) file" "$s"
$t new-session -d -x 80 -y 25 "cd $dir && ZOR=$bin LC_ALL=C.UTF-8 ESCDELAY=25 exec $bin/zor_dat"
pid=$($t list-panes -F '#{pane_pid}')
wait_for "File        Process"
$t send-keys f; wait_for "l - Load"; $t send-keys l; wait_for "Enter file name"
for i in 1 2 3 4 5; do $t send-keys DC; done; $t send-keys BIG.ZOR
s=$(now); $t send-keys Enter; wait_for "50v \* ${cases}c"; step "load" "$s"
$t send-keys b; wait_for "d - Data"; $t send-keys d; wait_for "BROWSE"
$t capture-pane -p | sed -n 7p
$t send-keys M-j; wait_for "Jump to case:"; $t send-keys "$cases" Enter
wait_for "^│ *$cases "; $t capture-pane -p | grep "^│ *$cases "
$t send-keys Escape; wait_for "File        Process"
# Sort by V1: a break while it runs leaves the file as it was, then the whole sort.
# (the Process pull-down open: Esc there is the way out of the program)
sort_by_v1() {
  $t capture-pane -p | grep -q "s - Sort" || { $t send-keys p; wait_for "s - Sort"; }
  $t send-keys s; wait_for "Keys hierarchy"
  $t send-keys k; wait_for "Var no"; $t send-keys 1 Enter; sleep 0.2; $t send-keys Enter; sleep 0.2
  $t send-keys Enter; wait_for "O.K.?"
}
sort_by_v1; $t send-keys y; wait_for "WAIT: sort by"; $t send-keys C-c
wait_for "Interrupt\|Break\|break"; $t send-keys y
wait_for "s - Sort"
echo "broken off: $(cmp -s "$dir/BIG.ZOR" "$dir/~ZOR.3" && echo "the work file as it was" || echo "THE WORK FILE CHANGED")"
sort_by_v1; s=$(now); $t send-keys y; wait_for "WAIT: sort by"
until ! $t capture-pane -p | grep -q "WAIT: sort by"; do sleep 0.05; done; step "sort by V1 (box shown, then gone)" "$s"
s=$(now); $t send-keys f; wait_for "s - Save"; $t send-keys s; wait_for "O.K. File saved"; step "save (with BIG.BAK)" "$s"
grep -E 'VmHWM|VmRSS' "/proc/$pid/status" | tr -s ' \t' ' '
$t send-keys Escape; sleep 0.2
s=$(now); "$bin/bigfile" check "$dir/BIG.ZOR"; step "check the saved file" "$s"
