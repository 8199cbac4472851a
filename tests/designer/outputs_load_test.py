#!/usr/bin/env python3
"""velmarq-design's outputs loaded back as a data user loads them: the CSV with Python's csv
module, the JSON Lines and the JSON array with its json module, apart from the program's own
code. Each JSON Lines object is the JSON array's object of the same design; every CSV column but
the few text ones holds numbers that float() reads; no column name has a dot; and each CSV field
is the figure that the JSON object holds under the same words.

And the man page's COLUMNS lists every column that the CSV has.

    outputs_load_test.py VELMARQ_DESIGN MANUAL_PAGE
"""
import csv
import io
import json
import os
import re
import subprocess
import sys
import tempfile

PROGRAM = sys.argv[1]
MANUAL = sys.argv[2]

# The columns that hold text, as the man page lists them; every other column holds numbers.
TEXT_COLUMNS = re.compile(
    r"^(site|.*_typed|warnings|error|Settled|.*_Trimmable|.*_WorstTrimmable|best_R3|"
    r"best_Connection|best_RankedBy|best_IndistinguishableOptions|best_SimplestIndistinguishableR3|MonteCarlo_Distribution|MonteCarlo_LimitUnit|MonteCarlo_Procedure|calibration_TestPressureUnit|"
    r"calibration_AtDesignPoint|calibration_R3FittedFrom|calibration_Trimmable)$")

SITES = """site,elevation_m,lo_baro_hpa,hi_baro_hpa,lo_volt,hi_volt
Harbour Office,4,950,1050,0.5,4.5
"Hut ""Alpha"", ridge",2100,950,1050,0.5,4.5
Valley,350,950,1050,1.25,8.25
Broken,abc,950,1050,1.25,8.25
Equal,100,1000,1000,1.25,8.25
"""

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(arguments):
    done = subprocess.run([PROGRAM] + arguments, capture_output=True, text=True, check=False)
    check(done.returncode in (0, 1), f"{arguments}: status {done.returncode}: {done.stderr}")
    return done.stdout


def json_at(design, words):
    """The figure under a CSV column's words in the design's JSON object, or None."""
    value = design
    for word in words:
        if isinstance(value, list):
            # A figure of two numbers ("YieldInterval95": [lo, hi]) is two CSV columns, _Lo, _Hi.
            index = {"Lo": 0, "Hi": 1}.get(word) if not word.isdigit() else int(word)
            value = value[index] if index is not None and index < len(value) else None
        elif isinstance(value, dict):
            value = value.get(word)
        else:
            return None
        if value is None:
            return None
    return value


def typed_option(option):
    """An option as --r3 takes it: its parts, joined as its connection says."""
    between = len(option["Parts"]) - 1
    joints = {"single": "", "series": "+" * between, "parallel": "//" * between,
              "series-parallel": "+(//)", "parallel-series": "(+)//"}[option["Connection"]]
    return ("BEST_R3", option["Parts"], joints)


