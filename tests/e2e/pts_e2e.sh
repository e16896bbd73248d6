#!/usr/bin/env bash
# The Phoronix Test Suite profile in packaging/pts, as far as it can be
# checked without the suite: both XML files are well-formed and of the
# suite's shape, install.sh finds the program on PATH and writes the run
# script, a run through that script leaves its log and exit status where the
# suite reads them, and the result is found in the log the way the suite
# finds it (the template's words against the hinted line's). A run with
# wrong pictures leaves a failing exit status.
# Usage: pts_e2e.sh KESTONIA_BINARY DATA_DIR
set -euo pipefail

exe=$(realpath "$1")
data=$(realpath "$2")
profile=$(realpath "$(dirname "$0")/../../packaging/pts")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The program under its installed name, alone in a folder on PATH.
mkdir "$work/bin"
ln -s "$exe" "$work/bin/kestonia"

# Installing without the program fails, saying why.
mkdir "$work/none"
status=0
(cd "$work/none" && HOME=$work/none PATH=/usr/bin:/bin sh "$profile/install.sh") >"$work/out" 2>&1 || status=$?
[[ $status -ne 0 && $(cat "$work/none/install-exit-status") == 1 ]] || fail "install without kestonia passed"
grep -q "kestonia is not installed" "$work/out" || fail "install without kestonia: $(cat "$work/out")"

# The suite runs install.sh with HOME as the test's own folder.
mkdir "$work/test"
(cd "$work/test" && HOME=$work/test PATH=$work/bin:$PATH sh "$profile/install.sh") ||
    fail "install.sh failed"
[[ $(cat "$work/test/install-exit-status") == 0 && -x $work/test/kestonia-benchmark ]] ||
    fail "install.sh left no run script"

# A run as the suite makes it, with a small size added so that it is quick
# (the largest workload has the fewest frames).
run() {
    (cd "$work/test" && HOME=$work/test LOG_FILE=$work/test/log PATH=/usr/bin:/bin \
        ./kestonia-benchmark "$@" --size 64x48 --threads 2 --data "$data")
}
run 3840x2160
[[ $(cat "$work/test/test-exit-status") == 0 ]] || fail "run status $(cat "$work/test/test-exit-status"): $(cat "$work/test/log")"

python3 - "$profile" "$work/test/log" "$exe" <<'PY' || fail "profile check failed; log: $(cat "$work/test/log")"
import re, subprocess, sys
import xml.etree.ElementTree as ET

profile, log, exe = sys.argv[1:]
definition = ET.parse(profile + "/test-definition.xml").getroot()
results = ET.parse(profile + "/results-definition.xml").getroot()
assert definition.tag == results.tag == "PhoronixTestSuite"
info = definition.find("TestInformation")
assert info.findtext("Executable") == "kestonia-benchmark"
assert info.findtext("ResultScale") and info.findtext("Proportion") == "HIB"
assert re.fullmatch(r"[0-9]\.[0-9]{1,2}\.[0-9]{1,2}", definition.findtext("TestProfile/Version"))
version = subprocess.run([exe, "--version"], capture_output=True, text=True).stdout.split()[-1]
assert info.findtext("AppVersion") == version, (info.findtext("AppVersion"), version)

# Every menu value is a workload the program knows.
refusal = subprocess.run([exe, "--benchmark", "no-such-workload"], capture_output=True, text=True).stderr
names = set(re.findall(r"[0-9]+x[0-9]+", refusal.split("expected", 1)[1].split("got")[0]))
values = [entry.findtext("Value") for entry in definition.iter("Entry")]
assert values and set(values) <= names, (values, names)
default = definition.find("TestSettings/Option/DefaultEntry")
assert default is None or 0 <= int(default.text) < len(values)

# The suite's parser: '(', ')' and tabs become blanks, '=' is spaced, words
# are split on blanks; the result is the word at the template's #_RESULT_#
# position in the last line of the log holding the line hint.
def words(line):
    for c in "()\t":
        line = line.replace(c, " ")
    return line.replace("=", " = ").split()

text = open(log).read()
line = [l for l in text.splitlines() if "kestonia-benchmark 1:" in l][-1]
found = []
for parser in results.findall("ResultsParser"):
    template = parser.findtext("OutputTemplate")
    hint = parser.findtext("LineHint")
    assert hint in template
    hinted = [l for l in text.splitlines() if hint in l][-1]
    position = words(template).index("#_RESULT_#")
    value = words(hinted)[position]
    float(value)  # numeric, as the suite requires
    found.append(value)
fps = re.search(r": ([0-9.]+) fps, ([0-9.]+) Mrays/s", line)
assert found == [fps.group(1), fps.group(2)], (found, line)
PY

# Wrong pictures: the run's status is the program's invalid exit code.
run 3840x2160 --expect-checksum 0123456789abcdef || true
[[ $(cat "$work/test/test-exit-status") == 3 ]] || fail "an invalid run's status: $(cat "$work/test/test-exit-status")"
echo "pts e2e: all passed"
