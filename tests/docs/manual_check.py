#!/usr/bin/env python3
"""Keeps the player's manual true to the product: every factory preset and every program that the
renderer lists appears in it, every picture it links exists, every renderer option it shows is one
that `tarn480-render --help` lists, its parameter reference is the one the parameter set gives now,
each picture with numbered marks has a legend with the same numbers and labels, and a player meets
the quick start first and the building and installing only in the appendix.

    manual_check.py MANUAL RENDERER REFERENCE
"""
import pathlib
import re
import subprocess
import sys


def run(renderer, *args):
    return subprocess.run([renderer, *args], check=True, capture_output=True, text=True).stdout


REFERENCE_BEGIN = "<!-- parameter reference: begin -->"
REFERENCE_END = "<!-- parameter reference: end -->"


def reference_problems(manual, reference):
    """The manual's copy of the parameter reference against what manual-reference prints now."""
    if manual.count(REFERENCE_BEGIN) != 1 or manual.count(REFERENCE_END) != 1:
        return ["the manual has no parameter reference between its two marker lines"]
    written = manual.split(REFERENCE_BEGIN)[1].split(REFERENCE_END)[0].strip().splitlines()
    current = run(reference).strip().splitlines()
    if len(current) < 3:
        return ["manual-reference printed no table"]
    problems = []
    for index in range(max(len(written), len(current))):
        mine = written[index] if index < len(written) else "(nothing)"
        now = current[index] if index < len(current) else "(nothing)"
        if mine != now:
            problems.append(f"parameter reference line {index + 1} differs from the parameter set (run make docs):"
                            f"\n  manual: {mine}\n  now:    {now}")
            break
    return problems


def legend_rows(manual, picture):
    """The number and label of each row of the first table after the picture's link."""
    after = manual[manual.index(f"]({picture})"):]
    rows, in_table = [], False
    for line in after.splitlines()[1:]:
        if line.startswith("|"):
            in_table = True
            cells = [cell.strip() for cell in line.strip("|").split("|")]
            if cells[0].isdigit():
                rows.append((int(cells[0]), cells[1]))
        elif in_table:
            break
    return rows


def callout_problems(manual, manual_path):
    """Each picture with numbered marks against its legend in the manual. The picture tool writes the
    marks' numbers and labels beside each such picture, as NAME.txt."""
    problems, checked = [], 0
    for picture in re.findall(r"!\[[^\]]*\]\(([^)\s]+)\)", manual):
        marks_file = (manual_path.parent / picture).with_suffix(".txt")
        if not marks_file.is_file():
            if "callouts" in picture:
                problems.append(f"picture {picture} has no list of its marks ({marks_file.name})")
            continue
        checked += 1
        marks = [(int(number), label) for number, label in
                 (line.split("\t", 1) for line in marks_file.read_text(encoding="utf-8").splitlines() if line)]
        legend = legend_rows(manual, picture)
        if not marks:
            problems.append(f"picture {picture} has no marks")
        for number, label in marks:
            found = [text for n, text in legend if n == number]
            if not found:
                problems.append(f"mark {number} ({label}) of {picture} is not in its legend")
            elif found[0] != label:
                problems.append(f'mark {number} of {picture} is "{label}", its legend says "{found[0]}"')
        problems += [f"legend row {n} ({text}) of {picture} has no mark on it"
                     for n, text in legend if n not in dict(marks)]
    if checked == 0:
        problems.append("the manual shows no picture with numbered marks")
    return problems, checked


def order_problems(manual):
    """A player reads the quick start first; building, packages and sudo wait for the appendix."""
    headings = re.findall(r"^## (.+)$", manual, flags=re.MULTILINE)
    appendix = next((h for h in headings if h.startswith("Appendix") and "building" in h.lower()), None)
    if not headings or headings[0] != "Quick start":
        return [f'the first section is "{headings[0] if headings else "(none)"}", not "Quick start"']
    if appendix is None:
        return ["the manual has no appendix on building"]
    before = manual[:manual.index(f"## {appendix}")]
    return [f'"{line.strip()}" comes before the building appendix' for line in before.splitlines()
            if re.search(r"`make\b|\bsudo\b|\blilv\b", line)]


def main():
    manual_path, renderer, reference = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3]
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

    problems += reference_problems(manual, reference)
    marked, pictures = callout_problems(manual, manual_path)
    problems += marked
    problems += order_problems(manual)

    for problem in problems:
        print(problem)
    print(f"{len(presets)} presets, {len(programs)} programs, {len(shown)} options, the parameter reference, "
          f"{pictures} pictures with marks and the order of the sections checked"
          + (f"; {len(problems)} problems" if problems else ""))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
