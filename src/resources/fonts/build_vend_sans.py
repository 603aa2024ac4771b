#!/usr/bin/python3
"""Rebuilds VendSansSemiBold.ttf from the npm package @fontsource/vend-sans (5.3.0).

The package ships the font only as WOFF subsets; this converts the "latin" and "latin-ext"
SemiBold (600) normal subsets to TrueType and merges them into one file. Needs Debian's
python3-fonttools.

    npm pack @fontsource/vend-sans@5.3.0 && tar xzf fontsource-vend-sans-5.3.0.tgz
    python3 build_vend_sans.py package/files VendSansSemiBold.ttf
"""
import os
import sys
import tempfile

from fontTools.merge import Merger
from fontTools.ttLib import TTFont


def main(package_files: str, output: str) -> None:
    with tempfile.TemporaryDirectory() as work:
        subsets = []
        for subset in ("latin", "latin-ext"):
            font = TTFont(os.path.join(package_files, f"vend-sans-{subset}-600-normal.woff"))
            font.flavor = None
            path = os.path.join(work, f"{subset}.ttf")
            font.save(path)
            subsets.append(path)
        Merger().merge(subsets).save(output)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
