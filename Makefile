# The two commands of the README, and the steps they are made of.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
ARTEFACTS = $(BUILD)/Tarn480_artefacts/Release
RENDER = $(BUILD)/tarn480-render
DEMO = $(BUILD)/demo
FUZZ_SECONDS ?= 1800
# What `make` builds: the plug-in formats, the Standalone, the renderer and the factory presets for the
# hosts' menus. The tests and benchmarks are built by `make test` and `make bench`.
PRODUCTS = Tarn480_VST3 Tarn480_LV2 Tarn480_CLAP Tarn480_Standalone tarn480-render factory_presets
# The Windows build (`make windows`), cross-built with MinGW-w64 in a folder of its own beside $(BUILD),
# and what it delivers: the VST3 with its factory presets, the Standalone, the renderer and the installer.
WIN_BUILD ?= $(BUILD)-win
WIN_PRODUCTS = Tarn480_VST3 Tarn480_Standalone tarn480-render factory_presets windows_installer
# The programs that its tests (`ctest -L windows`, under Wine) run besides those.
WIN_TEST_PROGRAMS = vr_tests vx_tests state_tests render_tests windows_hosting_tests
WIN_CMAKE_FLAGS = -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTARN_WINDOWS_LIBS=$(abspath $(WIN_BUILD))/deps \
  -DCMAKE_BUILD_TYPE=Release

.PHONY: all setup configure build install test fuzz bench clean demo render-demo deb docs windows windows-test

all: install
	@$(MAKE) --no-print-directory render-demo
	@echo
	@echo "Tarn 480 is installed for $$(id -un):"
	@echo "  VST3:         $(HOME)/.vst3/Tarn480.vst3"
	@echo "  LV2:          $(HOME)/.lv2/Tarn480.lv2 (with the factory presets)"
	@echo "  CLAP:         $(HOME)/.clap/Tarn480.clap"
	@echo "  VST3 presets: $(HOME)/.vst3/presets/ORBIS AUDIO/Tarn 480/"
	@echo "  Standalone:   $(abspath $(ARTEFACTS)/Standalone/Tarn480)"
	@echo "  Renderer:     $(abspath $(RENDER))"
	@echo
	@echo "The demo phrase, dry and through three factory presets, with impulse response plots:"
	@for f in $(DEMO)/*.wav $(DEMO)/*.png; do echo "  $$(realpath $$f)"; done

setup:
	@scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS) --target $(PRODUCTS)

install: build
	scripts/install-plugins.sh $(ARTEFACTS) $(BUILD)/presets/vst3

# The test packages are installed before the build is configured: some tests are built only when
# their libraries are there.
test:
	@scripts/setup.sh debian-packages-test.txt
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DTARN_BUILD_TESTS=ON -DTARN_BUILD_BENCH=ON
	cmake --build $(BUILD) -j$(JOBS)
	JOBS=$(JOBS) scripts/run-tests.sh $(BUILD)
	@$(MAKE) --no-print-directory windows-test

# Windows x86-64, cross-built: the libraries that the framework takes from the system are cross-built
# from Debian's source packages once, into $(WIN_BUILD)/deps, and kept there.
windows:
	JOBS=$(JOBS) scripts/windows-libs.sh $(WIN_BUILD)/deps
	cmake -S . -B $(WIN_BUILD) $(WIN_CMAKE_FLAGS)
	cmake --build $(WIN_BUILD) -j$(JOBS) --target $(WIN_PRODUCTS)
	@echo
	@echo "Tarn 480 for Windows (x86-64):"
	@echo "  Installer:    $$(realpath $(WIN_BUILD)/Tarn480-*-win64-setup.exe)"
	@echo "  VST3:         $(abspath $(WIN_BUILD)/Tarn480_artefacts/Release/VST3/Tarn480.vst3)"
	@echo "  VST3 presets: $(abspath $(WIN_BUILD)/presets/vst3)"
	@echo "  Standalone:   $(abspath $(WIN_BUILD)/Tarn480_artefacts/Release/Standalone/Tarn480.exe)"
	@echo "  Renderer:     $(abspath $(WIN_BUILD)/tarn480-render.exe)"

# The Windows build under Wine, held against the Linux build in $(BUILD) (built with the tests first).
windows-test:
	JOBS=$(JOBS) scripts/windows-libs.sh $(WIN_BUILD)/deps
	cmake -S . -B $(WIN_BUILD) $(WIN_CMAKE_FLAGS) -DTARN_BUILD_TESTS=ON -DTARN_LINUX_BUILD=$(abspath $(BUILD))
	cmake --build $(WIN_BUILD) -j$(JOBS) --target $(WIN_PRODUCTS) $(WIN_TEST_PROGRAMS)
	scripts/run-windows-tests.sh $(WIN_BUILD)

# The long fuzzing run: every fuzz target for FUZZ_SECONDS (half an hour by default), in the
# address-sanitizer build beside $(BUILD). `make test` gives each a minute.
fuzz:
	@scripts/setup.sh debian-packages-test.txt
	JOBS=$(JOBS) scripts/run-fuzz.sh $(BUILD) $(FUZZ_SECONDS)

bench:
	@scripts/setup.sh debian-packages-bench.txt
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DTARN_BUILD_BENCH=ON
	cmake --build $(BUILD) -j$(JOBS)
	scripts/run-bench.sh $(BUILD)

# The Debian package, tarn480_<version>_<arch>.deb in $(BUILD): install it with
# `sudo apt-get install ./build/tarn480_*.deb`.
deb: build
	scripts/make-deb.sh $(BUILD) $(BUILD)

# The manual's pictures in docs/manual/: the window with factory presets (under a virtual display when
# there is none), with numbered marks and their legends, the signal flow and each program's impulse
# response; and the manual's parameter reference, from the parameter set. Commit what it writes.
docs: build
	@scripts/setup.sh debian-packages-docs.txt
	cmake --build $(BUILD) -j$(JOBS) --target manual-pictures manual-reference
	scripts/make-docs.sh $(BUILD) docs/manual docs/manual.md

demo: build
	@$(MAKE) --no-print-directory render-demo

# The built-in phrase, dry and through a long hall, a short room and an echo, each with its impulse
# response plot.
render-demo:
	@mkdir -p $(DEMO)
	$(RENDER) --demo $(DEMO)/demo-dry.wav --bypass --quiet
	$(RENDER) --demo $(DEMO)/big-hall.wav --preset "Big Hall 4.5" --ir $(DEMO)/big-hall-ir.png --quiet
	$(RENDER) --demo $(DEMO)/drum-room.wav --preset "Drum Room Short" --ir $(DEMO)/drum-room-ir.png --quiet
	$(RENDER) --demo $(DEMO)/echo-repeats.wav --preset "Echo Repeats" --ir $(DEMO)/echo-repeats-ir.png --quiet

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan $(WIN_BUILD)
