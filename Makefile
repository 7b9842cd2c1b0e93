# Thin wrapper over CMake. BUILD may be overridden, e.g. `make test BUILD=/tmp/b`.
BUILD ?= build
SAN_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
WINDOWS_BUILD ?= build-windows
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60

# `make EXE=PATH [CXX=COMPILER]`, as distributed testing frameworks build engines: the
# release program, built in its own folder for that compiler, copied to exactly PATH.
EXE ?=
COMPILER_FLAG = $(if $(filter-out default,$(origin CXX)),-DCMAKE_CXX_COMPILER='$(CXX)')
# TUNE=1: the tuning build (the search parameters as UCI options, and `PATH tune`), in a
# folder of its own so that it never mixes with the release objects.
TUNE ?=
TUNE_FLAG = -DZANDORTH_TUNE=$(if $(filter-out 0,$(TUNE)),ON,OFF)
EXE_BUILD ?= build-exe-$(notdir $(firstword $(CXX)))$(if $(filter-out 0,$(TUNE)),-tune)

# Install locations, GNU style: `make install PREFIX=/usr BINDIR=/usr/games DESTDIR=/tmp/stage`.
PREFIX ?= /usr/local
DESTDIR ?=
BINDIR ?= $(PREFIX)/bin
MANDIR ?= $(PREFIX)/share/man
DOCDIR = $(PREFIX)/share/doc/zandorth
PLUGINDIR = $(PREFIX)/share/games/plugins/xboard

# A folder under PREFIX is handed to CMake relative to it, so that a later
# `cmake --install BUILD --prefix ...` moves it along with the prefix.
under_prefix = $(patsubst $(PREFIX)/%,%,$(1))

.PHONY: build train run test bench test-sanitize test-tsan fuzz windows clean install uninstall

# The program alone: the tests and benchmarks are built by `make test` and `make bench`
# (their options stay as the last of those left them, so switching rebuilds nothing).
build:
ifeq ($(EXE),)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(COMPILER_FLAG) $(TUNE_FLAG) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target zandorth
else
	cmake -S . -B '$(EXE_BUILD)' -DCMAKE_BUILD_TYPE=Release $(COMPILER_FLAG) $(TUNE_FLAG) >/dev/null
	cmake --build '$(EXE_BUILD)' -j $(JOBS) --target zandorth
	mkdir -p '$(dir $(EXE))'
	cp '$(EXE_BUILD)/zandorth' '$(EXE)'
endif

# The trainer, build/zandorth-train: a program of its own (tools/train/), not part of the engine.
train:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(COMPILER_FLAG) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target zandorth-train

run: build
	$(BUILD)/zandorth

test:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DZANDORTH_TESTS=ON -DZANDORTH_BENCH=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DZANDORTH_BENCH=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	@for b in $(BUILD)/bench_*; do [ -x "$$b" ] && "$$b"; done; true
	$(BUILD)/zandorth bench

test-sanitize:
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANDORTH_SANITIZE=ON \
	  -DZANDORTH_TESTS=ON -DZANDORTH_BENCH=ON >/dev/null
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS)

# The tests of the parallel search under ThreadSanitizer; a race report fails them.
test-tsan:
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANDORTH_TSAN=ON -DZANDORTH_TESTS=ON >/dev/null
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -R '^Threads'

fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash tools/fuzz/run

install:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX='$(PREFIX)' \
	  -DCMAKE_INSTALL_BINDIR='$(call under_prefix,$(BINDIR))' \
	  -DCMAKE_INSTALL_MANDIR='$(call under_prefix,$(MANDIR))' \
	  -DCMAKE_INSTALL_DOCDIR='$(call under_prefix,$(DOCDIR))' \
	  -DZANDORTH_PLUGINDIR='$(call under_prefix,$(PLUGINDIR))' >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target zandorth
	DESTDIR='$(DESTDIR)' cmake --install $(BUILD)

# The same files as install, found from the same variables (no build folder needed).
uninstall:
	rm -f '$(DESTDIR)$(BINDIR)/zandorth' '$(DESTDIR)$(MANDIR)/man6/zandorth.6' \
	  '$(DESTDIR)$(PLUGINDIR)/zandorth.eng' '$(DESTDIR)$(DOCDIR)/README.md' '$(DESTDIR)$(DOCDIR)/LICENSE'
	rmdir '$(DESTDIR)$(DOCDIR)' 2>/dev/null || true
# zandorth.exe for 64-bit Windows, cross-compiled with MinGW-w64, portable and statically linked.
windows:
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DZANDORTH_PORTABLE=ON -DZANDORTH_TESTS=OFF >/dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target zandorth

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD) $(WINDOWS_BUILD) build-fuzz build-exe-*
