# The project's front door. `make demo` and `make test` do all the set-up:
# each target installs the Debian packages it needs (scripts/deps.sh GROUP).
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
BUILD := build/default

.PHONY: all deps programs configure build test demo run bench check-tsan check-asan fuzz install clean \
        build-windows test-windows windows screenshot-windows deb test-deb

all: build

# Everything any target needs.
deps:
	@scripts/deps.sh all

# The programs alone, no tests or benchmarks. A tree already set up for the
# tests keeps them: it is the same tree, and `make test` reuses its programs.
programs:
	@scripts/deps.sh demo
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake --preset demo >/dev/null
	@cmake --build --preset demo -j $(JOBS)

configure:
	@scripts/deps.sh test
	@cmake --preset default >/dev/null

build: configure
	@cmake --build --preset default -j $(JOBS)

test: build
	ctest --preset default

demo: programs
	@scripts/demo.sh $(BUILD)

# The window on the built-in simulated device; needs a display.
run: programs
	$(BUILD)/app/pelorun --simulate

bench: build
	@scripts/deps.sh bench
	@scripts/bench.sh $(BUILD)

check-tsan:
	@scripts/deps.sh test
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan

check-asan:
	@scripts/deps.sh test
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

fuzz:
	@scripts/deps.sh fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@scripts/fuzz.sh build/fuzz

# The Windows edition, cross-built with mingw-w64; its tests run under wine.
build-windows:
	@scripts/deps.sh windows
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(JOBS)

# The flasher's test runs against the Linux simulated device: both trees.
test-windows: build build-windows
	@scripts/deps.sh test-windows
	@scripts/test-windows.sh build/windows

windows: build-windows
	@scripts/dist-windows.sh build/windows

# The Windows window's picture for the README (wine on Xvfb).
screenshot-windows: build build-windows
	@scripts/deps.sh screenshot-windows
	@scripts/screenshot-windows.sh build/windows build/default

install: build
	cmake --install $(BUILD)

# The Debian package, from a tree of its own for /usr without the tests:
# dist/pelorun_<version>_amd64.deb.
deb:
	@scripts/deps.sh deb
	@cmake --preset deb >/dev/null
	@cmake --build --preset deb -j $(JOBS)
	@rm -f build/deb/pelorun_*.deb
	@cpack --preset deb
	@mkdir -p dist && cp build/deb/pelorun_*_amd64.deb dist/

# Installs, runs and purges the package in a clean Debian 12 root (as root;
# the first run downloads the root with debootstrap).
test-deb: deb
	@scripts/deps.sh test-deb
	@scripts/test-deb.sh build/deb

clean:
	rm -rf build
