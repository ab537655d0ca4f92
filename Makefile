# SPDX-License-Identifier: MIT
# The two set-up commands: `make view` builds the viewer and opens it on the shipped
# sample; `make test` builds everything and runs every test. Each first installs the
# Debian packages it needs that are missing (scripts/setup-deps).
# Plain `make` builds the two programs and their manual pages (Release, no tests).
BUILD ?= build
PROGRAMS ?= build-programs
SAMPLE ?= samples/WELCOME.TXT
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
# More CMake settings for every build directory configured here (CI: warnings as errors).
CMAKE_ARGS ?=

.DEFAULT_GOAL := programs
.PHONY: programs view build test sanitize bench install uninstall package check-man \
        readme-screens clean deps-build deps-test deps-bench deps-fuzz deps-package

deps-build deps-test deps-bench deps-fuzz deps-package:
	@scripts/setup-deps $(@:deps-%=%)

# The programs alone, configured once; ninja re-runs CMake itself when a CMakeLists changes.
$(PROGRAMS)/build.ninja:
	@cmake -S . -B $(PROGRAMS) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTCREST_TESTS=OFF -DTCREST_BENCH=OFF $(CMAKE_ARGS) >/dev/null

programs: deps-build $(PROGRAMS)/build.ninja
	@cmake --build $(PROGRAMS) -j $(JOBS)

view: deps-build $(PROGRAMS)/build.ninja
	@cmake --build $(PROGRAMS) -j $(JOBS) --target tcrestvw
	@$(PROGRAMS)/viewer/tcrestvw $(SAMPLE)

# Everything: programs, tests and (when Google Benchmark is there) benchmarks.
build: deps-build deps-test
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every test, with the programs and tests built under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps-build deps-test
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTCREST_SANITIZE=ON -DTCREST_BENCH=OFF $(CMAKE_ARGS) >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ctest --output-on-failure -j $(JOBS)

bench: deps-bench build
	@scripts/run-benchmarks $(BUILD)

# Stripped programs into PREFIX/bin, manual pages into PREFIX/share/man/man1, the change
# logs and the copyright file into PREFIX/share/doc/tallowcrest (DESTDIR=... stages them
# elsewhere). The install is recorded in $(PROGRAMS)/install-record.txt, and `make uninstall`
# removes exactly what it wrote; a PREFIX or DESTDIR given to it must match the record.
install: programs
	@DESTDIR="$(if $(DESTDIR),$(abspath $(DESTDIR)))" cmake --install $(PROGRAMS) --prefix "$(abspath $(PREFIX))"

uninstall:
	@cmake -DRECORD=$(PROGRAMS)/install-record.txt \
		$(if $(filter-out file undefined,$(origin PREFIX)),"-DPREFIX=$(abspath $(PREFIX))") \
		$(if $(filter-out undefined,$(origin DESTDIR)),"-DDESTDIR=$(if $(DESTDIR),$(abspath $(DESTDIR)))") \
		-P cmake/uninstall.cmake

# The Debian package, into $(PROGRAMS)/package/.
package: deps-package programs
	@cd $(PROGRAMS) && cpack -G DEB

check-man: deps-package
	@scripts/check-man-pages man/*.1

# Captures the README's screen pictures from the programs again.
readme-screens: deps-test programs
	@scripts/readme-screens --update $(PROGRAMS)

clean:
	@rm -rf $(BUILD) $(PROGRAMS) build-asan

# Fuzz targets (clang's libFuzzer) in build-fuzz: `make fuzz` runs each for
# FUZZ_SECONDS (60); `make fuzz-ci` runs each for a few seconds from its seeds alone.
# (libvterm, for the screen writer's target, comes with the test group.)
FUZZ_SECONDS ?= 60
.PHONY: fuzz fuzz-ci fuzz-build
fuzz-build: deps-build deps-test deps-fuzz
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTCREST_FUZZ=ON \
		-DTCREST_TESTS=OFF -DTCREST_BENCH=OFF $(CMAKE_ARGS) >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzzers
fuzz: fuzz-build
	@FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run-fuzzers build-fuzz
fuzz-ci: fuzz-build
	@FUZZ_SECONDS=5 FUZZ_FRESH=1 fuzz/run-fuzzers build-fuzz
