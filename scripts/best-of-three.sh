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
