#!/usr/bin/env bash
# Whole-program measurements, run under an X server without a window manager
# (./bench.sh runs it inside xvfb-run):
#  - time from process start until the main window is mapped (10 starts; the
#    first is cold, the median is over the warm ones),
#  - resident memory 5 s after start,
#  - CPU time used over 20 s idle on FrmSrt_2 with a paused media.
set -euo pipefail
BUILD=${1:-build-bench}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cp "$BUILD/app/velmora" "$WORK/velmora"

maps=()
rss=()
for i in $(seq 10); do
  out=$("$BUILD/bench/startwatch" "$WORK/velmora" "Velmora 1.4" 5000)
  maps+=("$(echo "$out" | awk '/map_ms/{print $2}')")
  rss+=("$(echo "$out" | awk '/rss_kb/{print $2}')")
done
echo "start-up: map times (ms): ${maps[*]}"
warm_median=$(printf '%s\n' "${maps[@]:1}" | sort -n | awk '{a[NR]=$1} END{print (NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2}')
rss_median=$(printf '%s\n' "${rss[@]}" | sort -n | awk '{a[NR]=$1} END{print (NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2}')
echo "start-up: median of warm starts ${warm_median} ms (goal < 150 ms)"
echo "memory: median resident ${rss_median} kB 5 s after start (goal < 70 MB)"

# Idle CPU on FrmSrt_2 with a paused media.
sox -n -r 44100 -c 2 "$WORK/tone.wav" synth 120 sine 440 2>/dev/null
(cd "$WORK" && ./velmora) & pid=$!
win() { for _ in $(seq 100); do id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true); [ -n "$id" ] && { echo "$id"; return; }; sleep 0.1; done; return 1; }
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
hz=$(getconf CLK_TCK)
t0=$(awk '{print $14+$15}' "/proc/$pid/stat")
sleep 20
t1=$(awk '{print $14+$15}' "/proc/$pid/stat")
kill "$pid"; wait "$pid" 2>/dev/null || true
awk -v a="$t0" -v b="$t1" -v hz="$hz" 'BEGIN{ s=(b-a)/hz; printf "idle on FrmSrt_2, media paused: %.2f s CPU in 20 s = %.2f %% of one core (goal < 1 %%)\n", s, s/20*100 }'
