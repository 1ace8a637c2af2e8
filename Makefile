# Top-level entry points; see README.md.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
EXAMPLE ?= examples/soc.mlir

.PHONY: all deps configure build run test clean

all: build

deps:
	./scripts/install-deps.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/om-opt --canonicalize $(EXAMPLE)

test: build
	cmake --build $(BUILD_DIR) --target check-om -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR)
