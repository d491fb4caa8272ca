#!/usr/bin/env bash
# The monkey's long run: random input through the real windows, every rule checked after each
# event, in the sanitizer build unless told otherwise. Prints the peak memory and the heap in
# use as it goes and, at the end, after the first 10,000 events against the end.
#   scripts/soak.sh [--preset asan|default] [--events N] [--seed N|random] [--quarantine MiB]
#                                       (default: asan, 1,000,000 events, seed 1000000, 0 MiB)
set -euo pipefail
cd "$(dirname "$0")/.."

preset=asan
events=1000000
seed=1000000
quarantine=0
while (($#)); do
    case "$1" in
    --preset) preset="$2"; shift ;;
    --events) events="$2"; shift ;;
    --seed) seed="$2"; shift ;;
    --quarantine) quarantine="$2"; shift ;;
    *) echo "soak.sh: unknown argument $1" >&2; exit 2 ;;
    esac
    shift
done

scripts/setup.sh --tests --preset "$preset"
case "$preset" in
default) dir=build ;;
*) dir="build-$preset" ;;
esac

export QT_QPA_PLATFORM=offscreen
# The address sanitizer's own bookkeeping grows through a long run and would hide whether the
# program does:
# - Freed memory waits in a quarantine before it is used again, so that a use after the free is
#   caught. Its chunks pin pages all over the heap, and the peak resident memory creeps up long
#   after the quarantine is full (by 11 MiB over a million events with 8 MiB, by 2 MiB over the
#   first 100,000 with 1 MiB). The soak runs without one by default, to measure the program;
#   --quarantine N keeps N MiB for a run that hunts uses after free instead. The test command
#   runs the monkey with the sanitizer's default of 256 MiB.
# - Each allocation keeps the two innermost frames of its stack. Deeper stacks, unwound through
#   system libraries built without frame pointers, end in stray addresses that make every
#   stack new, and their store never stops growing.
# A failure prints its seed; replaying it under the test command's options gives whole stacks.
asan="detect_leaks=1:abort_on_error=1:malloc_context_size=2:quarantine_size_mb=$quarantine"
# Each thread also keeps 1 MiB of its own frees before they reach the quarantine; none at all
# is allowed only without the quarantine.
if [ "$quarantine" = 0 ]; then asan+=:thread_local_quarantine_size_kb=0; fi
export ASAN_OPTIONS="$asan"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ORMALI_MONKEY_EVENTS="$events" ORMALI_MONKEY_SEED="$seed"
cd "$dir/tests"
exec nice ./tst_monkey monkeyKeepsTheRules
