# The two everyday commands, `make run` and `make test`, over CMake. Each one
# first installs whatever Debian packages are missing.
BUILD := build
SANITIZE_BUILD := build-sanitize
THREAD_BUILD := build-thread
FUZZ_BUILD := build-fuzz
WEB_BUILD := build-web
WEB_WORK := build-web-work
# make serve's port, e.g. make serve PORT=8080
PORT ?= 8000
JOBS ?= $(shell nproc)
# Extra options for the demo, e.g. make run ARGS="--size 1280x720"
ARGS ?=
SCREENSHOT := $(BUILD)/kestonia-offscreen.png
# Seconds each fuzz target runs, e.g. make fuzz FUZZ_SECONDS=600
FUZZ_SECONDS ?= 180

.PHONY: run test test-sanitize test-thread build setup clean fuzz soak bench package web serve \
	test-web bench-web profile-web format format-check

setup:
	@bash scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j$(JOBS)

# Only what it runs: the program and its images, not the tests.
run: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j$(JOBS) --target kestonia kestonia_images
ifeq ($(strip $(DISPLAY)$(WAYLAND_DISPLAY)),)
	@echo "No display found (DISPLAY is not set): running offscreen for 100 frames instead."
	$(BUILD)/kestonia --headless --frames 100 --data $(BUILD)/data --screenshot $(SCREENSHOT) $(ARGS)
	@echo "Screenshot written to $(SCREENSHOT)"
else
	$(BUILD)/kestonia --data $(BUILD)/data $(ARGS)
endif

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer; any
# report fails its test.
test-sanitize: setup
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTONIA_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j$(JOBS)

# The same suite under ThreadSanitizer, for the frames shared among threads.
test-thread: setup
	cmake -S . -B $(THREAD_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DKESTONIA_TSAN=ON
	cmake --build $(THREAD_BUILD) -j$(JOBS)
	TSAN_OPTIONS=halt_on_error=1 \
	ctest --test-dir $(THREAD_BUILD) --output-on-failure -j$(JOBS)

# The four image readers under libFuzzer (clang, its own build folder), all at
# once for FUZZ_SECONDS each; fails on any finding.
fuzz: setup
	FUZZ_BUILD=$(FUZZ_BUILD) bash scripts/fuzz.sh $(FUZZ_SECONDS)

# 100 000 headless frames with the resident memory sampled; fails if it grows
# by more than 1 MiB after the first 1000 frames. Curve in build/soak/.
soak: build
	KESTONIA=$(BUILD)/kestonia DATA=$(BUILD)/data bash scripts/soak.sh 100000 $(BUILD)/soak

# Frames of the real demo path, offscreen on the fixed-step clock, at three
# sizes and a range of thread counts, in rounds that take turns: a table of
# median frame times, its CSV, the machine's own ceiling for a speed-up on all
# cores, and a plot of the speed-ups, in build/bench/. FRAMES and ROUNDS set
# the frames per configuration and the rounds, e.g. make bench FRAMES=600
# ROUNDS=5. The micro benchmarks of the per-ray operations are
# build/bench/kestonia_micro_bench. BASELINE=<commit> builds that commit in
# build-baseline-<commit>/ and runs it beside this one, taking turns, with the
# ratios beside the table and the instructions per frame of both; PAIRS and
# TURNS set how many one-thread runs measure the ratios again, at once on two
# cores and taking turns on one. A second table traces every pixel
# (--trace-all); TRACE_ALL=0 leaves it out. SIMD=sse2|avx2|avx512 holds both
# programs to that target (--simd), e.g. an AVX2 processor's figures on an
# AVX-512 one.
bench: build
	JOBS=$(JOBS) bash bench/frame_bench.sh $(BUILD)/kestonia $(BUILD)/data $(BUILD)/bench

# The Debian package of the Release build, in build/package/; its dependencies
# are computed from the libraries the program links.
package: build
	cmake --build $(BUILD) --target package

# The demo in a web browser: the page and the program built with Emscripten
# (with and without WebAssembly threads) into build-web/, served on
# 127.0.0.1 with the cross-origin isolation headers threads need, and tested
# in headless Chromium. The native build makes the images first.
web: setup
	@bash scripts/setup.sh web
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j$(JOBS) --target kestonia_images
	bash web/build.sh $(BUILD)/data $(WEB_BUILD) $(WEB_WORK) $(JOBS)

serve: web
	python3 web/serve.py --directory $(WEB_BUILD) --port $(PORT)

test-web: build web
	bash web/test.sh $(BUILD) $(WEB_BUILD)

# The browser's frame rates against the native program's, side by side, in
# build/bench/web_bench.csv; FRAMES and ROUNDS as for make bench, SIZES and
# THREADS narrow it, e.g. make bench-web SIZES=640x480 THREADS=1, and SIMD
# holds the native program to one target.
bench-web: build web
	bash web/bench.sh $(BUILD) $(WEB_BUILD) $(BUILD)/bench/web_bench.csv $(or $(FRAMES),300) $(or $(ROUNDS),3)

# Where the browser's one-thread frame goes: a build with its functions'
# names in build-web-profile/, run FRAMES frames at SIZE in headless
# Chromium under its profiler, and the functions' shares of the time.
profile-web: setup
	@bash scripts/setup.sh web
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j$(JOBS) --target kestonia_images
	bash web/profile.sh $(BUILD)/data build-web-profile $(WEB_WORK) $(JOBS) $(or $(FRAMES),1000) $(or $(SIZE),640x480)

# The C++ sources in the form .clang-format gives them; format-check only
# reports the files that differ, as CI does.
format: setup
	bash scripts/format.sh

format-check: setup
	bash scripts/format.sh --check

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(THREAD_BUILD) $(FUZZ_BUILD) $(WEB_BUILD) $(WEB_WORK) build-web-profile build-baseline-*
