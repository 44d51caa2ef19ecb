# make run    build, then start the program
# make test   build, then every test: C++ (also under ThreadSanitizer, and all of it under Address- and
#             UndefinedBehaviorSanitizer with leak checks), the interface's type check, interface, end to end
# make bench  build optimised, then run the benchmarks
# make package  build optimised, then the Debian packages (build/release/packages)
PRESET ?= dev
BUILD := build/$(PRESET)

.PHONY: all deps build run test test-cpp test-tsan test-asan test-types test-ui test-e2e bench clean package test-package

all: build

# A build folder copied or moved with its checkout is named before CMake runs.
deps:
	@scripts/check-build-dirs
	@scripts/install-deps

build: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET)

# A build that signs in against the local sign-in service runs the program
# with it up (scripts/local-auth), which refuses clearly when it cannot start.
run: build
	@set -a; . ./$(BUILD)/local-auth.env; set +a; \
	if [ -n "$$QS_AUTH_EMULATOR" ]; then exec scripts/local-auth $(BUILD)/src/quelvari-studio $(ARGS); \
	else exec $(BUILD)/src/quelvari-studio $(ARGS); fi

test: build
	@$(MAKE) --no-print-directory test-cpp test-tsan test-asan test-types test-ui test-e2e test-package

test-cpp:
	ctest --preset $(PRESET) -j4

test-tsan:
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan
	ctest --preset tsan -j4 --no-tests=ignore

# The fuzz test is left out: its targets are built with the sanitizers already.
test-asan:
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan
	ctest --preset asan -j4 --no-tests=ignore

test-types:
	@if [ -f ui/package.json ]; then cd ui && npm run --silent check; fi

test-ui:
	@if [ -f ui/package.json ]; then cd ui && QS_BUILD_DIR=$(abspath $(BUILD)) npm run --silent test; fi

test-e2e:
	@if [ -x scripts/run-e2e ]; then scripts/run-e2e $(BUILD); fi

bench: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release
	@scripts/run-bench build/release

# Packages hold no build time: file dates are the last commit's.
ifndef SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH := $(shell git log -1 --format=%ct 2>/dev/null || echo 0)
endif
export SOURCE_DATE_EPOCH

package: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release
	@cd build/release && cpack -B packages

test-package: package
	scripts/test-package build/release

clean:
	rm -rf build
