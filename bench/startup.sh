#!/usr/bin/env bash
# Whole-program measurements, run under an X server without a window manager
# (./bench.sh runs it inside xvfb-run):
#  - time from process start until the main window is mapped (STARTS starts,
#    10 by default; the first is the cold one, the median is over the others),
#  - resident memory 5 s after start (median over the starts),
#  - CPU time used over IDLE_SECONDS (20) idle on FrmSrt_2 with a paused
#    media, in total and per thread.
#   bench/startup.sh [BUILD]     SHOT=file.png saves the screen before the idle
#                                measurement, to check the state it measures;
#                                PERF=file.data records a perf profile of it.
set -euo pipefail
BUILD=${1:-build-bench}
STARTS=${STARTS:-10}
IDLE_SECONDS=${IDLE_SECONDS:-20}
WORK=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
# The program keeps its work files beside its executable: run a copy.
cp "$BUILD/app/velmora" "$WORK/velmora"

median() { sort -n | awk '{a[NR]=$1} END{if (NR == 0) print "n/a"; else print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

maps=(); rss=(); anon=(); file=()
for i in $(seq "$STARTS"); do
  out=$("$BUILD/bench/startwatch" "$WORK/velmora" "Velmora 1.4" 5000)
  field() { echo "$out" | awk -v k="$1" '$1 == k {print $2}'; }
  maps+=("$(field map_ms)"); rss+=("$(field rss_kb)")
  anon+=("$(field rss_anon_kb)"); file+=("$(field rss_file_kb)")
done
echo "start-up: time to the mapped main window (ms), first start first: ${maps[*]}"
if [ "$STARTS" -gt 1 ]; then
  echo "start-up: median of the warm starts $(printf '%s\n' "${maps[@]:1}" | median) ms (goal < 150 ms)"
fi
echo "memory: median resident $(printf '%s\n' "${rss[@]}" | median) kB 5 s after start (goal < 70 MB = 71680 kB)," \
     "of which anonymous $(printf '%s\n' "${anon[@]}" | median) kB, mapped files $(printf '%s\n' "${file[@]}" | median) kB"

# For comparison, an empty Qt window, without and with libmpv linked in:
# what Qt itself costs, and what the player library's dependencies add.
for floor in startfloor startfloor_mpv; do
  fm=(); fr=()
  for i in $(seq 5); do
    out=$("$BUILD/bench/startwatch" "$BUILD/bench/$floor" floor 2000)
    fm+=("$(echo "$out" | awk '$1 == "map_ms" {print $2}')")
    fr+=("$(echo "$out" | awk '$1 == "rss_kb" {print $2}')")
  done
  echo "floor: $floor (empty Qt window$([ "$floor" = startfloor_mpv ] && echo ", libmpv linked")): median $(printf '%s\n' "${fm[@]:1}" | median) ms to map," \
       "$(printf '%s\n' "${fr[@]}" | median) kB resident"
done

# Idle CPU on FrmSrt_2 with a paused media: main menu, step 1 with one line,
# step 2, open a two-minute tone, play two seconds, pause.
sox -n -r 44100 -c 2 "$WORK/tone.wav" synth 120 sine 440 2>/dev/null
(cd "$WORK" && exec ./velmora >velmora.log 2>&1) & pid=$!
win() {
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "startup.sh: no window \"$1\"; the program's last output:" >&2
  grep -v 'ALSA\|[Jj]ack\|Cannot connect' "$WORK/velmora.log" | tail -5 >&2
  return 1
}
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.3; }
main=$(win "Velmora 1.4")
click "$main" 200 141                 # 我已有字幕文本…
s1=$(win "SRT制作 - Step 1")
click "$s1" 212 61                    # TxtLrc
xdotool type --delay 20 "line"; xdotool key Return; sleep 0.2
click "$s1" 384 424                   # 下一步
s2=$(win "SRT制作 - Step 2")
click "$s2" 77 312                    # 打开音、视频文件
sleep 1
xdotool type --delay 10 "$WORK/tone.wav"; xdotool key Return; sleep 1.5
click "$s2" 368 312                   # 开始
sleep 2
click "$s2" 368 312                   # 暂停
sleep 1
# A message box (titled "Velmora") would mean the media did not play.
if xdotool search --onlyvisible --name '^Velmora$' >/dev/null 2>&1; then
  echo "startup.sh: a message box is open on FrmSrt_2; the idle figure would be wrong" >&2
  exit 1
fi
[ -n "${SHOT:-}" ] && import -window root "$SHOT"

# utime + stime of the process and of each of its threads, in clock ticks.
ticks() { awk '{sub(/^.*\) /, ""); print $12 + $13}' "$1" 2>/dev/null || echo 0; }
# Per thread: id, name, CPU ticks, and voluntary context switches (one per
# wake-up from a wait).
wakes() { awk '/^voluntary_ctxt_switches/{print $2}' "$1" 2>/dev/null || echo 0; }
threads() {
  for t in /proc/"$pid"/task/*; do
    echo "${t##*/} $(tr ' ' '_' <"$t/comm" 2>/dev/null) $(ticks "$t/stat") $(wakes "$t/status")"
  done
}
hz=$(getconf CLK_TCK)
before=$(threads)
t0=$(ticks "/proc/$pid/stat")
if [ -n "${PERF:-}" ]; then
  # Samples of where the idle time goes (perf may not work on every machine).
  perf record -q -F 4999 -g -p "$pid" -o "$PERF" -- sleep "$IDLE_SECONDS" >/dev/null 2>&1 || sleep "$IDLE_SECONDS"
else
  sleep "$IDLE_SECONDS"
fi
t1=$(ticks "/proc/$pid/stat")
after=$(threads)
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$IDLE_SECONDS" 'BEGIN{ c=(b-a)/hz; printf "idle on FrmSrt_2, media paused: %.2f s CPU in %d s = %.2f %% of one core (goal < 1 %%)\n", c, s, c/s*100 }'
echo "idle by thread over $IDLE_SECONDS s: CPU in clock ticks of 1/$hz s, wake-ups per second:"
join <(echo "$before" | sort) <(echo "$after" | sort) \
  | awk -v s="$IDLE_SECONDS" '{d = $6 - $3; w = ($7 - $4) / s; if (d > 0 || w >= 1) printf "  %-16s %4d ticks %7.1f wake-ups/s\n", $2, d, w}' \
  | sort -k2 -nr
