#!/usr/bin/env python3
"""Takes the screenshot of the HTML page of examples/soc.mlir that the docs
show (docs/soc-html.png), in headless Chromium:

    scripts/screenshot-html.py [--build build] [-o docs/soc-html.png]

Needs `scripts/install-deps.sh browser` and a build of om-eval.
"""

import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import chromium  # noqa: E402


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("-o", "--output", default=os.path.join(ROOT, "docs", "soc-html.png"))
    args = p.parse_args()
    with tempfile.TemporaryDirectory() as work:
        page = os.path.join(work, "soc.html")
        # Run beside the example, so that its locations read soc.mlir:L:C.
        subprocess.run([os.path.abspath(os.path.join(args.build, "bin", "om-eval")),
                        "soc.mlir", "--class=Chip", "--format=html", "-o", page],
                       check=True, cwd=os.path.join(ROOT, "examples"))
        with chromium.chromium(width=1280, height=640) as driver:
            # Collapsed rows with their previews, one class chosen in the
            # index, a search under way and the details of the selected
            # object: where it was created and with which parameters.
            driver.get("file://" + page + "#Chip.cpu1.l1")
            chromium.wait_ready(driver)
            driver.execute_script("""
                omView.reveal('Chip.memory_map[1]');
                for (const b of document.querySelectorAll('#class-list button'))
                  if (b.textContent.startsWith('Cache')) b.click();
                const box = document.getElementById('search');
                box.value = 'cpu1';
                omView.search('cpu1');
                document.getElementById('next').click();
                omView.reveal('Chip.cpu1.l1');
                document.activeElement.blur();
            """)
            errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
            if errors:
                sys.exit("error: the page logged errors: %s" % errors)
            driver.save_screenshot(args.output)
    print("wrote", args.output)


if __name__ == "__main__":
    main()