def json_of_column(design, column):
    """Where the JSON holds a CSV column's figure: the same words, as the man page says."""
    entries = {"elevation": "Elevation", "lo_baro": "LoBaro", "hi_baro": "HiBaro",
               "lo_volt": "LoVolt", "hi_volt": "HiVolt"}
    for prefix, label in entries.items():
        if column == prefix + "_typed":
            return json_at(design, ["Entries", label, "Typed"])
        if column in (prefix + "_ft", prefix + "_inhg", prefix):
            return json_at(design, ["Entries", label, "Value"])
        if column in (prefix + "_m", prefix + "_hpa"):
            return json_at(design, ["Entries", label, "MetricValue"])
    if column in ("line", "site"):
        return design.get(column.capitalize())
    if column == "error":
        return json_at(design, ["Error", "Message"])
    if column == "warnings":
        return " | ".join(design.get("Warnings", []))
    role = re.match(r"^(nearest|given|below|above)_(.*)$", column)
    if role:
        for candidate in json_at(design, ["StandardValues", "Candidates"]) or []:
            if candidate["Role"] == role.group(1):
                return candidate.get(role.group(2))
        return None
    part = re.match(r"^best_Part(\d)Ohms$", column)
    if part:
        return json_at(design, ["R3Options", "0", "Parts", str(int(part.group(1)) - 1)])
    if column == "best_R3":
        option = json_at(design, ["R3Options", "0"])
        return None if option is None else typed_option(option)
    if column in ("best_IndistinguishableCount", "best_IndistinguishableOptions",
                  "best_SimplestIndistinguishableR3"):
        # The options after the first that the JSON marks as not told from it on the boards; of
        # the first and those, the one of fewest parts, the first of as few.
        options = design.get("R3Options")
        ranked = design.get("R3OptionsRankedBy") or ""
        if not options or not ranked.startswith("YieldPercent"):
            return None
        alike = [k + 1 for k, option in enumerate(options)
                 if option.get("IndistinguishableFromFirst")]
        if column == "best_IndistinguishableCount":
            return len(alike)
        if column == "best_IndistinguishableOptions":
            return " ".join(str(place) for place in alike)
        simplest = min([1] + alike, key=lambda place: (len(options[place - 1]["Parts"]), place))
        return typed_option(options[simplest - 1])
    if column == "best_RankedBy":
        # The first of the keys the JSON says the options are sorted by.
        ranked = design.get("R3OptionsRankedBy")
        return ranked.split(",")[0] if ranked else None
    if column.startswith("best_"):
        return json_at(design, ["R3Options", "0", column[len("best_"):]])
    if column.startswith("trimmer_"):
        return json_at(design, ["Trimmer", column[len("trimmer_"):]])
    if column.startswith("calibration_"):
        return json_at(design, ["Calibration", column[len("calibration_"):]])
    words = column.split("_")
    # A percentile's point is written with an underscore in the CSV, a point in the JSON.
    if len(words) == 4 and re.match(r"^P\d+$", words[2]) and re.match(r"^\d+$", words[3]):
        words = words[:2] + [words[2] + "." + words[3]]
    if words[0] in ("WorstCase", "SensitivityRss", "MonteCarlo"):
        return json_at(design, words)
    if column in ("PassCount", "Settled"):
        return design.get(column)
    return json_at(design, ["Design", column])


def same(field, value, where):
    if isinstance(value, tuple):
        _, parts, joints = value
        numbers = [float(n) for n in re.findall(r"\d+(?:\.\d*)?(?:e[+-]?\d+)?", field)]
        check(numbers == parts, f"{where}: CSV {field!r}, parts {parts}")
        check(re.sub(r"[\d.e]+(?<!e)", "", field.replace("e+", "")) == joints,
              f"{where}: CSV {field!r} is not joined as {joints!r}")
        return
    if value is None:
        check(field == "", f"{where}: CSV {field!r} where the JSON has none")
    elif isinstance(value, bool):
        check(field == ("true" if value else "false"), f"{where}: CSV {field!r}, JSON {value}")
    elif isinstance(value, (int, float)):
        check(field != "" and float(field) == value, f"{where}: CSV {field!r}, JSON {value!r}")
    else:
        # The CSV guards a text that a spreadsheet would run as a formula with a leading '.
        check(field in (value, "'" + value), f"{where}: CSV {field!r}, JSON {value!r}")


