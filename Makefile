# Thin wrapper over CMake. BUILD may be overridden, e.g. `make test BUILD=/tmp/b`.
BUILD ?= build
SAN_BUILD ?= build-sanitize
WINDOWS_BUILD ?= build-windows
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60

.PHONY: build run test bench test-sanitize fuzz windows clean

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/zandorth

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench_*; do [ -x "$$b" ] && "$$b"; done; true
	./$(BUILD)/zandorth bench

test-sanitize:
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANDORTH_SANITIZE=ON >/dev/null
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS)

fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash tools/fuzz/run

# zandorth.exe for 64-bit Windows, cross-compiled with MinGW-w64, portable and statically linked.
windows:
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DZANDORTH_PORTABLE=ON -DZANDORTH_TESTS=OFF >/dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target zandorth

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(WINDOWS_BUILD) build-fuzz
