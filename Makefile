# The project's commands. `make test` is what CI runs.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: deps run test dev-test bench install clean

deps:
	@scripts/install-deps

# Builds the program and starts it; without a machine-wide settings file it
# runs on the built-in simulated station.
run: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target tav board_files
	build/release/src/tav

# The ci suite (run as root, a second time as an ordinary user: no test may
# need root's rights or a device of the machine), then the libFuzzer harnesses
# built with clang, each fuzzing a fixed number of inputs from its corpus on
# (docs/fuzzing.md).
test: deps
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS)
	ctest --preset ci -j $(JOBS)
	scripts/test-as-user $(JOBS)
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	ctest --preset fuzz -j $(JOBS)

dev-test: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)
	ctest --preset dev -j $(JOBS)

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	@rm -f build/release/bench/summary.tsv
	@for b in build/release/bench/bench_*; do [ -x "$$b" ] && TAV_BENCH_SUMMARY=$(CURDIR)/build/release/bench/summary.tsv QT_QPA_PLATFORM=offscreen "$$b" || exit 1; done
	@scripts/bench-summary build/release/bench/summary.tsv

# Installs the release build under PREFIX (bin/, share/): `make install PREFIX=/tmp/x`.
install: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target tav board_files tav_desktop_files
	cmake --install build/release --prefix $(PREFIX)

clean:
	rm -rf build
