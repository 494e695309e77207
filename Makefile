# The project's front door. `make demo` and `make test` do all the set-up.
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
BUILD := build/default

.PHONY: all deps configure build test demo run bench check-tsan check-asan fuzz install clean \
        build-windows test-windows windows screenshot-windows deb test-deb

all: build

deps:
	@scripts/deps.sh

configure: deps
	@cmake --preset default >/dev/null

build: configure
	@cmake --build --preset default -j $(JOBS)

test: build
	ctest --preset default

demo: build
	@scripts/demo.sh $(BUILD)

# The window on the built-in simulated device; needs a display.
run: build
	$(BUILD)/app/pelorun --simulate

bench: build
	@scripts/bench.sh $(BUILD)

check-tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan

check-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@scripts/fuzz.sh build/fuzz

# The Windows edition, cross-built with mingw-w64; its tests run under wine.
build-windows: deps
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(JOBS)

# The flasher's test runs against the Linux simulated device: both trees.
test-windows: build build-windows
	@scripts/test-windows.sh build/windows

windows: build-windows
	@scripts/dist-windows.sh build/windows

# The Windows window's picture for the README (wine on Xvfb).
screenshot-windows: build build-windows
	@scripts/screenshot-windows.sh build/windows build/default

install: build
	cmake --install $(BUILD)

# The Debian package, from a tree of its own for /usr without the tests:
# dist/pelorun_<version>_amd64.deb.
deb: deps
	@cmake --preset deb >/dev/null
	@cmake --build --preset deb -j $(JOBS)
	@rm -f build/deb/pelorun_*.deb
	@cpack --preset deb
	@mkdir -p dist && cp build/deb/pelorun_*_amd64.deb dist/

# Installs, runs and purges the package in a clean Debian 12 root (as root;
# the first run downloads the root with debootstrap).
test-deb: deb
	@scripts/test-deb.sh build/deb

clean:
	rm -rf build
