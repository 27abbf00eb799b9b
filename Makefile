# Top-level entry points. `make run` and `make test` work on a fresh Debian 12 machine.
JOBS ?= $(shell nproc)
BUILD_DIR ?= build
TEST_BUILD_DIR ?= build-test
BENCH_BUILD_DIR ?= build-bench
PREFIX ?= /usr/local
FUZZ_BUILD_DIR ?= build-fuzz
# Seconds each fuzz target runs under `make fuzz`.
FUZZ_SECONDS ?= 60

.PHONY: deps build run test bench bench-compare fuzz fuzz-build clean screenshot install

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOXWELL_TESTS=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/bin/moxwell

# The fuzz targets built with clang (built only, not run), so that a change that breaks them
# fails here and not at the next `make fuzz`; then the tests, whose summary closes the run.
test: deps
	@$(MAKE) --no-print-directory fuzz-build
	cmake -S . -B $(TEST_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMOXWELL_SANITIZE=ON
	cmake --build $(TEST_BUILD_DIR) -j $(JOBS)
	cd $(TEST_BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOXWELL_BENCH=ON -DMOXWELL_TESTS=OFF
	cmake --build $(BENCH_BUILD_DIR) -j $(JOBS)
	@for b in $(BENCH_BUILD_DIR)/bin/bench_*; do echo "== $$b"; $$b || exit 1; done

# moxwell-convert and `ledger convert` side by side on generated US and German statements of
# 100,000 and 1,000,000 rows, each under its own locale: the time and peak-memory ratios, and
# the growth from one size to the other in alternating rounds.
bench-compare: build
	@bash scripts/install-deps.sh --bench
	python3 bench/compare-ledger.py --bin $(BUILD_DIR)/bin/moxwell-convert

# Installs the programs, the desktop entry, the icon and the user guide under PREFIX
# (DESTDIR is honoured for staging).
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers) and runs
# each for FUZZ_SECONDS; fails on any crash, leak, timeout or out-of-memory.
fuzz: fuzz-build
	bash fuzz/run.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

# The three fuzz targets alone, in $(FUZZ_BUILD_DIR); `make test` ends with it.
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DMOXWELL_FUZZ=ON -DMOXWELL_TESTS=OFF
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzz_text fuzz_workbook fuzz_recognisers

screenshot: build
	bash scripts/screenshot.sh

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR) $(BENCH_BUILD_DIR) $(FUZZ_BUILD_DIR)
