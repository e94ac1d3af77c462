# The suite's entry points. Every target first makes sure the Debian packages
# are there (scripts/install-deps is idempotent and asks apt only when needed).
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS  ?= $(shell nproc)

.PHONY: all deps configure build test test-asan test-tsan test-xvfb bench fuzz clean run

all: build

deps:
	@sh scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD)/build.ninja ]; then cmake -S . -B $(BUILD) -G Ninja; fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Every test program once more on a real X server (Xvfb, the xcb platform),
# where pointer moves and window stacking go through the server.
test-xvfb: build
	@for t in $(BUILD)/bin/*_tests; do echo "== $$t"; \
		xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb "$$t" --gtest_brief=1 || exit 1; done

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer in
# a tree of their own; any memory fault, leak or undefined behaviour fails.
test-asan: deps
	@if [ ! -f $(ASAN_BUILD)/build.ninja ]; then cmake -S . -B $(ASAN_BUILD) -G Ninja \
		-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DBASIN_SANITIZE=address,undefined; fi
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen \
		ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
		ctest --output-on-failure -j $(JOBS)

# The fuzz targets of every reader of outside input (fuzz/), built with clang,
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in a tree of
# their own, each run for FUZZ_SECONDS (three at a time). A finding's input
# is saved under fuzz/findings/ and fails the run. make test-asan replays
# the seeds and fuzz/regressions/ without clang.
fuzz:
	@sh scripts/install-deps clang
	@if [ ! -f $(FUZZ_BUILD)/build.ninja ]; then CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja \
		-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DBASIN_SANITIZE=address,undefined \
		-DBASIN_FUZZ=ON; fi
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_todos
	sh fuzz/executar $(abspath $(FUZZ_BUILD)) $(FUZZ_SECONDS)

# The XML tree and its threaded updates under ThreadSanitizer: a tree of its
# own that builds only the symbol library's tests and the map tree nodes'
# stress test (and what they link).
test-tsan: deps
	@if [ ! -f $(TSAN_BUILD)/build.ninja ]; then cmake -S . -B $(TSAN_BUILD) -G Ninja \
		-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DBASIN_SANITIZE=thread; fi
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target sondrik_tests telvarn_tsan_tests
	cd $(TSAN_BUILD) && QT_QPA_PLATFORM=offscreen \
		TSAN_OPTIONS="suppressions=$(CURDIR)/scripts/tsan.supp halt_on_error=1" \
		bin/sondrik_tests --gtest_brief=1
	cd $(TSAN_BUILD) && QT_QPA_PLATFORM=offscreen \
		TSAN_OPTIONS="suppressions=$(CURDIR)/scripts/tsan.supp halt_on_error=1" \
		bin/telvarn_tsan_tests --gtest_brief=1

bench: build
	@sh scripts/install-deps libgdal-dev || echo "bench: libgdal-dev missing, bench_shapefile is not built"
	@cmake -S . -B $(BUILD) > /dev/null
	cmake --build $(BUILD) -j $(JOBS)
	@ran=0; failed=""; \
	for b in $(BUILD)/bin/bench_*; do \
		[ -x "$$b" ] || continue; ran=$$((ran + 1)); echo "== $$b"; \
		QT_QPA_PLATFORM=offscreen "$$b" || { echo "bench: $$b failed (exit status $$?)"; failed="$$failed $$(basename $$b)"; }; \
	done; \
	if [ $$ran -eq 0 ]; then echo "bench: no benchmark was built (is libbenchmark-dev installed?)"; exit 1; fi; \
	if [ -n "$$failed" ]; then echo "bench: failed:$$failed"; exit 1; fi

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)

# Torvelin on the demonstration basin: the generator writes the Carinhanha
# project beside the program when it is missing, of another edition than the
# generator's, or older than the register's demo script, and the program runs
# there (with vimbrel beside it for the project's "Vimbrel" command).
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target torvelin torvelin_demo vimbrel
	@if [ ! -f $(BUILD)/bin/Dados/Demo.fxh ] \
		|| [ "$$(cat $(BUILD)/bin/Dados/Demo.versao 2>/dev/null)" != "$$($(BUILD)/bin/torvelin_demo --versao)" ] \
		|| [ register/data/demo.sql -nt $(BUILD)/bin/Dados/Demo.fxh ] \
		|| [ register/data/mapa_total.bmp -nt $(BUILD)/bin/Dados/Demo.fxh ] \
		|| [ register/data/mapa_total.bpw -nt $(BUILD)/bin/Dados/Demo.fxh ]; then \
		QT_QPA_PLATFORM=offscreen $(BUILD)/bin/torvelin_demo $(abspath $(BUILD))/bin; fi
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
		echo "No display: run it headless with  xvfb-run -a make run"; exit 1; fi
	cd $(BUILD)/bin && ./torvelin

# Ostrel with the demo plant: the plant database is seeded from
# reservoir/data/demo.sql (again whenever that file changes) and the wizard
# runs in build/demo/ostrel, where it finds ./bd/dados_usinas2000.mdb.
OSTREL_DEMO = $(BUILD)/demo/ostrel
.PHONY: run-ostrel
run-ostrel: configure $(OSTREL_DEMO)/bd/dados_usinas2000.mdb
	cmake --build $(BUILD) -j $(JOBS) --target ostrel
	cd $(OSTREL_DEMO) && $(abspath $(BUILD))/bin/ostrel

$(OSTREL_DEMO)/bd/dados_usinas2000.mdb: reservoir/data/demo.sql
	@mkdir -p $(OSTREL_DEMO)/bd
	@rm -f $@.novo
	sqlite3 -bail $@.novo < $<
	mv -f $@.novo $@

# Vimbrel with the demo register: build/demo/vimbrel holds fotos/, the
# basin map drawn by register/data/desenhar_mapa.py with its world file
# (mapa_total.bpw, the map's corners) and vimbrel.mdb, seeded
# from register/data/demo.sql when missing or when that file changes (the
# register used until then, with any edits, is kept as vimbrel.mdb.anterior).
VIMBREL_DEMO = $(BUILD)/demo/vimbrel
.PHONY: run-vimbrel
run-vimbrel: configure $(VIMBREL_DEMO)/mapa_total.bmp $(VIMBREL_DEMO)/mapa_total.bpw $(VIMBREL_DEMO)/vimbrel.mdb
	cmake --build $(BUILD) -j $(JOBS) --target vimbrel
	@mkdir -p $(VIMBREL_DEMO)/fotos
	cd $(VIMBREL_DEMO) && $(abspath $(BUILD))/bin/vimbrel

$(VIMBREL_DEMO)/mapa_total.bmp: register/data/mapa_total.bmp
	@mkdir -p $(VIMBREL_DEMO)
	cp -f $< $@

$(VIMBREL_DEMO)/mapa_total.bpw: register/data/mapa_total.bpw
	@mkdir -p $(VIMBREL_DEMO)
	cp -f $< $@

$(VIMBREL_DEMO)/vimbrel.mdb: register/data/demo.sql
	@mkdir -p $(VIMBREL_DEMO)
	@if [ -f $@ ]; then mv -f $@ $@.anterior; echo "The demo register changed: the old one is kept as $@.anterior"; fi
	@rm -f $@.novo
	sqlite3 -bail $@.novo < register/data/demo.sql
	mv -f $@.novo $@
