#!/usr/bin/env bash
# Copies the built VST3 and LV2 bundles and the CLAP library into the current user's plug-in folders, and the factory presets'
# VST3 preset files into the user's VST3 preset folder, where hosts list them in their preset menus (the
# LV2 presets travel inside the bundle). The preset folder also holds the presets that the user saved
# through a host: only the factory files are replaced.
set -euo pipefail
usage="usage: install-plugins.sh ARTEFACTS_DIR VST3_PRESETS_DIR"
artefacts=${1:?$usage}
presets=${2:?$usage}
preset_folder="$HOME/.vst3/presets/ORBIS AUDIO/Tarn 480"
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.clap" "$preset_folder"
rm -rf "$HOME/.vst3/Tarn480.vst3" "$HOME/.lv2/Tarn480.lv2" "$HOME/.clap/Tarn480.clap"
cp -R "$artefacts/VST3/Tarn480.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Tarn480.lv2" "$HOME/.lv2/"
cp "$artefacts/CLAP/Tarn480.clap" "$HOME/.clap/"
cp "$presets"/*.vstpreset "$preset_folder/"
