# The two commands a user needs: `make run` and `make test`.
BUILD_DIR   ?= build/release
ASAN_DIR    ?= build/asan
BUILD_TYPE  ?= Release
# One compile more than cores keeps both busy while a job waits on a link
# or a code generator.
JOBS        ?= $(shell echo $$(( $$(nproc) + 1 )))
CTEST_JOBS  ?= $(shell nproc)
PREFIX      ?= /usr/local
# Ninja schedules the many small test programs better than make and keeps a
# log of each step's time (.ninja_log). A build directory keeps the generator
# it was first configured with.
GENERATOR    = $(if $(wildcard $(1)/CMakeCache.txt),,$(if $(shell command -v ninja),-G Ninja))

.PHONY: all setup configure build run test test-main test-asan install package bench clean

all: build

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake $(call GENERATOR,$(BUILD_DIR)) -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/src/app/netkessel

test: test-main test-asan

test-main: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(CTEST_JOBS) --timeout 300

# The programs, desktop entry, icon and AppStream metainfo under $(PREFIX);
# DESTDIR stages them elsewhere, as packagers do.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# A Debian package in $(BUILD_DIR): apt install ./$(BUILD_DIR)/netkessel_*.deb
package: build
	cd $(BUILD_DIR) && cpack

# The tests that feed damaged files to the readers, again under the sanitizers.
test-asan: setup
	@cmake $(call GENERATOR,$(ASAN_DIR)) -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DNK_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS) --target fuzz_tests
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(CTEST_JOBS) -L fuzz --timeout 300

# Figures, not tests: the engine against sqlite3 at 100,000 and 1,000,000
# records, then the micro-benchmarks.
bench: build
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	$(BUILD_DIR)/tools/nkdb/nkdb bench
	@for b in $(BUILD_DIR)/bench/*/nk_bench_*; do [ -x "$$b" ] && "$$b"; done; true

clean:
	rm -rf build
