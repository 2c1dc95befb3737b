# The entry points: `make run` starts Clampdeck, `make run-tracedeck` the viewer, `make test` runs the whole test
# suite. `make fuzz` (not part of `make test` or CI) runs the libFuzzer targets of fuzz/, FUZZ_SECONDS each.
BUILD ?= build
# Clampdeck makes its dated cell directories under the directory it starts in.
DATA_DIR ?= $(HOME)/ClampdeckData
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: run run-tracedeck test setup configure build fuzz

setup:
	@bash tools/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "Clampdeck needs a display, and none is set (DISPLAY and WAYLAND_DISPLAY are empty); try: xvfb-run make run"; \
	  exit 1; \
	fi
	@mkdir -p "$(DATA_DIR)" && cd "$(DATA_DIR)" && echo "Recordings go under $(DATA_DIR)" && "$(CURDIR)/$(BUILD)/apps/clampdeck/clampdeck"

# Tracedeck lists the recordings of the directory it starts in: point DATA_DIR at a cell directory.
run-tracedeck: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "Tracedeck needs a display, and none is set (DISPLAY and WAYLAND_DISPLAY are empty); try: xvfb-run make run-tracedeck"; \
	  exit 1; \
	fi
	@mkdir -p "$(DATA_DIR)" && cd "$(DATA_DIR)" && echo "Tracedeck reads $(DATA_DIR)" && "$(CURDIR)/$(BUILD)/apps/tracedeck/tracedeck"

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

fuzz:
	@FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) bash fuzz/run.sh
