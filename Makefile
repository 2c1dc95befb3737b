# The entry points: `make run` starts Clampdeck, `make run-tracedeck` the viewer (each builds only its own
# program, so that a first start is as short as it can be), `make test` builds everything and runs the whole
# test suite. For developers (not part of `make test` or CI): `make fuzz` runs the libFuzzer targets of fuzz/,
# FUZZ_SECONDS each; `make sanitize` builds everything with the address and undefined-behaviour sanitizers in
# SANITIZE_BUILD and runs the whole suite there, failing on any report; `make tsan` does the same with the thread
# sanitizer in TSAN_BUILD.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
# Clampdeck makes its dated cell directories under the directory it starts in, DATA_ROOT unless DATA_DIR is given.
DATA_ROOT := $(HOME)/ClampdeckData
DATA_DIR ?= $(DATA_ROOT)
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: run run-tracedeck test setup configure build build-clampdeck build-tracedeck fuzz sanitize tsan

setup:
	@bash tools/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# One program and what it links, without the tests and benchmarks.
build-clampdeck build-tracedeck: build-%: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $*

# Said before anything is set up or built: without a display the program cannot start. xvfb-run -a takes a
# free display number, so it also works while another xvfb-run runs.
define need-display
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "$(1) needs a display, and none is set (DISPLAY and WAYLAND_DISPLAY are empty); try: xvfb-run -a make $(2)"; \
	  echo "(xvfb-run comes with the package xvfb: apt-get install xvfb)"; \
	  exit 1; \
	fi
endef

run:
	$(call need-display,Clampdeck,run)
	@$(MAKE) --no-print-directory build-clampdeck
	@mkdir -p "$(DATA_DIR)" && cd "$(DATA_DIR)" && echo "Recordings go under $(DATA_DIR)" && "$(CURDIR)/$(BUILD)/apps/clampdeck/clampdeck"

# Tracedeck lists the recordings of the directory it starts in: DATA_DIR when given, else the newest cell
# directory under the data root that holds a "ListOfFiles". A directory that is not there is said before
# anything is built, and nothing is created: a mistyped DATA_DIR must not become an empty directory.
TRACEDECK_DIR = $(if $(filter file,$(origin DATA_DIR)),$(shell bash tools/newest_cell.sh "$(DATA_DIR)" || echo "$(DATA_DIR)"),$(DATA_DIR))
define where-recordings-go
	echo "make run records into $(DATA_ROOT)/<year>_<month>_<day>/Cell_1; start Tracedeck in such a cell"; \
	echo "directory with DATA_DIR=<cell directory> make run-tracedeck"
endef

run-tracedeck:
	$(call need-display,Tracedeck,run-tracedeck)
	@if [ ! -d "$(TRACEDECK_DIR)" ]; then \
	  echo "There is no directory $(TRACEDECK_DIR) for Tracedeck to read."; \
	  $(where-recordings-go); \
	  exit 1; \
	fi
	@$(MAKE) --no-print-directory build-tracedeck
	@cd "$(TRACEDECK_DIR)" && echo "Tracedeck reads $(TRACEDECK_DIR)" && \
	if [ ! -f ListOfFiles ]; then \
	  echo "There is no \"ListOfFiles\" in $(TRACEDECK_DIR): the list of files stays empty."; \
	  $(where-recordings-go); \
	fi && \
	"$(CURDIR)/$(BUILD)/apps/tracedeck/tracedeck"

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

fuzz:
	@FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) bash fuzz/run.sh

# halt_on_error and -fno-sanitize-recover make every report fatal to the test program that made it.
sanitize: setup
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCD_SANITIZE=ON \
	  $$(command -v ccache > /dev/null && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache) > /dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# Qt is not built with the thread sanitizer: what Qt's own code does is ignored through tools/tsan-qt.supp, which
# names Qt's libraries and nothing else, and Qt runs its own event loop instead of GLib's (QT_NO_GLIB), whose
# locks the sanitizer cannot see either. Any other report is fatal to the test program that made it.
tsan: setup
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCD_TSAN=ON \
	  $$(command -v ccache > /dev/null && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache) > /dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS)
	@cd $(TSAN_BUILD) && QT_QPA_PLATFORM=offscreen QT_NO_GLIB=1 \
	  TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$(CURDIR)/tools/tsan-qt.supp" \
	  ctest --output-on-failure -j $(JOBS)
