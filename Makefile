# The two commands of the README, and the steps they are made of.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
ARTEFACTS = $(BUILD)/Tarn480_artefacts/Release

.PHONY: all setup configure build install test bench clean

all: install
	@echo
	@echo "Tarn 480 is installed for $(USER):"
	@echo "  VST3:       $(HOME)/.vst3/Tarn480.vst3"
	@echo "  LV2:        $(HOME)/.lv2/Tarn480.lv2"
	@echo "  Standalone: $(abspath $(ARTEFACTS)/Standalone/Tarn480)"

setup:
	@scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

install: build
	scripts/install-plugins.sh $(ARTEFACTS)

test: build
	scripts/run-tests.sh $(BUILD)

bench: build
	scripts/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD)
