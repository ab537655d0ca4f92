# The two set-up commands: `make view` builds and opens the viewer on the shipped
# sample; `make test` builds and runs every test. Both install what is missing first.
BUILD ?= build
SAMPLE ?= samples/WELCOME.TXT
JOBS ?= $(shell nproc)

.PHONY: view test build deps sanitize bench install clean

deps:
	@scripts/setup-deps

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

view: build
	@$(BUILD)/viewer/tcrestvw $(SAMPLE)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every test, with the programs and tests built under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTCREST_SANITIZE=ON -DTCREST_BENCH=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ctest --output-on-failure -j $(JOBS)

bench: build
	@scripts/run-benchmarks $(BUILD)

install: build
	@cmake --install $(BUILD)

clean:
	@rm -rf $(BUILD) build-asan

# Fuzz targets (clang's libFuzzer) in build-fuzz: `make fuzz` runs each for
# FUZZ_SECONDS (60); `make fuzz-ci` runs each for a few seconds from its seeds alone.
FUZZ_SECONDS ?= 60
.PHONY: fuzz fuzz-ci fuzz-build
fuzz-build:
	@command -v clang++ >/dev/null || { echo "make fuzz: clang++ (with libFuzzer) is not installed" >&2; exit 1; }
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTCREST_FUZZ=ON \
		-DTCREST_TESTS=OFF -DTCREST_BENCH=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzzers
fuzz: fuzz-build
	@FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run-fuzzers build-fuzz
fuzz-ci: fuzz-build
	@FUZZ_SECONDS=5 FUZZ_FRESH=1 fuzz/run-fuzzers build-fuzz
