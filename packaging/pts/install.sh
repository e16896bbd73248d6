#!/bin/sh
# The suite runs this in the test's installation folder. Nothing is
# downloaded or built: the test runs the kestonia program installed on this
# machine (the Debian package, or cmake --install into a folder on PATH),
# found now and named in the run script, so that every run uses the same one.
program=$(command -v kestonia) || {
    echo "kestonia is not installed (no kestonia on PATH): install the program first" >&2
    echo 1 > ~/install-exit-status
    exit 1
}
if ! "$program" --version >/dev/null 2>&1; then
    echo "$program does not run" >&2
    echo 1 > ~/install-exit-status
    exit 1
fi
# The run script: the workload's name comes from the test's options; exit
# code 3 (pictures not the program's own) fails the run.
cat > kestonia-benchmark <<SCRIPT
#!/bin/sh
"$program" --benchmark "\$@" > "\$LOG_FILE" 2>&1
echo \$? > ~/test-exit-status
SCRIPT
chmod +x kestonia-benchmark
echo 0 > ~/install-exit-status
