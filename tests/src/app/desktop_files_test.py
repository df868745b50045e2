#!/usr/bin/python3
"""What a Linux desktop reads of the program, checked by its own tools.

desktop_files_test.py desktop-entry|metainfo|install DESKTOP_DIR BUILD_DIR
Exits 77 (skipped) when the validating tool is not installed.
"""
import configparser
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

SKIP = 77
METAINFO = "org.netkessel.netkessel.metainfo.xml"
INSTALLED = [
    "usr/bin/netkessel",
    "usr/bin/nkdb",
    "usr/share/applications/netkessel.desktop",
    "usr/share/icons/hicolor/scalable/apps/netkessel.svg",
    "usr/share/metainfo/" + METAINFO,
]


def validate(tool, *arguments):
    if shutil.which(tool) is None:
        print(f"{tool} is not installed")
        return SKIP
    result = subprocess.run([tool, *arguments], capture_output=True, text=True)
    print(result.stdout + result.stderr)
    return result.returncode


def desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


def check_install(desktop_dir, build_dir):
    with tempfile.TemporaryDirectory() as stage:
        env = dict(os.environ, DESTDIR=stage)
        subprocess.run(["cmake", "--install", build_dir, "--prefix", "/usr"], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        files = sorted(os.path.relpath(os.path.join(folder, name), stage)
                       for folder, _, names in os.walk(stage) for name in names)
        print("\n".join(files))
        assert files == sorted(INSTALLED), f"installed {files}, expected {sorted(INSTALLED)}"
        for program in ("usr/bin/netkessel", "usr/bin/nkdb"):
            assert os.access(os.path.join(stage, program), os.X_OK), program
        # The entry launches the installed program with the installed icon,
        # and the metainfo names the installed entry.
        entry = desktop_entry(os.path.join(stage, "usr/share/applications/netkessel.desktop"))
        assert entry["Exec"].split()[0] == "netkessel", entry["Exec"]
        assert entry["Icon"] == "netkessel", entry["Icon"]
        assert entry["GenericName"] == "Web Site Database", entry["GenericName"]
        assert entry["Categories"] == "Office;Network;", entry["Categories"]
        root = ElementTree.parse(os.path.join(stage, "usr/share/metainfo", METAINFO)).getroot()
        assert root.findtext("launchable") == "netkessel.desktop"
        assert root.find("screenshots/screenshot/image") is not None
        # The installed program answers from where it was installed.
        version = subprocess.run([os.path.join(stage, "usr/bin/netkessel"), "--version"],
                                 capture_output=True, text=True, check=True)
        assert version.stdout.startswith("netkessel "), version.stdout
    return 0


def main():
    check, desktop_dir, build_dir = sys.argv[1:4]
    if check == "desktop-entry":
        return validate("desktop-file-validate", os.path.join(desktop_dir, "netkessel.desktop"))
    if check == "metainfo":
        return validate("appstreamcli", "validate", "--no-net", os.path.join(desktop_dir, METAINFO))
    return check_install(desktop_dir, build_dir)


if __name__ == "__main__":
    sys.exit(main())
