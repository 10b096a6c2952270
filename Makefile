# Entry points for people and CI; the real build is CMake (see CMakePresets.json).
.PHONY: run test deps format-check build-release build-asan package bench fuzz format clean

JOBS ?= $(shell nproc)

deps:
	scripts/install-deps

build-release: deps
	cmake --preset release
	cmake --build --preset release -j$(JOBS)

build-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j$(JOBS)

# The Debian package from an optimised, stripped build:
# build/package/sealdesk_<version>_<arch>.deb. The build also compiles the
# benchmarks, which nothing installs or packages.
package: deps
	cmake --preset package
	cmake --build --preset package -j$(JOBS)
	cpack --preset package

# Builds the ready program directory and starts the program from it.
run: build-release
	scripts/start build/release/sealdesk

# Refuses a tree that clang-format would change, before anything is built.
format-check: deps
	scripts/format --check

# Checks the format, builds everything under AddressSanitizer and UBSan and
# the package (whose optimised build compiles the benchmarks too, so they
# keep building; they are never run here), runs every test (the package's
# among them), then the tool's tests again under ThreadSanitizer. The
# prerequisites run in this order.
test: format-check build-asan package
	ctest --preset asan -j$(JOBS)
	cmake --preset tsan
	cmake --build --preset tsan -j$(JOBS) --target tool_unit_tests tool_command_tests tool_process_tests
	ctest --preset tsan -j$(JOBS)

bench:
	scripts/install-deps --bench
	cmake --preset release
	cmake --build --preset release -j$(JOBS)
	scripts/run-benchmarks build/release

fuzz:
	scripts/install-deps --fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j$(JOBS)

# Formats every C++ file with .clang-format.
format: deps
	scripts/format

clean:
	rm -rf build
