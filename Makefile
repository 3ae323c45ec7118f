# Depthforge: every set-up step a fresh Debian 12 machine needs lives here.
#   make run    build and start the editor on the bundled start-up grid
#   make test   build everything, run all tests, then the core and CLI tests under ASan/UBSan
SHELL := /bin/bash
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_BENCH ?= build-bench
BUILD_LAUNCHER_WIN ?= build-launcher-win
BUILD_WIN  ?= build-win
BUILD_FUZZ ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

# Debian packages the project needs to build (the programs and their tests) and run.
DEPS := cmake ninja-build g++ pkg-config make \
        libshp-dev libfast-float-dev libfmt-dev \
        qt6-base-dev libspdlog-dev zlib1g-dev \
        libcli11-dev nlohmann-json3-dev \
        libgdal-dev libproj-dev \
        libgtest-dev libgmock-dev
# Tools only the tests use: a virtual display for the smoke test, the Windows
# cross-build of the launcher, the core and the CLI (MinGW-w64 with its static zlib) with
# Wine to run their tests, clang with its runtime libraries (libFuzzer, the sanitizers)
# for the fuzz targets, and GDAL's programs (gdal_contour, ogrinfo) that the CLI's
# isobaths are checked against.
TEST_DEPS := xvfb xauth xdotool imagemagick fonts-dejavu-core gdal-bin \
        g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 \
        clang libclang-rt-dev
# The Debian package is made by CPack; dpkg-shlibdeps (dpkg-dev) finds its dependencies.
PACKAGE_DEPS := dpkg-dev file
# The Windows zip: the cross-build's tools, and groff for the manual as text.
PACKAGE_WIN_DEPS := g++-mingw-w64-x86-64-posix libz-mingw-w64-dev binutils-mingw-w64-x86-64 groff-base
# Extra packages for `make bench` only (the peer tools, the measuring tools, and real relief
# and bathymetry for the repair section: ETOPO5 in ferret-datasets).
BENCH_DEPS := gdal-bin time libbenchmark-dev python3 ferret-datasets

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

define install_missing
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	else echo "All Debian packages present."; fi
endef

.PHONY: deps test-deps bench-deps configure build build-asan test test-asan run bench clean install package fuzz

deps:
	$(call install_missing,$(DEPS))

test-deps: deps
	$(call install_missing,$(TEST_DEPS))

bench-deps: deps
	$(call install_missing,$(BENCH_DEPS))

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DDF_SANITIZE=ON -DDF_BUILD_GUI=OFF -DDF_BUILD_LAUNCHER=OFF $(CMAKE_ARGS)
	cmake --build $(BUILD_ASAN) -j $(JOBS)

test-asan: build-asan
	cd $(BUILD_ASAN) && ctest --output-on-failure -j $(JOBS)

test: test-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-asan
	$(MAKE) test-launcher-win
	$(MAKE) test-win

# The launcher cross-built for Windows (MinGW-w64), its tests run under Wine where Wine starts.
.PHONY: test-launcher-win
test-launcher-win: test-deps
	JOBS=$(JOBS) bash launcher/test-win.sh $(BUILD_LAUNCHER_WIN)

# The core and the CLI cross-built for Windows into $(BUILD_WIN)/ (cli/depthforge-cli.exe),
# their tests run under Wine where Wine starts, the CLI's compared with the Linux build's.
.PHONY: test-win package-win
test-win: test-deps build
	JOBS=$(JOBS) bash tests/windows/test-win.sh $(BUILD_WIN) $(BUILD)/cli/depthforge-cli

# A zip of depthforge-cli.exe with its manual and licences, in $(BUILD_WIN)/.
package-win: deps
	$(call install_missing,$(PACKAGE_WIN_DEPS))
	cmake -S . -B $(BUILD_WIN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
	cmake --build $(BUILD_WIN) -j $(JOBS) --target depthforge-cli
	bash packaging/windows/package-win.sh $(BUILD_WIN)

# The fuzz targets built with clang and libFuzzer into $(BUILD_FUZZ)/, each run for
# FUZZ_SECONDS (FUZZ_TARGETS: some of them); what they find stays in fuzz/found/.
FUZZ_TARGETS ?=
fuzz: test-deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DDF_FUZZ=ON -DDF_BUILD_GUI=OFF -DDF_BUILD_LAUNCHER=OFF $(CMAKE_ARGS)
	cmake --build $(BUILD_FUZZ) --target fuzz_targets -j $(JOBS)
	bash fuzz/run.sh $(BUILD_FUZZ) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display: Depthforge is a desktop program and needs one."; \
	  echo "To run it without a screen, start it under a virtual display:"; \
	  echo "  cd data && xvfb-run -a -s '-screen 0 1600x1000x24' ../$(BUILD)/geoUI/depthforge"; \
	  exit 1; \
	fi
	cd data && ../$(BUILD)/geoUI/depthforge

bench: bench-deps
	cmake -S . -B $(BUILD_BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DDF_BUILD_BENCH=ON $(CMAKE_ARGS)
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	bash bench/run.sh $(BUILD_BENCH)

# Installs the programs, the help file, the desktop entry and icon and the CLI's manual
# page under PREFIX (default /usr/local).
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package of the same files, built by CPack into $(BUILD)/.
package: build
	$(call install_missing,$(PACKAGE_DEPS))
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_BENCH) $(BUILD_LAUNCHER_WIN) $(BUILD_WIN) $(BUILD_FUZZ) bench/out
