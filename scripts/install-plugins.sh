#!/usr/bin/env bash
# Copies the built VST3 and LV2 bundles into the current user's plug-in folders.
set -euo pipefail
artefacts=${1:?usage: install-plugins.sh ARTEFACTS_DIR}
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Tarn480.vst3" "$HOME/.lv2/Tarn480.lv2"
cp -R "$artefacts/VST3/Tarn480.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Tarn480.lv2" "$HOME/.lv2/"
