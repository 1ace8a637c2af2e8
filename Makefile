# Top-level entry points; see README.md.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
EXAMPLE ?= examples/soc.mlir
CLASS ?= Chip

.PHONY: all deps configure build run test docs sanitize fuzz tsan bench clean

all: build

deps:
	./scripts/install-deps.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The build's log is shown only when it fails, so that the example's output
# is what one sees.
run: deps
	@mkdir -p $(BUILD_DIR)
	@echo "Building in $(BUILD_DIR)/ (log: $(BUILD_DIR)/make-run.log)"
	@$(MAKE) --no-print-directory build > $(BUILD_DIR)/make-run.log 2>&1 || \
	  { cat $(BUILD_DIR)/make-run.log; exit 1; }
	$(BUILD_DIR)/bin/om-eval $(EXAMPLE) --class=$(CLASS)

# The HTML page's tests need a headless browser (the `browser` packages), the
# language server's an editor (`editor`).
test: build
	./scripts/install-deps.sh browser editor
	cmake --build $(BUILD_DIR) --target check-om -j $(JOBS)

# Regenerates the committed reference documentation from the .td files.
docs: configure
	cmake --build $(BUILD_DIR) --target om-docs
	cp $(BUILD_DIR)/include/om/OMDialect.md $(BUILD_DIR)/include/om/OMOps.md \
	  $(BUILD_DIR)/include/om/OMTypes.md $(BUILD_DIR)/include/om/OMAttributes.md \
	  $(BUILD_DIR)/hw/include/hw/HWDialect.md $(BUILD_DIR)/include/om/Passes.md \
	  docs/

# One clang build with AddressSanitizer + UndefinedBehaviorSanitizer serves
# both the test suite (`make sanitize`) and the fuzz targets (`make fuzz`).
SANITIZE_DIR ?= build-sanitize
$(SANITIZE_DIR)/build.ninja:
	./scripts/install-deps.sh fuzz
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1" \
	  -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22 \
	  -DTESSARK_FUZZ=ON -DTESSARK_SANITIZE=address,undefined

sanitize: deps $(SANITIZE_DIR)/build.ninja
	./scripts/install-deps.sh browser editor
	ASAN_OPTIONS=detect_leaks=1 cmake --build $(SANITIZE_DIR) --target check-om -j $(JOBS)

# Each fuzz target for SECONDS seconds, seeded from the lit tests.
SECONDS ?= 60
fuzz: deps $(SANITIZE_DIR)/build.ninja
	cmake --build $(SANITIZE_DIR) --target om-opt om-text-fuzzer om-bytecode-fuzzer om-params-fuzzer -j $(JOBS)
	./scripts/run-fuzzers.sh $(SANITIZE_DIR) $(SECONDS)

# The thread stress test and the language server (whose evaluation runs on a
# thread of its own) under ThreadSanitizer.
TSAN_PYTHON ?= $(shell test -x /usr/bin/python3 && echo /usr/bin/python3 || echo python3)
tsan: deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1" -DTESSARK_SANITIZE=thread
	cmake --build build-tsan --target TessarkOMUnitTests om-lsp-server -j $(JOBS)
	TSAN_OPTIONS=suppressions=$(CURDIR)/scripts/tsan.supp \
	  build-tsan/bin/TessarkOMUnitTests --gtest_filter='ThreadStress*'
	TSAN_OPTIONS=suppressions=$(CURDIR)/scripts/tsan.supp \
	  OM_TOOLS_DIR=$(CURDIR)/build-tsan/bin PYTHONDONTWRITEBYTECODE=1 \
	  $(TSAN_PYTHON) -m pytest -q -p no:cacheprovider test/lsp

# The benchmark figures of om-opt against mlir-opt, of om-eval and its HTML
# page (in headless Chromium) and the micro-benchmarks,
# on a Release build in $(BUILD_DIR); BENCH_N is the model size in operations.
BENCH_N ?= 100000
BENCH_REPS ?= 5
# Debian's interpreter, which python3-selenium belongs to, before another
# python3 on PATH.
BENCH_PYTHON ?= $(shell test -x /usr/bin/python3 && echo /usr/bin/python3 || echo python3)
bench:
	./scripts/install-deps.sh bench browser
	if [ -f $(BUILD_DIR)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DTESSARK_BENCH=ON >/dev/null; fi
	$(MAKE) build BUILD_TYPE=Release CMAKE_ARGS=-DTESSARK_BENCH=ON
	$(BENCH_PYTHON) bench/run.py --build $(BUILD_DIR) --n $(BENCH_N) --reps $(BENCH_REPS)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) build-tsan
