#!/usr/bin/env bash
# Takes docs/review.png, docs/review-tools.png and docs/review-speech.png from
# the real program under Xvfb (no window manager), on Mandarin speech made
# with espeak-ng under ffmpeg's test picture and an SRT file with problems:
#   xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" tools/screenshot-review.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target velmora >/dev/null
docs=$PWD/docs
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$work"' EXIT
# The program keeps its settings and work files beside itself: run a copy.
cp build/app/velmora build/app/libvelmora_decoder.so "$work/"
cd "$work"

# One sentence after a pause: say PAUSE TEXT [RATE [TEMPO]]. Appends the
# sentence's start and end (seconds in the whole track) to starts/ends.
starts=() ends=() parts=() t=0 n=0
say() {
    sox -n -r 16000 -c 1 -b 16 "p$n.wav" trim 0 "$1"
    espeak-ng -v cmn -s "${3:-175}" -p 60 -w "raw$n.wav" "$2"
    # The voice alone: espeak-ng's own silence cut from both ends.
    sox "raw$n.wav" -r 16000 -c 1 -b 16 "s$n.wav" silence 1 0.005 0.5% reverse silence 1 0.005 0.5% reverse \
        tempo "${4:-1}"
    t=$(echo "$t + $1" | bc)
    starts+=("$t")
    t=$(echo "$t + $(soxi -D "s$n.wav")" | bc)
    ends+=("$t")
    parts+=("p$n.wav" "s$n.wav")
    n=$((n + 1))
}
say 0.6 "大家好，欢迎收看。"
say 0.6 "今天我们一起学做字幕。"
# A fast talker: more than 9 characters a second to read.
say 0.7 "好的，那我们现在就开始吧，别再等了。" 330 2
# Left without a subtitle.
say 0.8 "先打开视频。"
say 0.8 "听到开头就按一下键。"
say 0.5 "说完了再按一下。"
say 0.7 "最后把文件保存好。"
say 0.6 "再见。"
sox -n -r 16000 -c 1 -b 16 tail.wav trim 0 1.5
sox "${parts[@]}" tail.wav speech.wav
ffmpeg -v error -y -f lavfi -i testsrc=size=640x360:rate=25 -i speech.wav -shortest \
    -c:v mpeg4 -q:v 4 -c:a pcm_s16le talk.mkv

# The entries as a person would mark them, with a few of the usual slips.
srt_time() { echo "$1" | awk '{ ms = int($1 * 1000 + 0.5); printf "%02d:%02d:%02d,%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000 }'; }
entry() { # NUMBER START END TEXT
    printf '%s\r\n%s --> %s\r\n%s\r\n\r\n' "$1" "$(srt_time "$2")" "$(srt_time "$3")" "$4"
}
at() { echo "$1" | bc; }
{
    entry 1 "$(at "${starts[0]} - 0.05")" "$(at "${ends[0]} + 0.1")" "大家好，欢迎收看。"
    entry 2 "$(at "${starts[1]} - 0.05")" "$(at "${ends[1]} + 0.1")" "今天我们一起学做字幕。"
    entry 3 "$(at "${starts[2]} - 0.02")" "$(at "${ends[2]} + 0.05")" "好的，那我们现在就开始吧，别再等了。"
    # Ends 0.03 s before the next entry: too close.
    entry 4 "$(at "${starts[4]} - 0.05")" "$(at "${starts[5]} - 0.08")" "听到开头就按一下键。"
    # Runs into the next entry.
    entry 5 "$(at "${starts[5]} - 0.05")" "$(at "${starts[6]} + 0.3")" "说完了再按一下。"
    entry 6 "$(at "${starts[6]} - 0.05")" "$(at "${ends[6]} + 0.1")" "最后把文件保存好。"
    # Too short to be read.
    entry 7 "$(at "${starts[7]} - 0.05")" "$(at "${starts[7]} + 0.6")" "再见。"
} >talk.srt

# The media beside the file opens with it.
LC_ALL=C.UTF-8 ./velmora talk.srt >velmora.log 2>&1 &
pid=$!
id=
for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name '^校对字幕' 2>/dev/null | head -1 || true)
    [ -n "$id" ] && break
    sleep 0.1
done
[ -n "$id" ] || { echo "the review form did not open" >&2; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$id")" # X, Y, WIDTH, HEIGHT
# Time for the waveform and the speech search to finish.
sleep 5
xdotool windowfocus --sync "$id"

# Places on the form at its opening size (1100x760), from its top left.
click() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1; }
row_y() { echo $((358 + 30 * ($1 - 1))); } # middle of a table row
pause() { click 47 228; }                  # the player's pause button

shoot() { # NAME [LEFT TOP WIDTH HEIGHT]: the window or a part of it, tooltips included
    import -window root screen.png
    convert screen.png -crop "${4:-$WIDTH}x${5:-$HEIGHT}+$((X + ${2:-0}))+$((Y + ${3:-0}))" +repage -strip "$docs/$1"
}

# The first problem (F8) played through; the last problems cell's tooltip,
# too wide for the right of the pointer, opens to its left, in the window.
xdotool key F8
sleep 5
xdotool mousemove $((X + 1040)) $((Y + $(row_y 7)))
sleep 2
shoot review.png
xdotool mousemove 0 0

# The second entry paused while it plays, its text over the video.
click 200 "$(row_y 2)"
xdotool key Return
sleep 2.5
pause
sleep 1
shoot review-tools.png

# The entry after speech nobody subtitled, paused at its start: the strip
# shows the speech before it; the table and the strip alone.
click 200 "$(row_y 4)"
xdotool key Return
sleep 1.2
pause
sleep 1
shoot review-speech.png 0 327 "$WIDTH" $((HEIGHT - 327))
