# make run    build, then start the program
# make test   build, then every test: C++ (also under ThreadSanitizer, and all of it under Address- and
#             UndefinedBehaviorSanitizer with leak checks), the interface's type check, interface, end to end
# make bench  build optimised, then run the benchmarks
# make package  build optimised, then the Debian packages (build/release/packages)
PRESET ?= dev
BUILD := build/$(PRESET)

# The Node.js that scripts/install-deps brings when the system's is outside the
# engine ranges of the locked packages comes first (the folder exists only then).
export PATH := $(CURDIR)/tools/node/runtime/bin:$(PATH)

.PHONY: all deps build run test test-node test-cpp test-tsan test-asan test-types test-ui test-e2e bench clean package test-package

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
	@$(MAKE) --no-print-directory test-node test-cpp test-tsan test-asan test-types test-ui test-e2e test-package

# The Node.js of the build against the engine ranges of every locked package,
# and the check's own tests.
test-node:
	node tools/node/check-engines.mjs
	@cd tools/node && node --test --test-reporter=spec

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

# The soak signs in against the local sign-in service, which a release build
# names only when asked to, and drives the program with the test switches,
# which a release build takes only when asked to.
bench: deps
	@cmake --preset release -DQS_AUTH_EMULATOR=http://127.0.0.1:9099 -DQS_TEST_SWITCHES=ON >/dev/null
	@cmake --build --preset release
	@scripts/run-bench build/release

# Packages hold no build time: file dates are the last commit's.
ifndef SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH := $(shell git log -1 --format=%ct 2>/dev/null || echo 0)
endif
export SOURCE_DATE_EPOCH

# The package signs in to the hosted project, never to a local service: it needs
# the project's settings (given once with cmake --preset release -DNAME=VALUE, or
# as PACKAGE_SETTINGS="-DNAME=VALUE ...") and stops, naming them, without.
PACKAGE_DIR ?= build/release
PACKAGE_SETTINGS ?=
package: deps
	@cmake --preset release -B $(PACKAGE_DIR) -DQS_AUTH_EMULATOR= -DQS_BUILD_BENCH=OFF $(PACKAGE_SETTINGS) >/dev/null
	@. ./$(PACKAGE_DIR)/hosted-project.env; if [ -n "$$QS_HOSTED_MISSING" ]; then \
	  echo "make package: the package signs in to the hosted sign-in project, and this build leaves its settings empty: $$QS_HOSTED_MISSING." >&2; \
	  echo "Set them with cmake --preset release -DQS_AUTH_API_KEY=... (each of them), or make package PACKAGE_SETTINGS=\"-DQS_AUTH_API_KEY=... ...\"." >&2; \
	  exit 1; fi
	@cmake --build $(PACKAGE_DIR)
	@cd $(PACKAGE_DIR) && cpack -B packages

# The package check builds with placeholder settings of its own, in a folder of its
# own, so that they never end up in a real package.
PLACEHOLDER_SETTINGS := -DQS_AUTH_API_KEY=placeholder-api-key -DQS_AUTH_DOMAIN=placeholder.invalid \
  -DQS_AUTH_PROJECT_ID=placeholder-project -DQS_AUTH_APP_ID=placeholder-app
test-package:
	@$(MAKE) --no-print-directory package PACKAGE_DIR=build/package-check PACKAGE_SETTINGS="$(PLACEHOLDER_SETTINGS)"
	scripts/test-package build/package-check

clean:
	rm -rf build
