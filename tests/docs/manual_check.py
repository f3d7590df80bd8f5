#!/usr/bin/env python3
"""Keeps the player's manual true to the product: every factory preset and every program that the
renderer lists appears in it, every picture it links exists, and every renderer option it shows is one
that `tarn480-render --help` lists.

    manual_check.py MANUAL RENDERER
"""
import pathlib
import re
import subprocess
import sys


def run(renderer, *args):
    return subprocess.run([renderer, *args], check=True, capture_output=True, text=True).stdout


def main():
    manual_path, renderer = pathlib.Path(sys.argv[1]), sys.argv[2]
    manual = manual_path.read_text(encoding="utf-8")
    problems = []

    # Factory presets: the name column of --list-presets (index, category, name padded to 22, text).
    presets = [line[16:].split("  ")[0].strip() for line in run(renderer, "--list-presets").splitlines() if line.strip()]
    if len(presets) < 2:
        problems.append("the renderer lists no factory presets")
    problems += [f'factory preset "{name}" is not in the manual' for name in presets if name not in manual]

    # Programs: the values of the program parameter in --list-params ("0=Reverb 1=Delay ...").
    program_line = next(line for line in run(renderer, "--list-params").splitlines() if line.startswith("program "))
    programs = re.findall(r"\d+=(\w+)", program_line)
    if not programs:
        problems.append("the renderer lists no programs")
    problems += [f'program "{name}" is not in the manual' for name in programs if name not in manual]

    # Pictures: every image link, relative to the manual's folder.
    for target in re.findall(r"!\[[^\]]*\]\(([^)\s]+)\)", manual):
        if not (manual_path.parent / target).is_file():
            problems.append(f"picture {target} does not exist")

    # Renderer options: those on command lines and in code spans of the manual.
    helped = set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", run(renderer, "--help")))
    shown = set()
    for line in manual.splitlines():
        if "tarn480-render" in line:
            shown.update(re.findall(r"(?<![\w-])--[a-z][a-z-]*", line))
    for span in re.findall(r"`([^`]+)`", manual):
        shown.update(re.findall(r"(?<![\w-])--[a-z][a-z-]*", span))
    problems += [f"renderer option {option} is not in --help" for option in sorted(shown - helped)]

    for problem in problems:
        print(problem)
    print(f"{len(presets)} presets, {len(programs)} programs, {len(shown)} options checked"
          + (f"; {len(problems)} problems" if problems else ""))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
