# `make run` and `make test` do all set-up on a fresh Debian 12 machine.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup ui build run test test-tsan fuzz bench clean

setup:
	@scripts/setup.sh

ui: setup
	cd ui && npm run build

build: ui
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/velmo

test: build
	JOBS=$(JOBS) scripts/test.sh $(BUILD)

# ThreadSanitizer over the C++ tests but the window's, in build-tsan (not part of `make test`:
# it is slow, and reports inside the window's libraries).
test-tsan: ui
	JOBS=$(JOBS) scripts/test-sanitized.sh thread

# Every fuzz target for FUZZ_SECONDS (300 by default), side by side, in build-fuzz.
fuzz: setup
	JOBS=$(JOBS) scripts/fuzz.sh

bench: build
	scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz ui/dist
