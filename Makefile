# make run   installs what is needed, builds and starts the planner (with the local stand-in server)
# make test  installs what is needed, builds and runs every test
# make sanitize  builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/
#                and runs every test there; any sanitizer report, leaks included, fails it (not part of CI)
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench sanitize clean

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	bash scripts/run.sh $(BUILD_DIR)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	for b in $(BUILD_DIR)/bin/bench_*; do [ -x "$$b" ] && "$$b"; done; true

sanitize: deps
	JOBS=$(JOBS) bash scripts/sanitize.sh

clean:
	rm -rf $(BUILD_DIR)
