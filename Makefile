# make test | make demo | make bench | make gui — each installs what it needs first.
BUILD      ?= build
BUILD_SAN  ?= build-san
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

# Every part, whatever an earlier make demo left in the build folder's cache (CMAKE_ARGS may still say
# otherwise).
FULL_ARGS  := -DVESKAR_GUI=ON -DVESKAR_PRINT=ON -DVESKAR_TESTS=ON

.PHONY: all deps configure build test deb test-san bench demo gui fuzz clean

all: build

deps:
	@bash scripts/deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(FULL_ARGS) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests under address and undefined-behaviour sanitizers (leaks inside the disk-image libraries
# passed over: tests/lsan.supp).
test-san: deps
	@cmake -S . -B $(BUILD_SAN) -G Ninja -DVESKAR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_SAN) -j $(JOBS)
	@cd $(BUILD_SAN) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B build-bench -G Ninja -DVESKAR_BENCH=ON -DVESKAR_TESTS=OFF -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS) >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@bash bench/run.sh build-bench

# libFuzzer programs (clang, address and undefined-behaviour sanitizers) in a build folder of their own,
# each run for FUZZ_SECONDS over a copy of its seed corpus. A crash input is saved under
# $(BUILD_FUZZ)/crashes/NAME/; keep it in tests/fuzz/crashes/NAME/ once mended, so the tests replay it.
BUILD_FUZZ   ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -G Ninja -DVESKAR_FUZZ=ON -DVESKAR_TESTS=OFF -DVESKAR_GUI=OFF \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz_all
	@bash tests/fuzz/run.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)

# Builds only what the demo runs (veskar, veskar-mkpc, the sample reference data). A new build folder is
# configured without the desktop program, the printing module and the tests, so neither Qt nor the test
# framework is installed for it; a build folder made by make build keeps its settings.
DEMO_TARGETS := veskar veskar-mkpc refdata_samples
demo:
	@bash scripts/deps demo
	@if [ -f $(BUILD)/CMakeCache.txt ]; then cmake -S . -B $(BUILD) $(CMAKE_ARGS) >/dev/null; \
	 else cmake -S . -B $(BUILD) -G Ninja -DVESKAR_GUI=OFF -DVESKAR_PRINT=OFF -DVESKAR_TESTS=OFF $(CMAKE_ARGS) >/dev/null; fi
	@cmake --build $(BUILD) -j $(JOBS) --target $(DEMO_TARGETS)
	@bash samples/demo.sh $(BUILD)

# The desktop program in a home folder of its own under the build, with the sample reference data.
gui: build
	@mkdir -p $(BUILD)/gui-home && cp -u $(BUILD)/refdata/*.dat $(BUILD)/gui-home/
	@$(BUILD)/src/gui/veskar-gui --home $(BUILD)/gui-home

# The Debian package veskar_VERSION_amd64.deb in the build folder: the installed programs built (not the
# tests), then CPack over the install layout.
PACKAGE_TARGETS := veskar veskar-gui veskar-mkpc veskar-print refdata_samples man_pages debian_changelog
deb: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(PACKAGE_TARGETS)
	@cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/veskar_*.deb

clean:
	rm -rf $(BUILD) $(BUILD_SAN) build-bench $(BUILD_FUZZ)
