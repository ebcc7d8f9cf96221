# best_of_three COMMAND...: prints the seconds COMMAND takes as a whole process, the best of three
# runs (the machine may be busy with other work); its output goes to $work/last.txt. Sourced by
# the benchmark scripts, which set $work.
best_of_three() {
    local best="" start end took
    for _ in 1 2 3; do
        start=$(date +%s.%N)
        "$@" >"$work/last.txt" 2>&1
        end=$(date +%s.%N)
        took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
        if [[ -z $best ]] || awk -v t="$took" -v b="$best" 'BEGIN { exit !(t < b) }'; then
            best=$took
        fi
    done
    echo "$best"
}

# best_cpu_of_three COMMAND...: prints the CPU seconds (user + system, /usr/bin/time) COMMAND
# takes as a whole process, the least of three runs; a failed run prints its last line to stderr
# and returns 1. Its output goes to $work/last.txt.
best_cpu_of_three() {
    local best="" cpu
    for _ in 1 2 3; do
        if ! /usr/bin/time -f "%U %S" -o "$work/cpu.txt" "$@" >"$work/last.txt" 2>&1; then
            echo "best_cpu_of_three: $1 failed: $(tail -n 1 "$work/last.txt")" >&2
            return 1
        fi
        cpu=$(awk '{ printf "%.2f", $1 + $2 }' "$work/cpu.txt")
        if [[ -z $best ]] || awk -v t="$cpu" -v b="$best" 'BEGIN { exit !(t < b) }'; then
            best=$cpu
        fi
    done
    echo "$best"
}
