# The two commands: `make run` builds and starts the viewer on this
# repository, `make test` builds and runs every test. Both first install
# whatever Debian packages are missing. `make package` builds the Debian
# package and runs lintian on it; `make package-test` also installs it, runs
# it and removes it again.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FOLDER ?= $(CURDIR)/

.PHONY: run test build bench package package-test clean

run:
	scripts/install-deps.sh run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target kelvane
	$(BUILD)/kelvane "$(FOLDER)"

test:
	scripts/install-deps.sh test
	scripts/run-tests.sh

bench:
	scripts/install-deps.sh bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKELVANE_TESTS=OFF -DKELVANE_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	scripts/run-bench.sh build-bench

package:
	scripts/install-deps.sh package
	scripts/package.sh build

package-test:
	scripts/install-deps.sh package
	scripts/package.sh test

clean:
	rm -rf $(BUILD) build-asan build-bench build-fuzz build-package