def compare(name, arguments):
    array = json.loads(run(arguments + ["--format", "json"]))
    if isinstance(array, dict):
        array = [array]
    lines = run(arguments + ["--format", "jsonl"]).split("\n")
    check(lines[-1] == "", f"{name}: the JSON Lines do not end in a line end")
    objects = [json.loads(line) for line in lines[:-1]]
    check(objects == array, f"{name}: the JSON Lines are not the JSON array's objects")
    text = run(arguments + ["--format", "csv"])
    rows = list(csv.DictReader(io.StringIO(text, newline="")))
    check(len(rows) == len(array), f"{name}: {len(rows)} CSV rows, {len(array)} designs")
    header = list(rows[0].keys()) if rows else []
    for column in header:
        check("." not in column, f"{name}: the column {column} has a dot")
    for number, (row, design) in enumerate(zip(rows, array)):
        designed = design.get("Error") is None
        for column, field in row.items():
            where = f"{name}, row {number + 1}, {column}"
            if not TEXT_COLUMNS.match(column) and field != "":
                try:
                    float(field)
                except ValueError:
                    failures.append(f"{where}: {field!r} is not a number")
            if not designed and not column.endswith("_typed") and column not in (
                    "line", "site", "error", "warnings"):
                check(field == "", f"{where}: a row that faulted holds {field!r}")
                continue
            same(field, json_of_column(design, column), where)
    return header


with tempfile.TemporaryDirectory() as folder:
    sites = os.path.join(folder, "stations.csv")
    with open(sites, "w", encoding="utf-8", newline="") as out:
        out.write(SITES)
    cases = {
        "sites-metric": ["--edition", "30", "--sites", sites, "--units", "metric"],
        "sites-everything": ["--edition", "20", "--sites", sites, "--series", "E96",
                             "--r3-parts", "2", "--worst-case", "--boards", "300",
                             "--limit", "0.5hPa", "--test-pressure", "1013hPa", "--threads", "3"],
        "sweep-us": ["--edition", "20", "--elevation", "0:3000:1500", "--lo-volt", "0.5:1:0.5",
                     "--series", "E24", "--r3", "3300+(1k//2k2)", "--units", "us"],
        "sweep-metric-parts": ["--edition", "30", "--elevation", "0:1000:500m", "--series", "E48",
                               "--r3-parts", "3"],
        "single": ["--edition", "20", "--elevation", "1200m", "--lo-baro", "950hPa",
                   "--series", "E12", "--boards", "100"],
    }
    headers = {name: compare(name, arguments) for name, arguments in cases.items()}
    check("elevation_m" in headers["sites-metric"] and "elevation_ft" in headers["sites-metric"],
          "--units metric: the metric columns beside the ones in ft and inHg")
    check("elevation_m" not in headers["sweep-us"], "--units us: no metric columns")
    check("elevation_m" in headers["sweep-metric-parts"], "a sweep typed in m: metric columns")
    check("MonteCarlo_YieldPercent" in headers["sites-everything"], "the yield in %")



def expanded(pattern):
    """A name of the man page's COLUMNS with its braces and UNIT spelt out."""
    pattern = pattern.replace("UNIT", "{Millivolts,PercentOfSpan,Hectopascals}")
    found = re.search(r"\{([^{}]*)\}", pattern)
    if not found:
        return [pattern]
    names = []
    for word in found.group(1).split(","):
        names += expanded(pattern[:found.start()] + word + pattern[found.end():])
    return names


with open(MANUAL, encoding="utf-8") as page:
    source = page.read()
section = source[source.index(".SH COLUMNS"):source.index(".SH", source.index(".SH COLUMNS") + 1)]
listed = set()
lines = section.split("\n")
for before, line in zip(lines, lines[1:]):
    if before == ".TP" and line.startswith(".B "):
        for pattern in line[3:].replace("\\fI", "").replace("\\fB", "").split(", "):
            listed.update(expanded(pattern.strip()))
for name, header in headers.items():
    for column in header:
        check(column in listed, f"{name}: the man page's COLUMNS does not list {column}; add it "
              "there (man/velmarq-design.1, a .TP entry with its unit)")

for failure in failures[:40]:
    print("FAIL:", failure)
if failures:
    print(f"{len(failures)} failures")
    sys.exit(1)
print("the CSV and the JSON Lines read back as the JSON array has them: ok")
