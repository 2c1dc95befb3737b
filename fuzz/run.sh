#!/usr/bin/env bash
# `make fuzz`: builds the libFuzzer targets of fuzz/ with clang in their own build directory and runs each for
# FUZZ_SECONDS seconds (60 by default). Fails when a target finds a crash, a leak or undefined behaviour; the
# input that did it is kept in $FUZZ_BUILD/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
FUZZ_BUILD=${FUZZ_BUILD:-build-fuzz}
JOBS=${JOBS:-$(nproc)}

have_fuzzer() {
  command -v clang++ > /dev/null || return 1
  local dir
  dir=$(mktemp -d)
  printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' > "$dir/t.cpp"
  clang++ -fsanitize=fuzzer,address,undefined "$dir/t.cpp" -o "$dir/t" > /dev/null 2>&1
  local ok=$?
  rm -rf "$dir"
  return $ok
}

bash tools/setup.sh
if ! have_fuzzer; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  echo "Installing clang and its libFuzzer runtime"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends clang
  major=$(clang++ --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
  $SUDO apt-get install -y -qq --no-install-recommends "libclang-rt-${major}-dev" || true
  have_fuzzer || { echo "clang cannot build libFuzzer targets"; exit 1; }
fi

launcher=()
if command -v ccache > /dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCD_FUZZ=ON "${launcher[@]}" > /dev/null
cmake --build "$FUZZ_BUILD" -j "$JOBS" --target fuzz_targets

seeds="$FUZZ_BUILD/seeds"
rm -rf "$seeds"
"$FUZZ_BUILD/fuzz/make_seeds" "$seeds"

failed=()
summary=()
while read -r name extra; do
  [ -n "$name" ] || continue
  corpus="$FUZZ_BUILD/corpus/$name"
  findings="$FUZZ_BUILD/findings/$name"
  mkdir -p "$corpus" "$findings" "$seeds/$name"
  log="$FUZZ_BUILD/logs/$name.log"
  mkdir -p "$(dirname "$log")"
  echo "== $name: ${FUZZ_SECONDS} s"
  # shellcheck disable=SC2086
  if (cd "$findings" && "$OLDPWD/$FUZZ_BUILD/fuzz/fuzz_$name" -max_total_time="$FUZZ_SECONDS" -timeout=10 \
        -rss_limit_mb=4096 -print_final_stats=1 "$OLDPWD/$corpus" "$OLDPWD/$seeds/$name" $extra) > "$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    summary+=("$name: ${runs:-?} runs in ${FUZZ_SECONDS} s")
  else
    failed+=("$name")
    summary+=("$name: FINDING, see $log and $findings")
    tail -n 40 "$log"
  fi
done < "$FUZZ_BUILD/fuzz_targets.txt"

echo "== fuzz summary"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -ne 0 ]; then
  echo "Findings in: ${failed[*]}"
  exit 1
fi
