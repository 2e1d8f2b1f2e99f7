# Entry points. Each target installs what it needs first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# lld links the test programs in about a quarter of the time of the default
# linker (the sanitizer build most of all).
LINK_FLAGS = -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld

.PHONY: deps configure build test demo soak bench sanitize fuzz fuzz-quick clean lua-api

deps:
	@bash scripts/install-deps.sh

# Line tables only (-g1): backtraces keep function, file and line, and the
# build takes about a quarter less CPU time than with full debug info.
# A fresh build folder compiles in batches of 16 files (unity), about a
# quarter less CPU time for a build from scratch (a clean clone, CI). A folder
# configured before keeps its choice; UNITY=OFF compiles file by file, which
# rebuilds less after a one-file change.
UNITY ?= $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,ON)
UNITY_FLAGS = $(if $(UNITY),-DCMAKE_UNITY_BUILD=$(UNITY) -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)
configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" $(LINK_FLAGS) $(UNITY_FLAGS) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

demo: build
	@bash scripts/demo.sh $(BUILD_DIR)

# The demo under random input for SOAK_MINUTES (default 10; SOAK_SEED to
# repeat a run). SOAK_BUILD=build-asan soaks the sanitizer build, which
# `make sanitize` configures; only the three programs are built there.
SOAK_BUILD ?= $(BUILD_DIR)
soak:
	@if [ "$(SOAK_BUILD)" = "$(BUILD_DIR)" ]; then $(MAKE) --no-print-directory build; \
	elif [ -f "$(SOAK_BUILD)/build.ninja" ]; then cmake --build $(SOAK_BUILD) -j $(JOBS) --target velto velto-pack velto-gameserver; \
	else echo "soak: $(SOAK_BUILD) is not configured (make sanitize configures build-asan)" >&2; exit 1; fi
	@$(if $(filter build-asan%,$(SOAK_BUILD)),$(SANITIZE_ENV) ,)SOAK_BUILD=$(SOAK_BUILD) bash scripts/soak.sh

# The committed Lua API reference (docs/lua-api.md, docs/velto.d.lua),
# generated again from the host's registrations.
lua-api: build
	@$(BUILD_DIR)/velto lua-api docs

bench: build
	@bash scripts/bench.sh $(BUILD_DIR)

# The tests under ASan+UBSan, built with clang, unoptimised with line tables
# (reports keep file and line; clang at -O0 takes about two thirds of GCC's
# CPU time here). The same build is instrumented for libFuzzer's coverage and
# holds the fuzz targets, so `make sanitize fuzz-quick` costs one build.
SANITIZE_OPT = -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -gline-tables-only" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O0 -gline-tables-only"
# glibc keeps the name setlocale builds for a composite locale out of the
# leak checker's sight; nothing of ours.
SANITIZE_ENV = LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp
sanitize: deps
	@CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTO_FUZZ=ON -DVELTO_BENCH=OFF \
	  -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 $(SANITIZE_OPT) $(LINK_FLAGS) >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600

# libFuzzer targets (clang, -O1), each run for FUZZ_SECONDS; see fuzz/run.sh.
# fuzz-quick runs the ones `make sanitize` built instead (unoptimised: fewer
# runs a second, for a short check).
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTO_FUZZ=ON -DVELTO_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" $(LINK_FLAGS) >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz-all
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) bash fuzz/run.sh build-fuzz

fuzz-quick:
	@[ -x build-asan/fuzz/fuzz_seeds ] || { echo "fuzz-quick: run make sanitize first" >&2; exit 1; }
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) bash fuzz/run.sh build-asan

clean:
	rm -rf $(BUILD_DIR) build-asan build-fuzz
