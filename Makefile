# The suite's entry points. Every target first makes sure the Debian packages
# are there (scripts/install-deps is idempotent and asks apt only when needed).
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all deps configure build test bench clean

all: build

deps:
	@sh scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD)/build.ninja ]; then cmake -S . -B $(BUILD) -G Ninja; fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bin/bench_*; do [ -x "$$b" ] && { echo "== $$b"; "$$b"; } ; done; true

clean:
	rm -rf $(BUILD)
