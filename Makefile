# make run    build, then start the program
# make test   build, then every test: C++ (with the SDK under ThreadSanitizer), interface, end to end
# make bench  build optimised, then run the benchmarks
PRESET ?= dev
BUILD := build/$(PRESET)

.PHONY: all deps build run test test-cpp test-tsan test-ui test-e2e bench clean

all: build

deps:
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
	@$(MAKE) --no-print-directory test-cpp test-tsan test-ui test-e2e

test-cpp:
	ctest --preset $(PRESET) -j4

test-tsan:
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan
	ctest --preset tsan -j4 --no-tests=ignore

test-ui:
	@if [ -f ui/package.json ]; then cd ui && npm run --silent test; fi

test-e2e:
	@if [ -x scripts/run-e2e ]; then scripts/run-e2e $(BUILD); fi

bench: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release
	@scripts/run-bench build/release

clean:
	rm -rf build
