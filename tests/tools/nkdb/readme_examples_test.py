"""The README's nkdb examples, pasted one after the other into a shell on a
fresh machine: every line succeeds. Their folder (/tmp/demo there) is a
fresh one that does not exist yet, as on a fresh machine.

Usage: readme_examples_test.py NKDB README
"""

import os
import re
import subprocess
import sys
import tempfile


def example_lines(readme):
    """The indented command lines of the section on scripting."""
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    section = text.split("## Scripting your data", 1)[1].split("\n## ", 1)[0]
    lines = [line[4:] for line in section.splitlines() if line.startswith("    ")]
    if not any(line.startswith("nkdb ") for line in lines):
        sys.exit("FAIL: no nkdb examples in the README")
    return lines


def main():
    nkdb, readme = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as work:
        demo = os.path.join(work, "fresh", "demo")
        script = "\n".join(re.sub(r"/tmp/demo\b", demo, line) for line in example_lines(readme))
        # The examples' own PATH line names the build folder: this build's.
        script = script.replace('$PWD/build/release/tools/nkdb', os.path.dirname(os.path.abspath(nkdb)))
        result = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", script], cwd=work,
                                capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit(f"FAIL ({result.returncode}):\n{script}\n{result.stdout}\n{result.stderr}")
        with open(os.path.join(work, "sites.tsv"), encoding="utf-8") as f:
            if sum(1 for _ in f) != 1000:
                sys.exit("FAIL: the dump does not hold the 1000 records filled in")
    print("ok: every README example ran")


if __name__ == "__main__":
    main()
