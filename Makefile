# Thin wrapper around CMake: installs what is missing, configures, builds, tests.
# Each target first installs the Debian packages of its own layer, and only those
# (scripts/install-deps.sh says which, before it installs them; that needs root and the network).
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
JOBS ?= $(shell nproc)
# Keep the sub-makes that CMake runs from announcing every folder.
MAKEFLAGS += --no-print-directory
FUZZ_SECONDS ?= 120
# The Debian interpreter matches the python3-dev headers installed by the deps step.
PYTHON ?= $(shell test -x /usr/bin/python3 && echo /usr/bin/python3 || command -v python3)
CMAKE_FLAGS = -DPython3_EXECUTABLE=$(PYTHON)
# A new build folder leaves the tests out, so that GoogleTest need not be installed for it;
# the test targets turn them on, and a folder that has them keeps them.
NEW_FOLDER_TESTS = $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,-DEV_BUILD_TESTS=OFF)
# $(call configure,EXTRA_FLAGS): configures $(BUILD_DIR).
configure = cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) $(1) >/dev/null

.PHONY: all configure build test unit-test sanitize-test fuzz fuzz-build clean

all: build

configure:
	@./scripts/install-deps.sh build
	@$(call configure,$(NEW_FOLDER_TESTS))

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Installs into PREFIX (default /usr/local; DESTDIR= stages it for a package of your own).
PREFIX ?= /usr/local
.PHONY: install package
install:
	@./scripts/install-deps.sh build
	@$(call configure,$(NEW_FOLDER_TESTS))
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# A Debian package of the same files, prefix /usr, written into $(BUILD_DIR)/.
package:
	@./scripts/install-deps.sh package
	@$(call configure,$(NEW_FOLDER_TESTS))
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@cd $(BUILD_DIR) && cpack -G DEB

# Exports the bundled sample spills into demo-output/ and says how to look at them;
# builds the two commands only, none of the tests.
.PHONY: demo
demo: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target ev-export ev-view
	@./$(BUILD_DIR)/bin/ev-export --quiet --dest demo-output data/sample/spills.jsonl
	@echo "One HepRep file per event is in demo-output/, named DROVEvent_<run>_<spill>_<event>.heprep."
	@echo "Look at them in your browser (it prints the address to open):"
	@echo "  $(BUILD_DIR)/bin/ev-view demo-output"
	@echo "or write them into one page that opens from disk:"
	@echo "  $(BUILD_DIR)/bin/ev-view --static demo-output -o demo-output/events.html"
	@echo "In a HepRep viewer such as HepRApp, if you have one:"
	@echo "  java -jar <folder of HepRApp.jar>/HepRApp.jar -file demo-output/DROVEvent_1862_1_0.heprep"
	@echo "or let ev-export export one event and start HepRApp on it:"
	@echo "  EV_JAVA_DIR=<Java home> EV_HEPRAPP_DIR=<folder of HepRApp.jar> \\"
	@echo "    $(BUILD_DIR)/bin/ev-export --dest demo-output --spill 1 --event 0 --view data/sample/spills.jsonl"

# Release build in build-release/, then every benchmark; prints each figure and ratio.
# PYTHON_BASELINE=DIR compares the Python module with the one of another build.
.PHONY: bench
bench:
	@./scripts/install-deps.sh bench
	@cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DEV_BUILD_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-release -j $(JOBS) --target ev-export bench_writer bench_general_format bench_write_floor bench_peak_memory bench_deflate_levels _ReduceCppEVExport ROOT vant_framework ev-view
	@$(PYTHON) benchmarks/run_benchmarks.py --build build-release $(if $(PYTHON_BASELINE),--python-baseline $(PYTHON_BASELINE))
	@EV_BUILD_DIR=$(CURDIR)/build-release node viewer/bench/viewer-bench.mjs
	@EV_BUILD_DIR=$(CURDIR)/build-release node viewer/bench/forms-bench.mjs
	@EV_BUILD_DIR=$(CURDIR)/build-release node viewer/bench/shift-bench.mjs
	@EV_BUILD_DIR=$(CURDIR)/build-release node viewer/bench/server-bench.mjs

# Everything: the suite, the suite again under AddressSanitizer and UBSan, and a short
# fuzz run; each goes on when one before it fails, and the last line sums the three.
VERDICT_DIR = $(CURDIR)/$(BUILD_DIR)/verdict
test:
	@rm -rf $(VERDICT_DIR) && mkdir -p $(VERDICT_DIR)
	@$(MAKE) unit-test CTEST_JUNIT=$(VERDICT_DIR)/suite.xml; echo $$? > $(VERDICT_DIR)/suite.status
	@$(MAKE) sanitize-test CTEST_JUNIT=$(VERDICT_DIR)/sanitizers.xml; echo $$? > $(VERDICT_DIR)/sanitizers.status
	@{ $(MAKE) fuzz FUZZ_SECONDS=30 2>&1; echo $$? > $(VERDICT_DIR)/fuzz.status; } | tee $(VERDICT_DIR)/fuzz.log
	@$(PYTHON) scripts/test-verdict.py $(VERDICT_DIR)

# ctest writes a JUnit report where CTEST_JUNIT names one (make test reads it); CTEST_FLAGS
# chooses tests (CTEST_FLAGS="-LE demo" leaves out make demo's test in a clean Debian).
ctest_report = $(if $(CTEST_JUNIT),--output-junit $(CTEST_JUNIT)) $(CTEST_FLAGS)

unit-test:
	@./scripts/install-deps.sh test
	@$(call configure,-DEV_BUILD_TESTS=ON)
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) $(ctest_report)

sanitize-test:
	@./scripts/install-deps.sh test
	@cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEV_SANITIZE=address,undefined -DEV_VIEWER=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	@cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS) -LE no-sanitize $(ctest_report)

fuzz-build:
	@./scripts/install-deps.sh fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEV_FUZZ=ON -DEV_VIEWER=OFF -DEV_BUILD_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets

# Each target runs FUZZ_SECONDS from its seed corpus; a crash fails the run.
fuzz: fuzz-build
	@./scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)
