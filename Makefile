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
