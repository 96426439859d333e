#!/usr/bin/env python3
"""The Windows program's folder as a user downloads it (tools/package-windows.sh):

    package_files.py zip FOLDER ARCHIVE     the folder, under its own name, as a ZIP
    package_files.py lists FOLDER LISTS     what the installer installs and removes (installer.nsi)
"""
import os
import sys
import zipfile


def folders_and_files(folder):
    """Every folder below folder (relative, '.' first) and the files in each, sorted."""
    found = []
    for root, folders, files in os.walk(folder):
        folders.sort()
        found.append((os.path.relpath(root, folder), sorted(files)))
    return found


def write_zip(folder, archive):
    # Names that are not ASCII are stored in UTF-8 with the ZIP format's flag saying so, which is
    # how Windows and unzip read them (a Chinese name stays Chinese).
    parent = os.path.dirname(os.path.abspath(folder))
    with zipfile.ZipFile(archive + ".part", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as out:
        for relative, files in folders_and_files(folder):
            for name in files:
                path = os.path.join(folder, relative, name)
                out.write(path, os.path.relpath(path, parent))
    os.replace(archive + ".part", archive)


def windows(relative):
    return "$INSTDIR" if relative == "." else "$INSTDIR\\" + relative.replace("/", "\\")


def write_lists(folder, lists):
    found = folders_and_files(folder)
    for relative, files in found:
        for name in files:
            if any(c in name for c in '"$`'):
                sys.exit(f"{name}: a name the installer's script cannot quote")
    with open(os.path.join(lists, "files.nsh"), "w", encoding="utf-8") as out:
        for relative, files in found:
            out.write(f'SetOutPath "{windows(relative)}"\n')
            for name in files:
                source = os.path.abspath(os.path.join(folder, relative, name))
                out.write(f'File "{source}"\n')
    with open(os.path.join(lists, "uninstall.nsh"), "w", encoding="utf-8") as out:
        for relative, files in found:
            for name in files:
                out.write(f'Delete "{windows(relative)}\\{name}"\n')
        # Deepest first, and only when empty.
        for relative, _ in sorted(found, key=lambda f: -f[0].count("/")):
            if relative != ".":
                out.write(f'RMDir "{windows(relative)}"\n')


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in ("zip", "lists"):
        sys.exit(__doc__)
    (write_zip if sys.argv[1] == "zip" else write_lists)(sys.argv[2], sys.argv[3])
